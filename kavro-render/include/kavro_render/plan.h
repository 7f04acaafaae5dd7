// A frame plan: the complete, renderer-neutral description of one frame of the project — what lies under the
// picture, the layers in drawing order, an optional transition between two sides, the passes over the main track
// and over the whole frame, the top layers and the media files that were wanted and not found. The planner
// builds it, the renderer draws it, and hosts compare a new plan with the last one drawn to skip work.
// Every record has structural equality (numbers by value, so a NaN makes a plan unequal even to itself; shared
// parts by the value they point to), a deep copy (shared parts are shared) and a readable debug form.
#pragma once

#include "kavro_core/animation.h"
#include "kavro_core/looks.h"
#include "kavro_core/looks/mask.h"
#include "kavro_core/model.h"
#include "kavro_core/style.h"
#include "kavro_render/colour/adjust.h"
#include "kavro_render/colour/chroma.h"
#include "kavro_render/colour/grade.h"
#include "kavro_render/colour/luma.h"
#include "kavro_render/colour/lut.h"
#include "kavro_render/effects.h"
#include "kavro_render/live.h"
#include "kavro_render/plan/source.h"
#include "kavro_render/rects.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace kavro_render::plan {

using Pair = std::pair<double, double>;
using Affine = std::array<double, 6>;  ///< a, b, c, d, e, f: x' = a·x + c·y + e, y' = b·x + d·y + f

// ---- Looks and poses ----

/// An engine filter on a layer.
struct QmFilter {
    std::string id;
    double amount = 1;
    std::shared_ptr<const effects::Packed> packed;
    bool operator==(const QmFilter& o) const {
        return id == o.id && amount == o.amount && effects::same_shared(packed, o.packed);
    }
};

/// A layer's colour look.
struct LayerLook {
    colour::adjust::Params params{};  ///< the twenty adjustment values as the look pass reads them
    std::optional<colour::grade::GradeParams> grade;
    std::optional<colour::chroma::KeyParams> key;
    std::optional<colour::luma::LumaParams> luma;
    std::optional<colour::lut::ActiveLut> lut;
    std::optional<QmFilter> qm;
    bool operator==(const LayerLook&) const = default;
};

/// Whether a look is an engine filter and nothing else.
[[nodiscard]] bool engine_only(const LayerLook& look);

/// Where a reveal starts from; the layer shader receives its position plus 1 as the wipe code.
using RevealFrom = kavro_core::animation::RevealFrom;

struct RevealDraw {
    RevealFrom from = RevealFrom::Left;
    double amount = 0;
    rects::Rect rect;
    Affine to_space{1, 0, 0, 1, 0, 0};
    bool operator==(const RevealDraw&) const = default;
};

/// The animation pose of a layer at this frame.
struct LayerPose {
    Affine m{1, 0, 0, 1, 0, 0};
    double blur = 0;
    std::optional<RevealDraw> reveal;
    bool operator==(const LayerPose&) const = default;
};

struct Samples;

/// One layer of a frame.
struct Layer {
    Who who;
    Source source;
    Pair size{0, 0};  ///< pixel size of the source picture
    double box_w = 0, box_h = 0;
    Pair centre{0, 0};  ///< frame pixels
    Pair scale{1, 1};
    double rotation = 0;  ///< degrees
    rects::Rect picture;  ///< where the picture lies in the box, box pixels
    rects::Rect kept;     ///< the kept part of the box (the crop), box pixels
    std::pair<bool, bool> flip{false, false};
    std::optional<kavro_core::looks::Mask> mask;
    double opacity = 1;
    kavro_core::looks::Blend blend = kavro_core::looks::Blend::Normal;
    bool underlay = false;        ///< black under the picture (a cut with no canvas)
    std::optional<Affine> inner;  ///< stabilisation transform of the picture inside its box
    std::optional<LayerLook> look;
    std::optional<LayerPose> pose;
    std::unique_ptr<Samples> samples;  ///< motion-blur samples drawn in place of the layer
    std::optional<kavro_core::style::LayerStyle> style;
    /// Drawn as the shadows of its style alone, cast by its shape as if its picture were opaque: the picture is
    /// neither read nor drawn (what a zoomed recording casts into the corners it leaves showing, drawn apart from
    /// the recording itself).
    bool shadow_only = false;

    Layer();
    Layer(const Layer& o);
    Layer(Layer&&) noexcept;
    Layer& operator=(const Layer& o);
    Layer& operator=(Layer&&) noexcept;
    ~Layer();
    bool operator==(const Layer& o) const;
};

struct Samples {
    std::vector<Layer> layers;
    double opacity = 1;
    kavro_core::looks::Blend blend = kavro_core::looks::Blend::Normal;
    bool operator==(const Samples&) const = default;
};

