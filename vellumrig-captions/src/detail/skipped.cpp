/*
 * Measures what skipped lines cost by running their code words through a copy of the decoder and
 * comparing the copy with the real one when the run ends. The first skipped line makes the copy,
 * later ones feed it, and ending the run reports the difference and discards it. The real decoder
 * must not advance while a run is open, or the comparison would count its own captions.
 * Separately, a sticky flag and the first bad timecode decide whether the file is refused.
 */
#include "detail/skipped.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "vellumrig_captions/cea608.h"

namespace vellumrig_captions::detail {

namespace {

// The copy is fed at frames beyond any a file's timecodes give, so that nothing it shows closes before it opened.
constexpr std::int64_t COPY_FRAMES = std::numeric_limits<std::int64_t>::max() / 4;

// Callers pass bytes with the parity bit already removed.
bool is_end_of_caption(std::uint8_t c1, std::uint8_t c2) { return (c1 == 0x14 || c1 == 0x15) && c2 == 0x2F; }
bool is_erase_loading(std::uint8_t c1, std::uint8_t c2) { return (c1 == 0x14 || c1 == 0x15) && c2 == 0x2E; }

}  // namespace

void SkippedRun::line(const scc::Decoder& read, std::string_view written, std::span<const scc::Pair> words) {
    if (!copy_) {
        copy_.emplace(read);
        first_ = std::string(written);
        first_shows_ = false;
        frame_ = COPY_FRAMES;
        loaded_unshown_ = false;
    }
    // The run is named by its first line whose words put text on screen, where the caption it loses is.
    if (!first_shows_ && std::any_of(words.begin(), words.end(),
                                     [](const scc::Pair& w) { return cea608::shows_text(w.first, w.second); })) {
        first_ = std::string(written);
        first_shows_ = true;
    }
    for (const auto& [b1, b2] : words) {
        const auto c1 = static_cast<std::uint8_t>(b1 & 0x7F);
        const auto c2 = static_cast<std::uint8_t>(b2 & 0x7F);
        // Read before the pair is fed, since the pair itself may change the mode.
        const bool pop_on = copy_->mode() == scc::Decoder::Mode::PopOn;
        copy_->pair(frame_++, b1, b2);
        if (is_end_of_caption(c1, c2) || is_erase_loading(c1, c2))
            loaded_unshown_ = false;
        else if (pop_on && cea608::shows_text(b1, b2))
            loaded_unshown_ = true;
    }
}

void SkippedRun::end(const scc::Decoder& read, LeftOut& left_out) {
    if (!copy_) return;
    // The copy began with the real decoder's count, so the difference is what the run alone
    // showed: 7 against 5 reports two captions under the same timecode.
    const std::size_t shown = copy_->shown() - read.shown();
    for (std::size_t k = 0; k < shown; ++k) left_out.bad(first_);
    const auto& on_screen = read.open_cue();
    // Applies only when nothing was shown, so a caption replaced by a lost one is not counted as
    // well.
    if (shown == 0 && on_screen && copy_->open_cue() != on_screen) left_out.bad(first_);
    if (loaded_unshown_) ++left_out.partial;
    copy_.reset();
}

void CaptionLike::passed_over(std::size_t line, std::string_view written, bool four_numbers, bool shows) {
    caption_like_ = caption_like_ || four_numbers || shows;
    // Only the first such line is kept, whatever later lines hold.
    if (!four_numbers && !first_no_timecode_)
        first_no_timecode_ =
            CaptionError{CaptionError::Kind::Invalid, format_name_, line, fmt::format("bad timecode \"{}\"", written)};
}

std::optional<CaptionError> CaptionLike::refusal() const {
    if (caption_like_) return std::nullopt;
    // Empty when no line was passed over for its timecode, so such a file is not refused here.
    return first_no_timecode_;
}

}  // namespace vellumrig_captions::detail
