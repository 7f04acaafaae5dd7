// The typed model of text items read from a layer's visual JSON ("glyphworks"): the words, their typography, look,
// motion slots and styled spans. A bad value falls back to its default or is clamped; only an item without usable
// text, typography or look is unreadable.
#pragma once

#include "kavro_core/json.h"
#include "kavro_core/title_model/look.h"
#include "kavro_core/title_model/values.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavro_core::title_model {

enum class Align { Left, Center, Right };
enum class TextCase { None, Upper, Lower, Title };
enum class Vertical { Top, Middle, Bottom };

struct Typography {
    std::string font_family = "Montserrat";
    double font_size = 96;     ///< pixels, 8 to 600
    double font_weight = 700;  ///< 100 to 900
    bool italic = false;
    bool underline = false;
    Align align = Align::Center;
    double letter_spacing = 0;  ///< fraction of the font size, −0.5 to 2
    double line_height = 1.12;  ///< 0.5 to 4
    TextCase text_case = TextCase::None;
    std::optional<Vertical> vertical;
    std::optional<double> curve;                                 ///< whole number, −100 to 100, never 0
    std::optional<std::vector<std::pair<double, double>>> path;  ///< at least 2 points, in text-box widths
    bool operator==(const Typography&) const = default;
};

struct StaggerSpec {
    StaggerOrder order = StaggerOrder::Forward;
    double amount = 0;  ///< 0 to 0.95
    bool operator==(const StaggerSpec&) const = default;
};

/// An entrance or exit motion of an item.
struct PhaseSlot {
    std::optional<std::string> id;
    double duration = 0.6;  ///< seconds, 0.05 to 10
    MotionTarget target = MotionTarget::Object;
    StaggerSpec stagger;
    double intensity = 1;
    bool cursor = false;
    bool cursor_blink = true;
    bool operator==(const PhaseSlot&) const = default;
};

/// The looping motion of an item.
struct LoopSlot {
    std::optional<std::string> id;
    double speed = 1;
    double intensity = 1;
    MotionTarget target = MotionTarget::Object;
    StaggerOrder order = StaggerOrder::Forward;
    bool operator==(const LoopSlot&) const = default;
};

/// A styled range of the text, in UTF-16 code units.
struct TextSpan {
    std::size_t start = 0;
    std::size_t end = 0;
    std::optional<std::string> color;  ///< "#rrggbb", lower case
    std::optional<double> scale;       ///< 0.25 to 4, two decimals
    std::optional<std::string> font;
    std::optional<bool> bold;
    std::optional<bool> italic;
    std::optional<bool> underline;
    bool operator==(const TextSpan&) const = default;
};

/// A text item.
struct GlyphworksGraphic {
    std::string text;  ///< as stored, at most 500 UTF-16 code units, not blank
    Typography typography;
    TextLook look;
    std::optional<std::string> look_id;
    double wrap = 928;  ///< line width, or the column length of vertical text; 40 to 20000
    std::optional<PhaseSlot> in_;
    std::optional<LoopSlot> loop_;
    std::optional<PhaseSlot> out;
    std::optional<std::string> bubble;
    std::vector<TextSpan> spans;  ///< sorted, disjoint, at most 500
    bool operator==(const GlyphworksGraphic&) const = default;
};

inline constexpr std::size_t MAX_TEXT_UNITS = 500;
inline constexpr std::size_t MAX_SPANS = 500;

[[nodiscard]] std::optional<GlyphworksGraphic> glyphworks_graphic_of(const json::Value& value);
[[nodiscard]] std::optional<Typography> typography_of(const json::Value& value);
/// `phase` is "in" or "out"; present only for an object whose "id" names a motion of that phase.
[[nodiscard]] std::optional<PhaseSlot> phase_slot_of(const json::Value* value, std::string_view phase);
[[nodiscard]] std::optional<LoopSlot> loop_slot_of(const json::Value* value);
/// The normalised spans of a "spans" value over a text of `units` UTF-16 code units.
[[nodiscard]] std::vector<TextSpan> spans_of(const json::Value* value, std::size_t units);
/// Clips to the text, sorts, lets earlier spans win overlaps, merges touching equal spans, keeps 500.
[[nodiscard]] std::vector<TextSpan> normal_spans(const std::vector<TextSpan>& spans, std::size_t units);

}  // namespace kavro_core::title_model
