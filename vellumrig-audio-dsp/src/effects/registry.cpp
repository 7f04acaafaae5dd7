#include "vellumrig_audio_dsp/effects/registry.h"

#include "vellumrig_audio_dsp/effects/eq.h"
#include "vellumrig_audio_dsp/effects/filters.h"

#include <array>

namespace vellumrig_audio_dsp::effects {

namespace {

template <class E>
std::unique_ptr<AudioEffect> make(float sample_rate, std::size_t channels) {
    return std::make_unique<E>(channels, sample_rate);
}

template <class Layout>
constexpr EffectEntry row(std::string_view name) {
    return EffectEntry{Layout::ID, name, &Layout::table, &make<eq::Equalizer<Layout>>, Category::Filter};
}

const std::array<EffectEntry, 6> REGISTRY{
    row<eq::ParametricLayout>("Parametric Equalizer"),
    row<eq::SimpleLayout>("Simple 3-Band EQ"),
    row<filters::GraphicLayout<10>>("Graphic Equalizer (10 Bands)"),
    row<filters::GraphicLayout<20>>("Graphic Equalizer (20 Bands)"),
    row<filters::GraphicLayout<30>>("Graphic Equalizer (30 Bands)"),
    row<filters::FullParametricLayout>("Parametric Equalizer (full)"),
};

}  // namespace

std::span<const EffectEntry> registry() { return REGISTRY; }

const EffectEntry* find_effect(std::string_view id) {
    for (const EffectEntry& e : REGISTRY) {
        if (e.id == id) return &e;
    }
    return nullptr;
}

}  // namespace vellumrig_audio_dsp::effects
