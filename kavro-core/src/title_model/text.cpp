// Reading text items, their typography, motion slots and styled spans.
#include "kavro_core/title_model/text.h"

#include "kavro_core/motion_slot.h"
#include "kavro_core/text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

namespace kavro_core::title_model {

using detail::boolean;
using detail::field;
using detail::is_true;
using detail::number;
using detail::text;

namespace {

// Names that glyphworks_graphic_of accepts for "bubble", compared exactly and with case. A name
// that is not listed leaves the graphic without a bubble instead of failing the read, so a new
// shape has to be added here and the array size raised with it.
constexpr std::array<std::string_view, 20> BUBBLES = {
    "speech", "speech-right", "thought", "shout", "oval",  "pill",   "box", "dark",   "note", "paper",
    "tape",   "ticket",       "cloud",   "heart", "arrow", "ribbon", "tag", "double", "star", "sign"};

// Accepts two forms of id: 1 to 100 letters, digits, dashes or underscores, or "dl:" followed by
// exactly 36 characters from 0-9, a-f and the dash (3 + 36 = 39). The colon fails the first test,
// so an id with that prefix can pass by the second form alone.
bool look_id_ok(std::string_view s) {
    auto plain = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'; };
    if (!s.empty() && s.size() <= 100 && std::all_of(s.begin(), s.end(), plain)) return true;
    if (s.size() == 39 && s.starts_with("dl:")) {
        return std::all_of(s.begin() + 3, s.end(),
                           [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == '-'; });
    }
    return false;
}

// Rounds halves up, so 2.5 gives 3. Negative numbers and NaN give 0, because the test is written
// as "not greater than zero". Large values stop at 1e18, since converting a double that does not
// fit the integer type is undefined.
std::size_t round_index(double x) {
    const double r = std::floor(x + 0.5);
    if (!(r > 0)) return 0;
    return r >= 1e18 ? static_cast<std::size_t>(1e18) : static_cast<std::size_t>(r);
}

// Takes "#" and six hex digits and returns them in lower case: "#FFAA00" becomes "#ffaa00". With
// one spelling per colour, same_style can compare colours as plain strings.
std::optional<std::string> six_digit_colour(const json::Value* v) {
    const auto s = text(v);
    if (!s || s->size() != 7 || (*s)[0] != '#') return std::nullopt;
    std::string out(*s);
    for (std::size_t i = 1; i < 7; ++i) {
        const char c = out[i];
        if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
        out[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// The name is checked before trimming, so spaces around it count towards the length limit of
// is_font_family_name, while the stored name is the trimmed one.
std::optional<std::string> family_of(const json::Value* v) {
    const auto s = text(v);
    if (!s || !is_font_family_name(*s)) return std::nullopt;
    return std::string(kavro_core::text::trim(*s));
}

// A span that sets none of these six properties changes nothing in the text, and normal_spans
// drops it.
bool styled(const TextSpan& s) { return s.color || s.scale || s.font || s.bold || s.italic || s.underline; }

// Scales are compared exactly. That works for spans read by spans_of because it rounds them to
// hundredths: 1.201 and 1.204 both become 1.2.
bool same_style(const TextSpan& a, const TextSpan& b) {
    return a.color == b.color && a.scale == b.scale && a.font == b.font && a.bold == b.bold && a.italic == b.italic &&
           a.underline == b.underline;
}

}  // namespace

// Fails only when the value is not an object. A missing or unreadable field takes its default, so
// an empty object gives size 96, weight 700 and centred text; a number out of range is moved to
// the nearest limit, so a size of 2 becomes 8.
std::optional<Typography> typography_of(const json::Value& value) {
    if (!value.is_object()) return std::nullopt;
    const auto& o = value.get_object();
    Typography t;
    if (auto f = family_of(field(o, "fontFamily"))) t.font_family = std::move(*f);
    if (const auto c = number(field(o, "curve"))) {
        // Rounds to a whole number first, so 0.4 becomes 0 and leaves the curve unset, while 250
        // ends as 100.
        const double r = std::floor(*c + 0.5);
        if (r != 0) t.curve = std::clamp(r, -100.0, 100.0);
    }
    if (const auto* p = field(o, "path"); p && p->is_array()) {
        std::vector<std::pair<double, double>> points;
        const auto& a = p->get_array();
        // The limit of 256 counts the entries of the array, including malformed ones that are
        // skipped, so it bounds the work as well as the number of points.
        for (std::size_t i = 0; i < a.size() && i < 256; ++i) {
            if (!a[i].is_array() || a[i].get_array().size() != 2) continue;
            const auto x = number(&a[i].get_array()[0]), y = number(&a[i].get_array()[1]);
            if (x && y) points.emplace_back(std::clamp(*x, -20.0, 20.0), std::clamp(*y, -20.0, 20.0));
        }
        // Fewer than two usable points do not make a line, so the path then stays unset.
        if (points.size() >= 2) t.path = std::move(points);
    }
    t.font_size = clamp(field(o, "fontSize"), 8, 600, 96);
    t.font_weight = clamp(field(o, "fontWeight"), 100, 900, 700);
    t.italic = is_true(field(o, "italic"));
    t.underline = is_true(field(o, "underline"));
    const auto align = text(field(o, "align"));
    t.align = align == std::optional<std::string_view>("left")    ? Align::Left
              : align == std::optional<std::string_view>("right") ? Align::Right
                                                                  : Align::Center;
    const auto tc = text(field(o, "textCase")).value_or("");
    t.text_case = tc == "uppercase"   ? TextCase::Upper
                  : tc == "lowercase" ? TextCase::Lower
                  : tc == "title"     ? TextCase::Title
                                      : TextCase::None;
    const auto v = text(field(o, "vertical")).value_or("");
    // Unlike the alignment and the text case, an unknown value here assigns nothing and leaves the
    // default of Typography in place.
    if (v == "top") t.vertical = Vertical::Top;
    if (v == "middle") t.vertical = Vertical::Middle;
    if (v == "bottom") t.vertical = Vertical::Bottom;
    t.letter_spacing = clamp(field(o, "letterSpacing"), -0.5, 2, 0);
    t.line_height = clamp(field(o, "lineHeight"), 0.5, 4, 1.12);
    return t;
}

std::optional<PhaseSlot> phase_slot_of(const json::Value* value, std::string_view phase) {
    if (value == nullptr || !value->is_object()) return std::nullopt;
    const kavro_core::motion_slot::Slot read = kavro_core::motion_slot::read_slot(value->get_object());
    // The id has to carry the phase of the slot it sits in: "out-fade" under "in" is refused, and
    // the slot is then read as absent.
    if (!read.id || motion_phase_of(*read.id) != std::optional<std::string_view>(phase)) return std::nullopt;
    PhaseSlot s;
    s.id = read.id;
    s.duration = std::clamp(read.duration, 0.05, 10.0);
    s.target = target_named(read.target);
    // Without a stagger in the input, the defaults of PhaseSlot stay untouched.
    if (read.has_stagger) {
        s.stagger.order = order_of(read.stagger.order);
        s.stagger.amount = std::clamp(read.stagger.amount, 0.0, 0.95);
    }
    s.intensity = std::clamp(read.intensity, 0.0, 3.0);
    s.cursor = read.cursor;
    s.cursor_blink = read.cursor_blink;
    return s;
}

// Works like phase_slot_of, but the phase is fixed to "loop", a speed takes the place of the
// duration, and the order is read from the slot itself instead of from a stagger.
std::optional<LoopSlot> loop_slot_of(const json::Value* value) {
    if (value == nullptr || !value->is_object()) return std::nullopt;
    const kavro_core::motion_slot::Slot read = kavro_core::motion_slot::read_slot(value->get_object());
    if (!read.id || motion_phase_of(*read.id) != std::optional<std::string_view>("loop")) return std::nullopt;
    LoopSlot s;
    s.id = read.id;
    s.speed = std::clamp(read.speed, 0.1, 4.0);
    s.intensity = std::clamp(read.intensity, 0.0, 3.0);
    s.target = target_named(read.target);
    s.order = order_of(read.order);
    return s;
}

// Reads the raw entries leniently, skipping those without a usable start and end, and leaves
// order, overlaps and bounds to normal_spans. `units` is the length of the text in UTF-16 units.
std::vector<TextSpan> spans_of(const json::Value* value, std::size_t units) {
    if (value == nullptr || !value->is_array()) return {};
    const auto& a = value->get_array();
    std::vector<TextSpan> candidates;
    for (std::size_t i = 0; i < a.size() && i < 1000; ++i) {
        if (!a[i].is_object()) continue;
        const auto& o = a[i].get_object();
        const auto start = number(field(o, "start")), end = number(field(o, "end"));
        if (!start || !end) continue;
        TextSpan s;
        s.start = round_index(*start);
        s.end = round_index(*end);
        s.color = six_digit_colour(field(o, "color"));
        // Rounded to hundredths before clamping: 1.234 becomes 1.23, and 0.1 becomes 0.25.
        if (const auto sc = number(field(o, "scale")))
            s.scale = std::clamp(std::floor(*sc * 100 + 0.5) / 100, 0.25, 4.0);
        s.font = family_of(field(o, "font"));
        s.bold = boolean(field(o, "bold"));
        s.italic = boolean(field(o, "italic"));
        s.underline = boolean(field(o, "underline"));
        candidates.push_back(std::move(s));
    }
    return normal_spans(candidates, units);
}

// The result is sorted by start, free of overlaps and empty spans, and ends within `units`;
// touching spans of equal style are joined.
std::vector<TextSpan> normal_spans(const std::vector<TextSpan>& spans, std::size_t units) {
    std::vector<TextSpan> kept;
    for (const auto& s : spans) {
        TextSpan c = s;
        c.end = std::min(c.end, units);
        if (c.start < c.end && styled(c)) kept.push_back(std::move(c));
    }
    // The sort must be stable: of two spans with the same start, the one listed first stays first
    // and so wins the overlap below.
    std::stable_sort(kept.begin(), kept.end(), [](const TextSpan& a, const TextSpan& b) { return a.start < b.start; });
    std::vector<TextSpan> out;
    for (auto& s : kept) {
        // The earlier span keeps the shared part. With 0-5 and 3-8 the second becomes 5-8; with
        // 0-10 and 2-4 it would start at 10, past its own end, and is dropped.
        if (!out.empty()) s.start = std::max(s.start, out.back().end);
        if (s.start >= s.end) continue;
        if (!out.empty() && s.start == out.back().end && same_style(s, out.back())) {
            out.back().end = s.end;
        } else {
            out.push_back(std::move(s));
        }
    }
    // Cut after joining, so that pieces merged into one span count once; the spans furthest along
    // the text are the ones lost.
    if (out.size() > MAX_SPANS) out.resize(MAX_SPANS);
    return out;
}

// The kind, a text that is not blank, the typography and the look are required, and without them
// there is no graphic. The look id, slots, bubble and spans are optional: a bad one is left out
// and the rest is kept.
std::optional<GlyphworksGraphic> glyphworks_graphic_of(const json::Value& value) {
    if (!value.is_object()) return std::nullopt;
    const auto& o = value.get_object();
    if (text(field(o, "kind")) != std::optional<std::string_view>("glyphworks")) return std::nullopt;
    const auto body = text(field(o, "text"));
    if (!body || kavro_core::text::trim(*body).empty()) return std::nullopt;
    // Counted in UTF-16 units, where a character outside the basic plane, such as most emoji,
    // counts as two. The same count later bounds the spans.
    const std::size_t units = kavro_core::text::utf16_length(*body);
    if (units > MAX_TEXT_UNITS) return std::nullopt;
    GlyphworksGraphic g;
    // Stored untrimmed, since trimming leading blanks would shift the text under the span offsets.
    g.text = std::string(*body);
    if (const auto id = text(field(o, "lookId")); id && look_id_ok(*id)) g.look_id = std::string(*id);
    const auto* typo = field(o, "typography");
    if (typo == nullptr) return std::nullopt;
    auto t = typography_of(*typo);
    if (!t) return std::nullopt;
    g.typography = std::move(*t);
    const auto* look = field(o, "look");
    if (look == nullptr) return std::nullopt;
    auto l = look_of(*look);
    if (!l) return std::nullopt;
    g.look = std::move(*l);
    g.wrap = clamp(field(o, "wrap"), 40, 20000, 928);
    g.in_ = phase_slot_of(field(o, "in"), "in");
    g.loop_ = loop_slot_of(field(o, "loop"));
    g.out = phase_slot_of(field(o, "out"), "out");
    if (const auto b = text(field(o, "bubble")); b && std::find(BUBBLES.begin(), BUBBLES.end(), *b) != BUBBLES.end())
        g.bubble = std::string(*b);
    g.spans = spans_of(field(o, "spans"), units);
    return g;
}

}  // namespace kavro_core::title_model
