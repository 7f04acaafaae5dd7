#include "kavro_export/cover.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kavro_export::cover {

namespace {

double safe(double x) { return std::isfinite(x) ? x : 0.0; }

// The project's last frame at `fps` (0 for an empty project).
std::int64_t last_frame(const kavro_core::editor_doc::EditorDoc& doc, double fps) {
    const double frames = std::floor(fps * std::max(safe(doc.project.duration), 0.0));
    return static_cast<std::int64_t>(std::clamp(frames, 1.0, 1e12)) - 1;
}

// The project frame rate, 30 when the project has none usable.
double project_fps(const kavro_core::editor_doc::EditorDoc& doc) {
    const double fps = doc.frame_rate();
    return std::isfinite(fps) && fps > 0 ? fps : 30.0;
}

std::optional<Picture> draw(const frames::Project& project, std::int64_t frame, double fps,
                            frames::FrameDrawer& drawer) {
    auto drawn = drawer.draw(project, frame, fps, frames::Alpha::Premultiplied);
    if (!drawn || !drawn->rgba) return std::nullopt;
    const std::size_t need = std::size_t{drawn->width} * drawn->height * 4;
    if (drawn->rgba->size() < need) return std::nullopt;
    return Picture{*drawn->rgba, drawn->width, drawn->height};
}

}  // namespace

std::optional<Picture> render_cover(const kavro_core::editor_doc::EditorDoc& doc, const kavro_core::cover::Cover& cover,
                                    frames::FrameDrawer& drawer) {
    const std::uint32_t w = drawer.width(), h = drawer.height();
    if (cover.image) {
        auto own = kavro_media::picture::read_picture(doc.folder / *cover.image);
        if (!own) return std::nullopt;
        return kavro_media::picture::fill(*own, w, h);
    }
    const double fps = project_fps(doc);
    // A time at or past the end takes the last frame: the frame at the duration itself shows nothing.
    const double t = std::clamp(safe(cover.at), 0.0, std::max(safe(doc.project.duration), 0.0));
    const auto frame = std::min(static_cast<std::int64_t>(std::floor(fps * t)), last_frame(doc, fps));
    return draw(frames::Project::of(doc), frame, fps, drawer);
}

std::optional<std::string> cover_jpeg(const std::vector<std::uint8_t>& rgba, std::uint32_t width,
                                      std::uint32_t height) {
    if (width == 0 || height == 0 || width > std::numeric_limits<std::size_t>::max() / 4 / height ||
        rgba.size() < std::size_t{width} * height * 4) {
        return std::nullopt;
    }
    return kavro_media::picture::jpeg(Picture{rgba, width, height}, COVER_QUALITY);
}

std::vector<Picture> frames_at(const kavro_core::editor_doc::EditorDoc& doc, const std::vector<double>& times,
                               frames::FrameDrawer& drawer) {
    std::vector<Picture> out;
    out.reserve(times.size());
    if (times.empty()) return out;
    const double fps = project_fps(doc);
    const std::int64_t last = last_frame(doc, fps);
    const frames::Project project = frames::Project::of(doc);
    for (const double t : times) {
        const double f = std::floor(std::max(safe(t), 0.0) * fps);
        const auto frame = std::min(static_cast<std::int64_t>(std::min(f, 1e12)), last);
        out.push_back(draw(project, frame, fps, drawer).value_or(Picture{}));
    }
    return out;
}

}  // namespace kavro_export::cover
