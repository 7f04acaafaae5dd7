/*
 * Puts the caption formats behind one set of calls: a caller finds the format of some bytes,
 * parses them into a Document and writes that document in the same or another format. Detection
 * looks at the content first and uses the file extension to settle what the content leaves open.
 * Parsing and writing only choose the format's own reader or writer, and text formats are decoded
 * before their reader sees them. The rest serves reports to the user: tallies of what was left
 * out, clock times, format names and the characters a format can't hold. Nothing is shared between
 * calls except through the objects passed in.
 */
#include "vellumrig_captions/model.h"

#include <fmt/format.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>

#include "detail/text.h"
#include "vellumrig_captions/cea608.h"
#include "vellumrig_captions/mcc.h"
#include "vellumrig_captions/scc.h"
#include "vellumrig_captions/srt.h"
#include "vellumrig_captions/stl.h"
#include "vellumrig_captions/ttml.h"
#include "vellumrig_captions/vtt.h"

namespace vellumrig_captions {

using vellumrig_time::TICKS_PER_MS;
using vellumrig_time::TICKS_PER_SECOND;

// Every call counts, but only the first text is kept, trimmed and cut to 200 bytes. The MCC reader
// relies on this when it repeats a call with the same text to carry over a count.
void LeftOut::bad(std::string_view written) {
    if (bad_time++ == 0) first_bad_time = std::string(detail::trim(written).substr(0, 200));
}

void LeftOut::kept_as_written(std::string_view text) {
    if (as_written++ > 0) return;
    // Cut before a character, not inside one: the text is the caption's own, and is shown.
    std::size_t n = std::min<std::size_t>(text.size(), 200);
    // text[n] is the first byte left out; while it is a UTF-8 continuation byte the cut lies
    // inside a character and moves back. A two-byte character at bytes 199 and 200 is dropped
    // whole, leaving 199 bytes. A text that fits is not touched, since n then equals its size.
    const std::size_t most = n;
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    if (n == 0) n = most;  // no character starts there: not UTF-8, cut where the bytes run out
    first_as_written = std::string(text.substr(0, n));
}

// Negative times show as zero. Rounding comes before the split into fields, so a carry reaches all
// of them: 59.9996 s gives 00:01:00.000, not 59 seconds and 1000 milliseconds. Hours are not
// wrapped and may take more than two digits.
std::string clock_text(Tick t, char sep) {
    // Add half a millisecond, then cut: the nearest millisecond, halves up. Saturate rather than overflow.
    const Tick half = TICKS_PER_MS / 2;
    const Tick v = std::max<Tick>(t, 0);
    const Tick r = v > INT64_MAX - half ? INT64_MAX : v + half;
    return fmt::format("{:02}:{:02}:{:02}{}{:03}", r / vellumrig_time::TICKS_PER_HOUR,
                       (r / (TICKS_PER_SECOND * 60)) % 60, (r / TICKS_PER_SECOND) % 60, sep, (r / TICKS_PER_MS) % 1000);
}

std::string_view format_name(Format format) {
    switch (format) {
        case Format::Srt:
            return "SubRip";
        case Format::WebVtt:
            return "WebVTT";
        case Format::Scc:
            return "Scenarist SCC";
        case Format::Mcc:
            return "MacCaption MCC";
        case Format::EbuStl:
            return "EBU STL";
        case Format::Ttml:
        case Format::Dfxp:
            return "TTML";
    }
    return "";
}

namespace {

constexpr std::size_t DETECT_BYTES = 4096;
constexpr std::size_t DETECT_LINES = 40;

// Takes "srt", ".srt" and ".SRT" alike; only ASCII letters are lowered, whatever the locale.
std::string lowered_extension(std::string_view ext) {
    while (ext.starts_with('.')) ext.remove_prefix(1);
    std::string out(ext);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Expects the byte order mark and leading space to be gone already, as detect leaves them. A tt
// element alone is not enough: a TTML namespace or "ttaf1" must be there too. The extension then
// decides between the two flavours, and the content does so only for other extensions, so "ttaf1"
// in an .xml file gives Dfxp.
std::optional<Format> markup_format(std::string_view head, std::string_view ext) {
    if (!head.starts_with('<')) return std::nullopt;
    const bool tt = head.find("<tt ") != std::string_view::npos || head.find("<tt>") != std::string_view::npos ||
                    head.find(":tt ") != std::string_view::npos;
    const bool ttaf1 = head.find("ttaf1") != std::string_view::npos;
    if (!tt || (head.find("ns/ttml") == std::string_view::npos && !ttaf1)) return std::nullopt;
    if (ext == "ttml") return Format::Ttml;
    if (ext == "dfxp") return Format::Dfxp;
    if (ttaf1 || head.find("dfxp") != std::string_view::npos) return Format::Dfxp;
    return Format::Ttml;
}

}  // namespace

// The order is the rule here: a signature beats the extension, so a file that starts with WEBVTT
// is WebVTT even when named .srt. Timing lines come last, as they are the weakest sign.
std::optional<Format> detect(std::string_view bytes, std::optional<std::string_view> extension) {
    // Looked for in the raw bytes, before any decoding. The size test has to come first, because
    // substr throws when its start lies past the end.
    if (bytes.size() >= 1024 && (bytes.substr(3, 8) == "STL25.01" || bytes.substr(3, 8) == "STL30.01"))
        return Format::EbuStl;
    const std::string decoded = decode_text(bytes.substr(0, DETECT_BYTES));
    // A view into decoded, which must stay alive and unchanged until detect returns.
    std::string_view head = decoded;
    // Byte order marks and white space may alternate, so both are stripped until a pass removes
    // neither.
    for (bool moved = true; moved;) {
        moved = false;
        while (head.starts_with("\uFEFF")) head.remove_prefix(3), moved = true;
        if (const std::size_t n = detail::space_at(head, 0); n > 0) head.remove_prefix(n), moved = true;
    }
    if (head.starts_with("WEBVTT")) return Format::WebVtt;
    if (head.starts_with("Scenarist_SCC")) return Format::Scc;
    if (head.starts_with("File Format=MacCaption_MCC")) return Format::Mcc;
    const std::string ext = extension ? lowered_extension(*extension) : std::string();
    if (auto markup = markup_format(head, ext)) return markup;
    bool timing = false;
    std::size_t count = 0;
    for (const std::string_view line : detail::lines(head)) {
        if (count++ == DETECT_LINES) break;
        if (srt::parse_timing_line(line)) {
            timing = true;
            break;
        }
    }
    // An .srt file with nothing in it is an empty SubRip file. An empty .vtt is refused below,
    // since it has neither the WEBVTT signature nor a timing line.
    if (ext == "srt") return timing || head.empty() ? std::optional(Format::Srt) : std::nullopt;
    if (ext == "vtt") return timing ? std::optional(Format::WebVtt) : std::nullopt;
    // These extensions name formats already ruled out above by their content, so a stray timing
    // line must not turn such a file into SubRip.
    for (const std::string_view refused : {"scc", "mcc", "stl", "xml", "ttml", "dfxp"})
        if (ext == refused) return std::nullopt;
    return timing ? std::optional(Format::Srt) : std::nullopt;
}

tl::expected<Document, CaptionError> parse(std::string_view bytes, Format format) {
    switch (format) {
        case Format::Srt:
            return srt::parse(decode_text(bytes));
        case Format::WebVtt:
            return vtt::parse(decode_text(bytes));
        case Format::Scc:
            return scc::parse(decode_text(bytes));
        // EBU STL is binary, so its reader gets the bytes untouched.
        case Format::EbuStl:
            return stl::parse(bytes);
        case Format::Ttml:
        case Format::Dfxp:
            return ttml::parse(decode_text(bytes));
        case Format::Mcc:
            return mcc::parse(decode_text(bytes));
    }
    return tl::make_unexpected(CaptionError{CaptionError::Kind::NotFormat, std::string(format_name(format)), 0, {}});
}

// Lists the formats that write has a case for; a format added to one switch belongs in the other
// as well.
bool has_writer(Format format) {
    switch (format) {
        case Format::Srt:
        case Format::WebVtt:
        case Format::Ttml:
        case Format::Dfxp:
        case Format::Scc:
        case Format::EbuStl:
        case Format::Mcc:
            return true;
    }
    return false;
}

// Gives each character the format has no form for once, in the order they first appear, so the
// result can be shown as it is.
std::string unheld_chars(Format format, std::string_view bare) {
    const auto held = [format](char32_t c) {
        if (c == U'\n' || c == U'\t') return true;
        switch (format) {
            case Format::Scc:
                return cea608::encode_char(c).has_value();
            case Format::Mcc:
                // MCC carries the text in both services, so a character must have a form in each.
                // A "?" from char_atom counts as no form, except for the question mark itself.
                return cea608::encode_char(c).has_value() && (c == U'?' || mcc::char_atom(c) != "?");
            case Format::EbuStl:
                return stl::encode_6937(c).has_value();
            case Format::Srt:
            case Format::WebVtt:
            case Format::Ttml:
            case Format::Dfxp:
                return true;
        }
        return true;
    };
    std::string out;
    std::u32string seen;
    const auto n = static_cast<std::int32_t>(bare.size());
    for (std::int32_t i = 0; i < n;) {
        // U8_NEXT moves i past the character, so its start is kept here to copy the original bytes
        // later. It sets c below zero for ill-formed input.
        const std::int32_t at = i;
        UChar32 c = 0;
        U8_NEXT(bare.data(), i, n, c);
        // A byte that is no UTF-8 has no form anywhere: it is named as U+FFFD.
        const char32_t ch = c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
        // Ill-formed bytes skip the held test and are reported for every format, SubRip included,
        // but as one U+FFFD however many there are.
        if ((c >= 0 && held(ch)) || seen.find(ch) != std::u32string::npos) continue;
        seen.push_back(ch);
        if (c < 0)
            out += "\uFFFD";
        else
            out.append(bare.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(i - at)));
    }
    return out;
}

// SubRip and WebVTT take nothing from the options; the TTML flavours use the frame rate, SCC and
// MCC the drop-frame choice. An empty result means the format has no case here.
std::optional<std::string> write(const Document& doc, Format format, const WriteOptions& options) {
    switch (format) {
        case Format::Srt:
            return srt::write(doc);
        case Format::WebVtt:
            return vtt::write(doc);
        case Format::Ttml:
            return ttml::write(doc, ttml::Flavour::Ttml, options.frame_rate, "en");
        case Format::Dfxp:
            return ttml::write(doc, ttml::Flavour::Dfxp, options.frame_rate, "en");
        case Format::Scc:
            return scc::write(doc, options.drop_frame ? vellumrig_time::Drop::Yes : vellumrig_time::Drop::No);
        case Format::EbuStl:
            return stl::write(doc, options);
        case Format::Mcc:
            return mcc::write_with(doc, options.drop_frame ? vellumrig_time::Drop::Yes : vellumrig_time::Drop::No,
                                   mcc::Cea608::On, mcc::Cea708::On);
    }
    return std::nullopt;
}

}  // namespace vellumrig_captions
