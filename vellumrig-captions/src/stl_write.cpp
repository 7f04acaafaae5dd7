// Writing an EBU subtitling file: its general block and a subtitle block of each cue.
#include "vellumrig_captions/stl.h"

#include "detail/stl_blocks.h"
#include "detail/text.h"
#include "vellumrig_captions/srt.h"

#include <fmt/format.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <vector>

namespace vellumrig_captions::stl {

using namespace blocks;

namespace {

// The nearest frame of a tick; a tie goes to the earlier frame.
std::int64_t nearest_frame(Tick t, FrameRate rate) {
    // Tick times rate can pass 64 bits, so both sides of the division are 128 bits wide.
    const __int128 num = static_cast<__int128>(t) * rate.num;
    const __int128 den = static_cast<__int128>(rate.den) * vellumrig_time::TICKS_PER_SECOND;
    __int128 q = num / den;
    // Division truncates toward zero, which for a negative tick would give the frame after it
    // instead of the one before.
    if (num % den != 0 && num < 0) --q;  // floor
    const std::int64_t frame = vellumrig_time::saturate(q);
    // frame + 1 below would overflow here.
    if (frame == INT64_MAX) return frame;
    const Tick here = rate.tick_of(frame);
    const Tick next = rate.tick_of(frame + 1);
    // The strict comparison sends a tie to the earlier frame. At 25 frames a second, 0.07 s lies
    // between frame 1 (0.04 s) and frame 2 (0.08 s) and gives 2, while 0.06 s gives 1.
    return static_cast<__int128>(next) - t < static_cast<__int128>(t) - here ? frame + 1 : frame;
}

// Splits a frame count into hour, minute, second and frame bytes, r being the whole frames counted
// per second. With r = 25, n = 93,784 gives 1, 2, 31, 9.
std::array<char, 4> timecode_bytes(std::int64_t n, std::int64_t r) {
    n = std::max<std::int64_t>(n, 0);
    // Only the hour is clamped; minutes, seconds and frames keep running. timecode_frames refuses
    // a time at that hour when the file is read back.
    return {static_cast<char>(std::min<std::int64_t>(n / (3600 * r), HOUR_CEILING)),
            static_cast<char>((n / (60 * r)) % 60), static_cast<char>((n / r) % 60), static_cast<char>(n % r)};
}

// The 6937 bytes of one character written as UTF-8, "?" when it has no form there.
std::string encode_text_char(std::string_view utf8) {
    std::int32_t i = 0;
    UChar32 c = 0;
    // Decodes the first character only; malformed UTF-8 sets c negative and becomes "?".
    U8_NEXT(utf8.data(), i, static_cast<std::int32_t>(utf8.size()), c);
    return c < 0 ? "?" : encode_6937(static_cast<char32_t>(c)).value_or("?");
}

// The text field bytes of a cue: 6937 characters, line breaks, and the italic and underline tags.
std::string encode_text(std::string_view text) {
    std::string out;
    const auto n = static_cast<std::int32_t>(text.size());
    std::int32_t i = 0;
    while (i < n) {
        const auto at = static_cast<std::size_t>(i);
        // Handled ahead of the character lookup, where a line feed has no form and would come out
        // as "?".
        if (text[at] == '\n') {
            out.push_back(static_cast<char>(LINE_BREAK));
            ++i;
            continue;
        }
        if (text[at] == '<') {
            const std::size_t close = text.find('>', at + 1);
            std::string_view inner = close == std::string_view::npos ? "" : text.substr(at + 1, close - at - 1);
            const std::string_view name = inner.starts_with('/') ? inner.substr(1) : inner;
            // A bracket counts as a tag only when a letter follows it, directly or after a slash,
            // and a '>' comes later. In "a < b" it stays a character of the text.
            if (close != std::string_view::npos && !name.empty() &&
                ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z'))) {
                // Trimmed and lowered, so "<I >" matches as well. Any other tag, such as "<b>", is
                // skipped without output, while the text it encloses is kept.
                std::string tag(detail::trim(inner));
                for (char& c : tag)
                    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
                if (tag == "i") out.push_back(static_cast<char>(ITALIC_ON));
                if (tag == "/i") out.push_back(static_cast<char>(ITALIC_OFF));
                if (tag == "u") out.push_back(static_cast<char>(UNDERLINE_ON));
                if (tag == "/u") out.push_back(static_cast<char>(UNDERLINE_OFF));
                i = static_cast<std::int32_t>(close + 1);
                continue;
            }
        }
        // An ampersand that starts no reference falls through and is written as itself.
        if (const auto entity = text[at] == '&' ? plain::entity_at(text.substr(at)) : std::nullopt) {
            // A reference is the character it stands for ("&lt;" is a "<" of the text, not a tag).
            out += encode_text_char(entity->text);
            i += static_cast<std::int32_t>(entity->size);
            continue;
        }
        UChar32 c = 0;
        // Moves i past the character, malformed bytes included, so the loop always advances.
        U8_NEXT(text.data(), i, n, c);
        const auto bytes = c < 0 ? std::nullopt : encode_6937(static_cast<char32_t>(c));
        out += bytes.value_or("?");
    }
    return out;
}

// Takes the same range as decode_tf. SINGLE has no character there, so in encoded characters such
// a byte is the first of a pair.
bool is_diacritic(char b) {
    const auto u = static_cast<unsigned char>(b);
    return u >= 0xC1 && u <= 0xCF;
}

// Builds the general block by overwriting a block of spaces at fixed offsets. Each put replaces as
// many bytes as it writes, so the block keeps its size, but a value that is too long would run
// into the field behind it.
std::string gsi(std::string_view dfc, std::size_t blocks, std::size_t subtitles, std::string_view first_in) {
    std::string g(GSI_SIZE, ' ');
    const auto put = [&](std::size_t at, std::string_view v) { g.replace(at, v.size(), v); };
    put(0, "850");
    put(3, dfc);
    put(11, "0");
    put(12, "00");
    put(14, "09");
    put(16, "VellumRig");
    put(224, "000101");
    put(230, "000101");
    put(236, "00");
    // The width of 5 is a minimum, so a sixth digit would spill into the count at 243; hence the
    // cap. The remainder on the next line is at most 65,535 and fits.
    put(238, fmt::format("{:05}", std::min<std::size_t>(blocks, 99'999)));
    put(243, fmt::format("{:05}", subtitles % 65'536));
    put(248, "001");
    put(251, "40");
    put(253, "23");
    put(255, "1");
    // A programme start of zero, so parse subtracts nothing and the cue times come back unshifted.
    put(256, "00000000");
    put(264, first_in);
    put(272, "1");
    put(273, "1");
    return g;
}

}  // namespace

std::string write(const Document& doc, const WriteOptions& options) {
    // A rate of exactly 30 is also written as 30,000/1,001; any other rate, or none, gives 25.
    const bool thirty = options.frame_rate &&
                        (*options.frame_rate == FrameRate{30, 1} || *options.frame_rate == FrameRate{30'000, 1'001});
    const FrameRate rate = thirty ? FrameRate{30'000, 1'001} : FrameRate{25, 1};
    const std::int64_t r = rate.nominal();
    std::string blocks;
    std::size_t block_count = 0;
    std::size_t subtitles = 0;
    std::string first_in = "00000000";
    for (const Cue& cue : doc.cues) {
        if (cue.end <= cue.start) continue;
        const std::int64_t start = nearest_frame(cue.start, rate);
        std::int64_t end = nearest_frame(cue.end, rate);
        // A cue shorter than a frame can round to one frame at both ends, as 0 to 0.01 s does at
        // 25. It gets one frame, since parse leaves out a subtitle that doesn't end after its
        // start.
        if (end <= start) end = start + 1;
        // The counter grows only for cues that are written, so this is the first of those, not
        // necessarily the first in the document.
        if (subtitles == 0) {
            const auto tc = timecode_bytes(start, r);
            // Keeps the hour at two digits, so the text stays eight characters wide for its place
            // in the general block.
            first_in = fmt::format("{:02}{:02}{:02}{:02}", std::min<int>(static_cast<unsigned char>(tc[0]), 99),
                                   static_cast<int>(tc[1]), static_cast<int>(tc[2]), static_cast<int>(tc[3]));
        }
        const std::string encoded = encode_text(cue.text);
        // Text fields of at most 112 bytes; a diacritic stays in the field of its letter.
        std::vector<std::string_view> fields;
        // The fields are views into encoded, which must stay unchanged until the blocks are built.
        std::string_view rest = encoded;
        // The body runs at least once, so a cue without text still gets one block.
        do {
            std::size_t len = std::min(TF_SIZE, rest.size());
            // If byte 112 is 0xC2 and its letter is byte 113, the field ends at 111 and the pair
            // opens the next one. Cut apart, decode_tf would drop the mark. The test for len > 1
            // makes sure that each pass takes something.
            if (len < rest.size() && len > 1 && is_diacritic(rest[len - 1])) --len;
            fields.push_back(rest.substr(0, len));
            rest.remove_prefix(len);
        } while (!rest.empty());
        // A final line feed ends the last line and doesn't start another: "a\nb" and "a\nb\n" are
        // both two lines.
        const auto lines = static_cast<std::int64_t>(std::count(cue.text.begin(), cue.text.end(), '\n')) +
                           (cue.text.ends_with('\n') ? 0 : 1);
        // Two rows are allowed per line, counted up from the bottom: one line gives 22, two give
        // 20, and eleven or more give 2.
        const int vp = lines == 0 ? 22 : static_cast<int>(24 - 2 * std::min<std::int64_t>(lines, 11));
        const auto tci = timecode_bytes(start, r);
        const auto tco = timecode_bytes(end, r);
        // Numbers start over at 0 after 65,535. Neighbouring cues still differ, which is what
        // parse needs to tell them apart.
        const auto number = static_cast<std::uint16_t>(subtitles % 65'536);
        for (std::size_t k = 0; k < fields.size(); ++k) {
            std::string tti(TTI_SIZE, static_cast<char>(UNUSED_SPACE));
            tti[0] = 0;
            tti[1] = static_cast<char>(number & 0xFF);
            tti[2] = static_cast<char>(number >> 8);
            // 0xFF marks the last block of the cue. Earlier blocks stop at 253, because parse
            // skips a block numbered 0xFE and its text would be lost.
            tti[3] = static_cast<char>(k + 1 == fields.size() ? 0xFF : std::min<std::size_t>(k, 253));
            tti[4] = 0;
            std::copy(tci.begin(), tci.end(), tti.begin() + 5);
            std::copy(tco.begin(), tco.end(), tti.begin() + 9);
            tti[13] = static_cast<char>(vp);
            tti[14] = 2;
            tti[15] = 0;
            // Replaces exactly as many bytes as the field has, so the block keeps its size and the
            // fill remains behind a short text.
            tti.replace(16, fields[k].size(), fields[k]);
            blocks += tti;
            ++block_count;
        }
        ++subtitles;
    }
    // The general block comes first in the file but is built last, as it needs the counts and the
    // first start time.
    return gsi(thirty ? "STL30.01" : "STL25.01", block_count, subtitles, first_in) + blocks;
}

}  // namespace vellumrig_captions::stl
