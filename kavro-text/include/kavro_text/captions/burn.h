// Captions in the picture: a caption track's pages as a live layer that paints the page shown at a time in the
// track's caption template (the plain look, bold white words with a black outline centred low in the frame, when
// the track names no known template). The export, its cover and the player's preview draw captions through this
// one painter.
#pragma once

#include "kavro_core/model.h"
#include "kavro_render/live.h"
#include "kavro_render/plan/captions.h"
#include "kavro_text/captions/track.h"
#include "kavro_text/fonts/book.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_text::captions::burn {

/// The picture of a page's text in the plain template over a `width` × `height` frame, cut to the lines' box;
/// none for blank text or an empty frame. Words wrap at 80 % of the width (86 % in a portrait frame) and the lines
/// centre at 82 % of the height (66 % in portrait), 6 % of the shorter side high.
[[nodiscard]] std::optional<kavro_render::live::LivePicture> paint_page(const kavro_text::fonts::book::BookPtr& fonts,
                                                                        std::string_view text, std::uint32_t width,
                                                                        std::uint32_t height);

/// Pictures of caption pages kept for reuse, so that a page is painted once however many frames, seeks and hosts
/// show it: the player's preview and the export take their pages from the one cache of the process
/// (`page_pictures`). A picture is kept under its page text, the caption look, the frame size and the fonts it was
/// painted with; the least recently used go first when the byte budget is exceeded, and nothing is kept while the
/// machine is short of memory. Thread-safe; painting happens outside the lock.
class PagePictures {
  public:
    /// A cache of at most `budget_bytes` of pictures (0 keeps nothing).
    explicit PagePictures(std::size_t budget_bytes);
    PagePictures(const PagePictures&) = delete;
    PagePictures& operator=(const PagePictures&) = delete;

    /// The picture `paint_page` gives for these arguments, painted only when no kept picture has the same key;
    /// null when the page shows nothing. Shared read-only: the caller may keep it as long as it likes.
    [[nodiscard]] std::shared_ptr<const kavro_render::live::LivePicture> page(
        const kavro_text::fonts::book::BookPtr& fonts, std::string_view text, std::uint32_t width,
        std::uint32_t height);
    /// The same for a page painted by `paint`, kept under the name of its look (a laid-out track's key and page).
    using Paint = std::function<std::optional<kavro_render::live::LivePicture>()>;
    [[nodiscard]] std::shared_ptr<const kavro_render::live::LivePicture> page(
        const kavro_text::fonts::book::BookPtr& fonts, std::string_view look, std::string_view text,
        std::uint32_t width, std::uint32_t height, const Paint& paint);

    /// Changes the budget; a smaller one lets the least recently used pictures go now.
    void set_budget(std::size_t budget_bytes);
    /// Lets every picture go.
    void clear();
    [[nodiscard]] std::size_t bytes() const;
    [[nodiscard]] std::size_t size() const;
    /// Pages answered from the cache, and pages painted, so far.
    [[nodiscard]] std::uint64_t hits() const;
    [[nodiscard]] std::uint64_t paints() const;

  private:
    struct Key {
        const void* fonts = nullptr;  // the font book painted with: another book may shape the words otherwise
        std::string look;             // the caption look: the plain one, or a laid-out track's page
        std::string text;
        std::uint32_t width = 0, height = 0;
        auto operator<=>(const Key&) const = default;
    };
    struct Kept {
        std::shared_ptr<const kavro_render::live::LivePicture> picture;  // null: the page shows nothing
        kavro_text::fonts::book::BookPtr fonts;  // held so that the key's book address stays its own while kept
        std::uint64_t tick = 0;
    };
    [[nodiscard]] static std::size_t cost(const Key& key, const Kept& kept);
    void trim();  // holds the lock

    mutable std::mutex mutex_;
    std::map<Key, Kept> kept_;
    std::size_t budget_ = 0, bytes_ = 0;
    std::uint64_t tick_ = 0, hits_ = 0, paints_ = 0;
};

/// The process's one cache of caption page pictures (64 MiB: some 40 pages of a 1080p frame).
[[nodiscard]] PagePictures& page_pictures();

/// A caption track: its pages with their texts and, when made from a project, the track's words and template,
/// laid out for each frame size through the process's layout cache. Draws with the installed text world.
class PageLayout final : public kavro_render::captions::CaptionLayout {
  public:
    /// Pages of text drawn in the plain look.
    PageLayout(std::vector<Page> pages, std::vector<std::string> texts);
    /// Pages of a track drawn as its template says.
    PageLayout(std::vector<Page> pages, std::vector<std::string> texts, std::shared_ptr<const track::TrackInput> input);

    [[nodiscard]] const std::vector<std::string>& texts() const { return texts_; }
    [[nodiscard]] bool equals(const kavro_render::live::LivePayload& other) const override;
    [[nodiscard]] std::string text_form() const override;
    /// A track's page is drawn at the frame's time while it moves or marks its spoken word, else at the time the
    /// laid-out page shown comes to rest (`track::rest_time`).
    [[nodiscard]] double draw_time(std::size_t page, double t, std::uint32_t width,
                                   std::uint32_t height) const override;
    /// The picture of the page shown at the record's time, from the process's page cache (`page_pictures`).
    [[nodiscard]] std::optional<kavro_render::live::LivePicture> picture(
        const kavro_render::live::LiveDraw& draw) const override;
    /// The same picture without a copy: null when no page is shown or the text world is not installed.
    [[nodiscard]] std::shared_ptr<const kavro_render::live::LivePicture> shared_picture(
        const kavro_render::live::LiveDraw& draw) const;

    /// The box of the caption shown at `t` in a `width` × `height` frame's pixels, with room for its decorations;
    /// none between pages, for pages of text, or while the text world is not installed.
    [[nodiscard]] std::optional<layout::Box> box_at(double t, std::uint32_t width, std::uint32_t height) const;

    /// The track's words and template; null for pages of text.
    [[nodiscard]] const std::shared_ptr<const track::TrackInput>& input() const { return input_; }

  private:
    std::vector<std::string> texts_;
    std::shared_ptr<const track::TrackInput> input_;
    std::uint64_t key_ = 0;
    std::string form_;
};

/// The layout of caption track `n` (0 the main captions, n ≥ 1 a language); null when the track is missing, off or
/// has no pages.
[[nodiscard]] std::shared_ptr<const PageLayout> captions_of_track(const kavro_core::model::Project& project,
                                                                  std::size_t n);

/// Whether a caption track of the project is on and has words. Without one, `shown_layouts` gives none whatever
/// fonts are installed: this is answered from the project alone, without waiting for a world being loaded.
[[nodiscard]] bool any_words_to_burn(const kavro_core::model::Project& project);

/// Every caption track shown in the picture, in track order, with its track id ("captions", "captions:de").
[[nodiscard]] std::vector<kavro_render::captions::ShownLayout> shown_layouts(const kavro_core::model::Project& project);

}  // namespace kavro_text::captions::burn
