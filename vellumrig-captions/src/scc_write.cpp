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
// The rows of each caption a cue too long for one is cut into: as many as a pop-on caption commonly shows, so that
// its codes are sent in about three seconds (a 15-row caption takes ten).
constexpr std::size_t PIECE_ROWS = 4;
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

namespace {

// Every row of the text, as `wrap_rows` fills them, however many.
std::vector<std::u32string> all_rows(std::string_view text) {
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
    return rows;
}

// One caption to send: a cue, or a part of a cue too long for one caption; `of` is the cue's place among those
// written.
struct Piece {
    Cue cue;
    std::size_t of = 0;
};

// The cues with a length, by start; each too long for one caption cut into captions of `PIECE_ROWS` rows in order,
// sharing its time.
std::vector<Piece> pieces_of(const Document& doc) {
    std::vector<const Cue*> cues;
    for (const Cue& cue : doc.cues)
        if (cue.end > cue.start) cues.push_back(&cue);
    std::stable_sort(cues.begin(), cues.end(), [](const Cue* a, const Cue* b) { return a->start < b->start; });
    std::vector<Piece> out;
    for (std::size_t k = 0; k < cues.size(); ++k) {
        const Cue& cue = *cues[k];
        const std::vector<std::u32string> rows = all_rows(plain::plain_text(cue.text));
        if (rows.size() <= MAX_ROWS) {
            out.push_back({cue, k});
            continue;
        }
        // Each caption is shown for a share of the cue's time by the frames the next one's codes take, as they are
        // sent while it shows (with its End Of Caption pair and a frame for rounding; the last by its own): a time
        // that holds all the codes holds each.
        std::vector<Piece> parts;
        std::vector<std::size_t> codes;
        for (std::size_t from = 0; from < rows.size(); from += PIECE_ROWS) {
            std::string text;
            for (std::size_t r = from; r < std::min(from + PIECE_ROWS, rows.size()); ++r) {
                if (r > from) text.push_back('\n');
                for (const char32_t c : rows[r]) detail::append_text_char(text, static_cast<std::int32_t>(c));
            }
            // The rows are bare text: their brackets go as references, or "<stuff>" would be read as a tag.
            Piece piece{Cue{}, k};
            piece.cue.text = plain::cue_text(text);
            codes.push_back(cue_codes(piece.cue).size());
            parts.push_back(std::move(piece));
        }
        std::vector<std::size_t> weights;
        std::size_t total = 0;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            weights.push_back(codes[std::min(i + 1, parts.size() - 1)] + 3);
            total += weights.back();
        }
        const __int128 length = static_cast<__int128>(cue.end) - cue.start;
        std::size_t before = 0;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            parts[i].cue.start = static_cast<Tick>(cue.start + length * static_cast<__int128>(before) / total);
            before += weights[i];
            parts[i].cue.end = i + 1 == parts.size()
                                   ? cue.end
                                   : static_cast<Tick>(cue.start + length * static_cast<__int128>(before) / total);
            out.push_back(std::move(parts[i]));
        }
    }
    return out;
}

}  // namespace

std::vector<std::u32string> wrap_rows(std::string_view text) {
    std::vector<std::u32string> rows = all_rows(text);
    if (rows.size() > MAX_ROWS) rows.resize(MAX_ROWS);
    return rows;
}

Held held(const Document& doc) {
    Held held;
    Schedule& out = held.schedule;
    std::int64_t l = 0;
    std::int64_t clear = 0;
    bool first = true;
    bool erased = false;  // the caption shown last is erased already
    std::optional<std::size_t> last_unheld;
    for (Piece& piece : pieces_of(doc)) {
        const Cue* cue = &piece.cue;
        const std::int64_t d = std::max(frame_of(cue->start), l);
        if (!first && !erased && clear < d) {
            const std::int64_t c = first_free(out, clear);
            out[c] = EDM;
            if (!out.contains(c + 1) && c + 1 < d) out[c + 1] = EDM;
            erased = true;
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
        // The frame it comes on screen: the codes before it are not sent yet, so only the frames from s + len on
        // are looked at.
        const std::int64_t e = first_free(out, std::max(s + static_cast<std::int64_t>(len), d));
        if (e >= frame_of(cue->end)) {
            // Its codes can't all be sent before it ends: it would show after its time, and hold back every caption
            // after it. It is left out and counted.
            held.unheld_words += detail::words(plain::plain_text(cue->text)).size();
            if (last_unheld != piece.of) ++held.unheld_cues;
            last_unheld = piece.of;
            continue;
        }
        erased = false;
        for (std::size_t k = 0; k < len; ++k) out[s + static_cast<std::int64_t>(k)] = codes[k];
        out[e] = EOC;
        if (!out.contains(e + 1)) {
            out[e + 1] = EOC;
            l = e + 2;
        } else {
            l = e + 1;
        }
        clear = std::max(frame_of(cue->end), l);
        first = false;
        held.doc.cues.push_back(std::move(piece.cue));
    }
    if (first || erased) return held;
    const std::int64_t c = first_free(out, clear);
    out[c] = EDM;
    out[c + 1] = EDM;
    return held;
}

Schedule schedule(const Document& doc) { return held(doc).schedule; }

std::string write(const Document& doc, vellumrig_time::Drop drop) {
    std::string out = "Scenarist_SCC V1.0\n\n";
    const Schedule s = schedule(doc);
    const vellumrig_time::FrameRate rate{30'000, 1'001};
    std::optional<std::int64_t> previous;
    Pair previous_code{};
    for (const auto& [frame, code] : s) {
        // The codes after an End Of Caption begin a line of their own, as a caption's codes do when a pause comes
        // before them: readers that take each line as one packet at its timecode show every caption on its own.
        const bool after_caption = previous_code == EOC && code != EOC;
        if (previous && frame == *previous + 1 && !after_caption) {
            out.push_back(' ');
        } else {
            if (previous) out.append("\n\n");
            const auto f = vellumrig_time::frames_to_fields(std::max<std::int64_t>(frame, 0), rate, drop);
            out += fmt::format("{:02}:{:02}:{:02}{}{:02}\t", f.hours, f.minutes, f.seconds,
                               drop == vellumrig_time::Drop::Yes ? ';' : ':', f.frames);
        }
        out += fmt::format("{:02x}{:02x}", with_parity(code.first), with_parity(code.second));
        previous = frame;
        previous_code = code;
    }
    if (previous) out.append("\n\n");
    return out;
}

}  // namespace vellumrig_captions::scc
