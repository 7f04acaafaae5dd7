/*
 * Turns parameter values into band settings for the shared equaliser bank, for graphic equalisers
 * of 10, 20 and 30 bands and for a larger parametric one with slope filters. No audio passes
 * through here: apply hands each band's kind, frequency, gain and Q to set_band, and the bank does
 * the smoothing and filtering. Each layout depends on a fixed numbering of bands and on a bank
 * that has enough of them, as set_band aborts on an index past the end.
 */
#include "vellumrig_audio_dsp/effects/filters.h"

#include <array>
#include <cmath>
#include <numbers>
#include <string>

namespace vellumrig_audio_dsp::effects::filters {

namespace {

// The position of a label is the slope value. slope_sections adds one to get the number of
// second-order sections, each worth 12 dB per octave, so position 2 means three sections and 36
// dB.
constexpr std::array<std::string_view, 4> SLOPE_LABELS{"12 dB/oct", "24 dB/oct", "36 dB/oct", "48 dB/oct"};
constexpr std::span<const std::string_view> SLOPES{SLOPE_LABELS};

// Row order matters here: GraphicLayout::apply reads the gains by position, so row i must belong
// to centre i. The master gain stands last, where the loop over the bands never reaches it.
constexpr std::array<ParamSpec, 11> GRAPHIC_10_TABLE{{
    {"b1", "31.5 Hz", {}, -24, 24, 0, Unit::Db, false},
    {"b2", "63 Hz", {}, -24, 24, 0, Unit::Db, false},
    {"b3", "125 Hz", {}, -24, 24, 0, Unit::Db, false},
    {"b4", "250 Hz", {}, -24, 24, 0, Unit::Db, false},
    {"b5", "500 Hz", {}, -24, 24, 0, Unit::Db, false},
    {"b6", "1 kHz", {}, -24, 24, 0, Unit::Db, false},
    {"b7", "2 kHz", {}, -24, 24, 0, Unit::Db, false},
    {"b8", "4 kHz", {}, -24, 24, 0, Unit::Db, false},
    {"b9", "8 kHz", {}, -24, 24, 0, Unit::Db, false},
    {"b10", "16 kHz", {}, -24, 24, 0, Unit::Db, false},
    {"gain", "Master Gain", {}, -24, 24, 0, Unit::Db, false},
}};
// The frequencies that are really used. The labels in the table are only text, so a change to one
// has to be made in the other.
constexpr std::array<double, 10> GRAPHIC_10_CENTRES{31.5, 63, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};

// Same rule of position as in the ten-band table: twenty band gains first, in the order of their
// centres, then the master gain.
constexpr std::array<ParamSpec, 21> GRAPHIC_20_TABLE{{
    {"b1", "31.5 Hz", {}, -24, 24, 0, Unit::Db, false},       {"b2", "44 Hz", {}, -24, 24, 0, Unit::Db, false},
    {"b3", "63 Hz", {}, -24, 24, 0, Unit::Db, false},         {"b4", "88 Hz", {}, -24, 24, 0, Unit::Db, false},
    {"b5", "125 Hz", {}, -24, 24, 0, Unit::Db, false},        {"b6", "177 Hz", {}, -24, 24, 0, Unit::Db, false},
    {"b7", "250 Hz", {}, -24, 24, 0, Unit::Db, false},        {"b8", "355 Hz", {}, -24, 24, 0, Unit::Db, false},
    {"b9", "500 Hz", {}, -24, 24, 0, Unit::Db, false},        {"b10", "710 Hz", {}, -24, 24, 0, Unit::Db, false},
    {"b11", "1 kHz", {}, -24, 24, 0, Unit::Db, false},        {"b12", "1.4 kHz", {}, -24, 24, 0, Unit::Db, false},
    {"b13", "2 kHz", {}, -24, 24, 0, Unit::Db, false},        {"b14", "2.8 kHz", {}, -24, 24, 0, Unit::Db, false},
    {"b15", "4 kHz", {}, -24, 24, 0, Unit::Db, false},        {"b16", "5.6 kHz", {}, -24, 24, 0, Unit::Db, false},
    {"b17", "8 kHz", {}, -24, 24, 0, Unit::Db, false},        {"b18", "11.2 kHz", {}, -24, 24, 0, Unit::Db, false},
    {"b19", "16 kHz", {}, -24, 24, 0, Unit::Db, false},       {"b20", "22.4 kHz", {}, -24, 24, 0, Unit::Db, false},
    {"gain", "Master Gain", {}, -24, 24, 0, Unit::Db, false},
}};
// Steps of about half an octave, rounded to customary values, so that every second entry is about
// an octave up: 1000, 1400, 2000.
constexpr std::array<double, 20> GRAPHIC_20_CENTRES{31.5, 44,   63,   88,   125,  177,  250,  355,   500,   710,
                                                    1000, 1400, 2000, 2800, 4000, 5600, 8000, 11200, 16000, 22400};

// Thirty band gains in the order of their centres, then the master gain.
constexpr std::array<ParamSpec, 31> GRAPHIC_30_TABLE{{
    {"b1", "25 Hz", {}, -24, 24, 0, Unit::Db, false},         {"b2", "31.5 Hz", {}, -24, 24, 0, Unit::Db, false},
    {"b3", "40 Hz", {}, -24, 24, 0, Unit::Db, false},         {"b4", "50 Hz", {}, -24, 24, 0, Unit::Db, false},
    {"b5", "63 Hz", {}, -24, 24, 0, Unit::Db, false},         {"b6", "80 Hz", {}, -24, 24, 0, Unit::Db, false},
    {"b7", "100 Hz", {}, -24, 24, 0, Unit::Db, false},        {"b8", "125 Hz", {}, -24, 24, 0, Unit::Db, false},
    {"b9", "160 Hz", {}, -24, 24, 0, Unit::Db, false},        {"b10", "200 Hz", {}, -24, 24, 0, Unit::Db, false},
    {"b11", "250 Hz", {}, -24, 24, 0, Unit::Db, false},       {"b12", "315 Hz", {}, -24, 24, 0, Unit::Db, false},
    {"b13", "400 Hz", {}, -24, 24, 0, Unit::Db, false},       {"b14", "500 Hz", {}, -24, 24, 0, Unit::Db, false},
    {"b15", "630 Hz", {}, -24, 24, 0, Unit::Db, false},       {"b16", "800 Hz", {}, -24, 24, 0, Unit::Db, false},
    {"b17", "1 kHz", {}, -24, 24, 0, Unit::Db, false},        {"b18", "1.25 kHz", {}, -24, 24, 0, Unit::Db, false},
    {"b19", "1.6 kHz", {}, -24, 24, 0, Unit::Db, false},      {"b20", "2 kHz", {}, -24, 24, 0, Unit::Db, false},
    {"b21", "2.5 kHz", {}, -24, 24, 0, Unit::Db, false},      {"b22", "3.15 kHz", {}, -24, 24, 0, Unit::Db, false},
    {"b23", "4 kHz", {}, -24, 24, 0, Unit::Db, false},        {"b24", "5 kHz", {}, -24, 24, 0, Unit::Db, false},
    {"b25", "6.3 kHz", {}, -24, 24, 0, Unit::Db, false},      {"b26", "8 kHz", {}, -24, 24, 0, Unit::Db, false},
    {"b27", "10 kHz", {}, -24, 24, 0, Unit::Db, false},       {"b28", "12.5 kHz", {}, -24, 24, 0, Unit::Db, false},
    {"b29", "16 kHz", {}, -24, 24, 0, Unit::Db, false},       {"b30", "20 kHz", {}, -24, 24, 0, Unit::Db, false},
    {"gain", "Master Gain", {}, -24, 24, 0, Unit::Db, false},
}};
// Steps of about a third of an octave, so that every third entry is about double: 1000, 1250,
// 1600, 2000.
constexpr std::array<double, 30> GRAPHIC_30_CENTRES{25,   31.5, 40,   50,   63,   80,   100,   125,   160,   200,
                                                    250,  315,  400,  500,  630,  800,  1000,  1250,  1600,  2000,
                                                    2500, 3150, 4000, 5000, 6300, 8000, 10000, 12500, 16000, 20000};

// Read by id in FullParametricLayout::apply, so the order of rows is free but the ids are not. The
// ids of the third band begin with "mid" rather than "b3". The high pass and low pass are off by
// default; the shelves and bands are on at 0 dB.
constexpr std::array<ParamSpec, 35> FULL_TABLE{{
    {"master_gain", "Master Gain", {}, -30, 30, 0, Unit::Db, false},
    {"hp_on", "High Pass On", {}, 0, 1, 0, Unit::Toggle, false},
    {"hp_freq", "High Pass Frequency", {}, 10, 20000, 30, Unit::Hz, true},
    {"hp_slope", "High Pass Slope", SLOPES, 0, 3, 0, Unit::Choice, false},
    {"low_on", "Low Shelf On", {}, 0, 1, 1, Unit::Toggle, false},
    {"low_freq", "Low Shelf Frequency", {}, 20, 20000, 100, Unit::Hz, true},
    {"low_gain", "Low Shelf Gain", {}, -30, 30, 0, Unit::Db, false},
    {"low_q", "Low Shelf Q", {}, 0.1f, 30, 0.707f, Unit::Q, true},
    {"b1_on", "Band 1 On", {}, 0, 1, 1, Unit::Toggle, false},
    {"b1_freq", "Band 1 Frequency", {}, 20, 20000, 200, Unit::Hz, true},
    {"b1_gain", "Band 1 Gain", {}, -30, 30, 0, Unit::Db, false},
    {"b1_q", "Band 1 Q", {}, 0.1f, 30, 1, Unit::Q, true},
    {"b2_on", "Band 2 On", {}, 0, 1, 1, Unit::Toggle, false},
    {"b2_freq", "Band 2 Frequency", {}, 20, 20000, 500, Unit::Hz, true},
    {"b2_gain", "Band 2 Gain", {}, -30, 30, 0, Unit::Db, false},
    {"b2_q", "Band 2 Q", {}, 0.1f, 30, 1, Unit::Q, true},
    {"mid_on", "Band 3 On", {}, 0, 1, 1, Unit::Toggle, false},
    {"mid_freq", "Band 3 Frequency", {}, 20, 20000, 1000, Unit::Hz, true},
    {"mid_gain", "Band 3 Gain", {}, -30, 30, 0, Unit::Db, false},
    {"mid_q", "Band 3 Q", {}, 0.1f, 30, 1, Unit::Q, true},
    {"b4_on", "Band 4 On", {}, 0, 1, 1, Unit::Toggle, false},
    {"b4_freq", "Band 4 Frequency", {}, 20, 20000, 2000, Unit::Hz, true},
    {"b4_gain", "Band 4 Gain", {}, -30, 30, 0, Unit::Db, false},
    {"b4_q", "Band 4 Q", {}, 0.1f, 30, 1, Unit::Q, true},
    {"b5_on", "Band 5 On", {}, 0, 1, 1, Unit::Toggle, false},
    {"b5_freq", "Band 5 Frequency", {}, 20, 20000, 5000, Unit::Hz, true},
    {"b5_gain", "Band 5 Gain", {}, -30, 30, 0, Unit::Db, false},
    {"b5_q", "Band 5 Q", {}, 0.1f, 30, 1, Unit::Q, true},
    {"high_on", "High Shelf On", {}, 0, 1, 1, Unit::Toggle, false},
    {"high_freq", "High Shelf Frequency", {}, 20, 20000, 8000, Unit::Hz, true},
    {"high_gain", "High Shelf Gain", {}, -30, 30, 0, Unit::Db, false},
    {"high_q", "High Shelf Q", {}, 0.1f, 30, 0.707f, Unit::Q, true},
    {"lp_on", "Low Pass On", {}, 0, 1, 0, Unit::Toggle, false},
    {"lp_freq", "Low Pass Frequency", {}, 20, 22000, 18000, Unit::Hz, true},
    {"lp_slope", "Low Pass Slope", SLOPES, 0, 3, 0, Unit::Choice, false},
}};

// Declared without a body, so a size that has no specialisation below fails to compile as soon as
// its members are used.
template <std::size_t N>
struct Graphic;
template <>
struct Graphic<10> {
    static constexpr auto& TABLE = GRAPHIC_10_TABLE;
    static constexpr auto& CENTRES = GRAPHIC_10_CENTRES;
    // For a bandwidth of w octaves, Q = 2^(w/2) / (2^w - 1). One octave, the spacing of these
    // centres, gives √2.
    static constexpr float Q = 1.4142135f;
};
template <>
struct Graphic<20> {
    static constexpr auto& TABLE = GRAPHIC_20_TABLE;
    static constexpr auto& CENTRES = GRAPHIC_20_CENTRES;
    // The same formula for half an octave: 1.1892 / 0.4142 = 2.871.
    static constexpr float Q = 2.871f;
};
template <>
struct Graphic<30> {
    static constexpr auto& TABLE = GRAPHIC_30_TABLE;
    static constexpr auto& CENTRES = GRAPHIC_30_CENTRES;
    // The same formula for a third of an octave: 1.1225 / 0.2599 = 4.318. Narrower spacing needs a
    // higher Q, or neighbouring bands would overlap more.
    static constexpr float Q = 4.318472862243652f;
};

// Sets the four sections of one Butterworth slope filter sharing one frequency.
void slope_sections(eq::BandBank& bank, std::size_t first, std::uint8_t kind, bool on, float slope, float freq,
                    bool snap) {
    // Slope values 0 to 3 give 1 to 4 sections. A negative value or NaN becomes 0, hence one
    // section.
    const int sections = static_cast<int>(std::floor(std::fmax(slope, 0.0f))) + 1;
    // Goes through all four bands even for a gentle slope, so that sections left over from a
    // steeper setting are switched off.
    for (int k = 0; k < 4; ++k) {
        const bool used = on && k < sections;
        // Q of section k in a Butterworth filter of order 2 * sections. One section gives 0.707;
        // two give 0.541 and 1.307. For k beyond the sections in use the cosine can be zero or
        // negative, as with one section and k = 1, so unused bands get a plain 0.707 instead.
        const float q = used ? static_cast<float>(1 / (2 * std::cos((2 * k + 1) * std::numbers::pi / (4 * sections))))
                             : 0.70710677f;
        bank.set_band(first + static_cast<std::size_t>(k), used, kind, snap, freq, 0, q);
    }
}

}  // namespace

template <std::size_t N>
ParamTable GraphicLayout<N>::table() {
    return Graphic<N>::TABLE;
}

template <std::size_t N>
void GraphicLayout<N>::apply(const ParamValues& v, eq::BandBank& bank, bool snap) {
    for (std::size_t i = 0; i < N; ++i) {
        // The gain is taken by position, v.values[i], which holds only while the first N table
        // rows are the band gains in the order of the centres. The bands are always on, so 0 dB is
        // the neutral setting.
        bank.set_band(i, true, biquad::PEAKING, snap, static_cast<float>(Graphic<N>::CENTRES[i]), v.values[i],
                      Graphic<N>::Q);
    }
}

// The member bodies are defined in this source file, so other files can link only against the
// sizes instantiated here. A new size needs a Graphic specialisation and a line here.
template struct GraphicLayout<10>;
template struct GraphicLayout<20>;
template struct GraphicLayout<30>;

ParamTable FullParametricLayout::table() { return FULL_TABLE; }

// Uses fifteen bands, and the signal passes them in this order: 0 to 3 high pass, 4 low shelf, 5
// to 9 peaking, 10 high shelf, 11 to 14 low pass. The bank must have been made with at least that
// many.
void FullParametricLayout::apply(const ParamValues& v, eq::BandBank& bank, bool snap) {
    slope_sections(bank, 0, biquad::HIGH_PASS, v.get("hp_on") >= 0.5f, v.get("hp_slope"), v.get("hp_freq"), snap);
    bank.set_band(4, v.get("low_on") >= 0.5f, biquad::LOW_SHELF, snap, v.get("low_freq"), v.get("low_gain"),
                  v.get("low_q"));
    std::size_t band = 5;
    // The order of the keys sets the band numbers: "b1" goes to band 5, "mid" to band 7 and "b5"
    // to band 9, which leaves 10 for the high shelf.
    for (const char* key : {"b1", "b2", "mid", "b4", "b5"}) {
        const std::string k(key);
        bank.set_band(band++, v.get(k + "_on") >= 0.5f, biquad::PEAKING, snap, v.get(k + "_freq"), v.get(k + "_gain"),
                      v.get(k + "_q"));
    }
    bank.set_band(10, v.get("high_on") >= 0.5f, biquad::HIGH_SHELF, snap, v.get("high_freq"), v.get("high_gain"),
                  v.get("high_q"));
    // Starts right after the high shelf and takes bands 11 to 14 whatever the slope, so changing
    // the slope never moves another band.
    slope_sections(bank, 11, biquad::LOW_PASS, v.get("lp_on") >= 0.5f, v.get("lp_slope"), v.get("lp_freq"), snap);
}

}  // namespace vellumrig_audio_dsp::effects::filters
