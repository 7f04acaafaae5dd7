/*
 * Checks how parameter values are cleaned, stored and looked up, and that each registered effect
 * keeps the same contract. The ParamValues tests use a small table defined here, setting a value
 * by id and reading back what was stored. The Registry tests walk effects::registry(), build
 * effects through each entry's make function, and check their parameters, lookups and processing.
 */
#include "vellumrig_audio_dsp/effects/registry.h"
#include "vellumrig_audio_dsp/lib.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace vellumrig_audio_dsp {
namespace {

constexpr std::array<std::string_view, 4> FOUR{"a", "b", "c", "d"};
// The three numbers in a row are minimum, maximum and default: "order" runs from 1 to 12 and
// starts at 4.
constexpr std::array<ParamSpec, 3> TABLE{{
    {"choice", "Choice", FOUR, 0, 3, 1, Unit::Choice, false},
    {"on", "On", {}, 0, 1, 0, Unit::Toggle, false},
    {"order", "Order", {}, 1, 12, 4, Unit::None, false},
}};

TEST(ParamValues, StoresCleanedValues) {
    struct Case {
        std::string_view id;
        float value;
        float stored;
    };
    // Choices and toggles round to the nearest whole number, halves going up here (1.5 to 2, 0.5
    // to 1), while "order" keeps 6.7. Values out of range are clamped, and NaN gives the default.
    const Case cases[] = {
        {"choice", 1.5f, 2}, {"choice", 2.49f, 2}, {"choice", -0.4f, 0},  {"choice", 7, 3},
        {"on", 0.5f, 1},     {"on", 0.49f, 0},     {"order", 6.7f, 6.7f}, {"order", 40, 12},
        {"order", -3, 1},    {"order", NAN, 4},    {"choice", NAN, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + std::to_string(c.value));
        ParamValues v(TABLE);
        v.set("order", 9);  // a value other than the default, so NaN visibly restores it
        ASSERT_TRUE(v.set(c.id, c.value));
        EXPECT_EQ(v.get(c.id), c.stored);
    }
}

TEST(ParamValues, UnknownIdChangesNothing) {
    ParamValues v(TABLE);
    // Ids match exactly: "Order" is the display name, not the id.
    EXPECT_FALSE(v.set("Order", 5));
    EXPECT_EQ(v.values, (std::vector<float>{1, 0, 4}));
    // An unknown id reads as 0, which is also a valid stored value; find tells the two apart.
    EXPECT_EQ(v.get("nope"), 0);
    EXPECT_FALSE(v.find("nope"));
}

TEST(Registry, EveryRowBuildsAtAnyRateAndChannelCount) {
    // An empty registry would let the loop below pass without checking anything.
    ASSERT_FALSE(effects::registry().empty());
    for (const effects::EffectEntry& e : effects::registry()) {
        for (float rate : {8000.0f, 44100.0f, 192000.0f}) {
            for (std::size_t channels : {0u, 1u, 2u, 6u}) {
                SCOPED_TRACE(std::string(e.id) + " at " + std::to_string(rate) + " with " + std::to_string(channels));
                auto fx = e.make(rate, channels);
                ASSERT_TRUE(fx);
                EXPECT_EQ(fx->id(), e.id);
                // Equal addresses: the effect exposes the entry's own table, not a copy.
                EXPECT_EQ(fx->params().data(), e.params().data());
                for (const ParamSpec& p : fx->params()) {
                    EXPECT_LE(p.min, p.default_value);
                    EXPECT_LE(p.default_value, p.max);
                    EXPECT_EQ(fx->param(p.id), p.default_value);
                }
                EXPECT_FALSE(fx->set_param("no such parameter", 1));
                EXPECT_FALSE(fx->param("no such parameter"));
                // One band past the effect's last: the multiband compressor has four, the others one at most.
                EXPECT_FALSE(fx->transfer_db(e.id == "multiband_compressor" ? 4 : 1, -10));
            }
        }
        // Compares addresses, so e must be a reference into the registry. Two rows sharing an id
        // would fail here, as one lookup cannot return both.
        EXPECT_EQ(effects::find_effect(e.id), &e);
    }
    EXPECT_EQ(effects::find_effect("no_such_effect"), nullptr);
}

// Buffers of unequal length: only the frames of the shortest are touched, empty calls do nothing.
TEST(Registry, ProcessTouchesOnlyTheShortestLength) {
    for (const effects::EffectEntry& e : effects::registry()) {
        SCOPED_TRACE(std::string(e.id));
        auto fx = e.make(48000, 2);
        for (const ParamSpec& p : fx->params()) {
            // Moves the dB settings off their defaults where half the maximum differs, so that
            // gains are at work: a maximum of 24 gives 12.
            if (p.unit == Unit::Db) fx->set_param(p.id, p.max / 2);
        }
        std::vector<float> a(100, 0.5f), b(80, 0.5f);
        const std::array<std::span<float>, 2> runs{a, b};
        fx->process(runs);
        for (std::size_t i = 80; i < 100; ++i) ASSERT_EQ(a[i], 0.5f);
        // No channels at all, then one channel of no samples; both calls only have to return.
        fx->process({});
        std::vector<float> empty;
        const std::array<std::span<float>, 1> none{empty};
        fx->process(none);
    }
}

}  // namespace
}  // namespace vellumrig_audio_dsp
