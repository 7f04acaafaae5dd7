/*
 * Turns the loosely typed arguments of a chat tool call into one edit of the project's caption
 * settings. Arguments are checked before the project is opened, with template and animation names
 * looked up in the text library, so a refused call changes nothing. The accepted values are then
 * laid over a JSON copy of the current settings: template first, since a new one clears most of
 * the rest, then animation, then look. The copy is read back as real settings, and only that
 * tidied form is compared with the old one, sent to the editor and noted for the turn.
 */
#include "kavro_editor/chat/agent_captions.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "kavro_ai/changes.h"
#include "kavro_ai/jstext.h"
#include "kavro_core/icu_text.h"
#include "kavro_core/json.h"
#include "kavro_editor/chat/agent_tools.h"
#include "kavro_text/captions/checks.h"
#include "kavro_text/captions/settings.h"
#include "kavro_text/captions/style.h"
#include "kavro_text/captions/templates.h"
#include "kavro_text/live.h"

namespace kavro_editor::chat::agent_captions {

namespace bj = boost::json;
namespace jv = kavro_core::json;
namespace caps = kavro_text::captions;
using caps::types::CaptionTemplate;

namespace {

// Used in two ways, so both content and order matter. A call that gives none of these keys is
// refused, and `style_from_args` looks only at the part from "bold" to the end. A key added before
// "bold" shifts that start, and STYLE_FROM must move with it; a new Basic option belongs after it.
constexpr std::string_view KEYS[] = {"on",
                                     "template",
                                     "size",
                                     "position",
                                     "text_color",
                                     "highlight_color",
                                     "reset_style",
                                     "in_animation",
                                     "out_animation",
                                     "loop_animation",
                                     "word_animation",
                                     "in_length",
                                     "out_length",
                                     "loop_speed",
                                     "font",
                                     "bold",
                                     "italic",
                                     "underline",
                                     "case",
                                     "char_spacing",
                                     "line_spacing",
                                     "align",
                                     "rotation",
                                     "opacity",
                                     "stroke",
                                     "stroke_color",
                                     "stroke_width",
                                     "background",
                                     "background_mode",
                                     "background_color",
                                     "background_opacity",
                                     "glow",
                                     "glow_color",
                                     "shadow",
                                     "shadow_color",
                                     "curve"};
// The Basic options without the font: the keys from "bold" on.
constexpr std::size_t STYLE_FROM = 15;
// Each name serves three times: "in" makes the argument key "in_animation", picks the list of
// animations to search, and is the key under which the id is stored in "anim".
constexpr std::string_view SLOTS[] = {"in", "out", "loop", "word"};
// Template ids parted by a comma and a space; `resolve_template` cuts the text at exactly that
// separator. It is also shown as it stands when there is no library to take names from.
constexpr std::string_view FIRST_SIX =
    "bold-pop, tiktok-green, karaoke-fill, box-highlight, one-word, classic-subtitle";

// A key counts as given when present and not null.
const bj::value* given(const bj::object& args, std::string_view key) {
    // An explicit null is therefore neither checked nor applied, as if the key had been left out.
    // The pointer leads into `args`, which must outlive it.
    const auto* v = args.if_contains(key);
    return v != nullptr && !v->is_null() ? v : nullptr;
}

std::optional<double> finite(const bj::value* v) {
    // Only real JSON numbers pass: the text "1.5" is turned away, and so are infinity and NaN.
    if (v == nullptr || !v->is_number()) return std::nullopt;
    const auto n = jv::as_number(*v);
    if (!n || !std::isfinite(*n)) return std::nullopt;
    return n;
}

std::optional<double> rounded(const bj::value* v) {
    const auto n = finite(v);
    if (!n) return std::nullopt;
    // Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2, where std::round would give
    // -3.
    return std::floor(*n + 0.5);
}

bool hex_colour(const bj::value* v) { return v != nullptr && caps::checks::is_caption_color(*v); }

std::string close_part(std::string_view query, const std::vector<std::string>& names) {
    const auto near = close(query, names);
    // The sentence starts with a space so that it can follow a full stop directly, and with no
    // close name nothing is added at all.
    if (near.empty()) return "";
    return fmt::format(" Close names: {}.", fmt::join(near, ", "));
}

std::shared_ptr<const kavro_text::live::TextWorld> text_world() { return kavro_text::live::world(); }

// The template of `all` that `t` names: an id, then "lab:" and the id, then a display name as the editor shows it.
const CaptionTemplate* named_in(const std::vector<kavro_text::captions::templates::TemplatePtr>& all,
                                std::string_view t) {
    // Each call goes through the whole list before the next kind of match is tried, so an id match
    // near the end still beats a display name near the start. The pointer leads into `all` and is
    // good only as long as that list is.
    const auto by = [&](auto&& test) -> const CaptionTemplate* {
        const auto it = std::find_if(all.begin(), all.end(), [&](const auto& p) { return test(*p); });
        return it != all.end() ? it->get() : nullptr;
    };
    if (const auto* found = by([&](const CaptionTemplate& c) { return c.id == t; })) return found;
    if (const auto* found = by([&](const CaptionTemplate& c) { return c.id == fmt::format("lab:{}", t); })) {
        return found;
    }
    // Compares the simplified spellings, so "bold pop!" finds a template named "Bold Pop".
    const std::string wanted = norm(t);
    return by([&](const CaptionTemplate& c) { return norm(c.name) == wanted; });
}

// The template the text names, or why none is.
tl::expected<CaptionTemplate, std::string> resolve_template(const bj::value& value) {
    const std::string t = agent_tools::arg_text(&value);
    std::vector<std::string> names;
    if (const auto world = text_world()) {
        const auto& all = world->captions->templates();
        // Returns a copy, so the result doesn't depend on the library staying loaded. The names
        // gathered next are needed only for the refusal.
        if (const auto* found = named_in(all, t)) return *found;
        for (const auto& p : all) names.push_back(p->name);
    }
    // The six named are six this library has, so a name the message offers is always one the tool takes: those of
    // the tool's own list first, in its order, then the library's others.
    std::vector<std::string> offered;
    if (const auto world = text_world()) {
        const auto& all = world->captions->templates();
        for (std::string_view rest = FIRST_SIX; !rest.empty();) {
            // For the last id, `find` gives npos, which is cut down to the length of the text.
            // With "a, b" the first round takes "a" and drops three characters; the second takes
            // "b" and drops the one that is left, which ends the loop.
            const auto comma = std::min(rest.find(", "), rest.size());
            if (const auto* found = named_in(all, rest.substr(0, comma))) offered.push_back(found->name);
            rest.remove_prefix(std::min(comma + 2, rest.size()));
        }
    }
    // Fills up from the library's own order and skips names already there, so no style is offered
    // twice even when some of the preferred ids don't exist.
    for (const auto& name : names) {
        if (std::find(offered.begin(), offered.end(), name) == offered.end()) offered.push_back(name);
    }
    std::string first = offered.empty() ? std::string(FIRST_SIX) : std::string();
    for (std::size_t i = 0; i < offered.size() && i < 6; ++i) {
        first += fmt::format("{}{}", i == 0 ? "" : ", ", offered[i]);
    }
    return tl::make_unexpected(fmt::format(
        "{} is not a caption style.{} The first six: {}; or any style the editor's Captions \u203a Templates shows, by "
        "its name.",
        t, close_part(t, names), first));
}

// The animation id of one slot, or "none".
tl::expected<std::string, std::string> resolve_animation(std::string_view slot, const bj::value& value) {
    // Collected up front for the close names in the refusal. Without a library the list stays
    // empty, and then "none" is the only value accepted.
    std::vector<std::string> names;
    const auto world = text_world();
    if (world) {
        for (const auto& d : world->captions->anims_by_type(slot)) names.push_back(d->name);
    }
    if (value.is_string()) {
        const std::string_view v = value.get_string();
        // Tested before the library is asked, so an animation can be switched off even when no
        // library is loaded. It must be spelled exactly like this.
        if (v == "none") return std::string("none");
        if (world) {
            const auto& defs = world->captions->anims_by_type(slot);
            // All ids are tried before any display name. Either way the id is returned, so the
            // stored settings don't depend on how the caller spelled the name.
            for (const auto& d : defs) {
                if (d->id == v) return d->id;
            }
            const std::string wanted = norm(v);
            for (const auto& d : defs) {
                if (norm(d->name) == wanted) return d->id;
            }
        }
    }
    const std::string t = agent_tools::arg_text(&value);
    return tl::make_unexpected(
        fmt::format("{} is not a {} animation.{} Use a name from the list, or none.", t, slot, close_part(t, names)));
}

// Keeps only the present, non-null `keys` of `o`, in that order.
bj::object only(const bj::object& o, std::initializer_list<std::string_view> keys) {
    bj::object out;
    for (const auto k : keys) {
        if (const auto* v = o.if_contains(k); v != nullptr && !v->is_null()) out[k] = *v;
    }
    return out;
}

// Both the starting point for a project without captions and the yardstick for "nothing changed"
// in `set_captions`. Sharing one value lets a call that only confirms these defaults be answered
// without an edit.
const bj::object DEFAULT_CAPTIONS{{"on", false}, {"template", "bold-pop"}};

// A template's own section look, in the stored form of its option.
bj::object section_look(std::string_view name, const caps::style::Sections& s) {
    // Puts one section into an otherwise empty style and takes it out of the written form, so the
    // stored key names come from `to_value` alone. An unknown name, or a section that isn't
    // written as an object, gives an empty object.
    caps::style::CaptionStyle one;
    if (name == "stroke") one.stroke = s.stroke;
    if (name == "background") one.background = s.background;
    if (name == "glow") one.glow = s.glow;
    if (name == "shadow") one.shadow = s.shadow;
    const auto value = one.to_value();
    const auto* v = value.if_contains(name);
    return v != nullptr && v->is_object() ? v->get_object() : bj::object{};
}

}  // namespace

// Brings names to a form that can be compared: lower-case ASCII letters and digits, with each run
// of anything else turned into one space. " Bold-Pop!! 2" becomes "bold pop 2". Letters outside
// ASCII count as gaps, so "Café Noir" becomes "caf noir".
std::string norm(std::string_view text) {
    std::string out;
    bool gap = false;
    for (const char c : kavro_core::icu_text::lower(text)) {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            // The space is written only when another kept character follows, so the result never
            // starts or ends with one.
            if (gap && !out.empty()) out += ' ';
            gap = false;
            out += c;
        } else {
            gap = true;
        }
    }
    return out;
}

