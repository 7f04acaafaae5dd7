// The equalisers' parameter tables: the eight-band parametric one and the three-band simple one, each set onto
// the bank of bands.
#include "vellumrig_audio_dsp/effects/eq.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace vellumrig_audio_dsp::effects::eq {

namespace {

// The position of a label is the value of the type parameter, and apply passes that number to the
// bank as the filter kind. The order must therefore match the numbering of the biquad kinds;
// moving a label would put it on another filter.
constexpr std::array<std::string_view, 7> BAND_TYPE_LABELS{"Peaking",   "Low Shelf", "High Shelf", "Low Pass",
                                                           "High Pass", "Notch",     "Band Pass"};
constexpr std::span<const std::string_view> BAND_TYPES{BAND_TYPE_LABELS};

// Five rows for each of eight bands plus the output gain make 41. ParametricLayout::apply finds
// its rows by id, so it is the ids that must stay put, not the order. Bands 1 and 8 default to a
// high pass at 30 Hz and a low pass at 18 kHz and are off; the others are on, but at 0 dB.
constexpr std::array<ParamSpec, 41> PARAMETRIC_TABLE{{
    {"b1.on", "Band 1 On", {}, 0, 1, 0, Unit::Toggle, false},
    {"b1.type", "Band 1 Type", BAND_TYPES, 0, 6, 4, Unit::Choice, false},
    {"b1.freq", "Band 1 Frequency", {}, 20, 20000, 30, Unit::Hz, true},
    {"b1.gain", "Band 1 Gain", {}, -30, 30, 0, Unit::Db, false},
    {"b1.q", "Band 1 Q", {}, 0.1f, 30, 0.707f, Unit::Q, true},
    {"b2.on", "Band 2 On", {}, 0, 1, 1, Unit::Toggle, false},
    {"b2.type", "Band 2 Type", BAND_TYPES, 0, 6, 1, Unit::Choice, false},
    {"b2.freq", "Band 2 Frequency", {}, 20, 20000, 100, Unit::Hz, true},
    {"b2.gain", "Band 2 Gain", {}, -30, 30, 0, Unit::Db, false},
    {"b2.q", "Band 2 Q", {}, 0.1f, 30, 0.707f, Unit::Q, true},
    {"b3.on", "Band 3 On", {}, 0, 1, 1, Unit::Toggle, false},
    {"b3.type", "Band 3 Type", BAND_TYPES, 0, 6, 0, Unit::Choice, false},
    {"b3.freq", "Band 3 Frequency", {}, 20, 20000, 250, Unit::Hz, true},
    {"b3.gain", "Band 3 Gain", {}, -30, 30, 0, Unit::Db, false},
    {"b3.q", "Band 3 Q", {}, 0.1f, 30, 1, Unit::Q, true},
    {"b4.on", "Band 4 On", {}, 0, 1, 1, Unit::Toggle, false},
    {"b4.type", "Band 4 Type", BAND_TYPES, 0, 6, 0, Unit::Choice, false},
    {"b4.freq", "Band 4 Frequency", {}, 20, 20000, 700, Unit::Hz, true},
    {"b4.gain", "Band 4 Gain", {}, -30, 30, 0, Unit::Db, false},
    {"b4.q", "Band 4 Q", {}, 0.1f, 30, 1, Unit::Q, true},
    {"b5.on", "Band 5 On", {}, 0, 1, 1, Unit::Toggle, false},
    {"b5.type", "Band 5 Type", BAND_TYPES, 0, 6, 0, Unit::Choice, false},
    {"b5.freq", "Band 5 Frequency", {}, 20, 20000, 2000, Unit::Hz, true},
    {"b5.gain", "Band 5 Gain", {}, -30, 30, 0, Unit::Db, false},
    {"b5.q", "Band 5 Q", {}, 0.1f, 30, 1, Unit::Q, true},
    {"b6.on", "Band 6 On", {}, 0, 1, 1, Unit::Toggle, false},
    {"b6.type", "Band 6 Type", BAND_TYPES, 0, 6, 0, Unit::Choice, false},
    {"b6.freq", "Band 6 Frequency", {}, 20, 20000, 5000, Unit::Hz, true},
    {"b6.gain", "Band 6 Gain", {}, -30, 30, 0, Unit::Db, false},
    {"b6.q", "Band 6 Q", {}, 0.1f, 30, 1, Unit::Q, true},
    {"b7.on", "Band 7 On", {}, 0, 1, 1, Unit::Toggle, false},
    {"b7.type", "Band 7 Type", BAND_TYPES, 0, 6, 2, Unit::Choice, false},
    {"b7.freq", "Band 7 Frequency", {}, 20, 20000, 10000, Unit::Hz, true},
    {"b7.gain", "Band 7 Gain", {}, -30, 30, 0, Unit::Db, false},
    {"b7.q", "Band 7 Q", {}, 0.1f, 30, 0.707f, Unit::Q, true},
    {"b8.on", "Band 8 On", {}, 0, 1, 0, Unit::Toggle, false},
    {"b8.type", "Band 8 Type", BAND_TYPES, 0, 6, 3, Unit::Choice, false},
    {"b8.freq", "Band 8 Frequency", {}, 20, 20000, 18000, Unit::Hz, true},
    {"b8.gain", "Band 8 Gain", {}, -30, 30, 0, Unit::Db, false},
    {"b8.q", "Band 8 Q", {}, 0.1f, 30, 0.707f, Unit::Q, true},
    {"output", "Output Gain", {}, -30, 30, 0, Unit::Db, false},
}};

// The three frequency ranges overlap, so the low shelf can be set above the middle band.
// SimpleLayout::apply does not read the output row, as the bank takes its output gain as an
// argument of process.
constexpr std::array<ParamSpec, 8> SIMPLE_TABLE{{
    {"low", "Low", {}, -24, 24, 0, Unit::Db, false},
    {"low_freq", "Low Frequency", {}, 20, 1000, 200, Unit::Hz, true},
    {"mid", "Mid", {}, -24, 24, 0, Unit::Db, false},
    {"mid_freq", "Mid Frequency", {}, 100, 10000, 1000, Unit::Hz, true},
    {"mid_q", "Mid Q", {}, 0.1f, 10, 0.7f, Unit::Q, true},
    {"high", "High", {}, -24, 24, 0, Unit::Db, false},
    {"high_freq", "High Frequency", {}, 1000, 20000, 5000, Unit::Hz, true},
    {"output", "Output Gain", {}, -24, 24, 0, Unit::Db, false},
}};

// The id of a band's parameter, "b<n>.<name>".
std::string band_key(std::size_t n, std::string_view name) { return "b" + std::to_string(n) + "." + std::string(name); }

}  // namespace

