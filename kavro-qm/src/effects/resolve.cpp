/*
 * Turns a preset and the values stored for its controls into layers ready to render. A control
 * speaks in its own units, and its first target decides its type, range and default; resolving
 * maps the control's value back onto every target. Primitive defaults, the preset's own settings
 * and the stored values are laid over each other in that order, and the result is then clamped to
 * the primitive's limits. Incoming JSON goes through clean_qm_values, which keeps only usable
 * entries.
 */
#include "kavro_qm/effects/resolve.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "detail/text.h"
#include "kavro_qm/effects/registry.h"

namespace kavro_qm::effects::resolve {

namespace {

// Unlike std::clamp, this is defined when lo is above hi, and then gives hi; a control's own min
// and max can produce such a range.
double limit(double x, double lo, double hi) { return std::min(std::max(x, lo), hi); }

bool plain_key(std::string_view k) {
    return !k.empty() && k.size() <= 40 && std::all_of(k.begin(), k.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_';
    });
}

// Used when there is no definition to clamp against: numbers must be finite, text at most 40 code
// points and lists exactly three numbers.
bool well_formed(const Value& v) {
    if (std::holds_alternative<bool>(v)) return true;
    if (const auto* d = std::get_if<double>(&v)) return std::isfinite(*d);
    if (const auto* s = std::get_if<std::string>(&v)) return detail::code_points(*s) <= 40;
    const auto& l = std::get<std::vector<double>>(v);
    return l.size() == 3 && std::all_of(l.begin(), l.end(), [](double x) { return std::isfinite(x); });
}

}  // namespace

// Always yields a value of the definition's type. A missing value or one of the wrong type becomes
// the default, so callers need no error path.
Value clamp_param(const ParamDef& def, const std::optional<Value>& value) {
    const double* num = value ? std::get_if<double>(&*value) : nullptr;
    if (const auto* f = std::get_if<FloatDef>(&def.kind)) {
        const double x = num && std::isfinite(*num) ? *num : f->default_value;
        return limit(x, f->min, f->max);
    }
    if (const auto* i = std::get_if<IntDef>(&def.kind)) {
        // Halves round upward: 2.5 gives 3 and -2.5 gives -2.
        const double x = num && std::isfinite(*num) ? std::floor(*num + 0.5) : i->default_value;
        return limit(x, i->min, i->max);
    }
    if (const auto* c = std::get_if<ColorDef>(&def.kind)) {
        const auto* l = value ? std::get_if<std::vector<double>>(&*value) : nullptr;
        // A short list is replaced whole, while in a longer one a non-finite component takes only
        // its own default and anything past the third is ignored.
        if (l == nullptr || l->size() < 3) return std::vector<double>(c->default_value.begin(), c->default_value.end());
        std::vector<double> out(3);
        for (std::size_t k = 0; k < 3; ++k)
            out[k] = std::isfinite((*l)[k]) ? std::clamp((*l)[k], 0.0, 1.0) : c->default_value[k];
        return out;
    }
    if (const auto* s = std::get_if<SelectDef>(&def.kind)) {
        const auto* t = value ? std::get_if<std::string>(&*value) : nullptr;
        if (t != nullptr &&
            std::any_of(s->options.begin(), s->options.end(), [&](const auto& o) { return o.first == *t; }))
            return *t;
        return s->default_value;
    }
    const auto& b = std::get<BoolDef>(def.kind);
    const auto* v = value ? std::get_if<bool>(&*value) : nullptr;
    return v ? *v : b.default_value;
}

// Describes a control as a parameter by undoing value times scale plus offset for its first
// target. Gives nothing when that target's layer, primitive or parameter cannot be found.
std::optional<ParamDef> control_param(const library::VideoEffectPreset& preset, const library::PresetControl& control) {
    if (control.targets.empty()) return std::nullopt;
    const auto& t = control.targets.front();
    if (t.layer >= preset.layers.size()) return std::nullopt;
    const auto& layer = preset.layers[t.layer];
    const auto prim = by_id(layer.use);
    if (!prim) return std::nullopt;
    const auto& params = prim->params();
    const auto it = std::find_if(params.begin(), params.end(), [&](const ParamDef& p) { return p.key == t.param; });
    if (it == params.end()) return std::nullopt;
    const double s = t.scale.value_or(1), o = t.offset.value_or(0);
    const auto w = layer.with.find(t.param);
    // The layer's own setting, if it has one of the right type, takes the place of the primitive's
    // default below.
    const Value* with = w == layer.with.end() ? nullptr : &w->second;
    const double* with_num = with ? std::get_if<double>(with) : nullptr;
    ParamDef out{control.key, control.label, it->kind};
    auto range = [&](double mn, double mx) {
        // A negative scale swaps the ends, hence the min and max: a parameter of 0 to 1 with scale
        // -1 and offset 1 gives lo 1 and hi 0, ordered again as 0 to 1. Limits set on the control
        // itself take precedence.
        const double lo = (mn - o) / s, hi = (mx - o) / s;
        return std::pair{control.min.value_or(std::min(lo, hi)), control.max.value_or(std::max(lo, hi))};
    };
    if (const auto* f = std::get_if<FloatDef>(&it->kind)) {
        auto [mn, mx] = range(f->min, f->max);
        out.kind = FloatDef{mn, mx, control.step.value_or(std::abs(f->step / s)),
                            ((with_num ? *with_num : f->default_value) - o) / s, f->unit};
    } else if (const auto* i = std::get_if<IntDef>(&it->kind)) {
        auto [mn, mx] = range(i->min, i->max);
        const double d = ((with_num ? *with_num : i->default_value) - o) / s;
        // An integer stays one only when the units match. With scale 2, a parameter value of 5 is
        // 2.5 on the control, which an integer could not hold.
        if (s == 1 && o == 0) {
            out.kind = IntDef{mn, mx, d};
        } else {
            out.kind = FloatDef{mn, mx, control.step.value_or(1), d, std::nullopt};
        }
    } else if (const auto* c = std::get_if<ColorDef>(&it->kind)) {
        ColorDef cd = *c;
        const auto* l = with ? std::get_if<std::vector<double>>(with) : nullptr;
        if (l != nullptr && l->size() >= 3) cd.default_value = {(*l)[0], (*l)[1], (*l)[2]};
        out.kind = cd;
    } else if (const auto* sel = std::get_if<SelectDef>(&it->kind)) {
        SelectDef sd = *sel;
        if (const auto* str = with ? std::get_if<std::string>(with) : nullptr) sd.default_value = *str;
        out.kind = sd;
    } else {
        BoolDef bd = std::get<BoolDef>(it->kind);
        if (const auto* b = with ? std::get_if<bool>(with) : nullptr) bd.default_value = *b;
        out.kind = bd;
    }
    return out;
}