// Counts the query's words that begin a word of the name or are begun by one. For "karaoke fills
// red" against "Karaoke Fill" the score is 2: the first word is equal, "fills" starts with "fill",
// and "red" matches nothing.
std::size_t score(std::string_view query, std::string_view name) {
    const auto split = [](const std::string& s) {
        std::vector<std::string> out{""};
        for (const char c : s) {
            if (c == ' ') {
                out.emplace_back();
            } else {
                out.back() += c;
            }
        }
        return out;
    };
    const auto name_words = split(norm(name));
    std::size_t n = 0;
    for (const auto& w : split(norm(query))) {
        // Splitting an empty text still gives one empty word, which would count as the start of
        // every name. Skipping it makes an empty query score 0.
        if (w.empty()) continue;
        const bool hit = std::any_of(name_words.begin(), name_words.end(),
                                     [&](const std::string& v) { return v.rfind(w, 0) == 0 || w.rfind(v, 0) == 0; });
        if (hit) ++n;
    }
    return n;
}

// Names without a common word are dropped, and at most eight are returned, best first. The stable
// sort keeps ties in list order: scores 1, 2, 1 give the second name, then the first, then the
// third.
std::vector<std::string> close(std::string_view query, const std::vector<std::string>& names) {
    std::vector<std::pair<std::size_t, std::size_t>> scored;  // (score, index)
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (const auto s = score(query, names[i]); s > 0) scored.emplace_back(s, i);
    }
    std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::string> out;
    for (std::size_t i = 0; i < scored.size() && i < 8; ++i) out.push_back(names[scored[i].second]);
    return out;
}

