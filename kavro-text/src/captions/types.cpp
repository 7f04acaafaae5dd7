// Reading caption templates. Every record reads the same way: by key from an object, or by position from an array
// whose elements follow the record's key order; one bad member fails the whole template.
#include "kavro_text/captions/types.h"

#include <boost/json.hpp>

#include <array>
#include <string_view>

namespace kavro_text::captions::types {
namespace {

namespace js = boost::json;

// One record's members: looked up by key in an object, or by index in an array of at most `keys` elements.
class Rec {
  public:
    // `keys` bounds only the array form, where a surplus element has no member to go to. An object
    // may hold any number of keys, and those nobody asks for are ignored.
    static std::optional<Rec> of(const js::value& v, std::size_t keys) {
        if (const auto* o = v.if_object()) return Rec{o, nullptr};
        if (const auto* a = v.if_array(); a != nullptr && a->size() <= keys) return Rec{nullptr, a};
        return std::nullopt;
    }
    // Null means the member is absent, which for an array is any index past its end, so trailing
    // members can be left off. A JSON null that is present comes back as a pointer to a null
    // value, and `opt` and `def` treat the two differently.
    [[nodiscard]] const js::value* at(std::size_t index, std::string_view key) const {
        if (object_ != nullptr) return object_->if_contains(key);
        return index < array_->size() ? &(*array_)[index] : nullptr;
    }

