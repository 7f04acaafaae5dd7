/*
 * Reads a track's caption settings from JSON, changes them on drag and scale, writes them back,
 * and lays them over a library template. Reading is strict about two values: without `on` and a
 * well-formed template id there are no settings at all, while another value that fails its check
 * is just left unset. An unset value means the template's own applies. resolve_template works on a
 * copy of the template: font, style, size, colours and place first, then the text look and the
 * page split.
 */
#include "kavro_text/captions/settings.h"

#include "kavro_core/caption_settings.h"
#include "kavro_core/text.h"
#include "kavro_text/captions/checks.h"
#include "kavro_text/captions/fonts.h"

#include <boost/json.hpp>

#include <algorithm>
#include <cmath>

namespace kavro_text::captions::settings {
namespace {

namespace js = boost::json;
using namespace types;

// A finite number clamped into [lo, hi] and rounded to 1 / `per` (multiplied, rounded and divided, so that 33.33
// in tenths is 33.3 and not 33.300000000000004).
std::optional<double> number_in(const js::value* v, double lo, double hi, double per) {
    if (v == nullptr || !v->is_number()) return std::nullopt;
    const double x = v->to_number<double>();
    if (!std::isfinite(x)) return std::nullopt;
    // Rounds halves up: 12.25 in tenths is floor(122.5 + 0.5) / 10 = 12.3. Clamping first is
    // enough, as the bounds in use are themselves whole steps.
    return std::floor(std::max(std::min(x, hi), lo) * per + 0.5) / per;
}

// A length or speed of the animation choice: clamped, in steps of 0.05, without the rounding residue.
std::optional<double> anim_step(std::optional<double> v, double lo, double hi) {
    if (!v || !std::isfinite(*v)) return std::nullopt;
    // 0.33 is 6.6 steps, rounded to 7, and 7 * 0.05 gives 0.35000000000000003; the rounding to
    // thousandths below makes that 0.35.
    const double stepped = std::floor(std::max(std::min(*v, hi), lo) / 0.05 + 0.5) * 0.05;
    return std::floor(stepped * 1000 + 0.5) / 1000;
}

// The animation choice with only what it may hold: per slot "none" or an id of that slot, lengths of 0.1 to 2 s
// and a loop speed of 0.25 to 3; nothing when that leaves it empty.
std::optional<AnimChoice> clean_anim(std::optional<AnimChoice> a) {
    if (!a) return a;
    for (auto [slot, id] :
         {std::pair{std::string_view("in"), &a->in}, std::pair{std::string_view("out"), &a->out},
          std::pair{std::string_view("loop"), &a->loop}, std::pair{std::string_view("word"), &a->word}}) {
        // "none" is kept in any slot, since it differs from an unset slot; an id that belongs to
        // another slot is dropped.
        if (!*id || **id == "none") continue;
        const auto of = checks::caption_anim_slot_of(**id);
        if (!of || of->slot != slot) id->reset();
    }
    a->in_length = anim_step(a->in_length, 0.1, 2);
    a->out_length = anim_step(a->out_length, 0.1, 2);
    a->loop_speed = anim_step(a->loop_speed, 0.25, 3);
    // Compared after the cleaning, so a choice whose parts were all dropped counts as no choice.
    if (*a == AnimChoice{}) return std::nullopt;
    return a;
}

std::optional<std::string> text_of(std::optional<std::string_view> s) {
    return s ? std::optional<std::string>(*s) : std::nullopt;
}

std::optional<std::string> color_of(std::optional<std::string_view> s) {
    return s && checks::is_caption_color(*s) ? text_of(s) : std::nullopt;
}

// Any other split name leaves the layout untouched.
void apply_split(PageLayout& l, const std::string& split) {
    if (split == "sentence") {
        // Replaces all the template's splitters, its word and character limits too, so a long
        // sentence stays one group.
        l.splitters = {Splitter{Splitter::Kind::Sentence, 0}};
        l.max_page_ms = 60000;
        // Page times hold a page for its width over this speed: 45 wide stays 45 / 15 = 3 s,
        // unless the next page starts sooner.
        l.read_cps = 15;
    } else if (split == "phrase") {
        // Order matters: page_groups runs the splitters in turn, each on the groups the one before
        // left. The template's size limits come last, so they cut only phrases that are still too
        // long.
        std::vector<Splitter> kept{
            {Splitter::Kind::Sentence, 0}, {Splitter::Kind::Clause, 0}, {Splitter::Kind::Pause, 200}};
        for (const auto& s : l.splitters)
            if (s.kind == Splitter::Kind::MaxWords || s.kind == Splitter::Kind::MaxChars) kept.push_back(s);
        l.splitters = std::move(kept);
        // With no hold and no bridging a page ends with its last word, unless the minimum time or
        // the reading speed keeps it longer.
        l.hold_after_ms = 0;
        l.bridge_gaps_under_ms = 0;
        l.min_page_ms = std::min(l.min_page_ms, 300.0);
    }
}

}  // namespace

namespace {

// `on` has to be present, not true: captions switched off are still readable settings.
bool readable(const kavro_core::caption_settings::Parts& parts) {
    return parts.on && parts.template_id && checks::is_caption_template_id(*parts.template_id);
}

}  // namespace

// Tells whether read_settings would return something, by the same test but without building the
// settings.
bool readable_settings(const kavro_core::json::Value* value) {
    const auto* o = value != nullptr ? value->if_object() : nullptr;
    return o != nullptr && readable(kavro_core::caption_settings::parts_of(*o));
}

std::optional<CaptionSettings> read_settings(const kavro_core::json::Value* value) {
    const auto* o = value != nullptr ? value->if_object() : nullptr;
    if (o == nullptr) return std::nullopt;
    const auto parts = kavro_core::caption_settings::parts_of(*o);
    if (!readable(parts)) return std::nullopt;
    CaptionSettings s;
    s.on = *parts.on;
    s.template_id = std::string(*parts.template_id);
    s.size = number_in(parts.size, 0.5, 2.0, 100);
    s.y = number_in(parts.y, 5, 95, 10);
    s.x = number_in(parts.x, 5, 95, 10);
    s.text_color = color_of(parts.text_color);
    s.highlight_color = color_of(parts.highlight_color);
    if (parts.font && fonts::is_caption_font_id(*parts.font)) s.font = std::string(*parts.font);
    // The name is checked as given but stored trimmed.
    if (parts.font_family && kavro_core::text::is_font_family_name(*parts.font_family))
        s.font_family = std::string(kavro_core::text::trim(*parts.font_family));
    if (parts.style != nullptr) {
        // A style with nothing left after sanitizing stays unset, so that resolve_look does not
        // take it for an override.
        if (auto st = style::sanitize_caption_style(*parts.style); st && !st->empty()) s.style = std::move(st);
    }
    // Both are copied whole, whatever they hold, and to_value writes them back the same way.
    for (auto [v, member] : {std::pair{parts.edits, &s.edits}, std::pair{parts.heard, &s.heard}})
        if (v != nullptr) *member = *v;
    if (parts.text_look && checks::is_text_look_id(*parts.text_look)) s.text_look = std::string(*parts.text_look);
    if (parts.split && (*parts.split == "sentence" || *parts.split == "phrase")) s.split = std::string(*parts.split);
    s.anim = clean_anim(kavro_core::caption_anim::anim_of(*o));
    return s;
}

// Moves the caption by `dx`, `dy` in a frame of `width` by `height`, all in one unit. The template
// id must be one the library holds. Both x and y are set even when the drag runs along one axis,
// and from then on they replace the template's place in wide and tall frames alike.
CaptionSettings drag_caption(const CaptionSettings& settings, const templates::CaptionLibrary& library, bool wide,
                             double dx, double dy, double width, double height) {
    const auto& look = *library.find(settings.template_id);
    const Place& place = wide ? look.position.wide : look.position.tall;
    // Keeps the divisor at 1 or more. NaN needs its own test, as std::max(v, 1.0) would return it.
    auto side = [](double v) { return std::isnan(v) ? 1.0 : std::max(v, 1.0); };
    // With no x in the settings or the template, a drag of 96 in a width of 1920 gives 50 + 5 = 55
    // percent.
    const double x = settings.x.value_or(place.x_pct.value_or(50)) + dx / side(width) * 100;
    const double y = settings.y.value_or(place.y_pct) + dy / side(height) * 100;
    // The same range and steps as read_settings uses, so a dragged place reads back unchanged.
    auto tenths = [](double v) { return std::floor(std::min(std::max(v, 5.0), 95.0) * 10 + 0.5) / 10; };
    CaptionSettings out = settings;
    out.x = tenths(x);
    out.y = tenths(y);
    return out;
}

CaptionSettings scale_caption(const CaptionSettings& settings, double from_length, double to_length) {
    // Written as a negation so that NaN lengths also return the settings unchanged.
    if (!(from_length > 0) || !(to_length > 0)) return settings;
    CaptionSettings out = settings;
    // The new size builds on the present one: from 200 to 300 at size 1.2 gives 1.8, while at 1.6
    // the result 2.4 is held at 2.
    const double size = to_length / from_length * settings.size.value_or(1);
    out.size = std::floor(std::min(std::max(size, 0.5), 2.0) * 100 + 0.5) / 100;
    return out;
}

// Writes the keys of unset values not at all, so reading the object again leaves them unset
// instead of fixing a default.
kavro_core::json::Object CaptionSettings::to_value() const {
    using kavro_core::json::num;
    kavro_core::json::Object o;
    o["on"] = on;
    o["template"] = template_id;
    if (size) o["size"] = num(*size);
    if (y) o["y"] = num(*y);
    if (x) o["x"] = num(*x);
    if (text_color) o["textColor"] = *text_color;
    if (highlight_color) o["highlightColor"] = *highlight_color;
    if (font) o["font"] = *font;
    if (font_family) o["fontFamily"] = *font_family;
    if (style) o["style"] = style->to_value();
    if (edits) o["edits"] = *edits;
    if (anim) o["anim"] = kavro_core::caption_anim::to_value(*anim);
    if (text_look) o["textLook"] = *text_look;
    if (heard) o["heard"] = *heard;
    if (split) o["split"] = *split;
    return o;
}

namespace {

// The track's font: its family, or the caption font its id names, drawn at the nearest weight the family has.
void apply_font(CaptionTemplate& t, const CaptionTemplate& base, const CaptionSettings& s,
                const templates::CaptionLibrary& library) {
    std::string family;
    bool rtl = false;
    // A family name wins over a font id. A family the library does not list counts as
    // left-to-right.
    if (s.font_family) {
        family = *s.font_family;
        const auto meta = library.fonts().find(family);
        rtl = meta != library.fonts().end() && meta->second.rtl;
    } else if (s.font) {
        const auto* row = fonts::caption_font_of(*s.font);
        family = row != nullptr ? std::string(row->family) : "Montserrat";
        rtl = row != nullptr && row->rtl;
    } else {
        return;
    }
    // A right-to-left family fills its own slot and leaves the template's main family, weight and
    // fallbacks as they are.
    if (rtl) {
        t.text.urdu_family = family;
        return;
    }
    t.text.font_weight = library.nearest_weight(family, t.text.italic.value_or(false), t.text.font_weight);
    // The template's own family becomes the sole fallback of the new one. Choosing the family it
    // already has keeps its fallback list.
    if (family != base.text.font_family) {
        t.text.fallback_families = std::vector<std::string>{base.text.font_family};
        t.text.font_family = family;
    }
}

void apply_colours(CaptionTemplate& t, const CaptionSettings& s) {
    const std::string& mode = t.highlight.mode;
    const bool karaoke = mode == "karaoke";
    if (t.lab) {
        if (s.text_color) t.lab->palette.inactive = *s.text_color;
        if (s.highlight_color) t.lab->palette.active = *s.highlight_color;
    }
    if (s.text_color) {
        // Karaoke swaps the roles: the text colour goes to the upcoming words, and the main fill
        // takes the highlight colour below.
        if (karaoke) {
            if (!t.upcoming) t.upcoming = Upcoming{};
            t.upcoming->fill = s.text_color;
        } else {
            t.text.fill = *s.text_color;
        }
    }
    // A lab look already got its highlight through the palette, and mode "none" has no highlight
    // to colour.
    if (!s.highlight_color || t.lab || mode == "none") return;
    if (karaoke) {
        t.text.fill = *s.highlight_color;
    } else if (mode == "box" && t.active && t.active->box) {
        t.active->box->color = *s.highlight_color;
    } else {
        // Reached also by a "box" look that has no box, whose highlight then colours the active
        // word's fill.
        if (!t.active) t.active = Active{};
        t.active->fill = s.highlight_color;
    }
}

CaptionTemplate resolve_look(const CaptionSettings& s, const templates::CaptionLibrary& library) {
    const CaptionTemplate& base = *library.find(s.template_id);
    CaptionTemplate t = base;
    // The text look, split and animation are not counted here: the first two are applied by
    // resolve_template, the last is not part of the template it returns.
    const bool overrides =
        s.size || s.y || s.x || s.text_color || s.highlight_color || s.font || s.font_family || s.style;
    if (!overrides) return t;
    apply_font(t, base, s, library);
    // The style goes before size and colours, so the size multiplies what the style left and the
    // track's own colours win over the style's.
    if (s.style) t = style::apply_caption_style(t, *s.style);
    if (s.size) {
        t.text.size_vmin *= *s.size;
        // The auto-fit floor grows with the size: 6 with floor 4 at 1.5 becomes 9 with floor 6.
        // Left alone, it would let enlarged text shrink further than the template allows.
        if (t.text.auto_fit) t.text.auto_fit->min_vmin *= *s.size;
    }
    apply_colours(t, s);
    for (Place* p : {&t.position.wide, &t.position.tall}) {
        if (s.x) p->x_pct = s.x;
        if (s.y) p->y_pct = *s.y;
    }
    return t;
}

}  // namespace

CaptionTemplate resolve_template(const CaptionSettings& s, const templates::CaptionLibrary& library) {
    CaptionTemplate t = resolve_look(s, library);
    if (s.text_look) t.text_look = s.text_look;
    // Changes the layout of the copy, starting from the template's own splitters, which "phrase"
    // partly keeps.
    if (s.split) apply_split(t.layout, *s.split);
    return t;
}

}  // namespace kavro_text::captions::settings