CaptionTemplate template_of(std::string_view id) {
    // Gives a copy in both cases, so callers hold no tie to the library. With no library loaded,
    // the plain template takes its place whatever the id.
    if (const auto world = text_world()) return *world->captions->find(id);
    return *caps::templates::plain_template();
}

std::optional<jv::Value> captions_of(const kavro_core::model::Options& options) {
    // The parsed captions win over the raw JSON kept in `extra`, and a stored null counts as
    // having none. The raw value needn't be an object, so the caller has to check that itself.
    if (const auto* held = kavro_core::model::held_captions(options)) return held->whole();
    if (!options.extra.may_hold("captions")) return std::nullopt;
    const auto* c = options.extra.get().if_contains("captions");
    if (c == nullptr || c->is_null()) return std::nullopt;
    return *c;
}

const std::vector<std::string_view>& caption_fonts() {
    // Built once and shared. "system" isn't in the list because it isn't a font to store:
    // `checked_args` accepts it separately, and `apply_look` takes it as a wish to drop the stored
    // font.
    static const std::vector<std::string_view> FONTS{"montserrat",
                                                     "poppins",
                                                     "archivo-black",
                                                     "inter",
                                                     "bebas-neue",
                                                     "plus-jakarta-sans",
                                                     "outfit",
                                                     "syne",
                                                     "oswald",
                                                     "staatliches",
                                                     "orbitron",
                                                     "bangers",
                                                     "luckiest-guy",
                                                     "cherry-bomb-one",
                                                     "sour-gummy",
                                                     "permanent-marker",
                                                     "gaegu",
                                                     "playfair-display",
                                                     "cinzel",
                                                     "dm-serif-text",
                                                     "libre-baskerville",
                                                     "tinos",
                                                     "arimo",
                                                     "public-sans",
                                                     "noto-sans",
                                                     "jetbrains-mono",
                                                     "courier-prime",
                                                     "noto-nastaliq-urdu",
                                                     "noto-naskh-arabic"};
    return FONTS;
}

