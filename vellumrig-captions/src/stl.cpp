#include "vellumrig_captions/stl.h"

#include <fmt/format.h>
#include <unicode/unorm2.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <mutex>
#include <vector>

#include "detail/text.h"

namespace vellumrig_captions::stl {
namespace {

using vellumrig_time::Drop;
using vellumrig_time::fields_to_frames;

constexpr std::size_t GSI_SIZE = 1024;
constexpr std::size_t TTI_SIZE = 128;
constexpr std::size_t TF_SIZE = 112;
constexpr std::uint8_t ITALIC_ON = 0x80;
constexpr std::uint8_t ITALIC_OFF = 0x81;
constexpr std::uint8_t UNDERLINE_ON = 0x82;
constexpr std::uint8_t UNDERLINE_OFF = 0x83;
constexpr std::uint8_t LINE_BREAK = 0x8A;
constexpr std::uint8_t UNUSED_SPACE = 0x8F;

// The single-byte characters of ISO/IEC 6937 from 0xA0 (code table 00); 0 where the byte has none.
constexpr std::array<char32_t, 96> SINGLE{
    // A0
    0x00A0,
    0x00A1,
    0x00A2,
    0x00A3,
    U'$',
    0x00A5,
    U'#',
    0x00A7,
    0x00A4,
    0x2018,
    0x201C,
    0x00AB,
    0x2190,
    0x2191,
    0x2192,
    0x2193,
    // B0
    0x00B0,
    0x00B1,
    0x00B2,
    0x00B3,
    0x00D7,
    0x00B5,
    0x00B6,
    0x00B7,
    0x00F7,
    0x2019,
    0x201D,
    0x00BB,
    0x00BC,
    0x00BD,
    0x00BE,
    0x00BF,
    // C0: the diacritics, which are not single characters
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    // D0
    0x2015,
    0x00B9,
    0x00AE,
    0x00A9,
    0x2122,
    0x266A,
    0x00AC,
    0x00A6,
    0,
    0,
    0,
    0,
    0x215B,
    0x215C,
    0x215D,
    0x215E,
    // E0
    0x2126,
    0x00C6,
    0x0110,
    0x00AA,
    0x0126,
    0,
    0x0132,
    0x013F,
    0x0141,
    0x00D8,
    0x0152,
    0x00BA,
    0x00DE,
    0x0166,
    0x014A,
    0x0149,
    // F0
    0x0138,
    0x00E6,
    0x0111,
    0x00F0,
    0x0127,
    0x0131,
    0x0133,
    0x0140,
    0x0142,
    0x00F8,
    0x0153,
    0x00DF,
    0x00FE,
    0x0167,
    0x014B,
    0,
};

// Each diacritic byte, the combining mark it stands for and the base letters it composes with.
struct Diacritic {
    std::uint8_t byte;
    char32_t mark;
    std::string_view bases;
};
constexpr std::array<Diacritic, 13> DIACRITICS{{
    {0xC1, 0x0300, "AEIOUaeiou"},
    {0xC2, 0x0301, "ACEILNORSUYZacegilnorsuyz"},
    {0xC3, 0x0302, "ACEGHIJOSUWYaceghijosuwy"},
    {0xC4, 0x0303, "AINOUainou"},
    {0xC5, 0x0304, "AEIOUaeiou"},
    {0xC6, 0x0306, "AGUagu"},
    {0xC7, 0x0307, "CEGIZcegz"},
    {0xC8, 0x0308, "AEIOUYaeiouy"},
    {0xCA, 0x030A, "AUau"},
    {0xCB, 0x0327, "CGKLNRSTcklnrst"},
    {0xCD, 0x030B, "OUou"},
    {0xCE, 0x0328, "AEIUaeiu"},
    {0xCF, 0x030C, "CDELNRSTZcdelnrstz"},
}};

// The composed letter of a diacritic byte and base letter, or 0 when the pair is not in the table.
char32_t composed(std::uint8_t diacritic, char base) {
    for (const Diacritic& d : DIACRITICS) {
        if (d.byte != diacritic || d.bases.find(base) == std::string_view::npos) continue;
        if (d.byte == 0xC2 && base == 'g') return 0x0123;  // the table's acute g is g with cedilla below
        UErrorCode err = U_ZERO_ERROR;
        const UNormalizer2* nfc = unorm2_getNFCInstance(&err);
        const UChar32 c = U_SUCCESS(err) ? unorm2_composePair(nfc, static_cast<UChar32>(base), d.mark) : -1;
        return c > 0 ? static_cast<char32_t>(c) : 0;
    }
    return 0;
}

struct Composed {
    char32_t letter;
    std::uint8_t diacritic;
    char base;
};

const std::vector<Composed>& composed_table() {
    static const std::vector<Composed> table = [] {
        std::vector<Composed> out;
        for (const Diacritic& d : DIACRITICS)
            for (const char base : d.bases)
                if (const char32_t c = composed(d.byte, base)) out.push_back({c, d.byte, base});
        return out;
    }();
    return table;
}

FrameRate rate_of(std::string_view dfc) { return dfc == "STL30.01" ? FrameRate{30'000, 1'001} : FrameRate{25, 1}; }

std::int64_t timecode_frames(std::string_view four, FrameRate rate) {
    const auto b = [&](std::size_t k) { return static_cast<std::int64_t>(static_cast<unsigned char>(four[k])); };
    return fields_to_frames(b(0), b(1), b(2), b(3), rate, Drop::No);
}

// The programme start from TCP, when it is eight digits.
std::int64_t programme_start(std::string_view tcp, FrameRate rate) {
    const std::string text = ascii_field(tcp);
    if (text.size() != 8 || text.find_first_not_of("0123456789") != std::string::npos) return 0;
    const auto two = [&](std::size_t k) { return std::int64_t{(text[k] - '0') * 10 + (text[k + 1] - '0')}; };
    return fields_to_frames(two(0), two(2), two(4), two(6), rate, Drop::No);
}

struct Open {
    std::uint16_t number = 0;
    std::int64_t start = 0;
    std::int64_t end = 0;
    Subtitle sub;
};

void finish(Open& open, std::int64_t programme, FrameRate rate, Document& doc) {
    if (open.sub.italic) open.sub.text += "</i>";
    if (open.sub.underline) open.sub.text += "</u>";
    std::string text;
    for (const std::string_view line : detail::lines(open.sub.text)) {
        const std::string_view kept = detail::trim(line);
        if (kept.empty()) continue;
        if (!text.empty()) text.push_back('\n');
        text.append(kept);
    }
    if (open.start >= open.end || text.empty()) return;
    Cue cue;
    cue.start = rate.tick_of(std::max<std::int64_t>(vellumrig_time::saturate(__int128{open.start} - programme), 0));
    cue.end = rate.tick_of(std::max<std::int64_t>(vellumrig_time::saturate(__int128{open.end} - programme), 0));
    cue.text = std::move(text);
    doc.cues.push_back(std::move(cue));
}

// The nearest frame of a tick; a tie goes to the earlier frame.
std::int64_t nearest_frame(Tick t, FrameRate rate) {
    const __int128 num = static_cast<__int128>(t) * rate.num;
    const __int128 den = static_cast<__int128>(rate.den) * vellumrig_time::TICKS_PER_SECOND;
    __int128 q = num / den;
    if (num % den != 0 && num < 0) --q;  // floor
    const std::int64_t frame = vellumrig_time::saturate(q);
    if (frame == INT64_MAX) return frame;
    const Tick here = rate.tick_of(frame);
    const Tick next = rate.tick_of(frame + 1);
    return static_cast<__int128>(next) - t < static_cast<__int128>(t) - here ? frame + 1 : frame;
}

std::array<char, 4> timecode_bytes(std::int64_t n, std::int64_t r) {
    n = std::max<std::int64_t>(n, 0);
    return {static_cast<char>(std::min<std::int64_t>(n / (3600 * r), 255)), static_cast<char>((n / (60 * r)) % 60),
            static_cast<char>((n / r) % 60), static_cast<char>(n % r)};
}

// The text field bytes of a cue: 6937 characters, line breaks, and the italic and underline tags.
std::string encode_text(std::string_view text) {
    std::string out;
    const auto n = static_cast<std::int32_t>(text.size());
    std::int32_t i = 0;
    while (i < n) {
        const auto at = static_cast<std::size_t>(i);
        if (text[at] == '\n') {
            out.push_back(static_cast<char>(LINE_BREAK));
            ++i;
            continue;
        }
        if (text[at] == '<') {
            const std::size_t close = text.find('>', at + 1);
            std::string_view inner = close == std::string_view::npos ? "" : text.substr(at + 1, close - at - 1);
            const std::string_view name = inner.starts_with('/') ? inner.substr(1) : inner;
            if (close != std::string_view::npos && !name.empty() &&
                ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z'))) {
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
        UChar32 c = 0;
        U8_NEXT(text.data(), i, n, c);
        const auto bytes = c < 0 ? std::nullopt : encode_6937(static_cast<char32_t>(c));
        out += bytes.value_or("?");
    }
    return out;
}

bool is_diacritic(char b) {
    const auto u = static_cast<unsigned char>(b);
    return u >= 0xC1 && u <= 0xCF;
}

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
    put(238, fmt::format("{:05}", std::min<std::size_t>(blocks, 99'999)));
    put(243, fmt::format("{:05}", subtitles % 65'536));
    put(248, "001");
    put(251, "40");
    put(253, "23");
    put(255, "1");
    put(256, "00000000");
    put(264, first_in);
    put(272, "1");
    put(273, "1");
    return g;
}

}  // namespace

std::string ascii_field(std::string_view bytes) { return std::string(detail::trim(detail::utf8_repaired(bytes))); }

std::optional<std::string> encode_6937(char32_t c) {
    if (c >= 0x20 && c <= 0x7E) return std::string(1, static_cast<char>(c));
    for (std::size_t k = 0; k < SINGLE.size(); ++k)
        if (SINGLE[k] == c && k + 0xA0 != 0xA4 && k + 0xA0 != 0xA6) return std::string(1, static_cast<char>(0xA0 + k));
    for (const Composed& x : composed_table())
        if (x.letter == c) return std::string{static_cast<char>(x.diacritic), x.base};
    return std::nullopt;
}

void decode_tf(std::string_view field, Subtitle& sub) {
    for (std::size_t i = 0; i < field.size(); ++i) {
        const auto b = static_cast<unsigned char>(field[i]);
        if (b == ITALIC_ON) {
            if (!sub.italic) sub.text += "<i>";
            sub.italic = true;
        } else if (b == ITALIC_OFF) {
            if (sub.italic) sub.text += "</i>";
            sub.italic = false;
        } else if (b == UNDERLINE_ON) {
            if (!sub.underline) sub.text += "<u>";
            sub.underline = true;
        } else if (b == UNDERLINE_OFF) {
            if (sub.underline) sub.text += "</u>";
            sub.underline = false;
        } else if (b == LINE_BREAK) {
            if (!sub.text.ends_with('\n')) sub.text.push_back('\n');
        } else if (b >= 0x20 && b <= 0x7E) {
            sub.text.push_back(static_cast<char>(b));
        } else if (b >= 0xC1 && b <= 0xCF) {
            if (i + 1 == field.size()) return;
            if (const char32_t c = composed(b, field[i + 1])) {
                detail::append_utf8(sub.text, static_cast<std::int32_t>(c));
                ++i;
            }
        } else if (b >= 0xA0) {
            if (const char32_t c = SINGLE[b - 0xA0]) detail::append_utf8(sub.text, static_cast<std::int32_t>(c));
        }
    }
}

tl::expected<Document, CaptionError> parse(std::string_view bytes) {
    if (bytes.size() < GSI_SIZE || (bytes.substr(3, 8) != "STL25.01" && bytes.substr(3, 8) != "STL30.01"))
        return tl::make_unexpected(CaptionError{CaptionError::Kind::NotFormat, "EBU STL", 0, {}});
    const FrameRate rate = rate_of(bytes.substr(3, 8));
    const std::int64_t programme = programme_start(bytes.substr(256, 8), rate);
    Document doc;
    std::optional<Open> open;
    std::size_t at = GSI_SIZE;
    for (; at + TTI_SIZE <= bytes.size(); at += TTI_SIZE) {
        const std::string_view tti = bytes.substr(at, TTI_SIZE);
        const auto ebn = static_cast<unsigned char>(tti[3]);
        if (ebn == 0xFE || tti[15] != 0) continue;
        const auto number =
            static_cast<std::uint16_t>(static_cast<unsigned char>(tti[1]) | (static_cast<unsigned char>(tti[2]) << 8));
        if (!open || open->number != number) {
            if (open) finish(*open, programme, rate, doc);
            open = Open{number, timecode_frames(tti.substr(5, 4), rate), timecode_frames(tti.substr(9, 4), rate), {}};
        }
        decode_tf(tti.substr(16, TF_SIZE), open->sub);
        if (ebn == 0xFF) {
            finish(*open, programme, rate, doc);
            open.reset();
        }
    }
    if (open) finish(*open, programme, rate, doc);
    if (at != bytes.size()) doc.warnings.emplace_back("trailing bytes after the last TTI block");
    return doc;
}

std::string write(const Document& doc, const WriteOptions& options) {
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
        if (end <= start) end = start + 1;
        if (subtitles == 0) {
            const auto tc = timecode_bytes(start, r);
            first_in = fmt::format("{:02}{:02}{:02}{:02}", std::min<int>(static_cast<unsigned char>(tc[0]), 99),
                                   static_cast<int>(tc[1]), static_cast<int>(tc[2]), static_cast<int>(tc[3]));
        }
        const std::string encoded = encode_text(cue.text);
        // Text fields of at most 112 bytes; a diacritic stays in the field of its letter.
        std::vector<std::string_view> fields;
        std::string_view rest = encoded;
        do {
            std::size_t len = std::min(TF_SIZE, rest.size());
            if (len < rest.size() && len > 1 && is_diacritic(rest[len - 1])) --len;
            fields.push_back(rest.substr(0, len));
            rest.remove_prefix(len);
        } while (!rest.empty());
        const auto lines = static_cast<std::int64_t>(std::count(cue.text.begin(), cue.text.end(), '\n')) +
                           (cue.text.ends_with('\n') ? 0 : 1);
        const int vp = lines == 0 ? 22 : static_cast<int>(24 - 2 * std::min<std::int64_t>(lines, 11));
        const auto tci = timecode_bytes(start, r);
        const auto tco = timecode_bytes(end, r);
        const auto number = static_cast<std::uint16_t>(subtitles % 65'536);
        for (std::size_t k = 0; k < fields.size(); ++k) {
            std::string tti(TTI_SIZE, static_cast<char>(UNUSED_SPACE));
            tti[0] = 0;
            tti[1] = static_cast<char>(number & 0xFF);
            tti[2] = static_cast<char>(number >> 8);
            tti[3] = static_cast<char>(k + 1 == fields.size() ? 0xFF : std::min<std::size_t>(k, 253));
            tti[4] = 0;
            std::copy(tci.begin(), tci.end(), tti.begin() + 5);
            std::copy(tco.begin(), tco.end(), tti.begin() + 9);
            tti[13] = static_cast<char>(vp);
            tti[14] = 2;
            tti[15] = 0;
            tti.replace(16, fields[k].size(), fields[k]);
            blocks += tti;
            ++block_count;
        }
        ++subtitles;
    }
    return gsi(thirty ? "STL30.01" : "STL25.01", block_count, subtitles, first_in) + blocks;
}

}  // namespace vellumrig_captions::stl