ParamTable ParametricLayout::table() { return PARAMETRIC_TABLE; }

void ParametricLayout::apply(const ParamValues& v, BandBank& bank, bool snap) {
    // Ids count from 1 and the bank from 0, so "b1.freq" goes to band 0 and "b8.freq" to band 7.
    // The bank must have been made with at least BANDS bands, or set_band aborts.
    for (std::size_t n = 1; n <= BANDS; ++n) {
        // Floors and clamps the type to 0 to 6 before the cast to an integer, which is undefined
        // for floats out of range: 2.9 becomes 2, -1 becomes 0 and 9 becomes 6. A NaN becomes 0
        // through fmax.
        const float type = std::min(std::floor(std::fmax(v.get(band_key(n, "type")), 0.0f)), 6.0f);
        // Toggles are stored as floats, and 0.5 or more counts as on.
        bank.set_band(n - 1, v.get(band_key(n, "on")) >= 0.5f, static_cast<std::uint8_t>(type), snap,
                      v.get(band_key(n, "freq")), v.get(band_key(n, "gain")), v.get(band_key(n, "q")));
    }
}

ParamTable SimpleLayout::table() { return SIMPLE_TABLE; }

// There are no switches in this layout. The three bands stay on, and a gain of 0 dB is what makes
// one neutral. The band numbers also fix the order in which the signal passes them: low, middle,
// high.
void SimpleLayout::apply(const ParamValues& v, BandBank& bank, bool snap) {
    // 1/√2, used for both shelves because the table offers a Q for the middle band only.
    constexpr float SHELF_Q = 0.70710677f;
    bank.set_band(0, true, biquad::LOW_SHELF, snap, v.get("low_freq"), v.get("low"), SHELF_Q);
    bank.set_band(1, true, biquad::PEAKING, snap, v.get("mid_freq"), v.get("mid"), v.get("mid_q"));
    bank.set_band(2, true, biquad::HIGH_SHELF, snap, v.get("high_freq"), v.get("high"), SHELF_Q);
}

}  // namespace vellumrig_audio_dsp::effects::eq
