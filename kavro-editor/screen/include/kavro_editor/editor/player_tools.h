#pragma once
// The video scopes over the player: the small copy of the preview picture every scope is worked out from, the
// 256 × 150 pictures of the waveform, the vectorscope and the histogram, and the floating panel that shows them.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kavro_editor/editor/sound.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor {
class Session;
struct ToolsUi;
namespace player {
class Player;
}
}  // namespace kavro_editor::editor

namespace kavro_editor::editor::player_tools {

enum class ScopeKind : std::uint8_t { Waveform = 0, Vectorscope = 1, Histogram = 2 };
/// Tab and menu labels, and the preference texts, in kind order.
inline constexpr std::array<std::string_view, 3> SCOPE_LABELS = {"Waveform", "Vectorscope", "Histogram"};
inline constexpr std::array<std::string_view, 3> SCOPE_PREFS = {"waveform", "vectorscope", "histogram"};
/// The vectorscope's grid on its picture: 128 cells over 142 pixels from (57, 4).
inline constexpr double VECTORSCOPE_CELL = 1.109375;

/// The preview picture reduced to at most 256 columns (the aspect kept), RGBA rows top to bottom.
struct ScopeSample {
    std::vector<std::uint8_t> pixels;
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    bool operator==(const ScopeSample&) const = default;
};

/// Box-averages a `width` × `height` RGBA picture into its scope sample; reads no further than `pixels` holds.
[[nodiscard]] ScopeSample sample(std::span<const std::uint8_t> pixels, std::uint32_t width, std::uint32_t height);

/// The size of a scope picture: straight RGBA, rows top to bottom, transparent where nothing is drawn.
inline constexpr std::uint32_t PICTURE_W = 256;
inline constexpr std::uint32_t PICTURE_H = 150;

[[nodiscard]] std::vector<std::uint8_t> waveform_picture(const ScopeSample& s);
[[nodiscard]] std::vector<std::uint8_t> vectorscope_picture(const ScopeSample& s);
[[nodiscard]] std::vector<std::uint8_t> histogram_picture(const ScopeSample& s);
[[nodiscard]] std::vector<std::uint8_t> scope_picture(ScopeKind kind, const ScopeSample& s);

/// The red, green, blue and luma counts of a sample and the histogram's scale (the largest colour count at values
/// 1 to 254, at least 1).
struct HistogramCounts {
    std::array<std::array<std::uint32_t, 256>, 4> counts{};
    std::uint32_t max = 1;
};
[[nodiscard]] HistogramCounts histogram_counts(const ScopeSample& s);

/// The panel's rectangle over a player of `player` (the top ruler pushes it down when shown).
[[nodiscard]] ui::Rect panel_rect(const ui::Rect& player, bool rulers);

/// The frame's size in pixels the rulers measure: 1080 (720 for a 720p project) on the short side, the long side
/// from the frame shape, even.
[[nodiscard]] std::pair<double, double> frame_px(const Session& session);

/// A ruler tick: its place in points from the band's start, its value in frame pixels, and whether it is a major
/// (labelled) tick.
struct RulerTick {
    float at = 0;
    long long value = 0;
    bool major = false;
    bool operator==(const RulerTick&) const = default;
};
/// The ticks of a ruler `length` points long whose frame pixel 0 lies `origin` points from its start, at `scale`
/// points a pixel: labels at least 56 points apart, five minor steps to a major one, at most 2,000 ticks.
[[nodiscard]] std::vector<RulerTick> ruler_ticks(double origin, double length, double scale);
/// A guide's fraction of a picture `span` points long for a pointer `offset` points from its start: snapped to the
/// edges and the middle within 6 points, else to four decimals; none outside the picture.
[[nodiscard]] std::optional<double> guide_fraction(double offset, double span);
/// The guide lines in picture points for snapping a layer to (vertical ones' x, horizontal ones' y); none while
/// the guides are off.
[[nodiscard]] std::pair<std::vector<double>, std::vector<double>> ruler_lines(const ToolsUi& tools, double width,
                                                                              double height);

/// The rulers along the top and left edges of `area`, measuring `picture` in the frame pixels of the session's
/// project; dragging out of one drops a guide.
void rulers(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& area, const ui::Rect& picture, ToolsUi& tools,
            const Session& session);
/// The part of `area` the rulers leave uncovered (all of it while they are hidden).
[[nodiscard]] ui::Rect inside_rulers(const ui::Rect& area, const ToolsUi& tools);
/// The guide lines over `picture`; a guide dragged off the picture goes.
void guide_lines(const ui::Ui& ui, const ui::Rect& picture, ToolsUi& tools, const Session& session);

/// How a loudness value is coloured.
enum class Tone : std::uint8_t { White, Green, Amber, Red, Muted };
/// The loudness panel's four values ("-14.2 LUFS", "— LUFS" without a value, "… dBTP" before the whole mix was
/// measured) and their colours: the integrated loudness green within 1 LU of -14, the true peak red above -1 dBTP.
struct LoudnessRows {
    struct Value {
        std::string text;
        Tone tone = Tone::White;
        bool operator==(const Value&) const = default;
    };
    std::array<Value, 4> values;  ///< momentary, short-term, integrated, true peak
};
[[nodiscard]] LoudnessRows loudness_rows(const sound::Loudness& loudness);

/// The sound meters over the right edge of `area` (while they are switched on): the peak meter of the soundtrack,
/// whose clip lights a click clears, and the loudness panel beside it. They show the mix at the samples the output
/// took while `playing`, else at `playhead`.
void meters(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& area, ToolsUi& tools, sound::Sound& sound,
            bool playing, double playhead);
/// Whether `at` lies on the meter or the loudness panel of a player `area` (never while they are hidden).
[[nodiscard]] bool on_meters(const ui::Rect& area, const ToolsUi& tools, std::pair<float, float> at);

/// Where the picture is drawn: `fit` (its place at 100 %) scaled `zoom` times about its centre and moved by `pan`
/// points.
[[nodiscard]] ui::Rect zoomed_rect(const ui::Rect& fit, double zoom, std::pair<double, double> pan);

/// Zooms the player (Ctrl + wheel, about the pointer) and pans the zoomed picture (the wheel, a drag with the
/// middle button, or with the primary button above 100 %) while the pointer is in `area`. Runs after the picture's
/// own handles, so a press that starts one of theirs does not also pan.
/// The other tools on the picture whose gestures keep the pointer from panning.
struct PictureGestures {
    bool handle = false;  ///< a move handle is being dragged (no hand cursor then either)
    bool other = false;   ///< a mask point is being dragged or a colour pick waits for its click
};
void pan_and_zoom(const ui::Ui& ui, const ui::Rect& area, ToolsUi& tools, const PictureGestures& others);

/// While the second screen is switched on, shows the preview picture in a second window ("Kavro", 960 × 540, or
/// filling another display), fitted at the frame's shape on black; switches it off once the user closed it.
/// `preview` draws the picture; `session`'s frame gives its shape.
void second_screen(const ui::Ui& ui, ToolsUi& tools, const player::Player& preview, const Session& session);

/// The "150%" chip of a zoomed player, its right edge 6 points left of `right` and centred on `centre_y`; a click
/// fits the picture again. Returns the chip's left edge, or `right` when the zoom is 100 %.
float zoom_chip(const ui::Ui& ui, const tokens::Ed& ed, ToolsUi& tools, float right, float centre_y);

}  // namespace kavro_editor::editor::player_tools
