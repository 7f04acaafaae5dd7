/*
 * Reads, edits and writes chains of sound steps, where a step is a kind with a value, an on/off
 * flag and optional settings. JSON enters through chain_of, which passes an "fx" list through
 * fx_list_of and sound_fx_of, or turns an older-style single "voice" object into a one-step chain;
 * with_chain writes either form back. The editing functions take a chain by const reference and
 * return a changed copy, so the caller's chain stays as it was and a request that can't be met
 * gives back an equal chain. Reading and adding both keep a chain within MAX_STEPS and without two
 * steps of the same kind.
 */
#include "kavro_core/sound/chain.h"

#include <algorithm>
#include <cmath>

namespace kavro_core::sound::chain {

// Voice steps start at 50 and clean steps at 100, both on a whole-number grid from 0 to 100, while
// treatments bring a range of their own. Both clean_value and default_value rest on this, so a
// change here alters how stored values are read.
treatments::ValueRange value_range(const Kind& kind) {
    switch (kind.tag()) {
        case Kind::Tag::Voice:
            return {0, 100, 1, 50};
        case Kind::Tag::Clean:
            return {0, 100, 1, 100};
        case Kind::Tag::Treatment: {
            return treatments::value_range(std::get<treatments::TreatmentKind>(kind.sub));
        }
    }
    return {0, 100, 1, 50};
}

namespace {

// Settings read from a "params" value for the step's kind; none when the kind takes none or nothing is left.
std::optional<Params> params_for(const Kind& kind, const json::Value* params) {
    if (!params) return std::nullopt;
    switch (kind.tag()) {
        case Kind::Tag::Voice: {
            if (!params->is_object()) return std::nullopt;
            auto p = voice_fx::clean_voice_params(std::get<voice_fx::VoiceKind>(kind.sub), params->get_object());
            // No settings is held as nullopt, not as an empty list, because with_chain and
            // to_value test only whether params is present.
            if (p.empty()) return std::nullopt;
            return p;
        }
        case Kind::Tag::Clean:
            return clean::clean_params(std::get<clean::CleanKind>(kind.sub), *params);
        case Kind::Tag::Treatment:
            return std::nullopt;
    }
    return std::nullopt;
}

// Halves round up after clamping, so 42.5 becomes 43 and 130 becomes 100. The argument must not be
// NaN; voice_fx_of checks that first.
double rounded_strength(double x) { return std::floor(std::clamp(x, 0.0, 100.0) + 0.5); }

// Copies the chain and runs the edit on one step of the copy. An index past the end skips the
// edit, so the step functions built on this need no bounds check.
template <class Edit>
Chain edited(const Chain& chain, std::size_t index, Edit&& edit) {
    Chain out = chain;
    if (index < out.size()) edit(out[index]);
    return out;
}

}  // namespace

std::uint8_t Kind::index() const {
    return std::visit([](const auto& k) { return static_cast<std::uint8_t>(k.value); }, sub);
}

std::string_view Kind::key() const {
    return std::visit([](const auto& k) { return k.key(); }, sub);
}

// Inverse of tag() and index(). The range check has to come before the cast, since an index past
// the count would otherwise become an enum value that names no kind.
std::optional<Kind> Kind::make(Tag tag, std::uint8_t index) {
    switch (tag) {
        case Tag::Voice:
            if (index >= voice_fx::VOICE_KIND_COUNT) return std::nullopt;
            return Kind{voice_fx::VoiceKind{static_cast<voice_fx::VoiceKind::Value>(index)}};
        case Tag::Treatment:
            if (index >= treatments::TREATMENT_KIND_COUNT) return std::nullopt;
            return Kind{treatments::TreatmentKind{static_cast<treatments::TreatmentKind::Value>(index)}};
        case Tag::Clean:
            if (index >= clean::CLEAN_KIND_COUNT) return std::nullopt;
            return Kind{clean::CleanKind{static_cast<clean::CleanKind::Value>(index)}};
    }
    return std::nullopt;
}

// Tries voice, then clean, then treatment names, so a name known to more than one group would
// resolve to the first of them.
std::optional<Kind> kind_of(std::string_view text) {
    if (const auto v = voice_fx::VoiceKind::of(text)) return Kind{*v};
    if (const auto c = clean::CleanKind::of(text)) return Kind{*c};
    if (const auto t = treatments::TreatmentKind::of(text)) return Kind{*t};
    return std::nullopt;
}

// Clamps to the range, then snaps to the nearest multiple of the grid, halves upward: with grid 1,
// 49.5 becomes 50 and -3 becomes 0. NaN fails both comparisons and would come out as the upper
// end, which is why callers filter it out beforehand.
double clean_value(const Kind& kind, double value) {
    const treatments::ValueRange r = value_range(kind);
    return r.grid * std::floor(std::min(r.high, std::max(value, r.low)) / r.grid + 0.5);
}

double default_value(const Kind& kind) { return value_range(kind).default_value; }

json::Object SoundFx::to_value() const {
    json::Object o;
    o["kind"] = kind.key();
    o["value"] = json::num_value(value);
    // Written only when set, so a step that is on carries no "off" entry.
    if (off) o["off"] = true;
    if (params) {
        json::Object p;
        for (const auto& [k, v] : *params) json::set(p, k, json::num_value(v));
        o["params"] = std::move(p);
    }
    return o;
}

// Only a missing or unknown kind rejects the step. A missing or non-finite value leaves the kind's
// default in place, and unusable settings become none.
std::optional<SoundFx> sound_fx_of(const json::Value& value) {
    if (!value.is_object()) return std::nullopt;
    const json::Object& o = value.get_object();
    const auto key = json::str_of(o, "kind");
    if (!key) return std::nullopt;
    const auto kind = kind_of(*key);
    if (!kind) return std::nullopt;
    SoundFx fx{*kind, default_value(*kind), false, std::nullopt};
    if (const auto v = json::num_of(o, "value"); v && std::isfinite(*v)) fx.value = clean_value(*kind, *v);
    fx.params = params_for(*kind, o.if_contains("params"));
    fx.off = json::flag_of(o, "off");
    return fx;
}

std::optional<Chain> fx_list_of(const json::Value& value) {
    if (!value.is_array()) return std::nullopt;
    Chain out;
    for (const json::Value& e : value.get_array()) {
        // A list that is too long is cut, not refused: the first MAX_STEPS usable steps stay.
        // Unreadable and repeated entries are skipped without using up a place.
        if (out.size() >= MAX_STEPS) break;
        auto fx = sound_fx_of(e);
        if (!fx) continue;
        // The first step of a kind wins, even if it is off and the later one is on.
        if (std::any_of(out.begin(), out.end(), [&](const SoundFx& s) { return s.kind == fx->kind; })) continue;
        out.push_back(std::move(*fx));
    }
    return out;
}

std::optional<std::pair<voice_fx::VoiceKind, double>> voice_fx_of(const json::Value& value) {
    if (!value.is_object()) return std::nullopt;
    const json::Object& o = value.get_object();
    const auto key = json::str_of(o, "kind");
    if (!key) return std::nullopt;
    const auto kind = voice_fx::VoiceKind::of(*key);
    if (!kind) return std::nullopt;
    const auto s = json::num_of(o, "strength");
    return std::pair{*kind, s && std::isfinite(*s) ? rounded_strength(*s) : 50.0};
}

// An "fx" array decides the result even when it is empty or nothing in it is readable; "voice" is
// looked at only when "fx" is absent or not an array.
Chain chain_of(const json::Object& object) {
    if (const json::Value* fx = object.if_contains("fx")) {
        if (auto c = fx_list_of(*fx)) return std::move(*c);
    }
    if (const json::Value* voice = object.if_contains("voice")) {
        if (const auto v = voice_fx_of(*voice)) return Chain{SoundFx{Kind{v->first}, v->second, false, std::nullopt}};
    }
    return {};
}

// Counts steps that could be read but were dropped as repeats or for exceeding MAX_STEPS. Entries
// that can't be read don't count: of five entries with one unreadable and two of the same kind,
// four are readable, three are kept and the result is 1. Each kept step was also readable, so the
// subtraction can't wrap.
std::size_t left_out(const json::Object& object) {
    const json::Value* fx = object.if_contains("fx");
    if (fx == nullptr || !fx->is_array()) return 0;
    const auto kept = fx_list_of(*fx);
    const auto readable =
        static_cast<std::size_t>(std::count_if(fx->get_array().begin(), fx->get_array().end(),
                                               [](const json::Value& e) { return sound_fx_of(e).has_value(); }));
    return readable - (kept ? kept->size() : 0);
}

json::Object with_chain(const json::Object& object, const Chain& chain) {
    json::Object out = object;
    // Both keys go first, since a leftover "fx" array would take precedence over a newly written
    // "voice" when read back.
    json::remove(out, "voice");
    json::remove(out, "fx");
    if (chain.empty()) return out;
    const SoundFx& first = chain.front();
    // The "voice" form has room only for a kind and a strength, so a step that is off or has
    // settings must go out as "fx" or it would lose them.
    if (chain.size() == 1 && first.kind.tag() == Kind::Tag::Voice && !first.off && !first.params) {
        json::Object v;
        v["kind"] = first.kind.key();
        v["strength"] = json::num_value(first.value);
        out["voice"] = std::move(v);
        return out;
    }
    json::Array steps;
    for (const SoundFx& s : chain) steps.push_back(s.to_value());
    out["fx"] = std::move(steps);
    return out;
}

Chain add_step(const Chain& chain, Kind::Tag tag, std::uint8_t index) {
    const auto kind = Kind::make(tag, index);
    // An unknown index, a full chain or a kind already present gives the chain back unchanged.
    if (!kind || chain.size() >= MAX_STEPS ||
        std::any_of(chain.begin(), chain.end(), [&](const SoundFx& s) { return s.kind == *kind; })) {
        return chain;
    }
    Chain out = chain;
    out.push_back(SoundFx{*kind, default_value(*kind), false, std::nullopt});
    return out;
}

Chain remove_step(const Chain& chain, std::size_t index) {
    Chain out = chain;
    if (index < out.size()) out.erase(out.begin() + static_cast<std::ptrdiff_t>(index));
    return out;
}

// The step ends up at position `to` of the result, and the steps in between shift by one. With A B
// C D, moving 0 to 2 gives B C A D, and moving 3 to 1 gives A D B C.
Chain move_step(const Chain& chain, std::size_t from, std::size_t to) {
    Chain out = chain;
    if (from >= out.size() || to >= out.size() || from == to) return out;
    const auto first = out.begin();
    if (from < to) {
        std::rotate(first + static_cast<std::ptrdiff_t>(from), first + static_cast<std::ptrdiff_t>(from) + 1,
                    first + static_cast<std::ptrdiff_t>(to) + 1);
    } else {
        std::rotate(first + static_cast<std::ptrdiff_t>(to), first + static_cast<std::ptrdiff_t>(from),
                    first + static_cast<std::ptrdiff_t>(from) + 1);
    }
    return out;
}

Chain toggle_step(const Chain& chain, std::size_t index) {
    return edited(chain, index, [](SoundFx& s) { s.off = !s.off; });
}

Chain set_step_value(const Chain& chain, std::size_t index, double value) {
    return edited(chain, index, [&](SoundFx& s) {
        // NaN leaves the value alone, while infinities pass on to clean_value and end at the
        // limits of the range.
        if (!std::isnan(value)) s.value = clean_value(s.kind, value);
    });
}

// Lays the new setting over the existing ones as JSON and cleans the whole set again, so an edit
// obeys the same rules as a chain that is read in. If nothing survives the cleaning, the step
// keeps the settings it had.
Chain set_step_param(const Chain& chain, std::size_t index, std::string_view key, double value) {
    return edited(chain, index, [&](SoundFx& s) {
        if (s.kind.tag() == Kind::Tag::Treatment) return;
        json::Object o;
        if (s.params) {
            for (const auto& [k, v] : *s.params) json::set(o, k, json::num_value(v));
        }
        json::set(o, key, json::num_value(value));
        const json::Value params(std::move(o));
        if (auto p = params_for(s.kind, &params)) s.params = std::move(p);
    });
}

bool any_on(const Chain& chain) {
    return std::any_of(chain.begin(), chain.end(), [](const SoundFx& s) { return !s.off; });
}

}  // namespace kavro_core::sound::chain
