// SCC reading: a CEA-608 decoder on data channel 1 over the code words of each timecoded line.
#include <fmt/format.h>
#include <unicode/uchar.h>

#include <algorithm>

#include "detail/scc_frame.h"
#include "detail/skipped.h"
#include "detail/text.h"
#include "vellumrig_captions/cea608.h"
#include "vellumrig_captions/scc.h"

namespace vellumrig_captions::scc {
namespace {

constexpr unsigned LAST_ROW = 14;
constexpr unsigned LAST_COLUMN = 31;
using detail::SCC_FRAME_TICKS;

// CEA-608 row (0-based) of a preamble address code, or nothing for the one unused combination.
std::optional<unsigned> pac_row(std::uint8_t c1, std::uint8_t c2) {
    const bool second = c2 >= 0x60;
    switch (c1) {
        case 0x11:
            return second ? 1 : 0;
        case 0x12:
            return second ? 3 : 2;
        case 0x15:
            return second ? 5 : 4;
        case 0x16:
            return second ? 7 : 6;
        case 0x17:
            return second ? 9 : 8;
        case 0x10:
            return second ? std::nullopt : std::optional<unsigned>(10);
        case 0x13:
            return second ? 12 : 11;
        case 0x14:
            return second ? 14 : 13;
        default:
            return std::nullopt;
    }
}

// A code word: hexadecimal of at most 16 bits, an optional leading "+", leading zeros allowed.
std::optional<std::uint16_t> code_word(std::string_view w) {
    if (w.starts_with('+')) w.remove_prefix(1);
    if (w.empty()) return std::nullopt;
    std::uint32_t v = 0;
    for (const char c : w) {
        int d = 0;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return std::nullopt;
        v = v * 16 + static_cast<std::uint32_t>(d);
        if (v > 0xFFFF) return std::nullopt;
    }
    return static_cast<std::uint16_t>(v);
}

}  // namespace

std::string memory_text(const Memory& memory) {
    std::string out;
    for (const auto& row : memory) {
        // Most rows are blank, and the memory is shown anew after every control code: a blank row is passed over
        // before it is spelled out.
        if (std::all_of(row.begin(), row.end(), [](char32_t c) { return c == 0 || c == U' '; })) continue;
        std::string text;
        for (const char32_t c : row) detail::append_text_char(text, c == 0 ? U' ' : static_cast<std::int32_t>(c));
        const std::string_view kept = detail::trim(text);
        if (kept.empty()) continue;
        if (!out.empty()) out.push_back('\n');
        out.append(kept);
    }
    return out;
}

void Decoder::write_char(char32_t c) {
    current()[row_][std::min(column_, LAST_COLUMN)] = c;
    column_ = std::min(column_ + 1, LAST_COLUMN);
}

void CueTimeline::show(std::int64_t frame, std::string text, Shown how) {
    const bool anew = how == Shown::Anew;
    if (open_cue_ ? !anew && open_cue_->second == text : text.empty()) return;
    const bool grows = !anew && open_cue_ && text.starts_with(open_cue_->second);
    close(frame);
    if (text.empty()) return;
    if (!grows && how != Shown::Mends) ++shown_;
    open_cue_.emplace(frame, std::move(text));
    open_builds_ = how == Shown::Builds || how == Shown::Mends;
    open_mends_ = how == Shown::Mends;
}

void CueTimeline::close(std::int64_t frame) {
    if (!open_cue_) return;
    if (open_cue_->first < frame)
        finished_.push_back({open_cue_->first, frame, std::move(open_cue_->second), open_builds_, open_mends_});
    else if (open_cue_->first > frame)
        ++closed_before_start_;
    open_cue_.reset();
}

void Decoder::roll_up() {
    const unsigned n = roll_up_rows_;
    const unsigned r = row_;
    const unsigned top = r + 1 > n ? r + 1 - n : 0;
    for (unsigned k = top; k < r; ++k) displayed_[k] = displayed_[k + 1];
    if (r + 1 > n) displayed_[top - 1] = {};
    displayed_[r] = {};
    column_ = 0;
}

void Decoder::misc(std::uint8_t c2) {
    switch (c2) {
        case 0x20:
            mode_ = Mode::PopOn;
            break;
        case 0x21:
            column_ = column_ > 0 ? column_ - 1 : 0;
            current()[row_][std::min(column_, LAST_COLUMN)] = 0;
            mended_ = mode_ != Mode::PopOn;
            break;
        case 0x24:
            for (unsigned k = std::min(column_, LAST_COLUMN); k <= LAST_COLUMN; ++k) current()[row_][k] = 0;
            mended_ = mode_ != Mode::PopOn;
            break;
        case 0x25:
        case 0x26:
        case 0x27:
            if (mode_ != Mode::RollUp) {
                displayed_ = {};
                row_ = LAST_ROW;
            }
            mode_ = Mode::RollUp;
            roll_up_rows_ = c2 - 0x25 + 2;
            column_ = 0;
            break;
        case 0x29:
            mode_ = Mode::PaintOn;
            break;
        case 0x2C:
            displayed_ = {};
            break;
        case 0x2D:
            if (mode_ == Mode::RollUp) roll_up();
            break;
        case 0x2E:
            non_displayed_ = {};
            break;
        case 0x2F:
            std::swap(displayed_, non_displayed_);
            mode_ = Mode::PopOn;
            break;
        default:
            break;
    }
}

void Decoder::preamble(std::uint8_t c1, std::uint8_t c2) {
    const auto row = pac_row(c1, c2);
    if (!row) return;
    const unsigned next = *row;
    if (mode_ == Mode::RollUp && next != row_) {
        const Memory copy = displayed_;
        displayed_ = {};
        for (unsigned i = 0; i < roll_up_rows_; ++i)
            if (i <= row_ && i <= next) displayed_[next - i] = copy[row_ - i];
    }
    row_ = next;
    column_ = (c2 & 0x10) != 0 ? ((c2 >> 1) & 7) * 4 : 0;
}

void Decoder::control(std::uint8_t raw, std::uint8_t c2, std::int64_t frame) {
    if (last_control_ == Pair{raw, c2}) {
        last_control_.reset();
        return;
    }
    last_control_ = Pair{raw, c2};
    channel_one_ = (raw & 0x08) == 0;
    if (!channel_one_) return;
    const auto c1 = static_cast<std::uint8_t>(raw & ~0x08);
    if (c1 == 0x11 && c2 >= 0x20 && c2 <= 0x2F) {
        write_char(U' ');
    } else if (c1 == 0x11 && c2 >= 0x30 && c2 <= 0x3F) {
        write_char(cea608::special_char(c2));
        if (mode_ != Mode::PopOn) sync(frame);
    } else if ((c1 == 0x12 || c1 == 0x13) && c2 >= 0x20 && c2 <= 0x3F) {
        // The extended character takes the place of the stand-in sent before it: the row being written is mended,
        // not begun again.
        column_ = column_ > 0 ? column_ - 1 : 0;
        write_char(cea608::extended_char(c1, c2));
        mended_ = mode_ != Mode::PopOn;
        if (mode_ != Mode::PopOn) sync(frame);
    } else if ((c1 == 0x14 || c1 == 0x15) && c2 >= 0x20 && c2 <= 0x2F) {
        misc(c2);
        // A caption flipped on screen is one of its own, also when it repeats the one it replaces: merged into it,
        // its words were lost to every count.
        if (c2 == 0x2F)
            flipped(frame);
        else
            sync(frame);
    } else if (c1 == 0x17 && c2 >= 0x21 && c2 <= 0x23) {
        column_ = std::min(column_ + (c2 - 0x20u), LAST_COLUMN);
    } else if (c2 >= 0x40) {
        preamble(c1, c2);
    }
}

void Decoder::pair(std::int64_t frame, std::uint8_t b1, std::uint8_t b2) {
    const auto c1 = static_cast<std::uint8_t>(b1 & 0x7F);
    const auto c2 = static_cast<std::uint8_t>(b2 & 0x7F);
    if (c1 >= 0x10 && c1 <= 0x1F) {
        control(c1, c2, frame);
        return;
    }
    last_control_.reset();
    if (channel_one_) {
        for (const std::uint8_t c : {c1, c2})
            if (c >= 0x20) write_char(cea608::standard_char(c));
    }
    if (mode_ != Mode::PopOn) sync(frame);
}

namespace {

// The four numbers of an SCC timecode as written, before they are checked as a timecode.
struct Written {
    vellumrig_time::TimecodeFields fields;
    vellumrig_time::Drop drop = vellumrig_time::Drop::No;
};

std::optional<Written> written_timecode(std::string_view text) {
    Written out;
    out.drop =
        text.find_first_of(";,.") != std::string_view::npos ? vellumrig_time::Drop::Yes : vellumrig_time::Drop::No;
    std::array<std::int64_t, 4> fields{};
    std::size_t count = 0;
    std::size_t from = 0;
    while (true) {
        const std::size_t sep = text.find_first_of(":;.,", from);
        const std::string_view piece = text.substr(from, sep == std::string_view::npos ? sep : sep - from);
        if (count == fields.size() || piece.empty() || piece.size() > 3) return std::nullopt;
        // A sign makes four numbers still, but no time a clock shows ("-00:00:02;19" is not 2 s 19 frames).
        std::size_t k = piece.front() == '-' || piece.front() == '+' ? 1 : 0;
        if (k == piece.size()) return std::nullopt;
        out.fields.negative = out.fields.negative || k == 1;
        std::int64_t v = 0;
        for (; k < piece.size(); ++k) {
            if (piece[k] < '0' || piece[k] > '9') return std::nullopt;
            v = v * 10 + (piece[k] - '0');
        }
        fields[count++] = v;
        if (sep == std::string_view::npos) break;
        from = sep + 1;
    }
    if (count != fields.size()) return std::nullopt;
    out.fields = {fields[0], fields[1], fields[2], fields[3], out.fields.negative};
    return out;
}

constexpr FrameRate SCC_RATE{30'000, 1'001};

std::optional<std::int64_t> frame_of_written(const Written& w) {
    if (!vellumrig_time::is_timecode(w.fields, SCC_RATE)) return std::nullopt;
    return vellumrig_time::fields_to_frames(w.fields.hours, w.fields.minutes, w.fields.seconds, w.fields.frames,
                                            SCC_RATE, w.drop);
}

// Whether the code words of a line would put text on screen: a line that only erases or moves the cursor loses no
// caption when it is passed over.
bool shows_text(const std::vector<std::string_view>& pieces) {
    for (std::size_t k = 1; k < pieces.size(); ++k) {
        const auto word = code_word(pieces[k]);
        if (word && cea608::shows_text(static_cast<std::uint8_t>(*word >> 8), static_cast<std::uint8_t>(*word & 0xFF)))
            return true;
    }
    return false;
}

// Whether a line is a timecode's code words at all: one or more words after its first piece, each a code word. A
// line of text where a timecode line should be is not.
bool code_words_only(const std::vector<std::string_view>& pieces) {
    return pieces.size() > 1 &&
           std::all_of(pieces.begin() + 1, pieces.end(), [](std::string_view w) { return code_word(w).has_value(); });
}

}  // namespace

std::optional<std::int64_t> parse_timecode(std::string_view text) {
    const auto written = written_timecode(text);
    if (!written) return std::nullopt;
    return frame_of_written(*written);
}

tl::expected<Document, CaptionError> parse(std::string_view text) {
    const std::vector<std::string_view> lines = detail::lines(text);
    std::size_t i = 0;
    while (i < lines.size() && detail::trim(lines[i]).empty()) ++i;
    if (i == lines.size() || !detail::trim(lines[i]).starts_with("Scenarist_SCC"))
        return tl::make_unexpected(CaptionError{CaptionError::Kind::NotFormat, "Scenarist SCC", 0, {}});
    Document doc;
    Decoder decoder;
    std::int64_t last = 0;
    // The timecode of the line that put the cue now on screen there, to name it if a later line takes it off
    // before it came on.
    std::string_view shown_by;
    detail::CaptionLike caption_like("Scenarist SCC");
    detail::SkippedRun skipped;
    for (++i; i < lines.size(); ++i) {
        const auto pieces = detail::words(lines[i]);
        if (pieces.empty()) continue;
        const auto written = written_timecode(pieces[0]);
        const auto start = written ? frame_of_written(*written) : std::nullopt;
        if (!start) {
            // No frame for the line's words to be shown at: the line is passed over, and what its words would have
            // done is counted in captions with the lines passed over next to it. Text where a timecode line should
            // be is a caption's text of its own.
            doc.warnings.push_back(fmt::format("line {}: bad timecode \"{}\"; skipped", i + 1, pieces[0]));
            if (!written && !code_words_only(pieces)) {
                doc.left_out.bad(pieces[0]);
            } else {
                std::vector<Pair> words;
                for (std::size_t k = 1; k < pieces.size(); ++k)
                    if (const auto word = code_word(pieces[k]))
                        words.emplace_back(static_cast<std::uint8_t>(*word >> 8),
                                           static_cast<std::uint8_t>(*word & 0xFF));
                skipped.line(decoder, pieces[0], words);
            }
            caption_like.passed_over(i + 1, pieces[0], written.has_value(), shows_text(pieces));
            continue;
        }
        skipped.end(decoder, doc.left_out);
        caption_like.timecode();
        for (std::size_t k = 1; k < pieces.size(); ++k) {
            const std::int64_t frame = vellumrig_time::saturate(static_cast<__int128>(*start) + k - 1);
            const auto word = code_word(pieces[k]);
            if (!word) {
                doc.warnings.push_back(fmt::format("line {}: bad code word \"{}\"", i + 1, pieces[k]));
                continue;
            }
            const std::size_t backwards = decoder.closed_before_start();
            const bool was_open = decoder.open_cue().has_value();
            const std::int64_t opened_at = was_open ? decoder.open_cue()->first : 0;
            decoder.pair(frame, static_cast<std::uint8_t>(*word >> 8), static_cast<std::uint8_t>(*word & 0xFF));
            if (decoder.closed_before_start() > backwards) {
                doc.warnings.push_back(fmt::format("line {}: timecode \"{}\" is before the caption shown at \"{}\"",
                                                   i + 1, pieces[0], shown_by));
                doc.left_out.bad(shown_by);
            }
            if (const auto& open = decoder.open_cue(); open && (!was_open || open->first != opened_at))
                shown_by = pieces[0];
            last = std::max(last, vellumrig_time::saturate(static_cast<__int128>(frame) + 1));
        }
    }
    if (auto refused = caption_like.refusal()) return tl::make_unexpected(std::move(*refused));
    skipped.end(decoder, doc.left_out);
    if (const auto& open = decoder.open_cue())
        decoder.close(vellumrig_time::saturate(std::max<__int128>(last, static_cast<__int128>(open->first) + 1) + 30));
    for (const auto& closed : decoder.finished()) {
        Cue cue;
        cue.start = vellumrig_time::saturate(static_cast<__int128>(closed.start) * SCC_FRAME_TICKS);
        cue.end = vellumrig_time::saturate(static_cast<__int128>(closed.end) * SCC_FRAME_TICKS);
        cue.text = closed.text;
        cue.builds = closed.builds;
        cue.mends = closed.mends;
        doc.cues.push_back(std::move(cue));
    }
    return doc;
}

std::vector<Cue> finish(Decoder& decoder, std::int64_t last, FrameRate rate) {
    rate = rate.or_default();
    if (const auto& open = decoder.open_cue()) {
        const std::int64_t m = std::max<std::int64_t>(rate.num / rate.den, 1);
        decoder.close(vellumrig_time::saturate(std::max<__int128>(last, static_cast<__int128>(open->first) + 1) + m));
    }
    std::vector<Cue> out;
    for (const auto& closed : decoder.finished()) {
        Cue cue;
        cue.start = rate.tick_of(closed.start);
        cue.end = rate.tick_of(closed.end);
        cue.text = closed.text;
        cue.builds = closed.builds;
        cue.mends = closed.mends;
        out.push_back(std::move(cue));
    }
    return out;
}

std::vector<Cue> decode_pairs(const std::vector<std::tuple<std::int64_t, std::uint8_t, std::uint8_t>>& triples,
                              FrameRate rate) {
    Decoder decoder;
    std::int64_t last = 0;
    for (const auto& [frame, b1, b2] : triples) {
        decoder.pair(frame, b1, b2);
        last = std::max(last, vellumrig_time::saturate(static_cast<__int128>(frame) + 1));
    }
    return finish(decoder, last, rate);
}

}  // namespace vellumrig_captions::scc
