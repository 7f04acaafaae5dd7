#include "kavro_editor/editor/library_add.h"

#include <charconv>
#include <cmath>

#include "kavro_media/import.h"
#include "kavro_media/picture.h"

namespace kavro_editor::editor::library_add {

namespace {

// Seconds a background lasts on the main track of an own-footage project.
constexpr double BACKGROUND_SECONDS = 5;

std::optional<double> number(std::string_view s) {
    double v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || !(v > 0) || !std::isfinite(v)) return std::nullopt;
    return v;
}

}  // namespace

std::pair<std::uint32_t, std::uint32_t> background_size(std::string_view frame) {
    const auto colon = frame.find(':');
    const auto w = colon == std::string_view::npos ? std::nullopt : number(frame.substr(0, colon));
    const auto h = colon == std::string_view::npos ? std::nullopt : number(frame.substr(colon + 1));
    if (!w || !h || *w / *h > 10 || *h / *w > 10) return {1920, 1080};
    const double ratio = std::max(*w, *h) / std::min(*w, *h);
    const auto long_side = static_cast<std::uint32_t>(2 * std::floor(1080 * ratio * 0.5 + 0.5));
    return *w >= *h ? std::pair{long_side, 1080U} : std::pair{1080U, long_side};
}

bool add_background(Session& s, const kavro_text::backgrounds::LibraryBackground& background) {
    if (s.doc.project.kind == kavro_core::model::Kind::Lyric) return false;
    const auto [w, h] = background_size(s.doc.frame());
    const auto rgba = kavro_text::backgrounds::draw(background.look, w, h);
    const auto png = rgba.empty() ? std::nullopt : kavro_media::picture::png({rgba, w, h});
    auto visual = png ? kavro_media::import::own_picture(s.doc.folder, *png, "png", background.name)
                      : tl::expected<kavro_core::model::Visual, kavro_media::MediaError>(
                            tl::unexpect, kavro_media::plain("The background could not be drawn."));
    if (!visual) {
        s.say(visual.error().text);
        return false;
    }
    if (kavro_core::model::is_own(s.doc.project)) {
        return s.add_to_own_video({std::move(*visual)}, std::nullopt, BACKGROUND_SECONDS);
    }
    return s.add_overlay(std::move(*visual), 1, s.playhead).has_value();
}

}  // namespace kavro_editor::editor::library_add
