#pragma once
// `Renderer`: one per view (player, export job, cover editor, previews). It keeps its placeholder and solid-colour
// textures, uploaded pictures and scratch targets, and records passes into a frame's `Encoder`. A renderer is used
// by one thread at a time; all renderers share the process's `Gpu`, and with it the device's built-in pipelines,
// made by the first renderer on the device and kept until the device goes.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kavro_core/looks.h"
#include "kavro_core/looks/mask.h"
#include "kavro_core/style.h"
#include "kavro_qm/effects/canvas.h"
#include "kavro_qm/effects/types.h"
#include "kavro_render/gpu/device.h"
#include "kavro_render/gpu/draws.h"
#include "kavro_render/lab/program.h"
#include "kavro_render/plan.h"
#include "kavro_render/transition.h"

namespace kavro_render::gpu {

/// The least share of its size (across, and for a live picture along both sides) at which the renderer samples a
/// picture drawn smaller from its full size alone: drawn smaller, the picture gets its halved levels, and is sampled
/// from them. The CPU's scaling samples as the renderer does by this same share.
inline constexpr double LEAST_UNMIPPED = 0.75;

namespace vkx {
struct Image;
}

/// How a drop shadow is cast on a w × h frame: the deviation of its blur in pixels, the margin of whole pixels kept
/// around the frame while it is blurred (three deviations), and how far it falls from its layer.
struct ShadowSpread {
    double sigma = 0;
    std::uint32_t margin = 0;
    double dx = 0, dy = 0;
};
[[nodiscard]] ShadowSpread shadow_spread(const kavro_core::style::Shadow& shadow, std::uint32_t w, std::uint32_t h);

/// The times a blur of deviation `sigma` is halved before it is blurred (`Renderer::blur_both`).
[[nodiscard]] int blur_halvings(double sigma);

/// The commands of one frame, recorded in order and run by `Renderer::finish`.
class Encoder {
  public:
    struct Impl;
    explicit Encoder(std::unique_ptr<Impl> impl);
    Encoder(Encoder&&) noexcept;
    Encoder& operator=(Encoder&&) noexcept;
    ~Encoder();
    [[nodiscard]] Impl& impl() { return *impl_; }
    /// Hands the recorded state back (the renderer reuses it for a later frame).
    [[nodiscard]] std::unique_ptr<Impl> release();

  private:
    std::unique_ptr<Impl> impl_;
};

/// Time spent per part of a frame, in seconds: uploading pictures (without the provider's own time), waiting for
/// the GPU, and copying read-back rows.
struct Timings {
    double upload_secs = 0;
    double gpu_secs = 0;
    double copy_secs = 0;
};

/// The moment an engine effect is drawn at: seconds into its clip, the clip's length and the frame rate.
struct QmMoment {
    double time = 0;
    double duration = 0.001;
    double fps = 30;
    /// The effect's input at an earlier time in seconds (as the frame holds it), when a copy of it was kept.
    std::function<std::optional<Tex>(double)> earlier;
};

/// What a host gives the renderer for each source of a plan; nothing when it has no picture for it. Called on the
/// rendering thread only, at most once per source key and render while it answers.
using PictureProvider = std::function<std::optional<Picture>(const plan::Source&)>;

/// The pictures of one render, by source key (`plan::Source::key`): their sizes and, for pictures laid out in
/// frame space, their origins.
struct FramePictures {
    std::map<std::string, std::array<std::uint32_t, 2>> sizes;
    std::map<std::string, std::array<std::int32_t, 2>> origins;
};

/// A drawn frame: `width` × `height` × 4 bytes of premultiplied RGBA, rows from the top, no padding, and the time
/// this frame spent in each part.
struct Frame {
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    std::vector<std::uint8_t> rgba;
    Timings spent;
};

class Renderer {
  public:
    struct Parts;