// Lays the Basic options of a call over the stored style and answers in one of three ways: nothing
// was asked, so the style is left alone; the result is empty, so the stored style is to be erased;
// or the new style object. Apart from the section colours, which `checked_args` has vetted, a
// value of the wrong type is passed over here, not refused.
StyleResult style_from_args(const bj::object& args, const bj::object& style, const CaptionTemplate& look) {
    const bool any = std::any_of(std::begin(KEYS) + STYLE_FROM, std::end(KEYS),
                                 [&](std::string_view k) { return given(args, k) != nullptr; });
    if (!any) return NothingGiven{};
    bj::object out = style;
    const auto sections = caps::style::template_sections(look.text);
    for (const auto key : {"bold", "italic", "underline"}) {
        if (const auto* v = given(args, key); v != nullptr && v->is_bool()) out[key] = *v;
    }
    if (const auto* v = given(args, "case"); v != nullptr && v->is_string()) out["case"] = *v;
    // Pairs the argument's name with the stored name, which differ in spelling for the spacings.
    // These values are rounded to whole numbers, unlike size and position, which keep their
    // fractions.
    const std::pair<std::string_view, std::string_view> numbers[] = {{"char_spacing", "charSpacing"},
                                                                     {"line_spacing", "lineSpacing"},
                                                                     {"rotation", "rotation"},
                                                                     {"opacity", "opacity"}};
    for (const auto& [arg, key] : numbers) {
        if (const auto n = rounded(given(args, arg))) out[key] = jv::num_value(*n);
    }
    if (const auto* v = given(args, "align"); v != nullptr && v->is_string()) out["align"] = *v;

    enum class Kind { Colour, Number, Text };
    struct Sub {
        std::string_view key, arg;
        Kind kind;
    };
    struct Section {
        std::string_view name;
        std::vector<Sub> subs;
    };
    // Each row ties a section to its sub-options: `key` is the name inside the stored section,
    // `arg` the name in the call. The loop below handles all sections alike, so a new sub-option
    // needs a row here and its argument in KEYS.
    const Section table[] = {
        {"stroke", {{"color", "stroke_color", Kind::Colour}, {"width", "stroke_width", Kind::Number}}},
        {"background",
         {{"mode", "background_mode", Kind::Text},
          {"color", "background_color", Kind::Colour},
          {"opacity", "background_opacity", Kind::Number}}},
        {"glow", {{"color", "glow_color", Kind::Colour}}},
        {"shadow", {{"color", "shadow_color", Kind::Colour}}},
    };
    for (const auto& section : table) {
        const auto* toggle = given(args, section.name);
        // Holds only the sub-values that passed their type test. If none did and the section
        // itself isn't named, the section is left as it is.
        std::vector<std::pair<std::string_view, bj::value>> counted;
        for (const auto& sub : section.subs) {
            const auto* v = given(args, sub.arg);
            if (v == nullptr) continue;
            if (sub.kind == Kind::Colour && v->is_string()) counted.emplace_back(sub.key, *v);
            if (sub.kind == Kind::Text && v->is_string()) counted.emplace_back(sub.key, *v);
            if (sub.kind == Kind::Number) {
                if (const auto n = rounded(v)) counted.emplace_back(sub.key, jv::num_value(*n));
            }
        }
        if (toggle == nullptr && counted.empty()) continue;
        const auto* now = out.if_contains(section.name);
        // Starts from the stored section, or else from the template's own look. That way a call
        // with only "stroke_color" keeps the template's stroke width.
        bj::object obj = now != nullptr && now->is_object() ? now->get_object() : section_look(section.name, sections);
        for (auto& [k, v] : counted) obj[k] = std::move(v);
        // Changing a part of a section turns it on unless the call says otherwise: "stroke_width"
        // 4 alone gives a stroke that is on, while "stroke" false together with a colour stores
        // the colour and leaves the stroke off.
        obj["on"] = toggle != nullptr && toggle->is_bool() ? toggle->get_bool() : true;
        out[section.name] = std::move(obj);
    }
    if (const auto r = rounded(given(args, "curve"))) {
        double amount = *r;
        if (*r == 0) {
            // Zero means off, but the last amount is kept for later. After a curve of 45, a call
            // with 0 stores on false and amount 45; when no amount was stored, 30 is used.
            amount = 30;
            if (const auto* c = out.if_contains("curve"); c != nullptr && c->is_object()) {
                if (const auto* a = c->get_object().if_contains("amount"); a != nullptr && a->is_number()) {
                    amount = jv::as_number(*a).value_or(30);
                }
            }
        }
        out["curve"] = bj::object{{"on", *r != 0}, {"amount", jv::num_value(amount)}};
    }
    if (out.empty()) return EmptyStyle{};
    return out;
}

}  // namespace kavro_editor::chat::agent_captions

