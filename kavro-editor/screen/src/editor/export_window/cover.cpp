// The cover preview of the export card: the frame at the cover time drawn at 480 pixels on its short side, on a
// job of its own (a draw takes long enough on a processor-only GPU to be felt), and shown once it is there.
#include <cmath>

#include "kavro_core/frame_grid.h"
#include "kavro_core/frames.h"
#include "kavro_core/work/job.h"
#include "kavro_editor/editor/export_window.h"
#include "kavro_editor/editor/services.h"
#include "kavro_editor/editor/session.h"
#include "kavro_render/frames.h"

namespace kavro_editor::editor::export_window {

namespace frames = kavro_render::frames;

// The drawing job is owned here and joined when the work is dropped (with the window or the host), so that no draw
// outlives the GPU it uses. Each draw sends one message: the picture at its time, or none when it could not be
// drawn.
struct CoverWork {
    using Drawn = std::optional<std::pair<double, LivePicture>>;
    struct Shared {
        std::unique_ptr<frames::FrameDrawer> drawer;  ///< used by the drawing job only
    };
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    std::optional<double> asked;  ///< UI thread only: the time of the last draw started
    kavro_core::work::Channel<Drawn> done;
    kavro_core::work::Job drawing;  ///< last: ends before what it sends to goes

    CoverWork() = default;
    CoverWork(const CoverWork&) = delete;
    CoverWork& operator=(const CoverWork&) = delete;
};

namespace {

std::pair<std::uint32_t, std::uint32_t> cover_size(std::string_view frame) {
    const auto r = kavro_core::frames::ratio(frame);
    const double big = std::max(r.width, r.height);
    const double small = std::min(r.width, r.height);
    const auto longer = static_cast<std::uint32_t>(2 * std::floor(big * 480 / small * 0.5 + 0.5));
    return r.width >= r.height ? std::make_pair(longer, 480u) : std::make_pair(480u, longer);
}

}  // namespace

void cover_texture(const Services& host, ExportWin& win) {
    const auto parts = open_parts(host);
    if (!parts) return;
    if (!win.cover_work) win.cover_work = std::make_shared<CoverWork>();
    auto& work = *win.cover_work;
    auto& window = host.gui.window();

    CoverWork::Drawn done;
    for (auto& drawn : work.done.drain()) {
        if (drawn) done = std::move(drawn);
    }
    if (done) {
        const int w = static_cast<int>(done->second.width);
        const int h = static_cast<int>(done->second.height);
        if (const auto id = window.load_texture("export-cover", {w, h, std::move(done->second.rgba)})) {
            if (win.cover_tex) window.free_texture(win.cover_tex->second.id);
            win.cover_tex = std::make_pair(done->first, ui::Texture{*id, w, h});
        }
    }
    const bool current = win.cover_tex && std::abs(win.cover_tex->first - win.cover_time) <= 1e-6;
    const bool asked = work.asked && std::abs(*work.asked - win.cover_time) <= 1e-6;
    if (current || asked || work.drawing.running()) return;

    // The frame shown at the cover time, within the project; absurd stored rates and times saturate instead of
    // overflowing the frame number.
    const double rate = parts->session.doc.frame_rate();
    const auto last = kavro_core::frame_grid::frame_count(parts->session.length(), rate) - 1;
    const double at = std::floor(rate * std::max(win.cover_time, 0.0) + 1e-6);
    const auto shown =
        static_cast<std::int64_t>(std::isnan(at) ? 0.0 : std::min(at, kavro_core::frame_grid::FRAME_LIMIT));
    const auto index = std::max<std::int64_t>(0, std::min(shown, last));
    const auto [w, h] = cover_size(parts->session.doc.frame());
    work.asked = win.cover_time;
    // The last draw is over (it is not running): taking its place joins it at once.
    work.drawing = kavro_core::work::start(
        work.done,
        [cover = work.shared,
         project =
             frames::Project::of(parts->session.doc, frames::Project::Burn::Captions, parts->session.editing.hidden),
         index, rate, w = w, h = h, time = win.cover_time]() -> CoverWork::Drawn {
            try {
                if (!cover->drawer || cover->drawer->width() != w || cover->drawer->height() != h) {
                    cover->drawer = std::make_unique<frames::FrameDrawer>(w, h);
                }
                auto drawn = cover->drawer->draw(project, index, rate, frames::Alpha::Straight);
                if (drawn && drawn->rgba && drawn->rgba->size() == static_cast<std::size_t>(w) * h * 4) {
                    return std::make_pair(time, LivePicture{w, h, *drawn->rgba});
                }
            } catch (...) {
                // Without a GPU or a readable file the preview keeps its earlier picture.
            }
            return std::nullopt;
        },
        window.waker());
}

}  // namespace kavro_editor::editor::export_window