    /// A ready renderer on the shared device, with empty caches and no targets. A resource the device refuses is
    /// reported and later draws that need it come out without that step; a lost device or a built-in pipeline
    /// that cannot be made is thrown on (`make` gives them as errors).
    explicit Renderer(std::shared_ptr<const Gpu> gpu);
    /// A renderer on `gpu`; a device lost while the renderer is built is made anew once (`Gpu::renew`). Errors:
    /// `DEVICE_LOST_TWICE` when the new device is lost too, the device's sentence when no new one can be made,
    /// "No GPU device: {why}" when the built-in pipelines cannot be made.
    [[nodiscard]] static tl::expected<std::unique_ptr<Renderer>, RenderError> make(std::shared_ptr<const Gpu> gpu);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    /// Draws a plan and reads it back: uploads what changed (pictures are kept by source key while their key and
    /// size stay the same, and dropped after 30 renders without their source), then ground, transition, layers
    /// with the main-track looks, whole-frame looks and top layers. Blocks until the frame is read back; a zero
    /// width or height draws as 1. When the device refuses a resource or a step, its bytes are all zero.
    /// A lost device (this renderer's, or another renderer's on the same device) is replaced by `Gpu::renew`'s:
    /// the renderer drops everything it made, builds it again on the new device and draws the frame again (the
    /// provider is then asked again). Errors: `DEVICE_LOST_TWICE` when the new device is lost too while drawing
    /// the same frame; the device's own sentence when no new device or pipelines can be made.
    [[nodiscard]] tl::expected<Frame, RenderError> render(const plan::FramePlan& plan, const PictureProvider& provider);

    /// A fresh encoder for one frame. Its command buffer, descriptors and upload memory are reused across frames.
    [[nodiscard]] Encoder begin();
    /// Runs the encoder's commands and waits for them. A lost device is thrown on (an exception derived from
    /// std::exception); `render` recovers from it, other callers make a new renderer.
    void finish(Encoder&& encoder);
    /// Copies the target's level 0 out after the encoder's commands, runs them and waits: W × H × 4 bytes of
    /// premultiplied RGBA, rows from the top (all zero when the device refuses the work; a lost device is thrown
    /// on as by `finish`).
    [[nodiscard]] std::vector<std::uint8_t> finish_read(Encoder&& encoder, const Target& target);

    /// A new w × h target (at least 1 × 1) with `levels` mip levels.
    [[nodiscard]] Target target(Encoder& encoder, std::uint32_t w, std::uint32_t h, std::uint32_t levels = 1);
    /// Uploads a picture: premultiplied on the way when any alpha is below 255 (unless its bytes already are),
    /// `levels` mip levels filled from the first. Reuses `into` (its texture and memory) when it has the same size
    /// and level count. A picture larger than the device's limit is scaled down to fit (the texture is then smaller
    /// than the picture).
    [[nodiscard]] Tex upload(Encoder& encoder, const Picture& picture, std::uint32_t levels, const Tex* into = nullptr,
                             PictureAlpha alpha = PictureAlpha::Straight);
    /// The 1 × 1 texture of one colour (premultiplied bytes), made once and kept.
    [[nodiscard]] const Tex& solid(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);
    /// The kept texture of a source key, or nullptr.
    [[nodiscard]] const Tex* texture_of(const std::string& source_key) const;

    /// Draws one picture into a target (frame size w × h), cleared first to `clear` when given. With a backdrop
    /// target and a blend mode other than normal, the target is first copied into the backdrop and the layer is
    /// composited over that copy.
    void draw(Encoder& encoder, const Target& target, const Target* under, const Tex& picture, const LayerDraw& draw,
              std::uint32_t w, std::uint32_t h, std::optional<Colour> clear = std::nullopt);
    /// The bitmap texture of a drawn mask (pen, brush, text) on a box of box_w × box_h pixels (rounded, at least
    /// 1 × 1): one of the six kept last, or made by `bitmap::mask_bitmap` and written by the encoder. None when the
    /// mask gives no bitmap (the draw then shows everything).
    [[nodiscard]] std::optional<Tex> mask_texture(Encoder& encoder, const kavro_core::looks::Mask& mask, double box_w,
                                                  double box_h);
    /// The number of mask bitmaps this renderer has made.
    [[nodiscard]] std::uint64_t mask_bitmaps_made() const;
    /// Clears a target to one colour (premultiplied).
    void clear_pass(Encoder& encoder, const Target& target, const Colour& colour);
    /// One axis of a Gaussian of standard deviation `sigma` from `source` into `dest` (same size); pixels past
    /// the edge count as transparent. `dir` is (1, 0) or (0, 1).
    void blur_pass(Encoder& encoder, const Target& source, const Target& dest, std::array<float, 2> dir, double sigma);
    /// Blurs the w × h picture of `a` in place by a Gaussian of standard deviation `sigma`, `b` (as large) its
    /// scratch; pixels past the edge count as transparent. A wide blur is made on a copy halved until its deviation
    /// is near `REDUCED_SIGMA` and scaled back: the same picture to the eye at a small part of the taps.
    void blur_both(Encoder& encoder, const Target& a, const Target& b, double sigma, std::uint32_t w, std::uint32_t h);
    /// The deviation, in pixels, a wide blur is halved down to (see `blur_both`).
    static constexpr double REDUCED_SIGMA = 3.0;
    /// Fills mip levels 1 to n − 1 of a texture from level 0.
    void mips_into(Encoder& encoder, const Tex& texture, std::uint32_t levels);
    /// Copies level 0 of `source` into level 0 of `dest` (the smaller of the two sizes).
    void copy(Encoder& encoder, const Target& source, const Target& dest);

