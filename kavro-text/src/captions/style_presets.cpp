// The quick caption presets: a row of text colours and effects set in one click, and the row a style shows.
#include "kavro_text/captions/style.h"

#include "kavro_text/captions/settings.h"

#include <array>
#include <string>

namespace kavro_text::captions::style {
namespace {

using namespace types;

// The quick presets' columns that vary by row.
struct Preset {
    std::string_view id;
    std::string_view text;
    std::string_view stroke;  // empty: no stroke
    // Rows are filled by position, so a row that needs a later field must spell out this width
    // even when it has no stroke.
    double stroke_width = 40;
    std::string_view box_mode{};  // empty: no background
    std::string_view box_color{};
    double box_opacity = 0;
    bool glow = false;
    bool shadow = false;
};

// The order matters: callers pick rows by index, quick_preset_of reports an index, and
// apply_quick_preset treats row 0 as the one that clears everything.
constexpr std::array<Preset, QUICK_PRESETS> PRESETS{{
    {"none", {}, {}},
    {"w-out", "#FFFFFF", "#000000"},
    {"b-out", "#000000", "#FFFFFF"},
    {"w-shadow", "#FFFFFF", {}, 40, {}, {}, 0, false, true},
    {"w-thin", "#FFFFFF", "#000000", 20},
    {"y-out", "#FFE600", "#000000"},
    {"r-out", "#FF2D2D", "#FFFFFF"},
    {"o-out", "#FF8A00", "#FFFFFF"},
    {"blue-out", "#2F80FF", "#FFFFFF"},
    {"g-out", "#00C853", "#000000"},
    {"w-box", "#FFFFFF", {}, 40, "box", "#000000", 80},
    {"b-box", "#000000", {}, 40, "box", "#FFFFFF", 90},
    {"y-box", "#000000", {}, 40, "line", "#FFD600", 100},
    {"p-box", "#FFFFFF", {}, 40, "line", "#7C3AED", 100},
    {"w-glow", "#FFFFFF", {}, 40, {}, {}, 0, true},
    {"pink-out", "#FF4FA3", "#FFFFFF"},
}};

// The same text colour and the same four effect options.
bool shows_same(const settings::CaptionSettings& a, const settings::CaptionSettings& b) {
    // A missing style compares like one with nothing set. Members outside the four effects, such
    // as bold or align, do not affect the match.
    const CaptionStyle none;
    const CaptionStyle& sa = a.style ? *a.style : none;
    const CaptionStyle& sb = b.style ? *b.style : none;
    return a.text_color == b.text_color && sa.stroke == sb.stroke && sa.background == sb.background &&
           sa.glow == sb.glow && sa.shadow == sb.shadow;
}

}  // namespace
settings::CaptionSettings apply_quick_preset(const settings::CaptionSettings& settings, std::size_t index) {
    settings::CaptionSettings out = settings;
    // An index past the last row changes nothing.
    if (index >= QUICK_PRESETS) return out;
    CaptionStyle s = settings.style.value_or(CaptionStyle{});
    if (index == 0) {
        out.text_color.reset();
        s.stroke.reset();
        s.background.reset();
        s.glow.reset();
        s.shadow.reset();
        // Bold, spacing and other settings outside the four effects survive the clearing; the
        // style itself goes away only when none of them is set.
        out.style = s.empty() ? std::nullopt : std::optional(s);
        return out;
    }
    const Preset& p = PRESETS[index];
    out.text_color = std::string(p.text);
    // An absent effect is stored as an option that is off, not left unset, because fold_effects
    // would otherwise keep the template's own stroke.
    s.stroke = p.stroke.empty() ? StrokeOption{false, "#000000", 40}
                                : StrokeOption{true, std::string(p.stroke), p.stroke_width};
    s.background = p.box_mode.empty()
                       ? BackgroundOption{false, "line", "#000000", 100, 0, 14, 14, 0, 0}
                       : BackgroundOption{
                             true, std::string(p.box_mode), std::string(p.box_color), p.box_opacity, 20, 14, 14, 0, 0};
    s.glow = GlowOption{p.glow, "#FFFFFF", 60, 40, 0, 0};
    // Colour, blur, distance and angle are shared by the rows; the flag decides whether it shows
    // and at which opacity.
    s.shadow = ShadowOption{p.shadow, "#000000", p.shadow ? 70.0 : 90.0, 15, 5, -45};
    out.style = s;
    return out;
}

// A preset is the one shown when applying it would change neither the text colour nor the four
// effects. White text with a black stroke of 20 and the other effects off gives 4, the "w-thin"
// row. Any hand-changed value, even in an effect that is off, leaves no match.
std::optional<std::size_t> quick_preset_of(const settings::CaptionSettings& settings) {
    for (std::size_t i = 0; i < QUICK_PRESETS; ++i)
        if (shows_same(apply_quick_preset(settings, i), settings)) return i;
    return std::nullopt;
}

}  // namespace kavro_text::captions::style
