// Caption templates: how captions look (text style, word highlight), how they are cut into pages and where they
// sit on the frame. Plain values, read from template JSON by one set of record rules (`read_template`).
#pragma once

#include "kavro_text/captions/paging.h"

#include <boost/json/value.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_text::captions::types {

/// Paging rules of a template (one page-cutting rule per splitter).
using PageLayout = paging::PageLayout;
using Splitter = paging::Splitter;

/// A page that needs more lines than allowed may shrink down to this size.
struct AutoFit {
    double min_vmin = 0;
    bool operator==(const AutoFit&) const = default;
};

/// Outline of the letters.
struct TextStroke {
    std::string color;
    double width_em = 0;
    bool operator==(const TextStroke&) const = default;
};

struct TextShadow {
    std::string color;
    double opacity = 1;
    double offset_x_em = 0, offset_y_em = 0;  ///< positive right and down
    double blur_em = 0;
    bool operator==(const TextShadow&) const = default;
};

/// Box behind the words: one per line, or one behind the whole page when `mode` is "box".
struct TextBackground {
    std::string color;
    double opacity = 1;
    double pad_x_em = 0, pad_y_em = 0, radius_em = 0;
    std::optional<std::string> mode;
    std::optional<double> offset_x_em, offset_y_em;
    bool operator==(const TextBackground&) const = default;
};

struct TextGlow {
    std::string color;
    double opacity = 1;
    double blur_em = 0, offset_x_em = 0, offset_y_em = 0;
    bool operator==(const TextGlow&) const = default;
};

/// The look of the caption words. Sizes in vmin (a hundredth of the frame's shorter side), lengths in em (the
/// page's font size in pixels), colours as canvas colour texts.
struct CaptionTextStyle {
    std::string font_family;
    double font_weight = 400;
    double size_vmin = 6;
    std::optional<AutoFit> auto_fit;
    std::string letter_case = "none";  ///< "upper", "lower", "title"; anything else leaves words as they are
    double letter_spacing_em = 0;
    std::optional<double> word_spacing_em;
    double line_height = 1.15;
    std::string fill;
    std::optional<TextStroke> stroke;
    std::optional<TextShadow> shadow;
    std::optional<TextBackground> background;
    std::optional<std::vector<std::string>> fallback_families;
    std::optional<std::string> urdu_family;
    std::optional<bool> bold, italic, underline;
    std::optional<std::string> align;  ///< "left", "right"; anything else centres
    std::optional<double> rotation;    ///< degrees about the page box's centre
    std::optional<double> opacity;
    std::optional<TextGlow> glow;
    std::optional<double> curve;
    std::optional<std::string> fill_to;
    std::optional<double> blur_em;
    bool background_shadow = false;
    bool operator==(const CaptionTextStyle&) const = default;
};

/// The box behind the word being spoken.
struct HighlightBox {
    std::string color;
    double pad_x_em = 0, pad_y_em = 0, radius_em = 0;
    bool operator==(const HighlightBox&) const = default;
};

/// How the word being spoken is marked.
struct Active {
    std::optional<std::string> fill;
    std::optional<double> scale;
    std::optional<HighlightBox> box;
    bool operator==(const Active&) const = default;
};

/// Colour of the words not yet spoken (karaoke).
struct Upcoming {
    std::optional<std::string> fill;
    bool operator==(const Upcoming&) const = default;
};

/// `mode`: "none", "activeWord", "box", "karaoke"; any other text marks nothing.
struct Highlight {
    std::string mode = "none";
    double transition_ms = 0;
    bool operator==(const Highlight&) const = default;
};

/// A page entrance or exit.
struct PageAnim {
    std::string type;  ///< "fade", "slide", anything else: quick fade with scaling from `from_scale`
    double duration_ms = 0;
    std::string easing;  ///< "spring", "easeIn", anything else eases out
    std::optional<double> from_scale;
    std::optional<double> distance_em;
    bool operator==(const PageAnim&) const = default;
};

struct Animation {
    std::optional<PageAnim> in, out;
    bool operator==(const Animation&) const = default;
};

/// Where the caption block sits, in percent of the frame.
struct Place {
    double y_pct = 82;
    double max_width_pct = 80;
    std::optional<double> x_pct;  ///< absent: 50
    bool operator==(const Place&) const = default;
};

struct Position {
    Place wide;  ///< frames at least as wide as high ("16:9")
    Place tall;  ///< frames higher than wide ("9:16")
    bool operator==(const Position&) const = default;
    [[nodiscard]] const Place& for_frame(double width, double height) const { return width >= height ? wide : tall; }
};

/// Default animation ids of a template, one per slot.
struct AnimIds {
    std::optional<std::string> in, out, loop, word;
    bool operator==(const AnimIds&) const = default;
    /// The id of slot "in", "out" or "loop"; any other slot name means the word slot.
    [[nodiscard]] const std::optional<std::string>& slot(std::string_view name) const;
};

/// The colours and timing of spoken and unspoken words and of the box behind the spoken word.
struct Palette {
    std::string active, inactive, highlight_background;
    std::optional<std::string> glow;
    double highlight_pad_em = 0.125, highlight_radius_em = 0.175;
    double timing = 0.12;  ///< seconds the highlight takes to move to the next word
    double emphasis_scale = 1.15;
    bool operator==(const Palette&) const = default;
};

/// What a template made from an animated style keeps of it.
struct LabInfo {
    Palette palette;
    std::string source;  ///< where the style came from
    AnimIds defaults;
    std::optional<std::string> notes;
    bool operator==(const LabInfo&) const = default;
};

/// A whole caption template.
struct CaptionTemplate {
    std::string id;
    std::string name;
    std::optional<std::string> group;
    std::string about;
    CaptionTextStyle text;
    std::optional<Active> active;
    std::optional<Upcoming> upcoming;
    PageLayout layout;
    Highlight highlight;
    Animation animation;
    Position position;
    std::optional<std::string> text_look;
    /// Present only for templates made from an animated style.
    std::optional<LabInfo> lab;
    bool operator==(const CaptionTemplate&) const = default;
};

/// The default of the text style's `case`.
[[nodiscard]] inline std::string case_none() { return "none"; }

/// The template in a JSON object, or nothing when any record breaks the reading rules: keys matched exactly,
/// unknown keys ignored, every value of its JSON type, null only where a member may be absent, and every record
/// inside the template also accepted as an array of its members in table order.
[[nodiscard]] std::optional<CaptionTemplate> read_template(const boost::json::value& v);

/// The font size in pixels of `size_vmin` on a `width` × `height` frame.
[[nodiscard]] inline double size_px(double size_vmin, double width, double height) {
    return size_vmin * (width < height ? width : height) / 100;
}

}  // namespace kavro_text::captions::types