  private:
    // Just one of the two pointers is set, which is why `at` can use `array_` untested once
    // `object_` is null. Both point into the parsed value, so a Rec must not outlive it.
    Rec(const js::object* o, const js::array* a) : object_(o), array_(a) {}
    const js::object* object_;
    const js::array* array_;
};

bool read(const js::value& v, double& out) {
    // Integers and fractions both count as numbers, so 1 and 1.0 read alike; a number in quotes
    // fails.
    if (!v.is_number()) return false;
    out = v.to_number<double>();
    return true;
}
bool read(const js::value& v, std::string& out) {
    if (!v.is_string()) return false;
    out = std::string(v.get_string());
    return true;
}
bool read(const js::value& v, bool& out) {
    if (!v.is_bool()) return false;
    out = v.get_bool();
    return true;
}
// One element that isn't a string fails the list, leaving in `out` the strings read up to it;
// callers must drop `out` on false.
bool read(const js::value& v, std::vector<std::string>& out) {
    const auto* a = v.if_array();
    if (a == nullptr) return false;
    out.clear();
    for (const auto& e : *a) {
        if (!e.is_string()) return false;
        out.emplace_back(e.get_string());
    }
    return true;
}

// Every record reader, declared before the member helpers that call them.
bool read(const js::value& v, AutoFit& out);
// The templates below find these overloads only because they are declared first: lookup by
// argument type does not search an unnamed namespace. A new record type needs its line here.
bool read(const js::value& v, TextStroke& out);
bool read(const js::value& v, TextShadow& out);
bool read(const js::value& v, TextBackground& out);
bool read(const js::value& v, TextGlow& out);
bool read(const js::value& v, CaptionTextStyle& out);
bool read(const js::value& v, Splitter& out);
bool read(const js::value& v, std::vector<Splitter>& out);
bool read(const js::value& v, PageLayout& out);
bool read(const js::value& v, HighlightBox& out);
bool read(const js::value& v, Active& out);
bool read(const js::value& v, Upcoming& out);
bool read(const js::value& v, Highlight& out);
bool read(const js::value& v, PageAnim& out);
bool read(const js::value& v, Animation& out);
bool read(const js::value& v, Place& out);
bool read(const js::value& v, Position& out);
bool read(const js::value& v, AnimIds& out);
bool read(const js::value& v, LabInfo& out);

// A member that must be there.
template <class T>
bool req(const Rec& r, std::size_t i, std::string_view key, T& out) {
    // A JSON null is passed on to `read`, and each reader refuses it, so for a required member
    // null fails just as absence does.
    const auto* v = r.at(i, key);
    return v != nullptr && read(*v, out);
}
// A member that may be absent or null.
template <class T>
bool opt(const Rec& r, std::size_t i, std::string_view key, std::optional<T>& out) {
    const auto* v = r.at(i, key);
    if (v == nullptr || v->is_null()) {
        out.reset();
        return true;
    }
    // The value is read into a temporary so a half-read record never lands in `out`. A present
    // value of the wrong type is an error, not an absence: a stroke of null means no stroke, while
    // a stroke of "red" fails the template.
    T t{};
    if (!read(*v, t)) return false;
    out = std::move(t);
    return true;
}
// A member with a default when absent; null is not allowed.
template <class T>
bool def(const Rec& r, std::size_t i, std::string_view key, T& out, T fallback) {
    // In the array form a defaulted member can be left off only at the end, since null is no
    // placeholder for it: to give a PageAnim its fromScale at index 3, the easing at index 2 must
    // be written out as a string.
    const auto* v = r.at(i, key);
    if (v == nullptr) {
        out = std::move(fallback);
        return true;
    }
    return read(*v, out);
}

// The count given to `Rec::of` and the indexes must match the record's key order, so a new member
// goes last with the count raised; put elsewhere, it would shift the meaning of arrays already
// stored. Testing `r` first guards each `*r` after it.
bool read(const js::value& v, AutoFit& out) {
    const auto r = Rec::of(v, 1);
    return r && req(*r, 0, "minVmin", out.min_vmin);
}
bool read(const js::value& v, TextStroke& out) {
    const auto r = Rec::of(v, 2);
    return r && req(*r, 0, "color", out.color) && req(*r, 1, "widthEm", out.width_em);
}
bool read(const js::value& v, TextShadow& out) {
    const auto r = Rec::of(v, 5);
    return r && req(*r, 0, "color", out.color) && req(*r, 1, "opacity", out.opacity) &&
           req(*r, 2, "offsetXEm", out.offset_x_em) && req(*r, 3, "offsetYEm", out.offset_y_em) &&
           req(*r, 4, "blurEm", out.blur_em);
}
bool read(const js::value& v, TextBackground& out) {
    const auto r = Rec::of(v, 8);
    return r && req(*r, 0, "color", out.color) && req(*r, 1, "opacity", out.opacity) &&
           req(*r, 2, "padXEm", out.pad_x_em) && req(*r, 3, "padYEm", out.pad_y_em) &&
           req(*r, 4, "radiusEm", out.radius_em) && opt(*r, 5, "mode", out.mode) &&
           opt(*r, 6, "offsetXEm", out.offset_x_em) && opt(*r, 7, "offsetYEm", out.offset_y_em);
}
// The blur stands before the offsets here but after them in TextShadow. All three are numbers, so
// an array in the wrong order would still read, with its values in the wrong members.
bool read(const js::value& v, TextGlow& out) {
    const auto r = Rec::of(v, 5);
    return r && req(*r, 0, "color", out.color) && req(*r, 1, "opacity", out.opacity) &&
           req(*r, 2, "blurEm", out.blur_em) && req(*r, 3, "offsetXEm", out.offset_x_em) &&
           req(*r, 4, "offsetYEm", out.offset_y_em);
}
// The last required member, the fill, is at index 8, so an array needs at least nine elements.
// Among them 3 and 6 may be null, but 4 and 5 may not, as they have defaults instead of being
// optional.
bool read(const js::value& v, CaptionTextStyle& s) {
    const auto r = Rec::of(v, 25);
    return r && req(*r, 0, "fontFamily", s.font_family) && req(*r, 1, "fontWeight", s.font_weight) &&
           req(*r, 2, "sizeVmin", s.size_vmin) && opt(*r, 3, "autoFit", s.auto_fit) &&
           def(*r, 4, "case", s.letter_case, case_none()) && def(*r, 5, "letterSpacingEm", s.letter_spacing_em, 0.0) &&
           opt(*r, 6, "wordSpacingEm", s.word_spacing_em) && req(*r, 7, "lineHeight", s.line_height) &&
           req(*r, 8, "fill", s.fill) && opt(*r, 9, "stroke", s.stroke) && opt(*r, 10, "shadow", s.shadow) &&
           opt(*r, 11, "background", s.background) && opt(*r, 12, "fallbackFamilies", s.fallback_families) &&
           opt(*r, 13, "urduFamily", s.urdu_family) && opt(*r, 14, "bold", s.bold) && opt(*r, 15, "italic", s.italic) &&
           opt(*r, 16, "underline", s.underline) && opt(*r, 17, "align", s.align) &&
           opt(*r, 18, "rotation", s.rotation) && opt(*r, 19, "opacity", s.opacity) && opt(*r, 20, "glow", s.glow) &&
           opt(*r, 21, "curve", s.curve) && opt(*r, 22, "fillTo", s.fill_to) && opt(*r, 23, "blurEm", s.blur_em) &&
           def(*r, 24, "backgroundShadow", s.background_shadow, false);
}

bool read(const js::value& v, Splitter& out) {
    struct KindOf {
        std::string_view type;
        Splitter::Kind kind;
        std::string_view value_key;  // empty: the rule has no number
    };
    static constexpr std::array<KindOf, 6> KINDS{{
        {"sentence", Splitter::Kind::Sentence, ""},
        {"clause", Splitter::Kind::Clause, ""},
        {"pause", Splitter::Kind::Pause, "minGapMs"},
        {"maxWords", Splitter::Kind::MaxWords, "limit"},
        {"maxChars", Splitter::Kind::MaxChars, "max"},
        {"maxDuration", Splitter::Kind::MaxDuration, "ms"},
    }};
    const auto r = Rec::of(v, 2);
    std::string type;
    if (!r || !req(*r, 0, "type", type)) return false;
    // Starting from a fresh Splitter keeps a number or kind already in `out` from surviving into a
    // rule that sets none.
    out = Splitter{};
    // In the array form a rule without a number of its own takes nothing after its type.
    const auto* a = v.if_array();
    // An object counts as bare whatever other keys it has. So ["sentence"] reads and ["sentence",
    // 3] fails, while an object of type "sentence" with a stray "limit" reads and the limit is
    // ignored.
    const bool bare = a == nullptr || a->size() == 1;
    for (const auto& k : KINDS) {
        if (k.type != type) continue;
        out.kind = k.kind;
        // A rule that has a number must be given it: ["maxWords", 4] sets the value to 4, and
        // ["maxWords"] alone fails.
        return k.value_key.empty() ? bare : req(*r, 1, k.value_key, out.value);
    }
    // An unknown type is not an error as long as it is bare: the rule keeps the kind of a
    // default-made Splitter.
    return bare;
}
bool read(const js::value& v, std::vector<Splitter>& out) {
    const auto* a = v.if_array();
    if (a == nullptr) return false;
    // Sizing the list first drops what it held and lets each rule be read in place. An empty array
    // gives an empty list and succeeds.
    out.assign(a->size(), Splitter{});
    for (std::size_t i = 0; i < a->size(); ++i)
        if (!read((*a)[i], out[i])) return false;
    return true;
}
bool read(const js::value& v, PageLayout& l) {
    const auto r = Rec::of(v, 8);
    return r && req(*r, 0, "splitters", l.splitters) && req(*r, 1, "maxLines", l.max_lines) &&
           req(*r, 2, "minPageMs", l.min_page_ms) && req(*r, 3, "maxPageMs", l.max_page_ms) &&
           req(*r, 4, "holdAfterMs", l.hold_after_ms) && req(*r, 5, "bridgeGapsUnderMs", l.bridge_gaps_under_ms) &&
           req(*r, 6, "punctuation", l.punctuation) && opt(*r, 7, "readCps", l.read_cps);
}

bool read(const js::value& v, HighlightBox& out) {
    const auto r = Rec::of(v, 4);
    return r && req(*r, 0, "color", out.color) && req(*r, 1, "padXEm", out.pad_x_em) &&
           req(*r, 2, "padYEm", out.pad_y_em) && req(*r, 3, "radiusEm", out.radius_em);
}
// With all members optional, an empty object or array reads well and gives an Active with nothing
// set, which the template still tells apart from having no `active`.
bool read(const js::value& v, Active& out) {
    const auto r = Rec::of(v, 3);
    return r && opt(*r, 0, "fill", out.fill) && opt(*r, 1, "scale", out.scale) && opt(*r, 2, "box", out.box);
}
bool read(const js::value& v, Upcoming& out) {
    const auto r = Rec::of(v, 1);
    return r && opt(*r, 0, "fill", out.fill);
}
bool read(const js::value& v, Highlight& out) {
    const auto r = Rec::of(v, 2);
    return r && req(*r, 0, "mode", out.mode) && def(*r, 1, "transitionMs", out.transition_ms, 0.0);
}
bool read(const js::value& v, PageAnim& out) {
    const auto r = Rec::of(v, 5);
    return r && req(*r, 0, "type", out.type) && req(*r, 1, "durationMs", out.duration_ms) &&
           def(*r, 2, "easing", out.easing, std::string{}) && opt(*r, 3, "fromScale", out.from_scale) &&
           opt(*r, 4, "distanceEm", out.distance_em);
}
bool read(const js::value& v, Animation& out) {
    const auto r = Rec::of(v, 2);
    return r && opt(*r, 0, "in", out.in) && opt(*r, 1, "out", out.out);
}
bool read(const js::value& v, Place& out) {
    const auto r = Rec::of(v, 3);
    return r && req(*r, 0, "yPct", out.y_pct) && req(*r, 1, "maxWidthPct", out.max_width_pct) &&
           opt(*r, 2, "xPct", out.x_pct);
}
bool read(const js::value& v, Position& out) {
    const auto r = Rec::of(v, 1);
    // The places sit one level down, so the array form nests: [[[80, 90], [70, 85]]] gives the
    // wide place yPct 80 and maxWidthPct 90, and the tall one 70 and 85. A failure at either level
    // leaves `p` empty, and both places are required.
    const js::value* per = r ? r->at(0, "perAspect") : nullptr;
    const auto p = per != nullptr ? Rec::of(*per, 2) : std::nullopt;
    return p && req(*p, 0, "16:9", out.wide) && req(*p, 1, "9:16", out.tall);
}
bool read(const js::value& v, AnimIds& out) {
    // Unlike other records, the array form names all four slots (each may be null).
    if (const auto* a = v.if_array(); a != nullptr && a->size() != 4) return false;
    const auto r = Rec::of(v, 4);
    return r && opt(*r, 0, "in", out.in) && opt(*r, 1, "out", out.out) && opt(*r, 2, "loop", out.loop) &&
           opt(*r, 3, "word", out.word);
}
// The palette's keys stand in the lab object itself, beside the style's source, defaults and notes.
bool read(const js::value& v, LabInfo& out) {
    if (!v.is_object()) return false;
    // With only objects let through, `Rec::of` can't come back empty, so `*r` needs no test, and
    // the key count and the zero indexes below are never used.
    const auto r = Rec::of(v, 0);
    Palette& p = out.palette;
    return req(*r, 0, "defaults", out.defaults) && def(*r, 0, "source", out.source, std::string{}) &&
           opt(*r, 0, "notes", out.notes) && req(*r, 0, "activeColor", p.active) &&
           req(*r, 0, "inactiveColor", p.inactive) && req(*r, 0, "highlightBackground", p.highlight_background) &&
           req(*r, 0, "highlightPaddingEm", p.highlight_pad_em) &&
           req(*r, 0, "highlightRadiusEm", p.highlight_radius_em) && req(*r, 0, "highlightTiming", p.timing) &&
           req(*r, 0, "emphasisScale", p.emphasis_scale) && opt(*r, 0, "glowColor", p.glow);
}

}  // namespace

// Any name other than the first three gives the `word` slot, so callers must pass a known name.
// The reference points into this object and is valid only as long as it lives.
const std::optional<std::string>& AnimIds::slot(std::string_view name) const {
    if (name == "in") return in;
    if (name == "out") return out;
    if (name == "loop") return loop;
    return word;
}

// The outermost record must be an object, though the records inside it may be arrays. The indexes
// below therefore only show the key order.
std::optional<CaptionTemplate> read_template(const js::value& v) {
    const auto* o = v.if_object();
    if (o == nullptr) return std::nullopt;
    const auto r = Rec::of(v, 13);
    CaptionTemplate t;
    // The chain stops at the first member that fails, leaving `t` partly filled; it is then
    // dropped, so a caller gets a whole template or none.
    const bool ok =
        req(*r, 0, "id", t.id) && def(*r, 1, "name", t.name, std::string{}) && opt(*r, 2, "group", t.group) &&
        def(*r, 3, "about", t.about, std::string{}) && req(*r, 4, "text", t.text) && opt(*r, 5, "active", t.active) &&
        opt(*r, 6, "upcoming", t.upcoming) && req(*r, 7, "layout", t.layout) && req(*r, 8, "highlight", t.highlight) &&
        def(*r, 9, "animation", t.animation, Animation{}) && req(*r, 10, "position", t.position) &&
        opt(*r, 11, "textLook", t.text_look) && opt(*r, 12, "lab", t.lab);
    if (!ok) return std::nullopt;
    return t;
}

}  // namespace kavro_text::captions::types
