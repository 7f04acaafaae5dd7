#pragma once
// The timeline painters: the lanes of one frame (rows, clips, caption, script-line and voiceover rows, music
// lanes, drop marks, transition badges), the ruler, and the one-line label fitting they share. Painting reads
// the scene built by `kavro_core::timeline::scene::build_scene` and media through `PaintSources`; it never
// decodes, never touches the document and never fails.
//
// Coordinates: every x of the scene is a content x (time t at 16 + t × zoom); every y of the lane layout is a
// content y; content (x, y) is drawn at `origin` + (x, y).

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kavro_core/timeline/geometry.h"
#include "kavro_core/timeline/scene.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/ui.h"
#include "kavro_media/peaks.h"

namespace kavro_editor::editor::timeline::paint {

namespace scene = kavro_core::timeline::scene;
namespace geometry = kavro_core::timeline::geometry;
using ui::Color;

/// The timeline's colour tokens, light and night.
struct Colors {
    Color panel, shade, raised, raised_hover, accent_wash, field, border, ink_strong, ink_soft, ink_dim, ink_disabled,
        ink_muted;
    Color ruler_text, ruler_tick, playhead, playhead_edge, snap, accent, accent_ink, good, warn, bad, ink;
    Color effect_clip, filter_clip, adjust_clip, on_clip, lane, lane_picked, link_line;
    Color media_clip, layer_clip, text_clip, graphic_clip, music_clip, music_wave, music_label, level_hot, level_clip;
    Color media_edge, chip, media_alt, media_warm, white;
    Color line_block, line_block_picked, line_text, line_accent, voice_wave, voice_clip;
    Color caption_block, caption_edge, on_caption;

    [[nodiscard]] static Colors of(bool night);
};

/// A texture with its size in pixels.
struct Picture {
    ui::Texture texture;
    float width = 0;
    float height = 0;
};

/// How the painters read media: every call only looks up a cache and returns at once (a miss may start work in
/// the background and draws nothing, or the average colour, this frame).
class PaintSources {
  public:
    virtual ~PaintSources() = default;
    [[nodiscard]] virtual std::optional<Picture> thumb(std::string_view media) const = 0;
    [[nodiscard]] virtual std::optional<Color> colour(std::string_view media) const = 0;
    [[nodiscard]] virtual std::shared_ptr<const kavro_media::peaks::Peaks> music_peaks(std::string_view url) const = 0;
    [[nodiscard]] virtual std::shared_ptr<const kavro_media::peaks::Peaks> clip_peaks(std::string_view media,
                                                                                      double from, double to) const = 0;
    [[nodiscard]] virtual std::optional<Picture> frame(std::string_view media, double at) const = 0;
};

/// Sources with nothing cached: clips show their body colour only.
class NoSources final : public PaintSources {
  public:
    std::optional<Picture> thumb(std::string_view) const override { return std::nullopt; }
    std::optional<Color> colour(std::string_view) const override { return std::nullopt; }
    std::shared_ptr<const kavro_media::peaks::Peaks> music_peaks(std::string_view) const override { return {}; }
    std::shared_ptr<const kavro_media::peaks::Peaks> clip_peaks(std::string_view, double, double) const override {
        return {};
    }
    std::optional<Picture> frame(std::string_view, double) const override { return std::nullopt; }
};

/// What picks filmstrip frames of one video clip: its media, start on the timeline, source time at that start
/// and source seconds per timeline second.
struct Strip {
    std::string visual;
    double start = 0;
    double offset = 0;
    double speed = 1;
};

/// Everything the frame hands the painters.
struct PaintArgs {
    double left = 0;   ///< content x of the visible left edge
    double width = 0;  ///< visible width
    const PaintSources* sources = nullptr;
    std::vector<std::pair<double, double>> bands;  ///< (top, height) bands to veil
    std::shared_ptr<const kavro_media::peaks::Peaks> voice_peaks;
    double voice_gain = 1;
    double zoom = 1;  ///< pixels per second
    double duration = 0;
    double label_left = 0;  ///< content x from which music titles stay in view
    std::pair<float, float> origin{0, 0};
    double time = 0;  ///< input time, seconds (drives the busy spinner)
    Colors colors;
    geometry::LaneInput lanes;
    /// The filmstrips of the scene's clips (per clip of `Scene::clips`) and of its layers (by id), held by the
    /// frame's scene; none: no filmstrips.
    const std::vector<std::optional<Strip>>* cut_strips = nullptr;
    const std::map<std::string, Strip>* layer_strips = nullptr;
    geometry::TrackSize track_size = geometry::TrackSize::Default;
    geometry::WaveSize wave_size = geometry::WaveSize::Default;
    /// Room kept open in the lanes (`make_room`): the key lanes under the picked clip's row.
    std::optional<std::pair<double, double>> room;
};

/// Waveform height factor of a wave size: 0.6, 1.0 or 1.7.
[[nodiscard]] double wave_scale(geometry::WaveSize size);

/// The lane geometry the painter draws and the hit test reads.
[[nodiscard]] geometry::LaneLayout scene_layout(const scene::Scene& scene, geometry::TrackSize track,
                                                const geometry::LaneInput& lanes);
/// Opens room of (content y, height) in `layout`: every row whose top is at or below that y moves down by the
/// height, and the layout grows by it. Nothing without a room.
void make_room(geometry::LaneLayout& layout, const std::optional<std::pair<double, double>>& room);

/// Paints the lanes of `scene`: rows, clips, captions, lines, voiceover, music, drop mark, badges and caret.
void paint_scene(const ui::Ui& ui, const scene::Scene& scene, const PaintArgs& args);

/// Paints one main-track or layer clip in the band y … y + h of its lane.
void paint_clip(const ui::Ui& ui, const scene::ClipDraw& clip, const PaintArgs& args, const Strip* strip, double y,
                double h);
/// Paints one music clip in its lane box.
void paint_music(const ui::Ui& ui, const scene::MusicDraw& clip, const PaintArgs& args, double top, double height);
/// The disabled veil and the picked outline over a rectangle (content coordinates).
void paint_off(const ui::Ui& ui, const PaintArgs& args, double x, double y, double w, double h);
void paint_picked(const ui::Ui& ui, const PaintArgs& args, double x, double y, double w, double h);

/// Paints the ruler ticks and their labels.
void paint_ruler(const ui::Ui& ui, const std::vector<scene::TickDraw>& ticks, const PaintArgs& args);

/// Width of `text` on one line.
[[nodiscard]] double text_width(std::string_view text, const fonts::FontId& font);
/// `text` cut to fit `max_width` with "…" (empty when not even one character and the ellipsis fit); cached per
/// thread by size, text and 4-point width bucket.
[[nodiscard]] std::string fit_text(const fonts::FontId& font, std::string_view text, double max_width);

/// The largest absolute peak over blocks [t0, t1) seconds; 0 when none.
[[nodiscard]] double peak(const kavro_media::peaks::Peaks& peaks, double t0, double t1);

/// v rounded to the nearest whole number, halves away from zero.
[[nodiscard]] inline double nearest(double v) { return std::round(v); }

}  // namespace kavro_editor::editor::timeline::paint
