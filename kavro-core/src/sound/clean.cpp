/*
 * Offers the clean-up effects of the audio library as kinds with a key, a list of settings and a
 * way to run them. A kind's key leads to a library effect id, and clean_settings turns that
 * effect's parameter table into the settings shown, with defaults and steps of its own.
 * clean_params filters stored settings against that list, and apply_clean fills in what is missing
 * through clean_setting_of before running the effect. The sound is then processed in blocks,
 * shifted back by the effect's latency and mixed with the input according to strength.
 */
#include "kavro_core/sound/clean.h"

#include <vellumrig_audio_dsp/effects/registry.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

#include <fmt/format.h>

namespace kavro_core::sound::clean {

namespace {

namespace dsp_lib = vellumrig_audio_dsp;

// KEYS and EFFECTS are both indexed by CleanKind's value, so their order must follow the enum, and
// a new kind needs an entry in each at the same place.
constexpr std::array<std::string_view, CLEAN_KIND_COUNT> KEYS = {"eq",      "graphicEq",  "lowCut", "highCut",
                                                                 "denoise", "dehum",      "deess",  "dereverb",
                                                                 "declick", "compressor", "gate",   "limiter"};
// Both cuts use the same filter effect; apply_clean tells them apart through the "mode" parameter.
constexpr std::array<std::string_view, CLEAN_KIND_COUNT> EFFECTS = {
    "simple_eq", "graphic_eq_10", "scientific_filter", "scientific_filter", "denoise", "dehum",
    "deesser",   "dereverb",      "click_remover",     "compressor",        "gate",    "limiter"};

constexpr std::size_t BLOCK = 4096;

bool is_cut(CleanKind k) { return k.value == CleanKind::LowCut || k.value == CleanKind::HighCut; }

// For the two cuts, apply_clean sets these itself, so they must not be offered as settings.
bool fixed_setting(CleanKind k, std::string_view id) {
    return is_cut(k) && (id == "type" || id == "mode" || id == "order");
}

// The step depends on the size of the range as well as the unit: a frequency that goes up to 8000
// moves by 10 Hz, one that stops at 500 by 1 Hz. Units without a case of their own, toggles among
// them, step by 1.
std::pair<std::string, double> unit_and_grid(const dsp_lib::ParamSpec& p) {
    using dsp_lib::Unit;
    const double span = static_cast<double>(p.max) - p.min;
    switch (p.unit) {
        case Unit::None:
            return {"", span > 20 ? 1.0 : 0.1};
        case Unit::Db:
            return {"dB", 0.5};
        case Unit::Hz:
            return {"Hz", p.max > 2000 ? 10.0 : 1.0};
        case Unit::Ms:
            return {"ms", p.max > 200 ? 1.0 : 0.1};
        case Unit::Seconds:
            return {"s", 0.01};
        case Unit::Percent:
            return {"%", 1.0};
        case Unit::Q:
            return {"Q", 0.1};
        case Unit::Ratio:
            return {":1", 0.1};
        case Unit::Semitones:
            return {"st", 1.0};
        default:
            return {"", 1.0};
    }
}

// Halves go away from zero on both sides: -2.5 gives -3, where floor(x + 0.5) would give -2.
double round_half_away(double x) { return std::round(x); }

// A table value as the decimal it was written as (0.7f is 0.699999988 when widened; the setting shows 0.7).
double decimal(float x) {
    // fmt prints the shortest text that reads back as the same float, and parsing that text as a
    // double gives the plain decimal.
    const std::string text = fmt::format("{}", x);
    return std::strtod(text.c_str(), nullptr);
}

}  // namespace

std::optional<CleanKind> CleanKind::of(std::string_view key) {
    for (std::size_t i = 0; i < KEYS.size(); ++i) {
        if (KEYS[i] == key) return CleanKind{static_cast<Value>(i)};
    }
    return std::nullopt;
}

std::string_view CleanKind::key() const { return KEYS[value]; }
std::string_view CleanKind::effect_id() const { return EFFECTS[value]; }

// Defaults that replace the library's. Settings without a row, such as "b3" of the graphic
// equalizer, return nullopt and keep the library's default.
std::optional<double> kavro_default(CleanKind kind, std::string_view key) {
    struct Row {
        CleanKind::Value kind;
        std::string_view key;
        double value;
    };
    static constexpr std::array<Row, 11> ROWS = {{
        {CleanKind::Eq, "low", -2},
        {CleanKind::Eq, "mid", 2},
        {CleanKind::Eq, "high", 3},
        {CleanKind::Eq, "low_freq", 120},
        {CleanKind::Eq, "mid_freq", 2500},
        {CleanKind::Eq, "high_freq", 8000},
        {CleanKind::GraphicEq, "b1", -4},
        {CleanKind::GraphicEq, "b2", -2},
        {CleanKind::GraphicEq, "b7", 1.5},
        {CleanKind::GraphicEq, "b8", 2.5},
        {CleanKind::GraphicEq, "b9", 2},
    }};
    for (const Row& r : ROWS) {
        if (r.kind == kind.value && r.key == key) return r.value;
    }
    return std::nullopt;
}

std::vector<CleanSetting> clean_settings(CleanKind kind) {
    const dsp_lib::effects::EffectEntry* e = dsp_lib::effects::find_effect(kind.effect_id());
    // An effect the library doesn't have yields no settings; clean_params treats that case
    // separately.
    if (!e) return {};
    std::vector<CleanSetting> out;
    for (const dsp_lib::ParamSpec& p : e->params()) {
        if (p.id.empty() || fixed_setting(kind, p.id)) continue;
        // Cuts expose the cutoff alone, which is why 80 and 12000 below can be assigned without
        // looking at the parameter's id.
        if (is_cut(kind) && p.id != "cutoff") continue;
        CleanSetting s;
        s.key = std::string(p.id);
        s.label = std::string(p.label);
        for (std::string_view o : p.options) s.options.emplace_back(o);
        s.min = decimal(p.min);
        s.max = decimal(p.max);
        std::tie(s.unit, s.step) = unit_and_grid(p);
        s.toggle = p.unit == dsp_lib::Unit::Toggle;
        if (const auto d = kavro_default(kind, p.id)) {
            s.default_value = *d;
        } else if (kind.value == CleanKind::LowCut) {
            s.default_value = 80;
        } else if (kind.value == CleanKind::HighCut) {
            s.default_value = 12000;
        } else {
            s.default_value = decimal(p.default_value);
        }
        out.push_back(std::move(s));
    }
    return out;
}

// A stored value wins, then the default from clean_settings, and a key known to neither gives 0.
double clean_setting_of(CleanKind kind, const Params& params, std::string_view key) {
    for (const auto& [k, v] : params) {
        if (k == key) return v;
    }
    for (const CleanSetting& s : clean_settings(kind)) {
        if (s.key == key) return s.default_value;
    }
    return 0;
}

std::optional<Params> clean_params(CleanKind kind, const json::Value& value) {
    if (!value.is_object()) return std::nullopt;
    const json::Object& o = value.get_object();
    Params out;
    if (!dsp_lib::effects::find_effect(kind.effect_id())) {
        // With no effect to check against, every finite number is kept as it is, without clamping
        // or rounding, so stored settings aren't lost.
        for (const auto& kv : o) {
            const auto n = json::as_number(kv.value());
            if (n && std::isfinite(*n)) out.emplace_back(std::string(kv.key()), *n);
        }
    } else {
        for (const CleanSetting& s : clean_settings(kind)) {
            const auto n = json::num_of(o, s.key);
            if (!n || !std::isfinite(*n)) continue;
            double v = std::clamp(*n, s.min, s.max);
            // Snaps to the step, then rounds to six decimals to clear binary residue. With step
            // 0.1, 0.32 becomes 3 steps, the product is 0.30000000000000004, and the outer
            // rounding makes it 0.3.
            v = round_half_away(s.step * round_half_away(v / s.step) * 1'000'000) / 1'000'000;
            out.emplace_back(s.key, v);
        }
    }
    if (out.empty()) return std::nullopt;
    return out;
}

Channels apply_clean(const Channels& channels, CleanKind kind, const std::optional<Params>& params, double rate,
                     double strength) {
    if (channels.empty()) return {};
    // Strength in percent becomes a mix share from 0 to 1. NaN counts as 0, which returns the
    // input unchanged before any effect is created.
    const auto s = static_cast<float>(std::isnan(strength) ? 0.0 : std::clamp(strength / 100, 0.0, 1.0));
    if (s == 0 || channels.front().empty()) return channels;
    const dsp_lib::effects::EffectEntry* e = dsp_lib::effects::find_effect(kind.effect_id());
    if (!e) return channels;
    auto fx = e->make(static_cast<float>(rate), channels.size());
    if (!fx) return channels;
    if (is_cut(kind)) {
        // Set before the general settings, since clean_settings leaves these out for cuts and the
        // loop below would never supply them.
        fx->set_param("type", 1);
        fx->set_param("mode", kind.value == CleanKind::LowCut ? 1 : 0);
        fx->set_param("order", 4);
    }
    static const Params none;
    for (const CleanSetting& setting : clean_settings(kind)) {
        // Each setting is passed on, including those the step doesn't store, so the defaults
        // listed here apply and not the library's.
        fx->set_param(setting.key, static_cast<float>(clean_setting_of(kind, params ? *params : none, setting.key)));
    }
    fx->reset();
    // Read once the settings are in. The input gets this many extra zeros at its end so that the
    // delayed tail still comes out.
    const std::size_t latency = fx->latency();
    const std::size_t n = channels.front().size();
    const std::size_t total = n + latency;
    // Every channel is padded to the first channel's length plus the latency, so the effect sees equal runs.
    Channels padded(channels.size());
    for (std::size_t c = 0; c < channels.size(); ++c) {
        padded[c].assign(total, 0.0f);
        std::copy_n(channels[c].begin(), std::min(n, channels[c].size()), padded[c].begin());
    }
    dsp::clean_samples(padded);
    std::vector<std::span<float>> runs(padded.size());
    for (std::size_t start = 0; start < total; start += BLOCK) {
        const std::size_t len = std::min(BLOCK, total - start);
        // The spans point into `padded`, so the effect writes its output over its input; the mix
        // below takes the dry sound from `channels` for that reason. The last block may be shorter
        // than BLOCK.
        for (std::size_t c = 0; c < padded.size(); ++c) runs[c] = std::span<float>(padded[c]).subspan(start, len);
        fx->process(runs);
    }
    Channels out(channels.size());
    for (std::size_t c = 0; c < channels.size(); ++c) {
        // A shorter channel keeps its own length, and a longer one is cut to that of the first.
        const std::size_t len = std::min(n, channels[c].size());
        out[c].resize(len);
        for (std::size_t j = 0; j < len; ++j) {
            // Reading at latency + j lines the processed sound up with the input; otherwise the
            // mix would contain an echo. At strength 25, a processed 0.8 and an input of 0.4 give
            // 0.2 + 0.3 = 0.5.
            const float y = padded[c][latency + j] * s + channels[c][j] * (1 - s);
            out[c][j] = std::isfinite(y) ? std::clamp(y, -1.0f, 1.0f) : 0.0f;
        }
    }
    return out;
}

}  // namespace kavro_core::sound::clean