// Controls that cannot be described are left out, and the rest keep the preset's order.
std::vector<std::pair<std::string, ParamDef>> controls(const library::VideoEffectPreset& preset) {
    std::vector<std::pair<std::string, ParamDef>> out;
    for (const auto& c : preset.controls) {
        if (auto d = control_param(preset, c)) out.emplace_back(c.key, std::move(*d));
    }
    return out;
}

Values preset_defaults(const library::VideoEffectPreset& preset) {
    Values out;
    for (auto& [k, d] : controls(preset)) out[k] = d.default_value();
    return out;
}

Values param_defaults(const std::vector<ParamDef>& params) {
    Values out;
    for (const auto& p : params) out[p.key] = p.default_value();
    return out;
}

// Fails on too many layers or an unknown primitive; unsuitable values are not errors and are
// clamped instead.
tl::expected<ResolvedItem, QmError> resolve_item(const library::VideoEffectPreset& preset, const Values& stored,
                                                 std::string blend, double seed, double speed, double opacity) {
    if (preset.layers.size() > MAX_LAYERS)
        return tl::make_unexpected(QmError{fmt::format("Preset {}: {} layers, more than the {} an effect may have",
                                                       preset.id, preset.layers.size(), MAX_LAYERS)});
    ResolvedItem item;
    for (std::size_t i = 0; i < preset.layers.size(); ++i) {
        const auto& layer = preset.layers[i];
        auto prim = by_id(layer.use);
        if (!prim)
            return tl::make_unexpected(
                QmError{fmt::format("Preset {}: unknown primitive \"{}\"", preset.id, layer.use)});
        Values values = param_defaults(prim->params());
        for (const auto& [k, v] : layer.with) values[k] = v;
        if (!preset.controls.empty() && !stored.empty()) {
            for (const auto& control : preset.controls) {
                const auto it = stored.find(control.key);
                if (it == stored.end()) continue;
                const auto def = control_param(preset, control);
                // Clamped in the control's units first, so that all its targets are worked out
                // from the same accepted value.
                const Value c = def ? clamp_param(*def, it->second) : it->second;
                for (const auto& t : control.targets) {
                    if (t.layer != i) continue;
                    if (const auto* n = std::get_if<double>(&c)) {
                        // Where two controls drive the same parameter, the one later in the preset
                        // wins.
                        values[t.param] = *n * t.scale.value_or(1) + t.offset.value_or(0);
                    } else {
                        values[t.param] = c;
                    }
                }
            }
        }
        // Runs last because a preset setting or a scaled control value may lie outside the
        // parameter's range or between whole numbers.
        for (const auto& p : prim->params()) {
            auto it = values.find(p.key);
            values[p.key] = clamp_param(p, it == values.end() ? std::nullopt : std::optional<Value>(it->second));
        }
        // Every layer gets its own seed so that equal primitives in one preset do not move alike:
        // seed 1 gives 7919 for layer 0 and 112648 for layer 1.
        item.layers.push_back({std::move(prim), std::move(values), seed * 7919 + static_cast<double>(i) * 104729,
                               std::isnan(speed) ? 0.05 : std::max(speed, 0.05)});
    }
    item.blend = std::move(blend);
    item.opacity = std::isnan(opacity) ? 0 : std::clamp(opacity, 0.0, 1.0);
    return item;
}

// With a preset, only its control keys are kept, and a value of the wrong type is stored as the
// default. Without one, plain keys with well-formed values are kept unclamped. Nothing usable
// gives no value rather than an empty map.
std::optional<Values> clean_qm_values(const library::VideoEffectPreset* preset, const json::Value* values) {
    if (values == nullptr || !values->is_object()) return std::nullopt;
    const auto& o = values->get_object();
    Values out;
    if (preset != nullptr) {
        for (const auto& [key, def] : controls(*preset)) {
            const auto* v = o.if_contains(key);
            if (v == nullptr) continue;
            out[key] = clamp_param(def, value_from_json(*v));
        }
    } else {
        for (const auto& [k, v] : o) {
            // Only accepted entries count towards the 16; skipped ones do not use up room.
            if (out.size() >= 16) break;
            if (!plain_key(k)) continue;
            auto value = value_from_json(v);
            if (value && well_formed(*value)) out[std::string(k)] = std::move(*value);
        }
    }
    if (out.empty()) return std::nullopt;
    return out;
}

}  // namespace kavro_qm::effects::resolve
