// Writing caption files: SubRip and plain text of our own, every other format through the caption library.
#include <fmt/format.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "captions/files_detail.h"
#include "kavro_core/text.h"
#include "kavro_core/utf8.h"
#include "kavro_text/captions/files.h"
#include "vellumrig_captions/model.h"
#include "vellumrig_captions/scc.h"
#include "vellumrig_captions/srt.h"

namespace kavro_text::captions::files {
namespace {

namespace vc = vellumrig_captions;
using detail::collapsed;
using detail::to_ms;

// The white-space runs of `s`: calls `run(begin, end, has_line_feed)` for each and `other(begin, end)` for the
// text between them.
template <class Run, class Other>
void walk_space(std::string_view s, Run run, Other other) {
    const auto n = static_cast<std::int32_t>(s.size());
    std::int32_t i = 0;
    std::int32_t text_from = 0;
    while (i < n) {
        const std::int32_t at = i;
        UChar32 c = 0;
        U8_NEXT(s.data(), i, n, c);
        if (c < 0 || !u_isUWhiteSpace(c)) continue;
        std::int32_t end = i;
        // A carriage return is a line break to a reader as much as a line feed.
        bool lf = c == '\n' || c == '\r';
        while (end < n) {
            std::int32_t next = end;
            UChar32 d = 0;
            U8_NEXT(s.data(), next, n, d);
            if (d < 0 || !u_isUWhiteSpace(d)) break;
            lf = lf || d == '\n' || d == '\r';
            end = next;
        }
        other(text_from, at);
        run(at, end, lf);
        text_from = i = end;
    }
    other(text_from, n);
}

// Every run of white space holding a line feed replaced by one space: a cue becomes one line.
std::string one_line(std::string_view s) {
    std::string out;
    walk_space(
        s,
        [&](std::int32_t a, std::int32_t b, bool lf) {
            if (lf) {
                out.push_back(' ');
            } else {
                out.append(s.substr(static_cast<std::size_t>(a), static_cast<std::size_t>(b - a)));
            }
        },
        [&](std::int32_t a, std::int32_t b) {
            out.append(s.substr(static_cast<std::size_t>(a), static_cast<std::size_t>(b - a)));
        });
    return out;
}

std::string srt_clock(double t) {
    const double ms = std::clamp(to_ms(t), 0.0, 9.0e15);
    const auto v = static_cast<std::int64_t>(ms);
    return fmt::format("{:02}:{:02}:{:02},{:03}", v / 3'600'000, (v / 60'000) % 60, (v / 1000) % 60, v % 1000);
}

bool writable(const Cue& cue) { return cue.start < cue.end && !kavro_core::text::trim(cue.text).empty(); }

vc::Tick tick_of(double seconds) {
    const double t = std::round(seconds * static_cast<double>(vellumrig_time::TICKS_PER_SECOND));
    if (!(t > -9.2e18)) return INT64_MIN;
    if (t >= 9.2e18) return INT64_MAX;
    return static_cast<vc::Tick>(t);
}

// A character's Unicode name in lower case ("fullwidth comma"); its code point ("U+E000") when it has none.
std::string name_of(UChar32 c) {
    char name[128] = {};
    UErrorCode status = U_ZERO_ERROR;
    const std::int32_t n = u_charName(c, U_UNICODE_CHAR_NAME, name, sizeof name, &status);
    if (U_FAILURE(status) || n <= 0 || n >= static_cast<std::int32_t>(sizeof name))
        return fmt::format("U+{:04X}", static_cast<std::uint32_t>(c));
    std::string out(name, static_cast<std::size_t>(n));
    for (char& ch : out)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return out;
}

// What a character is called where it can't be written: its script's name, "emoji", or, for punctuation and
// symbols of every script, its name in words. The fonts that show a message may have no picture of the character
// itself, so it is never shown as it is.
std::string kind_of(UChar32 c) {
    if (u_hasBinaryProperty(c, UCHAR_EXTENDED_PICTOGRAPHIC)) return "emoji";
    UErrorCode status = U_ZERO_ERROR;
    const UScriptCode script = uscript_getScript(c, &status);
    if (U_FAILURE(status) || script == USCRIPT_COMMON || script == USCRIPT_INHERITED || script == USCRIPT_UNKNOWN)
        return name_of(c);
    if (script == USCRIPT_HAN) return "CJK";
    std::string name = uscript_getName(script);
    std::replace(name.begin(), name.end(), '_', ' ');
    return name;
}

}  // namespace

namespace detail {

std::string collapsed(std::string_view s) {
    std::string out;
    walk_space(
        s, [](std::int32_t, std::int32_t, bool) {},
        [&](std::int32_t a, std::int32_t b) {
            if (a == b) return;
            if (!out.empty()) out.push_back(' ');
            out.append(s.substr(static_cast<std::size_t>(a), static_cast<std::size_t>(b - a)));
        });
    return out;
}

double to_ms(double t) { return std::floor(t * 1000 + 0.5); }

}  // namespace detail

std::optional<vc::Format> fc_format(std::string_view ext) {
    if (ext == "vtt") return vc::Format::WebVtt;
    if (ext == "scc") return vc::Format::Scc;
    if (ext == "mcc") return vc::Format::Mcc;
    if (ext == "stl") return vc::Format::EbuStl;
    if (ext == "ttml" || ext == "xml") return vc::Format::Ttml;
    if (ext == "dfxp") return vc::Format::Dfxp;
    return std::nullopt;
}

std::vector<Cue> cues_in_range(std::span<const Cue> cues, double a, double b) {
    std::vector<Cue> out;
    for (const Cue& cue : cues) {
        const double s = to_ms(std::max(cue.start, a) - a) / 1000;
        const double e = to_ms(std::min(cue.end, b) - a) / 1000;
        if (e > s) out.push_back(Cue{s, e, cue.text});
    }
    return out;
}

namespace {

// Whether a "<" before `after` could be read as a tag's start: some reader takes "<stuff>" and even "< b >" for one,
// while every reader keeps "5 < 6" as text.
bool opens_tag(std::string_view after) {
    const std::size_t k = after.find_first_not_of(" \t");
    if (k == std::string_view::npos) return false;
    if (k == 0) return true;
    const char c = after[k];
    return c == '/' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Whether the brace at `k` is written after a backslash: a "{" that a later "}" closes (`last_close` is the text's
// last "}") or that follows a backslash, and a "}" that follows a backslash. Players that draw with libass take any
// "{...}" for an override block and show nothing of it, and show "\{" and "\}" as the brace alone.
bool escaped_brace(std::string_view text, std::size_t k, std::size_t last_close) {
    const bool after_backslash = k > 0 && text[k - 1] == '\\';
    if (text[k] == '{') return (last_close != std::string_view::npos && last_close > k) || after_backslash;
    return text[k] == '}' && after_backslash;
}

}  // namespace

bool srt_escapes_braces(std::string_view text) {
    const std::size_t last_close = text.rfind('}');
    for (std::size_t k = 0; k < text.size(); ++k)
        if (escaped_brace(text, k, last_close)) return true;
    return false;
}

bool opens_clock(std::string_view before, std::string_view after) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (before.empty() || !digit(before.back())) return false;
    std::size_t i = 0;
    const auto digits = [&] {
        std::size_t n = 0;
        while (n < 2 && i < after.size() && digit(after[i])) ++n, ++i;
        return n > 0;
    };
    if (!digits() || i >= after.size() || after[i++] != ':' || !digits()) return false;
    return i + 1 < after.size() && (after[i] == ',' || after[i] == '.') && digit(after[i + 1]);
}

std::string srt_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const std::size_t last_close = text.rfind('}');
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (escaped_brace(text, k, last_close)) out.push_back('\\');
        out.push_back(text[k]);
        const std::string_view after = text.substr(k + 1);
        // A mark the text holds already gets one more, so that reading takes one off and leaves it.
        const bool marked = after.starts_with(SRT_TEXT_MARK);
        // A "{" written before a backslash (one of the text's, or one that escapes the brace after it) would open
        // an override block for readers that look no further.
        const bool backslash_next =
            after.starts_with('\\') || (!after.empty() && escaped_brace(text, k + 1, last_close));
        const bool tag_like = (text[k] == '<' && opens_tag(after)) || (text[k] == '{' && (backslash_next || marked));
        // An arrow in the text would make a line of it read as a cue's timing.
        const bool arrow = text[k] == '-' && k > 0 && text[k - 1] == '-' && (after.starts_with('>') || marked);
        const bool clock = text[k] == ':' && (opens_clock(text.substr(0, k), after) ||
                                              (marked && k > 0 && text[k - 1] >= '0' && text[k - 1] <= '9'));
        if (tag_like || arrow || clock) out.append(SRT_TEXT_MARK);
    }
    return out;
}

std::string to_srt(std::span<const Cue> cues) {
    std::vector<std::string> blocks;
    for (const Cue& cue : cues) {
        if (!writable(cue)) continue;
        blocks.push_back(fmt::format("{}\n{} --> {}\n{}\n", blocks.size() + 1, srt_clock(cue.start), srt_clock(cue.end),
                                     srt_text(kavro_core::text::trim(one_line(cue.text)))));
    }
    return fmt::format("{}", fmt::join(blocks, "\n"));
}

std::size_t braces_escaped(std::span<const Cue> cues, std::string_view ext) {
    if (ext == "txt" || fc_format(ext)) return 0;
    return static_cast<std::size_t>(std::count_if(cues.begin(), cues.end(), [](const Cue& cue) {
        return writable(cue) && srt_escapes_braces(kavro_core::text::trim(one_line(cue.text)));
    }));
}

std::string to_txt(std::span<const Cue> cues) {
    std::string out;
    for (const Cue& cue : cues) {
        const std::string line = collapsed(cue.text);
        if (!line.empty()) out.append(line).push_back('\n');
    }
    return out;
}

bool can_write(std::string_view ext) {
    const auto format = fc_format(ext);
    return !format || vc::has_writer(*format);
}

namespace {

// The library's document of the cues a writer writes.
vc::Document library_doc(std::span<const Cue> cues) {
    vc::Document doc;
    for (const Cue& cue : cues) {
        if (!writable(cue)) continue;
        vc::Cue c;
        c.start = tick_of(cue.start);
        c.end = tick_of(cue.end);
        // The cue's text is bare: its brackets and ampersands go to the library as references, or a writer would
        // take "<stuff>" for a tag and leave it out.
        c.text = vc::plain::cue_text(one_line(kavro_core::text::trim(cue.text)));
        doc.cues.push_back(std::move(c));
    }
    return doc;
}

}  // namespace

std::optional<std::string> write_caption_file(std::span<const Cue> cues, std::string_view ext, double fps) {
    if (ext == "txt") return to_txt(cues);
    const auto format = fc_format(ext);
    if (!format) return to_srt(cues);
    const vc::Document doc = library_doc(cues);
    vc::WriteOptions options;
    options.frame_rate = vellumrig_time::FrameRate::from_f64(fps > 0 ? fps : 30);
    options.drop_frame = true;
    return vc::write(doc, *format, options);
}

Unheld unheld(std::span<const Cue> cues, std::string_view ext) {
    Unheld out;
    const auto format = ext == "txt" ? std::nullopt : fc_format(ext);
    if (!format) return out;
    std::u32string seen;
    for (const Cue& cue : cues) {
        if (!writable(cue)) continue;
        const std::string chars = vc::unheld_chars(*format, cue.text);
        if (chars.empty()) continue;
        ++out.cues;
        const auto n = static_cast<std::int32_t>(chars.size());
        for (std::int32_t i = 0; i < n;) {
            UChar32 c = 0;
            U8_NEXT(chars.data(), i, n, c);
            if (seen.find(static_cast<char32_t>(c)) != std::u32string::npos) continue;
            seen.push_back(static_cast<char32_t>(c));
            ++out.chars;
            std::string kind = kind_of(c);
            if (std::find(out.kinds.begin(), out.kinds.end(), kind) == out.kinds.end()) out.kinds.push_back(kind);
        }
    }
    // Line 21 sends two characters a frame: a caption whose codes can't be sent in its time is left out.
    if (*format == vc::Format::Scc || *format == vc::Format::Mcc) {
        const vc::scc::Held held = vc::scc::held(library_doc(cues));
        out.unheld_cues = held.unheld_cues;
        out.unheld_words = held.unheld_words;
    }
    return out;
}

}  // namespace kavro_text::captions::files