// ---- The ground ----

struct GroundBlack {
    bool operator==(const GroundBlack&) const = default;
};
struct GroundClear {
    bool operator==(const GroundClear&) const = default;
};
struct GroundColor {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const GroundColor&) const = default;
};
struct GroundImage {
    Source source;
    Pair size{0, 0};
    bool operator==(const GroundImage&) const = default;
};
struct GroundBlur {
    std::uint8_t level = 2;
    Source source;
    Pair size{0, 0};
    bool operator==(const GroundBlur&) const = default;
};
using Ground = std::variant<GroundBlack, GroundClear, GroundColor, GroundImage, GroundBlur>;

// ---- Transitions and whole-frame passes ----

struct MixClassic {
    bool operator==(const MixClassic&) const = default;
};
struct MixLab {
    std::shared_ptr<const lab::LabImpl> imp;
    lab::Uniforms uniforms;
    bool operator==(const MixLab& o) const { return effects::same_shared(imp, o.imp) && uniforms == o.uniforms; }
};
struct MixCut {
    bool operator==(const MixCut&) const = default;
};
/// How the two sides of a transition combine: a built-in transition by name, a library program, or a plain cut
/// at half way (a name the library does not know).
using TransitionMix = std::variant<MixClassic, MixLab, MixCut>;

struct Side {
    std::optional<Ground> ground;
    std::optional<Layer> layer;
    bool operator==(const Side&) const = default;
};

struct TransitionPlan {
    std::size_t cut = 0;  ///< the cut the transition leads into
    std::string kind;     ///< the transition's name as stored on the cut
    double progress = 0;  ///< 0..1, eased
    TransitionMix mix;
    Side from, to;
    bool operator==(const TransitionPlan&) const = default;
};

using FramePass = std::variant<effects::EffectDraw, LayerLook, effects::QmDraw>;

/// One frame of the project.
struct FramePlan {
    std::uint32_t width = 0, height = 0;
    Ground ground = GroundBlack{};
    std::vector<Layer> layers;         ///< bottom to top
    std::vector<std::string> missing;  ///< paths wanted and not found, one entry per time
    std::int64_t frame = 0;
    std::vector<FramePass> main_looks;  ///< over the main track, before the first layer that is not a cut
    std::vector<FramePass> all_looks;   ///< over the whole frame
    std::vector<Layer> top;             ///< drawn after all_looks (captions)
    std::unique_ptr<TransitionPlan> transition;

    FramePlan() = default;
    FramePlan(const FramePlan& o);
    FramePlan(FramePlan&&) noexcept = default;
    FramePlan& operator=(const FramePlan& o);
    FramePlan& operator=(FramePlan&&) noexcept = default;
    bool operator==(const FramePlan& o) const;

    /// Every source the plan needs pixels for: the layers' and top layers' sources, the transition sides'
    /// layers, then the grounds (the plan's, the from side's, the to side's). Duplicates kept.
    [[nodiscard]] std::vector<const Source*> sources() const;
};

/// The sources a layer needs: its own, then those of its motion-blur samples that are live draws.
[[nodiscard]] std::vector<const Source*> layer_sources(const Layer& layer);

/// Whether a layer is one picture or plain clip drawn 1:1 over the whole `w` × `h` frame with nothing done to it (no
/// move, crop, flip, mask, look, pose, style, samples or blend; fully opaque): what it draws is its picture.
[[nodiscard]] bool plain_full_frame(const Layer& layer, double w, double h);

// ---- The host ----

/// What the planner asks its host about files. Borrowed for one planning call and called on its thread only.
class Media {
  public:
    virtual ~Media() = default;
    /// The local file that shows a visual; none when the host has no such file (never an error).
    [[nodiscard]] virtual std::optional<std::filesystem::path> file(const kavro_core::model::Visual& visual) = 0;
    /// The pixel size of the picture or video at a path; none when unknown.
    [[nodiscard]] virtual std::optional<Pair> size(const std::filesystem::path& path,
                                                   const kavro_core::model::Visual& visual) = 0;
    /// A LUT by filter name: a LUT file kept with the project or a built-in look.
    [[nodiscard]] virtual std::shared_ptr<const colour::lut::Lut> lut(std::string_view filter) = 0;
};

// ---- Debug forms ----

std::ostream& operator<<(std::ostream& out, const Source& s);
std::ostream& operator<<(std::ostream& out, const Layer& l);
std::ostream& operator<<(std::ostream& out, const FramePlan& p);
[[nodiscard]] std::string debug_text(const FramePlan& p);

}  // namespace kavro_render::plan
