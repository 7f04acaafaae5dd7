// The layout entry of a caption track: the track's caption words and resolved template laid out for a picture
// size, kept in one cache of the process that the player's preview and the export share, and the picture of the
// page shown at a time.
#pragma once

#include "kavro_core/model.h"

#include "kavro_render/live.h"
#include "kavro_text/captions/layout.h"
#include "kavro_text/captions/motion.h"
#include "kavro_text/captions/track_words.h"
#include "kavro_text/fonts/book.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace kavro_text::captions::track {

/// The templates of the pages whose captions the user gave colours of their own: each distinct pair of colours
/// resolved once, with the track's settings, and for each source word the template of the look that reaches it.
struct PageLooks {
    std::vector<types::CaptionTemplate> templates;
    std::vector<std::optional<std::size_t>> of_word;  ///< index into `templates`; empty when no word has a look
    bool operator==(const PageLooks&) const = default;
};

/// The page looks of a track: `looks` per source word (`track_words::caption_looks`), each resolved as the track's
/// settings with the look's text and highlight colours in place of the track's own.
[[nodiscard]] PageLooks page_looks(const settings::CaptionSettings& settings,
                                   std::span<const std::optional<track_words::CaptionLook>> looks,
                                   const templates::CaptionLibrary& library);

/// Everything a track's layout is made from, but the picture size and the fonts.
struct TrackInput {
    std::vector<paging::CaptionWord> words;
    types::CaptionTemplate look;
    layout::LayoutExtras extras;
    std::optional<settings::AnimChoice> anim;
    anims::AnimDefs anim_defs;  ///< the library's definitions the template and the choice name
    /// The main line's cuts with a card: the pages keep above each card while it shows (the zones are made for
    /// each picture size the track is laid out at).
    std::vector<layout::NumberCut> cuts;
    /// The text look the template names, from the text world; null: none, or the world does not have it.
    std::shared_ptr<const model::TextLook> text_look;
    /// The templates of pages whose captions have colours of their own (`LaidPage::look`).
    PageLooks page_looks;
    /// The library's font metadata, the weights a family is drawn with (null: the built-in weights).
    std::shared_ptr<const fonts::FontTable> fonts;

    bool operator==(const TrackInput&) const = default;
};

/// The main line's cuts that carry a number card, in line order, as the captions see them.
[[nodiscard]] std::vector<layout::NumberCut> number_cuts(const kavro_core::model::Project& project);

/// The input of a track's source words (blank and cut words left out, the template's letter case applied), page
/// breaks and exact flags (one each per source word; a word without a flag is exact), its resolved template, and
/// the latest time its last page may reach.
[[nodiscard]] TrackInput track_input(std::span<const TimedWord> source, const std::optional<std::vector<bool>>& breaks,
                                     types::CaptionTemplate look, std::optional<double> end,
                                     const std::vector<bool>& exact = {});

/// The input with the track's animation choice and the library's definitions it and the template name.
[[nodiscard]] TrackInput with_motion(TrackInput input, const std::optional<settings::AnimChoice>& anim,
                                     const anims::AnimDefs& library);

/// Lays out pages as the animations show them: so many words a page, one line a page when they roll, and the
/// letters' places when they move letters.
void page_as_shown(layout::LayoutExtras& extras, const motion::CaptionMotion& motion);

/// A digest of the input (words, their times and the template), the key a layout is filed and known by. Inputs
/// that differ may share a digest; the cache tells them apart by their whole value.
[[nodiscard]] std::uint64_t input_key(const TrackInput& input);

using LayoutPtr = std::shared_ptr<const layout::CaptionLayout>;

/// Layouts kept by (input, fonts, picture size), the least recently used going first past `capacity`. One
/// measurer per font book keeps every measured width, so a layout made again after a small edit costs lookups.
/// Thread-safe: layouts are made under the cache's lock.
class LayoutCache {
  public:
    explicit LayoutCache(std::size_t capacity) : capacity_(capacity) {}
    LayoutCache(const LayoutCache&) = delete;
    LayoutCache& operator=(const LayoutCache&) = delete;

    /// The layout of the input on a `width` × `height` picture measured with `fonts`; null without fonts.
    [[nodiscard]] LayoutPtr get(const std::shared_ptr<const TrackInput>& input, std::uint64_t key,
                                const kavro_text::fonts::book::BookPtr& fonts, double width, double height);
    [[nodiscard]] std::size_t size() const;
    /// Layouts made so far (not answered from the cache).
    [[nodiscard]] std::uint64_t made() const;
    void clear();

  private:
    struct Entry {
        std::shared_ptr<const TrackInput> input;
        std::uint64_t key = 0;
        kavro_text::fonts::book::BookPtr fonts;
        double width = 0, height = 0;
        LayoutPtr layout;
        std::uint64_t tick = 0;
    };
    struct Measurer {
        kavro_text::fonts::book::BookPtr fonts;
        std::shared_ptr<layout::CanvasMeasure> measure;
    };
    mutable std::mutex mutex_;
    std::size_t capacity_;
    std::vector<Entry> entries_;
    std::vector<Measurer> measurers_;
    std::uint64_t tick_ = 0, made_ = 0;
};

/// The process's one layout cache.
[[nodiscard]] LayoutCache& layout_cache();

/// Whether the page's picture at `t` is the same at every time of the page: no word highlight and no page
/// transition running. Such pictures may be kept and reused.
[[nodiscard]] bool still_at(const layout::CaptionLayout& layout, std::size_t page, double t);

/// The first time the page is at rest: its start, or when the template's own entrance and the track's entrance have
/// played. A page kept as one picture is drawn at this time, where nothing of an entrance is left.
[[nodiscard]] double rest_time(const layout::CaptionLayout& layout, std::size_t page);

/// How much of the frame's width a page's picture spans.
enum class Band : std::uint8_t {
    Words,      ///< the page's words with room for their decorations and motion
    FrameWide,  ///< the frame's whole width
};

/// The picture of the page shown at `t` over a `width` × `height` frame, cut to the page's band of rows (and, for
/// `Band::Words`, of columns); none between pages. Drawn at the layout's own size (the layout is made for the
/// frame's size).
[[nodiscard]] std::optional<kavro_render::live::LivePicture> paint_at(const layout::CaptionLayout& layout,
                                                                      const kavro_text::fonts::book::BookPtr& fonts,
                                                                      double t, std::uint32_t width,
                                                                      std::uint32_t height, Band band = Band::Words);

}  // namespace kavro_text::captions::track