namespace kavro_editor::chat::agent_tools {

namespace ac = agent_captions;
namespace bj = boost::json;
namespace jv = kavro_core::json;
namespace caps = kavro_text::captions;
using ac::DEFAULT_CAPTIONS;
using ac::finite;
using ac::given;
using ac::hex_colour;
using ac::KEYS;
using ac::only;
using ac::resolve_animation;
using ac::resolve_template;
using ac::SLOTS;
using caps::types::CaptionTemplate;

namespace {

// What a captions call asks for, once its arguments have passed the checks.
struct CaptionsAsk {
    // A copy of the template found; unset when the call names none, and then `apply_template` does
    // nothing.
    std::optional<CaptionTemplate> chosen;
    bj::object slots;  // each animation slot given, with its animation id
};

// The call's arguments checked, in order, before anything is read from the project; the refusal of the first one
// that is wrong.
std::variant<CaptionsAsk, ToolOutcome> checked_args(const bj::object& args) {
    if (const auto* f = given(args, "font")) {
        const auto& fonts = ac::caption_fonts();
        // Also makes sure the value is text, which `apply_look` relies on when it reads the font
        // without testing its type again.
        const bool ok =
            f->is_string() && (f->get_string() == "system" ||
                               std::find(fonts.begin(), fonts.end(), std::string_view(f->get_string())) != fonts.end());
        if (!ok) {
            return ToolOutcome::fail(
                fmt::format("{} is not a bundled caption font: system or {}.", arg_text(f), fmt::join(fonts, ", ")));
        }
    }
    for (const auto key : {"stroke_color", "background_color", "glow_color", "shadow_color"}) {
        if (const auto* v = given(args, key); v != nullptr && !hex_colour(v)) {
            return ToolOutcome::fail(fmt::format("{} is a colour like #RRGGBB.", key));
        }
    }
    CaptionsAsk ask;
    if (const auto* t = given(args, "template")) {
        auto found = resolve_template(*t);
        if (!found) return ToolOutcome::fail(found.error());
        ask.chosen = std::move(*found);
    }
    // Builds the argument's name from the slot, so "word" is looked up as "word_animation". What
    // is kept is the resolved id, or "none".
    for (const auto slot : SLOTS) {
        if (const auto* v = given(args, fmt::format("{}_animation", slot))) {
            auto found = resolve_animation(slot, *v);
            if (!found) return ToolOutcome::fail(found.error());
            ask.slots[slot] = *found;
        }
    }
    // Only checks that the value is a finite number; no range is tested at this point.
    for (const auto key : {"in_length", "out_length", "loop_speed", "size", "position"}) {
        if (const auto* v = given(args, key); v != nullptr && !finite(v)) {
            return ToolOutcome::fail(fmt::format("{} is a number.", key));
        }
    }
    for (const auto key : {"text_color", "highlight_color"}) {
        if (const auto* v = given(args, key); v != nullptr && !hex_colour(v)) {
            return ToolOutcome::fail(fmt::format("{} is a colour like #RRGGBB.", key));
        }
    }
    // A wrong type is refused here, because `apply_look` copies the value as it is. "reset_style"
    // and the style switches aren't refused in this way: the code that uses them tests their type.
    if (const auto* v = given(args, "on"); v != nullptr && !v->is_bool()) {
        return ToolOutcome::fail("on is true or false.");
    }
    return ask;
}

// A new template starts its captions afresh, keeping only the font and the word edits, and turns them on unless
// the call says.
void apply_template(bj::object& current, const CaptionsAsk& ask, const bj::object& args) {
    if (!ask.chosen) return;
    const auto* now = current.if_contains("template");
    // Naming the template already in use keeps all its settings. With another one, {template A,
    // size 1.4, font inter} becomes {on true, template B, font inter}: the size is gone.
    if (now == nullptr || !now->is_string() || now->get_string() != ask.chosen->id) {
        bj::object fresh{{"on", true}, {"template", ask.chosen->id}};
        for (const auto k : {"font", "edits"}) {
            if (const auto* v = current.if_contains(k); v != nullptr && !v->is_null()) fresh[k] = *v;
        }
        current = std::move(fresh);
    }
    // Covers the case where the template stays the same, so that naming it still turns the
    // captions on. A given "on" is left to `apply_look`.
    if (given(args, "on") == nullptr) current["on"] = true;
}

// The animations of the slots given, and their lengths and loop speed.
void apply_animation(bj::object& current, const CaptionsAsk& ask, const bj::object& args) {
    bj::object anim;
    // Starts from the stored animations, so slots and lengths the call doesn't mention stay as
    // they are. If a new template was just applied, nothing is left to start from.
    if (const auto* a = current.if_contains("anim"); a != nullptr && a->is_object()) anim = a->get_object();
    for (const auto& kv : ask.slots) anim[kv.key()] = kv.value();
    const std::pair<std::string_view, std::string_view> lengths[] = {
        {"in_length", "inLength"}, {"out_length", "outLength"}, {"loop_speed", "loopSpeed"}};
    for (const auto& [arg, key] : lengths) {
        if (const auto n = finite(given(args, arg))) anim[key] = jv::num_value(*n);
    }
    // An empty object isn't written, so a call without animation options adds no "anim" key.
    if (!anim.empty()) current["anim"] = std::move(anim);
}

// Reads the settings as changed so far, so after `apply_template` it gives the newly chosen
// template. The fallback id is the one in DEFAULT_CAPTIONS.
CaptionTemplate template_now(const bj::object& current) {
    const auto* t = current.if_contains("template");
    return ac::template_of(t != nullptr && t->is_string() ? std::string_view(t->get_string()) : "bold-pop");
}

// The look: a style reset, the size, position and colours, on or off, the font and the Basic options. A highlight
// colour the template cannot show is left out with a note.
void apply_look(bj::object& current, const bj::object& args, std::vector<std::string>& notes) {
    // Comes before the size, colours, font and style below, so values given in the same call land
    // on the cleared settings instead of being wiped. Only true resets; false has no effect.
    if (const auto* r = given(args, "reset_style"); r != nullptr && r->is_bool() && r->get_bool()) {
        current = only(current, {"on", "template", "edits"});
    }
    if (const auto n = finite(given(args, "size"))) current["size"] = jv::num_value(*n);
    // The position is stored as "y"; `change_label` later reports it as a move.
    if (const auto n = finite(given(args, "position"))) current["y"] = jv::num_value(*n);
    if (const auto* v = given(args, "text_color")) current["textColor"] = *v;
    if (const auto* v = given(args, "highlight_color")) {
        const auto look = template_now(current);
        // Templates marked `lab` take the colour whatever their highlight mode. In the other case
        // a note is added instead of a refusal, so the rest of the call still goes through.
        if (look.highlight.mode == "none" && !look.lab) {
            notes.push_back(
                fmt::format("{} has no spoken-word colour, so the highlight colour was left out.", look.name));
        } else {
            current["highlightColor"] = *v;
        }
    }
    if (const auto* v = given(args, "on")) current["on"] = *v;
    if (const auto* f = given(args, "font")) {
        if (f->get_string() == "system") {
            current.erase("font");
        } else {
            current["font"] = *f;
        }
    }
    const auto* style_now = current.if_contains("style");
    // The template is looked up again here because it supplies the starting look of sections the
    // stored style doesn't have yet.
    const auto style = ac::style_from_args(
        args, style_now != nullptr && style_now->is_object() ? style_now->get_object() : bj::object{},
        template_now(current));
    // With neither an empty nor a new style, nothing was asked and the stored one stays untouched.
    if (std::holds_alternative<ac::EmptyStyle>(style)) current.erase("style");
    if (const auto* o = std::get_if<bj::object>(&style)) current["style"] = *o;
}

// What one change of the settings did, for the undo list and the restore points: "Captions on · Bold Pop",
// "Captions bigger · Captions moved".
std::string change_label(const std::optional<caps::settings::CaptionSettings>& before,
                         const caps::settings::CaptionSettings& after, std::string_view template_name) {
    // Switching on or off decides the label alone, even when other settings changed in the same
    // call. Missing earlier settings count as off.
    const bool was_on = before && before->on;
    if (!after.on && was_on) return "Captions off";
    if (after.on && !was_on) return fmt::format("Captions on \u00b7 {}", template_name);
    caps::settings::CaptionSettings was;
    if (before) {
        was = *before;
    } else {
        // Without earlier settings the comparison is with the defaults. Taking over the template
        // id keeps a style the user never had from being reported as changed.
        was.template_id = after.template_id;
    }
    std::vector<std::string> parts;
    if (was.template_id != after.template_id) parts.push_back(fmt::format("Caption style {}", template_name));
    // A missing size counts as 1, so going from unset to 1 gives no "bigger" or "smaller".
    const double size_was = was.size.value_or(1), size_now = after.size.value_or(1);
    if (size_now > size_was) parts.emplace_back("Captions bigger");
    if (size_now < size_was) parts.emplace_back("Captions smaller");
    if (was.x != after.x || was.y != after.y) parts.emplace_back("Captions moved");
    if (was.text_color != after.text_color || was.highlight_color != after.highlight_color) {
        parts.emplace_back("Caption colours");
    }
    if (was.font != after.font || was.font_family != after.font_family) parts.emplace_back("Caption font");
    if (was.style != after.style || was.text_look != after.text_look) parts.emplace_back("Caption look");
    if (was.anim != after.anim) parts.emplace_back("Caption animation");
    if (was.split != after.split) parts.emplace_back("Caption lines");
    // Reached when the difference lies in a setting that none of the tests above looks at.
    if (parts.empty()) return after.on ? "Captions changed" : "Captions changed (off)";
    std::string out;
    for (const auto& part : parts) out += (out.empty() ? "" : " \u00b7 ") + part;
    // Settings changed while the captions are off show once they are turned on: the label says they are off.
    return after.on ? out : fmt::format("{} (off)", out);
}

}  // namespace

ToolOutcome ChatTools::set_captions(const bj::value& args_value) {
    // Arguments that aren't an object are treated as empty, so they end in the refusal just below.
    const bj::object args = args_value.is_object() ? args_value.get_object() : bj::object{};
    const auto has = [&](std::string_view k) { return given(args, k) != nullptr; };
    if (std::none_of(std::begin(KEYS), std::end(KEYS), has)) {
        return ToolOutcome::fail(
            "Say what to change: on, template, size, position, text_color, highlight_color, reset_style, font or a "
            "Basic option.");
    }
    auto checked = checked_args(args);
    if (auto* refused = std::get_if<ToolOutcome>(&checked)) return std::move(*refused);
    // Refers into `checked`, which therefore has to live as long as the request is used.
    const auto& ask = std::get<CaptionsAsk>(checked);

    auto edit = for_edit();
    if (auto* refused = std::get_if<ToolOutcome>(&edit)) return std::move(*refused);
    auto& project = std::get<std::pair<ChatRecord, Project>>(edit).second;
    // Kept unchanged to the end: the comparison, the label and the note for this turn all need the
    // state before the call.
    const std::optional<jv::Value> before = agent_captions::captions_of(project.options);
    bj::object current = before && before->is_object() ? before->get_object() : DEFAULT_CAPTIONS;
    // The order counts: a new template throws away the old animation and look, so it has to go
    // first or it would wipe what the call sets.
    apply_template(current, ask, args);
    apply_animation(current, ask, args);
    std::vector<std::string> notes;
    apply_look(current, args, notes);

    const jv::Value as_value(current);
    // Reading the JSON as settings and writing it out again gives the stored form. The comparison
    // and the edit use that form, not the raw arguments.
    const auto settings = caps::settings::read_settings(&as_value);
    if (!settings) return ToolOutcome::fail("Those are not caption settings.");
    const jv::Value after(settings->to_value());

    // Takes the notes by reference, so it must be called after the last one is added. The joined
    // note is cut to 500.
    const auto answer = [&](bool changed) {
        bj::object o{{"on", settings->on}, {"template", settings->template_id}, {"changed", changed}};
        if (!notes.empty()) {
            std::string joined;
            for (const auto& n : notes) joined += (joined.empty() ? "" : " ") + n;
            o["note"] = kavro_ai::jstext::slice(joined, 500);
        }
        return o;
    };
    // The second half covers a project without captions, where settings equal to the defaults are
    // no change either. Stopping here avoids an empty step in the undo list.
    const bool unchanged = kavro_ai::changes::same_captions(after, before) ||
                           (!before && kavro_ai::changes::same_captions(after, jv::Value(DEFAULT_CAPTIONS)));
    if (unchanged) {
        // Put in front so that it is read before a note about a left-out highlight colour, which
        // may be the very reason nothing changed.
        notes.insert(notes.begin(), "Nothing to change: the captions already are like that.");
        return ToolOutcome::done(answer(false), "Captions: nothing to change");
    }
    const std::string name = ac::template_of(settings->template_id).name;
    const std::string label = change_label(caps::settings::read_settings(before ? &*before : nullptr), *settings, name);
    // The turn's change is noted only after the editor has accepted the edit, so a refused one
    // leaves no record.
    if (!world_.edit(fmt::format("AI \u00b7 {}", label), TrackChange{}, CaptionsEdit{CaptionsEdit::Set{after}})) {
        return ToolOutcome::fail("The editor refused the change.");
    }
    note_captions(before, after);
    return ToolOutcome::done(answer(true),
                             settings->on ? fmt::format("Captions: On \u00b7 {}", name) : std::string("Captions: Off"));
}

// Files the old and new settings under the current turn's id. An empty `before` says the project
// had no captions, which isn't the same as captions turned off.
void ChatTools::note_captions(const std::optional<jv::Value>& before, const jv::Value& after) {
    std::vector<kavro_ai::changes::Change> list;
    list.push_back({kavro_ai::changes::Change::Captions{before, after}});
    changes_.add(turn_.turn_id, std::move(list));
}

}  // namespace kavro_editor::chat::agent_tools
