#include "kavro_export/cover.h"

#include "kavro_core/frame_grid.h"
#include "kavro_core/text.h"

#include "kavro_text/build.h"
#include "kavro_text/cards.h"
#include "kavro_text/live.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kavro_export::cover {

namespace frames = kavro_render::frames;

namespace {

double safe(double x) { return std::isfinite(x) ? x : 0.0; }

// The project's last frame at `fps`, the last one the export writes (0 for an empty project).
std::int64_t last_frame(const kavro_core::editor_doc::EditorDoc& doc, double fps) {
    return kavro_core::frame_grid::last_frame(doc.project.duration, fps);
}

// The frame on screen at `t`, inside the project.
std::int64_t frame_at(const kavro_core::editor_doc::EditorDoc& doc, double t, double fps) {
    return std::clamp<std::int64_t>(kavro_core::frame_grid::shown_index(t, fps), 0, last_frame(doc, fps));
}

// The project frame rate, 30 when the project has none usable.
double project_fps(const kavro_core::editor_doc::EditorDoc& doc) { return doc.frame_rate(); }

std::optional<Picture> draw(const frames::Project& project, std::int64_t frame, double fps, frames::FrameDrawer& drawer,
                            std::vector<std::string>* missing = nullptr) {
    auto drawn = drawer.draw(project, frame, fps, frames::Alpha::Premultiplied);
    if (drawn && missing != nullptr) {
        for (const auto& m : drawn->missing)
            if (std::find(missing->begin(), missing->end(), m) == missing->end()) missing->push_back(m);
    }
    if (!drawn || !drawn->rgba) return std::nullopt;
    const std::size_t need = std::size_t{drawn->width} * drawn->height * 4;
    if (drawn->rgba->size() < need) return std::nullopt;
    return Picture{*drawn->rgba, drawn->width, drawn->height};
}

// The card over the base, pixel by pixel over the smaller of the two: a clear card pixel keeps the base, any
// other mixes by the card's alpha and ends opaque.
void lay_over(Picture& base, const std::vector<std::uint8_t>& card) {
    const std::size_t n = std::min(base.rgba.size(), card.size()) / 4;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned a = card[i * 4 + 3];
        if (a == 0) continue;
        for (std::size_t k = 0; k < 3; ++k) {
            auto& b = base.rgba[i * 4 + k];
            b = static_cast<std::uint8_t>((a * card[i * 4 + k] + (255 - a) * b) / 255);
        }
        base.rgba[i * 4 + 3] = 255;
    }
}

// The cover's title in its quick style (the first one when the style is unknown) at its place; nothing without a
// title or before the text world is loaded.
void lay_title(Picture& base, const kavro_core::cover::Cover& cover) {
    const std::string_view title = kavro_core::text::trim(cover.title);
    if (title.empty()) return;
    const auto world = kavro_text::live::world();
    if (!world || !world->fonts) return;
    const auto styles = kavro_text::build::preset_styles();
    if (styles.empty()) return;
    auto style = std::find_if(styles.begin(), styles.end(), [&](const auto& s) { return s.id == cover.style; });
    if (style == styles.end()) style = styles.begin();
    const auto scene = kavro_text::cards::cover_card(title, style->look, cover.place, base.width, base.height);
    const auto card =
        kavro_text::cards::draw_card(world->fonts, world->find_motion(), scene, base.width, base.height, 1.0);
    if (card) lay_over(base, *card);
}

}  // namespace

std::optional<Picture> render_cover(const kavro_core::editor_doc::EditorDoc& doc, const kavro_core::cover::Cover& cover,
                                    frames::FrameDrawer& drawer, const kavro_core::timeline::scene::TrackSet& hidden) {
    const std::uint32_t w = drawer.width(), h = drawer.height();
    if (cover.image) {
        auto own = kavro_media::picture::read_picture(doc.folder / *cover.image);
        if (!own) return std::nullopt;
        auto filled = kavro_media::picture::fill(*own, w, h);
        lay_title(filled, cover);
        return filled;
    }
    const double fps = project_fps(doc);
    // A time at or past the end takes the last frame: the frame at the duration itself shows nothing.
    auto base = draw(frames::Project::of(doc, frames::Project::Burn::Captions, hidden),
                     frame_at(doc, safe(cover.at), fps), fps, drawer);
    if (base) lay_title(*base, cover);
    return base;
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
                               frames::FrameDrawer& drawer, std::vector<std::string>* missing) {
    std::vector<Picture> out;
    out.reserve(times.size());
    if (times.empty()) return out;
    const double fps = project_fps(doc);
    const frames::Project project = frames::Project::of(doc, frames::Project::Burn::Captions);
    for (const double t : times)
        out.push_back(draw(project, frame_at(doc, safe(t), fps), fps, drawer, missing).value_or(Picture{}));
    return out;
}

}  // namespace kavro_export::cover
