// One frame of a project drawn to RGBA: the frame planner makes its plan, the frame sources decode its pictures, and
// the frame is drawn on the CPU when its plan is plain footage, else on the GPU renderer (made on the first frame that
// needs it). The player's preview, the export's cover preview and the GIF writer draw through this.
#pragma once

#include "kavro_core/editor_doc.h"
#include "kavro_core/json.h"
#include "kavro_core/timeline/scene.h"
#include "kavro_render/frames/sampled.h"
#include "kavro_render/frames/timing.h"
#include "kavro_render/plan.h"
#include "kavro_render/plan/captions.h"
#include "kavro_render/plan/planner.h"
#include "kavro_render/sources.h"

#include <tl/expected.hpp>

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kavro_render::frames {

class GpuDraw;

/// What the frames of a project are made of, held by value so that a drawing thread can keep it while the editor
/// goes on changing its document: the lists share their elements with the document's, so taking one costs a few
/// pointers, not a copy of the project.
struct Project {
    kavro_render::plan::Items items;
    kavro_render::plan::Overlays overlays;
    kavro_render::plan::EffectClips effects;
    std::optional<kavro_core::json::Value> canvas;  ///< the project's "canvas" option
    double duration = 0;                            ///< seconds
    std::filesystem::path folder;                   ///< where the project's media files are
    /// The caption tracks burned into the picture, each laid out once (none before the text world is loaded).
    std::vector<kavro_render::captions::ShownLayout> captions;

    /// Whether `of` lays the caption tracks out to burn them in (once the text world is loaded). Laying out pages
    /// every caption word, so a host that asks for many frames keeps the layouts it made instead.
    enum class Burn { None, Captions };

    /// The frames' part of an open document.
    [[nodiscard]] static Project of(const kavro_core::editor_doc::EditorDoc& doc, Burn burn = Burn::None);
    /// The same with the timeline rows in `hidden` left out (see `leave_out`); hidden captions are not laid out.
    [[nodiscard]] static Project of(const kavro_core::editor_doc::EditorDoc& doc, Burn burn,
                                    const kavro_core::timeline::scene::TrackSet& hidden);
    /// Leaves out what lies on the timeline rows in `hidden`: every cut when the main track is hidden, the layers
    /// of a hidden layer lane, the effect clips of a hidden effect lane and the captions when their row is hidden.
    /// The preview and the export both draw a project this way, so a hidden row is missing from both alike. The
    /// lists kept share their elements with the old ones.
    void leave_out(const kavro_core::timeline::scene::TrackSet& hidden);
    /// The planner's view of it, borrowing from this value.
    [[nodiscard]] kavro_render::plan::PlanDoc plan_doc() const;
};

/// How the colours of a drawn frame carry its alpha.
enum class Alpha : std::uint8_t { Premultiplied, Straight };

/// Why a frame was not drawn: cancelled, or failed with one sentence for the user.
struct DrawError {
    enum class Kind : std::uint8_t { Cancelled, Failed };
    Kind kind = Kind::Failed;
    std::string message;

    [[nodiscard]] static DrawError cancelled() { return {Kind::Cancelled, {}}; }
    [[nodiscard]] static DrawError failed(std::string message) { return {Kind::Failed, std::move(message)}; }
    bool operator==(const DrawError&) const = default;
};

/// A drawn frame.
struct Drawn {
    /// width × height × 4 bytes of RGBA, rows from the top, no padding.
    std::shared_ptr<const std::vector<std::uint8_t>> rgba;
    std::uint32_t width = 0, height = 0;
    Alpha alpha = Alpha::Premultiplied;
    /// The media files the frame wanted and the project folder does not have (their layers are left out).
    std::vector<std::string> missing;
    /// Drawn by the GPU renderer rather than on the CPU.
    bool gpu = false;
    /// Not drawn: the host's kept drawing of an equal plan (`Kept`).
    bool kept = false;
    /// Drawn with `sources::Pictures::Ready`, a clip shows a picture near its time in place of the exact one, which
    /// is still to be decoded: a frame to show while the exact one is drawn, never to keep as that frame.
    bool stand_in = false;
    /// The plan the frame was drawn from; equal plans draw equal frames.
    kavro_render::plan::FramePlan plan;
};

/// The pixels a host kept of a frame drawn before from a plan equal to this one, with the alpha it asks for; null
/// when it has none. Called on the drawing thread.
using Kept = std::function<std::shared_ptr<const std::vector<std::uint8_t>>(const kavro_render::plan::FramePlan&)>;

/// Draws frames of `width` × `height`. One drawer is used by one thread at a time (any thread, not necessarily the
/// UI's); `cancel` may be called from any thread. It keeps its decoders, pictures and renderer between frames, so
/// frames drawn in order cost only what changed.
class FrameDrawer {
  public:
    /// `ahead`: clip pictures are decoded ahead of playback (frames drawn in order go faster; costs a thread and a
    /// reader per clip).
    FrameDrawer(std::uint32_t width, std::uint32_t height, sources::Ahead ahead = sources::Ahead::No);
    ~FrameDrawer();
    FrameDrawer(const FrameDrawer&) = delete;
    FrameDrawer& operator=(const FrameDrawer&) = delete;

    /// Draws frame `frame` of the project at `rate` frames per second (frame n lies at n / rate seconds), its clips
    /// showing the pictures `pictures` says. A frame whose plan equals the last exact one drawn is handed back
    /// without drawing it again, and so are the pixels `kept` gives for its plan (before any picture is read).
    /// Errors: cancelled (by `cancel` while this call ran), or one sentence when a file the frame needs cannot be
    /// read or the GPU cannot start. A missing file is no error: it is listed in `missing`.
    [[nodiscard]] tl::expected<Drawn, DrawError> draw(const Project& project, std::int64_t frame, double rate,
                                                      Alpha alpha = Alpha::Premultiplied, const Kept& kept = {},
                                                      sources::Pictures pictures = sources::Pictures::Exact);

    /// The colour of the clip `target` at (x, y) in frame pixels of the frame planned as `shown` (the plan of the
    /// `Drawn` on screen, which a host may have kept rather than had drawn last), as the clip's own picture looks
    /// before its look, mask, opacity and blend (see `plain_plan`), drawn from the picture its source has ready (no
    /// exact clip picture is waited for). None for a clip not in the frame, a point outside it, a source without a
    /// picture or a GPU that cannot draw. The next `draw` draws its frame again.
    [[nodiscard]] std::optional<std::array<std::uint8_t, 3>> sample_plain(const kavro_render::plan::FramePlan& shown,
                                                                          const SampleTarget& target, double x,
                                                                          double y);

    /// Ends the draw in progress, if any, with `Cancelled` at its next step (a clip being decoded stops at its next
    /// picture); later draws are not affected.
    void cancel();

    /// Clip files are read where `paths` says (the player's playback copies); null: the files themselves.
    void set_read_paths(std::shared_ptr<sources::ReadPaths> paths);

    /// How clip pictures are scaled to the drawer's size by the clip readers opened from now on: `Preview` for a
    /// player's frames, `Full` (when never set) for everything kept or written.
    void set_scaling(kavro_media::decode::Scaling scaling);
    /// How the clip readers opened from now on decode: `SoftwareOnly` for a few pictures far apart (a storyboard),
    /// on one thread each; `Preferred` (when never set) for frames drawn in runs.
    void set_decoding(kavro_media::decode::Decoding decoding);

    /// Plans and draws the next frames at `width` × `height` (at least 1 each way) while clip and still pictures
    /// are still read at the drawer's own size, so that nothing is decoded again: a host draws a quicker, smaller
    /// picture this way while a change is being dragged. The drawer's own size again undoes it.
    void draw_at(std::uint32_t width, std::uint32_t height);

    /// The size pictures are read at (the size given when it was made).
    [[nodiscard]] std::uint32_t width() const { return width_; }
    [[nodiscard]] std::uint32_t height() const { return height_; }
    /// Where this drawer's frames spent their time so far.
    [[nodiscard]] const Timing& timing() const { return timing_; }

  private:
    std::uint32_t width_, height_;
    std::uint32_t draw_w_, draw_h_;  // the size frames are planned and drawn at
    sources::Ahead ahead_;
    std::unique_ptr<sources::FrameSources> media_;
    kavro_media::decode::Scaling scaling_ = kavro_media::decode::Scaling::Full;
    kavro_media::decode::Decoding decoding_ = kavro_media::decode::Decoding::Preferred;
    std::shared_ptr<sources::ReadPaths> read_paths_;
    std::filesystem::path folder_;
    std::unique_ptr<GpuDraw> gpu_;
    std::optional<Drawn> last_;
    // The frame the renderer drew last (engine effects keep copies of earlier frames as frames are drawn in order),
    // and whether earlier frames are being drawn for a frame that came after a seek.
    std::optional<std::int64_t> drawn_frame_;
    bool warming_ = false;
    std::atomic<std::uint64_t> cancels_{0};
    Timing timing_;
};

/// The same pixels with straight alpha: colours divided by alpha (rounded), fully transparent pixels all zero.
[[nodiscard]] std::vector<std::uint8_t> unpremultiplied(const std::vector<std::uint8_t>& rgba);

}  // namespace kavro_render::frames