    /// Layers. Paints one layer of a plan into a w × h target: its motion-blur samples, or its picture (kept under
    /// its source key) with its look, shadows, pose blur, mask, crop and blend. A layer without a picture paints
    /// nothing.
    void paint_layer(Encoder& encoder, const Target& target, const Target* under, const plan::Layer& layer,
                     const FramePictures& pictures, std::uint32_t w, std::uint32_t h, std::int64_t frame);
    /// Paints one drop shadow of a layer (its record and picture) under where the layer will go: the layer's
    /// coverage in one colour, moved, blurred, always laid over normally.
    void paint_shadow(Encoder& encoder, const Target& target, const Tex& picture, const LayerDraw& record,
                      const kavro_core::style::Shadow& shadow, std::uint32_t w, std::uint32_t h);
    /// Paints a layer blurred by its pose (`blur` pixels of standard deviation): drawn into a scratch pair with a
    /// margin of three deviations, blurred along x and y, then laid on the target with the layer's opacity, blend
    /// and wipe. A blur of 0.01 or less draws the layer directly.
    void paint_pose_blurred(Encoder& encoder, const Target& target, const Target* under, const Tex& picture,
                            const LayerDraw& record, double blur, std::uint32_t w, std::uint32_t h);
    /// Motion-blur samples: `paint_one(encoder, i, scratch)` paints sample i into a cleared frame-sized scratch;
    /// each is added at 1 / n, and the sum is laid on the target at `opacity` with `blend`. A sample that
    /// `add_one(encoder, i, sum, 1 / n)` adds straight into the sum (one draw, weighted) needs no scratch.
    void paint_samples(Encoder& encoder, const Target& target, const Target* under, std::size_t n,
                       const std::function<void(Encoder&, std::size_t, const Target&)>& paint_one, double opacity,
                       kavro_core::looks::Blend blend, std::uint32_t w, std::uint32_t h,
                       const std::function<bool(Encoder&, std::size_t, const Target&, double)>& add_one = {});
    /// The pose scratch pair ("pose-a", "pose-b") at w × h (at least 1 × 1), re-made when the size changes.
    [[nodiscard]] std::pair<Target, Target> pose_scratch(Encoder& encoder, std::uint32_t w, std::uint32_t h);

    /// Grounds. Paints a plan's ground into a w × h target. With `side` clear the caller has already cleared the
    /// target to the ground's colour, so black, colour and clear grounds draw nothing; a transition side's
    /// colour grounds are drawn opaque.
    void paint_ground(Encoder& encoder, const Target& target, const plan::Ground& ground, const FramePictures& pictures,
                      std::uint32_t w, std::uint32_t h, bool side);
    /// A picture fitted to cover the w × h frame (picture size pw × ph).
    void paint_cover(Encoder& encoder, const Target& target, const Tex& picture, double pw, double ph, std::uint32_t w,
                     std::uint32_t h);
    /// The fit background: the picture cover-fitted at an eighth of the frame size, blurred by `level` (1 to 4;
    /// any other level blurs as 2), stretched over the frame and darkened.
    void paint_blur_ground(Encoder& encoder, const Target& target, const Tex& picture, double pw, double ph, int level,
                           std::uint32_t w, std::uint32_t h);

    /// Looks. The box pair of a size (two targets with full mip chains), at most four kept, oldest dropped.
    [[nodiscard]] std::pair<Target, Target> boxes(Encoder& encoder, std::uint32_t w, std::uint32_t h);
    /// The picture drawn to fill its box with the look applied: a box-sized texture with all mip levels, which the
    /// layer draws instead of its picture (picture rectangle the whole box, no stabilize, no underlay).
    [[nodiscard]] Tex looked(Encoder& encoder, const Tex& picture, const LayerDraw& layer, const plan::LayerLook& look,
                             double frame_h, std::int64_t frame);
    /// One run of the adjust shader from `source` into `dest`, both w × h.
    void adjust_pass(Encoder& encoder, const Tex& source, const Target& dest, const plan::LayerLook& look,
                     std::uint32_t w, std::uint32_t h, double frame_h, std::int64_t frame);
    /// Whole-frame passes, in order, each over the frame as the one before left it: colour looks and library
    /// effects, and engine effects.
    void frame_passes(Encoder& encoder, const Target& frame, const std::vector<plan::FramePass>& passes,
                      std::uint32_t w, std::uint32_t h, std::int64_t frame_number);

