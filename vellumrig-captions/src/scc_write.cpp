// SCC writing: each cue's CEA-608 codes are placed in free frames just before its display frame.
#include <fmt/format.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <bit>

#include "detail/scc_frame.h"
#include "detail/text.h"
#include "vellumrig_captions/cea608.h"
#include "vellumrig_captions/scc.h"
#include "vellumrig_captions/srt.h"

namespace vellumrig_captions::scc {
namespace {

constexpr std::size_t ROW_CELLS = 32;
constexpr std::size_t MAX_ROWS = 15;
using detail::SCC_FRAME_TICKS;

constexpr Pair RCL{0x14, 0x20};
constexpr Pair ENM{0x14, 0x2E};
constexpr Pair EOC{0x14, 0x2F};
constexpr Pair EDM{0x14, 0x2C};

// First byte and base second byte of the preamble address code of each row 1–15.
constexpr std::array<Pair, 15> ROW_PAC{{
    {0x11, 0x40},
    {0x11, 0x60},
    {0x12, 0x40},
    {0x12, 0x60},
    {0x15, 0x40},
    {0x15, 0x60},
    {0x16, 0x40},
    {0x16, 0x60},
    {0x17, 0x40},
    {0x17, 0x60},
    {0x10, 0x40},
    {0x13, 0x40},
    {0x13, 0x60},
    {0x14, 0x40},
    {0x14, 0x60},
}};

std::u32string to_u32(std::string_view s) {
    std::u32string out;
    const auto n = static_cast<std::int32_t>(s.size());
    std::int32_t i = 0;
    while (i < n) {
        UChar32 c = 0;
        U8_NEXT(s.data(), i, n, c);
        out.push_back(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
    }
    return out;
}

std::vector<std::u32string> words_of(std::string_view line) {
    std::vector<std::u32string> out;
    for (const std::string_view word : detail::words(line)) out.push_back(to_u32(word));
    return out;
}

std::vector<Pair> cue_codes(const Cue& cue) {
    std::vector<Pair> codes{RCL, RCL, ENM, ENM};
    const auto rows = wrap_rows(plain::plain_text(cue.text));
    const std::size_t n = rows.size();
    for (std::size_t i = 0; i < n; ++i) {
        std::vector<cea608::Encoded> enc;
        for (const char32_t c : rows[i])
            if (auto e = cea608::encode_char(c); e && enc.size() < ROW_CELLS) enc.push_back(*e);
        const unsigned free = static_cast<unsigned>(ROW_CELLS - enc.size());
        auto [first, second] = ROW_PAC[MAX_ROWS - 1 - (n - 1 - i)];
        if (free > 7) second = static_cast<std::uint8_t>(second | 0x10 | ((free >> 2) & 0x0E));
        codes.insert(codes.end(), 2, Pair{first, second});
        if (const unsigned t = (free >> 1) & 3; t > 0)
            codes.insert(codes.end(), 2, Pair{0x17, static_cast<std::uint8_t>(0x20 + t)});
        int pending = -1;  // a standard byte waiting for a second one to share its pair
        const auto flush = [&](std::uint8_t second) {
            codes.emplace_back(static_cast<std::uint8_t>(pending), second);
            pending = -1;
        };
        for (const auto& e : enc) {
            if (const auto* s = std::get_if<cea608::Standard>(&e)) {
                if (pending >= 0)
                    flush(s->byte);
                else
                    pending = s->byte;
            } else if (const auto* sp = std::get_if<cea608::Special>(&e)) {
                if (pending >= 0) flush(0x00);
                codes.insert(codes.end(), 2, Pair{sp->first, sp->second});
            } else {
                const auto& x = std::get<cea608::Extended>(e);
                if (pending >= 0)
                    flush(x.fallback);
                else
                    codes.emplace_back(x.fallback, 0x00);
                codes.insert(codes.end(), 2, Pair{x.first, x.second});
            }
        }
        if (pending >= 0) flush(0x00);
    }
    return codes;
}

bool block_free(const Schedule& s, std::int64_t from, std::size_t len) {
    const auto it = s.lower_bound(from);
    return it == s.end() || it->first >= from + static_cast<std::int64_t>(len);
}

std::int64_t first_free(const Schedule& s, std::int64_t from) {
    while (s.contains(from)) ++from;
    return from;
}

// The first frame at or after `from` that starts `len` free frames.
std::int64_t first_block(const Schedule& s, std::int64_t from, std::size_t len) {
    while (!block_free(s, from, len)) from = s.lower_bound(from)->first + 1;
    return from;
}

}  // namespace

std::int64_t frame_of(Tick t) {
    const __int128 num = 2 * static_cast<__int128>(t) - SCC_FRAME_TICKS;
    const __int128 den = 2 * static_cast<__int128>(SCC_FRAME_TICKS);
    __int128 q = num / den;
    if (num % den != 0 && num > 0) ++q;  // ceiling
    return static_cast<std::int64_t>(q);
}

std::uint8_t with_parity(std::uint8_t b) {
    b &= 0x7F;
    return std::popcount(b) % 2 == 0 ? static_cast<std::uint8_t>(b | 0x80) : b;
}

std::vector<std::u32string> wrap_rows(std::string_view text) {
    std::vector<std::u32string> rows;
    for (const std::string_view line : detail::lines(text)) {
        std::u32string row;
        std::vector<std::u32string> words = words_of(line);
        for (std::size_t k = 0; k < words.size(); ++k) {
            std::u32string word = std::move(words[k]);
            while (!word.empty()) {
                if (!row.empty()) {
                    if (row.size() + 1 + word.size() <= ROW_CELLS) {
                        row += U' ';
                        row += word;
                        word.clear();
                        continue;
                    }
                    rows.push_back(std::move(row));
                    row.clear();
                }
                if (word.size() > ROW_CELLS) {
                    rows.push_back(word.substr(0, ROW_CELLS));
                    word.erase(0, ROW_CELLS);
                } else {
                    row = std::move(word);
                    word.clear();
                }
            }
        }
        if (!row.empty()) rows.push_back(std::move(row));
    }
    if (rows.size() > MAX_ROWS) rows.resize(MAX_ROWS);
    return rows;
}

Schedule schedule(const Document& doc) {
    std::vector<const Cue*> cues;
    for (const Cue& cue : doc.cues)
        if (cue.end > cue.start) cues.push_back(&cue);
    std::stable_sort(cues.begin(), cues.end(), [](const Cue* a, const Cue* b) { return a->start < b->start; });
    Schedule out;
    if (cues.empty()) return out;
    std::int64_t l = 0;
    std::int64_t clear = 0;
    bool first = true;
    for (const Cue* cue : cues) {
        const std::int64_t d = std::max(frame_of(cue->start), l);
        if (!first && clear < d) {
            const std::int64_t c = first_free(out, clear);
            out[c] = EDM;
            if (!out.contains(c + 1) && c + 1 < d) out[c + 1] = EDM;
        }
        const std::vector<Pair> codes = cue_codes(*cue);
        const std::size_t len = codes.size();
        const std::int64_t ideal = d - static_cast<std::int64_t>(len);
        std::int64_t s = ideal;
        if (ideal < l) {
            s = first_block(out, l, len);
        } else {
            // The occupied frames are few, so stepping back past them ends quickly.
            while (s >= l && !block_free(out, s, len)) --s;
            if (s < l) s = first_block(out, l, len);
        }
        for (std::size_t k = 0; k < len; ++k) out[s + static_cast<std::int64_t>(k)] = codes[k];
        const std::int64_t e = first_free(out, std::max(s + static_cast<std::int64_t>(len), d));
        out[e] = EOC;
        if (!out.contains(e + 1)) {
            out[e + 1] = EOC;
            l = e + 2;
        } else {
            l = e + 1;
        }
        clear = std::max(frame_of(cue->end), l);
        first = false;
    }
    const std::int64_t c = first_free(out, clear);
    out[c] = EDM;
    out[c + 1] = EDM;
    return out;
}

std::string write(const Document& doc, vellumrig_time::Drop drop) {
    std::string out = "Scenarist_SCC V1.0\n\n";
    const Schedule s = schedule(doc);
    const vellumrig_time::FrameRate rate{30'000, 1'001};
    std::optional<std::int64_t> previous;
    for (const auto& [frame, code] : s) {
        if (previous && frame == *previous + 1) {
            out.push_back(' ');
        } else {
            if (previous) out.append("\n\n");
            const auto f = vellumrig_time::frames_to_fields(std::max<std::int64_t>(frame, 0), rate, drop);
            out += fmt::format("{:02}:{:02}:{:02}{}{:02}\t", f.hours, f.minutes, f.seconds,
                               drop == vellumrig_time::Drop::Yes ? ';' : ':', f.frames);
        }
        out += fmt::format("{:02x}{:02x}", with_parity(code.first), with_parity(code.second));
        previous = frame;
    }
    if (previous) out.append("\n\n");
    return out;
}

}  // namespace vellumrig_captions::scc
