/*
 * Holds parameter values beside their table of specs, matched by index and found by a linear
 * search on the id, and turns ramp times into whole samples.
 */
#include "vellumrig_audio_dsp/lib.h"

#include <cmath>

namespace vellumrig_audio_dsp {

ParamValues::ParamValues(ParamTable table) : specs(table) {
    values.reserve(table.size());
    for (const ParamSpec& s : table) values.push_back(s.default_value);
}

bool ParamValues::set(std::string_view id, float value) {
    for (std::size_t i = 0; i < specs.size(); ++i) {
        const ParamSpec& s = specs[i];
        if (s.id != id) continue;
        // Caught first because fmax would drop the NaN and leave the minimum instead of the
        // default.
        if (std::isnan(value)) {
            values[i] = s.default_value;
            return true;
        }
        float v = std::fmin(std::fmax(value, s.min), s.max);
        if (s.unit == Unit::Toggle || s.unit == Unit::Choice) v = std::round(v);
        values[i] = v;
        return true;
    }
    return false;
}

float ParamValues::get(std::string_view id) const { return find(id).value_or(0.0f); }

std::optional<float> ParamValues::find(std::string_view id) const {
    for (std::size_t i = 0; i < specs.size(); ++i) {
        if (specs[i].id == id) return values[i];
    }
    return std::nullopt;
}

std::uint32_t ramp_ticks(float sample_rate, float ms) {
    const float r = std::round(sample_rate * ms / 1000.0f);
    // Written as a negated test so that NaN also gives 0; 48000 at 20 ms gives 960.
    if (!(r > 0)) return 0;
    return static_cast<std::uint32_t>(r);
}

}  // namespace vellumrig_audio_dsp
