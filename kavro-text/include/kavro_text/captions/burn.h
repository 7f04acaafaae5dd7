// Captions in the picture: a caption track's pages laid out as a live layer that paints the page shown at a time
// in the plain caption look (bold white words with a black outline, centred low in the frame). The export, its
// cover and the player's preview draw captions through this one painter.
#pragma once

#include "kavro_core/model.h"
#include "kavro_render/live.h"
#include "kavro_render/plan/captions.h"
#include "kavro_text/fonts/book.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_text::captions::burn {

/// The picture of a page's text over a `width` × `height` frame, cut to the lines' box; none for blank text or an
/// empty frame. Words wrap at 80 % of the width (86 % in a portrait frame) and the lines centre at 82 % of the
/// height (66 % in portrait), 6 % of the shorter side high.
[[nodiscard]] std::optional<kavro_render::live::LivePicture> paint_page(const fonts::book::BookPtr& fonts,
                                                                        std::string_view text, std::uint32_t width,
                                                                        std::uint32_t height);

/// A laid-out caption track: its pages with their texts. Draws with the installed text world.
class PageLayout final : public kavro_render::captions::CaptionLayout {
  public:
    PageLayout(std::vector<Page> pages, std::vector<std::string> texts);

    [[nodiscard]] const std::vector<std::string>& texts() const { return texts_; }
    [[nodiscard]] bool equals(const kavro_render::live::LivePayload& other) const override;
    [[nodiscard]] std::string text_form() const override;
    [[nodiscard]] std::optional<kavro_render::live::LivePicture> picture(
        const kavro_render::live::LiveDraw& draw) const override;

  private:
    std::vector<std::string> texts_;
    std::string form_;
};

/// The layout of caption track `n` (0 the main captions, n ≥ 1 a language); null when the track is missing, off or
/// has no pages.
[[nodiscard]] std::shared_ptr<const PageLayout> captions_of_track(const kavro_core::model::Project& project,
                                                                  std::size_t n);

/// Every caption track shown in the picture, in track order, with its track id ("captions", "captions:de").
[[nodiscard]] std::vector<kavro_render::captions::ShownLayout> shown_layouts(const kavro_core::model::Project& project);

}  // namespace kavro_text::captions::burn
