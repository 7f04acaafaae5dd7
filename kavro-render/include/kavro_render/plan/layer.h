// The layer builder: every layer made from a project item (a cut or an overlay) gets its placement and appearance
// here — transform, crop, flip, mask, opacity and style — with its source, its colour look and its stabilisation
// and deflicker.
#pragma once

#include "kavro_core/json.h"
#include "kavro_core/looks.h"
#include "kavro_core/model.h"
#include "kavro_core/recording/screen.h"
#include "kavro_render/colour/deflicker.h"
#include "kavro_render/colour/filter.h"
#include "kavro_render/colour/stabilize.h"
#include "kavro_render/plan.h"

#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>

namespace kavro_render::plan {

namespace json = kavro_core::json;

/// What the planner reads of a clip's kept keys: its look, the frame mix of its footage, its colour look (but for the
/// LUT, which the media host gives each frame), its stabilisation and its deflicker data. Read once per stored tree
/// (`props_of`), or for one moment of a keyed clip (`read_props`).
struct Props {
    kavro_core::looks::Look look;
    std::optional<Mix> mix;
    LayerLook colour;
    /// Whether anything of `colour` changes the picture.
    bool colour_shows = false;
    /// Whether the adjustment values are all zero.
    bool flat = true;
    std::optional<colour::deflicker::DeflickerData> deflicker;
    /// Stabilisation settings with a strength above 0.
    std::optional<colour::stabilize::Stabilize> stabilize;
    /// The clip's filter (a LUT or an engine filter), read with the rest.
    std::optional<colour::filter::ClipFilter> filter;
    /// The screen-recording look under "screen"; shown only on a visual that is a recording.
    std::optional<kavro_core::recording::screen::ScreenLook> screen;
};

[[nodiscard]] Props read_props(const json::Object& keys);
/// The props of a clip's kept keys, read the first time they are asked and kept with them until they change.
[[nodiscard]] const Props& props_of(const json::Kept& keys);

/// Whether a layer's box is filled with black under its picture (a main-track cut with no canvas).
enum class Underlay { No, Yes };

/// A layer from the look of an item's kept keys (already resolved at the frame's time when keyed). `picture` is
/// where the picture lies in the box, box pixels; `size` the source picture's pixel size; the box and frame in pixels.
/// The crop's shares are taken of the part of the box the picture shows in: the whole box for a picture that covers
/// it, the picture itself for one fitted inside it.
[[nodiscard]] Layer layer(Who who, const kavro_core::looks::Look& look, Source source, rects::Rect picture,
                          Underlay underlay, Pair size, double box_w, double box_h, double W, double H);

/// The part of its box a layer shows at scale 1, before its turn (box pixels): the whole box when black lies under
/// its picture (a main-track cut with no canvas), else the picture where the flip leaves it, either cut to the
/// crop's kept part. A layer's outline on the frame is this part placed by its transform.
[[nodiscard]] rects::Rect shown_part(const Layer& layer);
/// The size of `shown_part`.
[[nodiscard]] Pair shown_size(const Layer& layer);

/// The source of an item's picture: a still for any kind but "video"; for "video" the clip at the media time of
/// timeline time `t` (through the item's speed), with the frame mix of `props`.
[[nodiscard]] Source source_of(const kavro_core::model::Shown& item, const Props& props, std::string_view kind,
                               const std::filesystem::path& file, double t);

/// The pixel size of a visual's picture: the host's answer, else the visual's "width" and "height", else
/// `fallback`; sizes that are not positive and finite count as unknown.
[[nodiscard]] Pair natural_size(Media& media, const std::filesystem::path& file,
                                const kavro_core::model::Visual& visual, Pair fallback);

/// The colour look of an item's props, with the LUT its kept keys (`keys`) name; none when nothing of it would
/// change the picture.
[[nodiscard]] std::optional<LayerLook> look_of(const Props& props, Media& media);
/// The engine filter of an item's kept keys: a "qm:" filter above strength 0 that the installed engine library
/// packs; none otherwise.
[[nodiscard]] std::optional<QmFilter> qm_filter_of(const json::Object& props);
/// As above, for a filter already read with `colour::filter::filter_of`.
[[nodiscard]] std::optional<QmFilter> qm_filter_of(const std::optional<colour::filter::ClipFilter>& filter);

/// Adds the deflicker correction of a clip source's media time to the layer's exposure, giving the layer a
/// neutral look first when it has none; other sources and corrections below 1e-4 stops leave it unchanged.
void deflickered(const Props& props, Layer& layer);

/// Steadies a clip source's picture inside its box (`Layer::inner`) by the correction of its media time, enlarged
/// by the clip's zoom; other sources and clips without stabilisation are left as they are.
void stabilized(const Props& props, Layer& layer);

/// The `Shown` view of a clip with other kept keys: a keyed clip resolved at a time reads through it.
class ShownWith final : public kavro_core::model::Shown {
  public:
    // The kept keys are held, not referred to: a tree made for the call (a keyed cut's values at one moment) would
    // be gone before the view is read. Holding a shared tree copies a pointer.
    ShownWith(const kavro_core::model::Shown& base, json::Kept extra) : base_(base), extra_(std::move(extra)) {}
    double start() const override { return base_.start(); }
    double end() const override { return base_.end(); }
    const kavro_core::model::Visual* visual() const override { return base_.visual(); }
    double video_offset() const override { return base_.video_offset(); }
    const json::Kept& extra() const override { return extra_; }

  private:
    const kavro_core::model::Shown& base_;
    json::Kept extra_;
};

}  // namespace kavro_render::plan