    /// Transitions. Places one side on the target: with `placed` the side is laid as it is, else moved, turned
    /// and scaled about its centre; faded and clipped either way (its blur is the caller's).
    void put(Encoder& encoder, const Target& target, const Tex& side, const transition::ClassicStep& step, bool placed,
             std::uint32_t w, std::uint32_t h, std::optional<Colour> clear = std::nullopt);
    /// Draws a library program over the whole target from two pictures. False when the program cannot be built
    /// (translation, checking or pipeline failed); such a program is remembered and never tried again by this
    /// renderer.
    [[nodiscard]] bool lab(Encoder& encoder, const Target& target, const Tex& from, const Tex& to,
                           const kavro_render::lab::LabImpl& program, const kavro_render::lab::Uniforms& uniforms,
                           double progress, std::uint32_t w, std::uint32_t h, bool flipped);
    /// Draws engine items over a w × h picture into `into` (which may be `source`), each item's layers in order and
    /// then mixed over what was there before it; the result keeps the source's alpha. False when a program could
    /// not be drawn (its layer is then left out; the rest draws).
    [[nodiscard]] bool qm_items(Encoder& encoder, const Target& source, const Target& into,
                                const std::vector<kavro_qm::effects::ResolvedItem>& items, const QmMoment& moment,
                                std::uint32_t w, std::uint32_t h);
    /// Grades a layer's picture in place with a packed engine grade: `layer` (w × h, premultiplied, row 0 at the
    /// top) holds the graded picture afterwards, still premultiplied by its own alpha, which it keeps exactly. The
    /// grade's grain moves with frame number `n`, counted at 30 frames a second. A grade that is switched off
    /// (neutral, or strength 0) records nothing and leaves the layer as it is.
    void qm_grade_in_place(Encoder& encoder, const Target& layer, std::uint32_t w, std::uint32_t h,
                           const std::shared_ptr<const kavro_qm::grade::pack::Packed>& grade, std::int64_t n);
    /// An effect preview: draws engine items over a straight-alpha RGBA picture of width × height (each at least
    /// 1; bytes it lacks count as transparent) at `time` seconds into a clip of `duration` seconds at `fps`, and
    /// reads the result back in the same form. Blocks until the device is done: for the thread that owns the
    /// previews' renderer. A layer whose program cannot be drawn is left out. Errors as `render` gives them.
    [[nodiscard]] tl::expected<std::vector<std::uint8_t>, RenderError> qm_picture(
        const std::vector<std::uint8_t>& rgba, std::uint32_t width, std::uint32_t height,
        const std::vector<kavro_qm::effects::ResolvedItem>& items, double time, double duration, double fps);
    /// Sets the maker of the canvases engine overlays (interface overlays) are painted on, on the rendering
    /// thread. Without one such layers leave their input as it is.
    void set_canvas_maker(kavro_qm::effects::CanvasMaker maker);
    /// The ids of the library programs this renderer could not build.
    [[nodiscard]] const std::set<std::string>& failed_programs() const;

    /// Running totals of upload, GPU and row-copy time.
    [[nodiscard]] const Timings& timings() const;
    /// The number of renders begun (the clock of the picture cache).
    [[nodiscard]] std::uint64_t renders() const;
    [[nodiscard]] const std::shared_ptr<const Gpu>& gpu() const;
    /// The renderer's placeholders, caches and scratch targets, and the device's pipelines (the pass modules use them).
    [[nodiscard]] Parts& parts() { return *parts_; }

  private:
    std::unique_ptr<Parts> parts_;
};

/// Straight alpha from premultiplied RGBA8: colours divided by alpha (rounded, at most 255); fully transparent
/// pixels all zero.
[[nodiscard]] std::vector<std::uint8_t> unpremultiplied(std::vector<std::uint8_t> rgba);

/// The number of mip levels of a full chain for a w × h texture: floor(log2(max(w, h, 1))) + 1.
[[nodiscard]] std::uint32_t full_chain(std::uint32_t w, std::uint32_t h);

}  // namespace kavro_render::gpu
