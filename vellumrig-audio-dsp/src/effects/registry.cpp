#include "vellumrig_audio_dsp/effects/registry.h"

#include "vellumrig_audio_dsp/effects/base.h"
#include "vellumrig_audio_dsp/effects/channel.h"
#include "vellumrig_audio_dsp/effects/declick.h"
#include "vellumrig_audio_dsp/effects/delays.h"
#include "vellumrig_audio_dsp/effects/distortion.h"
#include "vellumrig_audio_dsp/effects/dynamics.h"
#include "vellumrig_audio_dsp/effects/eq.h"
#include "vellumrig_audio_dsp/effects/essential.h"
#include "vellumrig_audio_dsp/effects/filters.h"
#include "vellumrig_audio_dsp/effects/mastering.h"
#include "vellumrig_audio_dsp/effects/modulation.h"
#include "vellumrig_audio_dsp/effects/multiband.h"
#include "vellumrig_audio_dsp/effects/pitch.h"
#include "vellumrig_audio_dsp/effects/restoration.h"
#include "vellumrig_audio_dsp/effects/reverbs.h"
#include "vellumrig_audio_dsp/effects/spatial.h"
#include "vellumrig_audio_dsp/effects/strip.h"
#include "vellumrig_audio_dsp/effects/time.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vellumrig_audio_dsp::effects {

namespace {

// Every effect built by id cleans its input first: stored chains and decoded media may hold NaN, infinite or
// denormal samples, and none of them may reach a filter state, a detector or a delay line.
template <class E>
class Guarded final : public E {
  public:
    using E::E;
    void process(Channels channels) override {
        sanitize(channels);
        E::process(channels);
    }
};

// Rates outside what any audio device delivers (0 Hz, 1 MHz, NaN from a damaged document) are brought into the
// range the designs and the buffer sizes are made for, so every filter stays stable and memory stays bounded.
constexpr float LOWEST_RATE = 8000, HIGHEST_RATE = 384000;

float usable_rate(float sample_rate) {
    if (std::isnan(sample_rate)) return 48000;
    return std::clamp(sample_rate, LOWEST_RATE, HIGHEST_RATE);
}

template <class E>
std::unique_ptr<AudioEffect> make(float sample_rate, std::size_t channels) {
    return std::make_unique<Guarded<E>>(channels, usable_rate(sample_rate));
}

template <class Layout>
constexpr EffectEntry eq_row(std::string_view name) {
    return EffectEntry{Layout::ID, name, &Layout::table, &make<eq::Equalizer<Layout>>, Category::Filter};
}

template <class E>
constexpr EffectEntry row(std::string_view name, Category category) {
    return EffectEntry{E::ID, name, &E::table, &make<E>, category};
}

const std::array REGISTRY{
    eq_row<eq::ParametricLayout>("Parametric Equalizer"),
    eq_row<eq::SimpleLayout>("Simple 3-Band EQ"),
    row<dynamics::Compressor>("Compressor", Category::Dynamics),
    row<dynamics::Gate>("Expander / Gate", Category::Dynamics),
    row<dynamics::Limiter>("Hard Limiter", Category::Dynamics),
    row<time::Delay>("Delay", Category::Time),
    row<time::Reverb>("Reverb", Category::Time),
    row<channel::Amplify>("Amplify", Category::Channel),
    row<channel::ChannelVolume>("Channel Volume", Category::Channel),
    row<channel::Balance>("Balance / Pan", Category::Channel),
    row<channel::Invert>("Invert", Category::Channel),
    row<channel::Route<channel::RouteKind::Swap>>("Swap Channels", Category::Channel),
    row<channel::Route<channel::RouteKind::FillLeft>>("Fill Left with Right", Category::Channel),
    row<channel::Route<channel::RouteKind::FillRight>>("Fill Right with Left", Category::Channel),
    row<restoration::DeHum>("DeHum", Category::Restoration),
    row<restoration::DeNoise>("DeNoise", Category::Restoration),
    row<pitch::PitchShifter>("Pitch Shifter", Category::Pitch),
    row<essential::DeEsser>("DeEsser", Category::Restoration),
    row<essential::DeReverb>("DeReverb", Category::Restoration),
    row<essential::SpeechEnhance>("Enhance Speech", Category::Filter),
    row<channel::StereoWidth>("Stereo Width", Category::Channel),
    eq_row<filters::GraphicLayout<10>>("Graphic Equalizer (10 Bands)"),
    eq_row<filters::GraphicLayout<20>>("Graphic Equalizer (20 Bands)"),
    eq_row<filters::GraphicLayout<30>>("Graphic Equalizer (30 Bands)"),
    eq_row<filters::FullParametricLayout>("Parametric Equalizer (full)"),
    eq_row<filters::NotchLayout>("Notch Filter"),
    row<filters::ScientificFilter>("Scientific Filter", Category::Filter),
    row<filters::FftFilter>("FFT Filter", Category::Filter),
    row<multiband::DynamicsRack>("Dynamics", Category::Dynamics),
    row<multiband::MultibandCompressor>("Multiband Compressor", Category::Dynamics),
    row<multiband::TubeCompressor>("Tube-modeled Compressor", Category::Dynamics),
    row<modulation::ChorusFlanger>("Chorus/Flanger", Category::Modulation),
    row<modulation::Flanger>("Flanger", Category::Modulation),
    row<modulation::Phaser>("Phaser", Category::Modulation),
    row<time::AnalogDelay>("Analog Delay", Category::Time),
    row<time::MultitapDelay>("Multitap Delay", Category::Time),
    row<reverbs::ConvolutionReverb>("Convolution Reverb", Category::Reverb),
    row<reverbs::SurroundReverb>("Surround Reverb", Category::Reverb),
    row<declick::ClickRemover>("Automatic Click Remover", Category::Restoration),
    row<channel::ChannelMixer>("Channel Mixer", Category::Channel),
    row<special::Distortion>("Distortion", Category::Special),
    row<special::GuitarSuite>("GuitarSuite", Category::Special),
    row<special::Mastering>("Mastering", Category::Special),
    row<special::VocalEnhancer>("Vocal Enhancer", Category::Special),
    row<channel::StereoExpander>("Stereo Expander", Category::Channel),
    row<special::Binauralizer>("Binauralizer - Ambisonics", Category::Special),
    row<special::AmbisonicsPanner>("Panner - Ambisonics", Category::Special),
    row<special::LoudnessMeterFx>("Loudness Meter", Category::Special),
    row<channel::Mute>("Mute", Category::Channel),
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
