// Caption tracks in the frame: a laid-out caption track is a live layer drawn above everything else, including
// the whole-frame looks, while one of its pages is shown.
#pragma once

#include "kavro_render/live.h"
#include "kavro_render/plan.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavro_render::captions {

/// A laid-out caption track: the pages in time order, each shown over [start, end) seconds. The library that
/// lays captions out derives from it and draws the page of a record's time.
class CaptionLayout : public live::LivePayload {
  public:
    struct Page {
        double start = 0;
        double end = 0;
        bool operator==(const Page&) const = default;
    };

    explicit CaptionLayout(std::vector<Page> pages) : pages_(std::move(pages)) {}

    [[nodiscard]] const std::vector<Page>& pages() const { return pages_; }
    /// The index of the page shown at `t`, by binary search; none between pages and outside them.
    [[nodiscard]] std::optional<std::size_t> page_at(double t) const;
    /// The time a frame at `t` draws page `page` at on a `width` × `height` frame: a page that looks the same on
    /// every frame it shows is drawn at one time (its start, here), so that its record keeps one serial; a page
    /// that moves or marks its spoken word is drawn at `t`.
    [[nodiscard]] virtual double draw_time(std::size_t page, double t, std::uint32_t width,
                                           std::uint32_t height) const {
        (void)t, (void)width, (void)height;
        return pages_[page].start;
    }

  private:
    std::vector<Page> pages_;
};

/// A caption track shown in the picture: its track id and layout.
struct ShownLayout {
    std::string id;
    std::shared_ptr<const CaptionLayout> layout;
    bool operator==(const ShownLayout&) const = default;
};

/// The track id of caption track `n`: "captions" for the main track, "captions:" and the language code for a
/// language ("captions:de"), "captions:" and the number when the code is unknown.
[[nodiscard]] std::string track_id(std::size_t n, std::string_view language_code);

}  // namespace kavro_render::captions

namespace kavro_render::plan {

/// Adds the caption track's layer to the plan's top layers when a page is shown at the plan's frame / `fps`: a
/// live record of the whole frame, drawn by the layout. Nothing when no page is shown.
void add_captions_as(FramePlan& plan, const std::shared_ptr<const captions::CaptionLayout>& layout, std::string_view id,
                     double fps);

}  // namespace kavro_render::plan
