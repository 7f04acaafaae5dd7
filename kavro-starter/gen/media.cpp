// The stickers, drawn from the colour emoji face at build time, and the sounds and music, synthesised here.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <random>

#include "kavro_media/picture.h"
#include "kavro_text/emoji.h"
#include "write.h"

namespace kavro_starter::gen {

namespace {

// One row of the sticker table. The character is written twice, as text to draw and as hex digits
// for the id, and nothing compares the two, so a changed row must change both.
struct Sticker {
    const char* emoji;
    // Lower-case hex without "U+", used for nothing but the item's id: "2615" gives
    // "sticker:2615". The picture comes from `emoji`.
    const char* codepoint;
    const char* name;
    const char* group;
    const char* words;
};

// The order of the rows matters: `add_stickers` numbers them from 0 as it goes, straight through
// all groups, so a row put in the middle shifts the position of those after it.
constexpr Sticker STICKERS[] = {
    {"\U0001F600", "1f600", "Grinning face", "smileys", "smile happy grin"},
    {"\U0001F602", "1f602", "Tears of joy", "smileys", "laugh lol funny"},
    {"\U0001F60D", "1f60d", "Heart eyes", "smileys", "love crush"},
    {"\U0001F60E", "1f60e", "Cool", "smileys", "sunglasses cool"},
    {"\U0001F914", "1f914", "Thinking", "smileys", "hmm think"},
    {"\U0001F62E", "1f62e", "Wow", "smileys", "surprised wow"},
    {"\U0001F622", "1f622", "Crying", "smileys", "sad tear"},
    {"\U0001F621", "1f621", "Angry", "smileys", "mad angry"},
    {"\U0001F973", "1f973", "Party face", "smileys", "party celebrate"},
    {"\U0001F929", "1f929", "Star struck", "smileys", "amazing stars"},
    {"\U0001F44D", "1f44d", "Thumbs up", "people", "like yes good"},
    {"\U0001F44F", "1f44f", "Clapping", "people", "applause clap"},
    {"\U0001F64C", "1f64c", "Raised hands", "people", "hooray praise"},
    {"\U0001F4AA", "1f4aa", "Strong", "people", "muscle strong"},
    {"\U0001F44B", "1f44b", "Wave", "people", "hello bye wave"},
    {"\U0001F436", "1f436", "Dog", "animals", "dog puppy"},
    {"\U0001F431", "1f431", "Cat", "animals", "cat kitty"},
    {"\U0001F98A", "1f98a", "Fox", "animals", "fox"},
    {"\U0001F984", "1f984", "Unicorn", "animals", "unicorn magic"},
    {"\U0001F98B", "1f98b", "Butterfly", "animals", "butterfly"},
    {"\U0001F355", "1f355", "Pizza", "food", "pizza food"},
    {"\U0001F354", "1f354", "Burger", "food", "burger food"},
    {"\u2615", "2615", "Coffee", "food", "coffee cup hot"},
    {"\U0001F382", "1f382", "Birthday cake", "food", "cake birthday"},
    {"\U0001F349", "1f349", "Watermelon", "food", "watermelon summer"},
    {"\u26BD", "26bd", "Football", "activities", "ball sport soccer"},
    {"\U0001F3AE", "1f3ae", "Game controller", "activities", "game play"},
    {"\U0001F3B5", "1f3b5", "Music note", "activities", "music note song"},
    {"\U0001F3C6", "1f3c6", "Trophy", "activities", "winner trophy"},
    {"\U0001F389", "1f389", "Party popper", "activities", "party confetti"},
    {"\u2708", "2708", "Aeroplane", "travel", "plane travel trip"},
    {"\U0001F680", "1f680", "Rocket", "travel", "rocket launch"},
    {"\U0001F30D", "1f30d", "Globe", "travel", "world earth"},
    {"\U0001F3D6", "1f3d6", "Beach", "travel", "beach holiday"},
    {"\U0001F4F7", "1f4f7", "Camera", "objects", "camera photo"},
    {"\U0001F4A1", "1f4a1", "Light bulb", "objects", "idea bulb"},
    {"\U0001F381", "1f381", "Gift", "objects", "present gift"},
    {"\U0001F4B0", "1f4b0", "Money bag", "objects", "money cash"},
    {"\u2764", "2764", "Red heart", "symbols", "heart love"},
    {"\u2B50", "2b50", "Star", "symbols", "star"},
    {"\U0001F525", "1f525", "Fire", "symbols", "fire hot lit"},
    {"\u2705", "2705", "Check mark", "symbols", "done yes check"},
    {"\u274C", "274c", "Cross mark", "symbols", "no wrong"},
    {"\U0001F4AF", "1f4af", "Hundred", "symbols", "100 perfect"},
    {"\u2728", "2728", "Sparkles", "symbols", "sparkle magic shine"},
    {"\U0001F3C1", "1f3c1", "Chequered flag", "flags", "finish race flag"},
};

constexpr std::uint32_t STICKER_PX = 256;
// Samples per second. The WAV header, the sample counts and the time handed to each voice are all
// derived from it, so they stay in step when it changes.
constexpr int RATE = 48000;

// A mono 16-bit WAV file of samples in −1..1.
std::vector<std::uint8_t> wav(const std::vector<double>& samples) {
    // Built byte by byte, low byte first by shifting, so the result does not depend on the byte
    // order of the machine that runs it.
    std::vector<std::uint8_t> out;
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&](std::uint16_t v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    // Two bytes per sample: the 4 seconds of "rain" make 192,000 samples and 384,000 bytes. The
    // count is even by nature, so the chunk needs no padding byte.
    const auto data = static_cast<std::uint32_t>(samples.size() * 2);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out the first 8 bytes of the file. What remains before the samples is 4
    // for "WAVE", 8 + 16 for the format chunk and 8 for the data chunk's head: 36.
    u32(36 + data);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    // The format chunk's 16 bytes follow in fixed order: PCM, one channel, samples per second,
    // bytes per second (96,000), bytes per sample frame, bits per sample.
    u32(16);
    u16(1);
    u16(1);
    u32(RATE);
    u32(RATE * 2);
    u16(2);
    u16(16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    u32(data);
    for (double s : samples) {
        // Clamping comes before the cast because a sum of voices may pass 1: 1.5 would give
        // 48,000, which 16 bits cannot hold. Full scale is 32,000, a little under the limit of
        // 32,767.
        const auto v = static_cast<std::int16_t>(std::lround(std::clamp(s, -1.0, 1.0) * 32000));
        u16(static_cast<std::uint16_t>(v));
    }
    return out;
}

using Voice = double (*)(double t, double length, std::mt19937& noise);

// Rises in a straight line to 1 over `attack` seconds, then falls to about 0.37 of its value every
// `decay` seconds. The short rise avoids a jump at the start. `t` must not be negative: −0.15 with
// an attack of 0.003 would give −50.
double env(double t, double attack, double decay) { return t < attack ? t / attack : std::exp(-(t - attack) / decay); }
double tone(double t, double f) { return std::sin(2 * std::numbers::pi * f * t); }
// Each call draws the next number from the shared generator, so a voice's noise depends on how
// often and in what order it is called.
double white(std::mt19937& n) { return std::uniform_real_distribution<double>(-1, 1)(n); }

struct Sound {
    const char* id;
    const char* name;
    const char* group;
    double seconds;
    // A plain function pointer, so the lambdas in the table cannot capture anything; a voice that
    // must remember something between samples keeps it in a static.
    Voice voice;
};

const Sound SOUNDS[] = {
    {"click", "Click", "ui", 0.08, [](double t, double, std::mt19937& n) { return env(t, 0.001, 0.01) * white(n); }},
    {"pop", "Pop", "ui", 0.2,
     [](double t, double, std::mt19937&) { return env(t, 0.002, 0.05) * tone(t, 400 + 900 * std::exp(-t * 40)); }},
    {"ding", "Ding", "ui", 1.2,
     [](double t, double, std::mt19937&) { return 0.6 * env(t, 0.003, 0.35) * (tone(t, 1320) + 0.3 * tone(t, 2640)); }},
    {"chime", "Chime", "ui", 1.5,
     [](double t, double, std::mt19937&) {
         // The second note starts 0.15 s after the first; the test keeps a negative time out of
         // `env`.
         return 0.4 * (env(t, 0.003, 0.4) * tone(t, 880) + (t > 0.15 ? env(t - 0.15, 0.003, 0.5) * tone(t, 1108) : 0));
     }},
    {"success", "Success", "ui", 0.9,
     [](double t, double, std::mt19937&) {
         // Three rising notes: 523 Hz up to 0.15 s, 659 Hz up to 0.3 s, then 784 Hz to the end.
         const double f = t < 0.15 ? 523 : t < 0.3 ? 659 : 784;
         return 0.5 * env(std::fmod(t, 0.15) + (t >= 0.3 ? t - 0.3 : 0), 0.005, 0.2) * tone(t, f);
     }},
    {"error", "Error buzz", "ui", 0.5,
     [](double t, double, std::mt19937&) { return 0.4 * env(t, 0.005, 0.3) * (tone(t, 110) > 0 ? 1 : -1) * 0.6; }},
    {"whoosh", "Whoosh", "whoosh", 0.8,
     [](double t, double len, std::mt19937& n) {
         const double x = t / len;
         // The half sine is 0 at both ends, so the noise swells and dies without a click; the last
         // factor climbs from 0.4 to 1 and moves the loudest point past the middle.
         return 0.7 * std::sin(std::numbers::pi * x) * white(n) * (0.4 + 0.6 * x);
     }},
    {"swipe", "Swipe", "whoosh", 0.4,
     [](double t, double len, std::mt19937& n) { return 0.6 * std::sin(std::numbers::pi * t / len) * white(n); }},
    {"riser", "Riser", "whoosh", 2.0,
     [](double t, double len, std::mt19937& n) {
         const double x = t / len;
         return 0.5 * x * (tone(t, 200 + 800 * x * x) * 0.6 + 0.4 * white(n));
     }},
    {"boom", "Boom", "impact", 1.5,
     [](double t, double, std::mt19937& n) {
         return 0.9 * env(t, 0.002, 0.4) * (tone(t, 50 + 60 * std::exp(-t * 8)) + 0.2 * white(n) * std::exp(-t * 20));
     }},
    {"thud", "Thud", "impact", 0.5,
     [](double t, double, std::mt19937&) { return 0.9 * env(t, 0.002, 0.08) * tone(t, 80); }},
    {"heartbeat", "Heartbeat", "other", 1.6,
     [](double t, double, std::mt19937&) {
         // `a` restarts every 0.8 s, which gives two beats in 1.6 s; `b` is the time since the
         // second, softer thump 0.2 s into a beat, negative until then.
         const double a = std::fmod(t, 0.8), b = a - 0.2;
         return 0.9 * (env(a, 0.005, 0.05) + (b > 0 ? 0.7 * env(b, 0.005, 0.05) : 0)) * tone(t, 60);
     }},
    {"rain", "Soft rain", "nature", 4.0,
     [](double t, double len, std::mt19937& n) {
         static double last = 0;
         // Mixing a tenth of new noise into the last value smooths the hiss into a duller sound.
         // It works only if samples are asked for one after another, in order.
         last = 0.9 * last + 0.1 * white(n);
         // Fades in over the first second and out over the last: at 3.5 s of 4 the factor is 0.5.
         return 0.6 * std::min({1.0, t, len - t}) * last * 3;
     }},
    {"wind", "Wind", "ambient", 4.0,
     [](double t, double len, std::mt19937& n) {
         static double last = 0;
         last = 0.99 * last + 0.01 * white(n);
         // Smoothing this strong leaves little level, hence the large gain, which sways between 3
         // and 9 to make gusts.
         return std::min({1.0, t, len - t}) * last * (6 + 3 * std::sin(t * 1.3));
     }},
};

// A short loop of chords: the chord roots in Hz and the beats per minute.
struct Music {
    const char* id;
    const char* name;
    const char* group;
    // One root for each of the loop's four bars; `minor` applies to all four chords alike.
    std::array<double, 4> roots;
    double bpm;
    bool minor;
};

constexpr Music MUSIC[] = {
    {"sunny-loop", "Sunny loop", "happy", {261.6, 392.0, 440.0, 349.2}, 110, false},
    {"calm-pads", "Calm pads", "ambient", {220.0, 174.6, 261.6, 196.0}, 70, true},
    {"night-drive", "Night drive", "electronic", {196.0, 233.1, 174.6, 261.6}, 100, true},
    {"easy-piano", "Easy piano", "piano", {261.6, 220.0, 174.6, 196.0}, 90, false},
};

std::vector<double> music(const Music& m) {
    const double beat = 60.0 / m.bpm;
    const double bar = 4 * beat;
    const double length = 4 * bar;
    // Sixteen beats in all: at 110 beats a minute that is 8.727 s, or 418,909 samples.
    std::vector<double> out(static_cast<std::size_t>(length * RATE));
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / RATE;
        // The remainder keeps the index within the four roots even if rounding takes the division
        // to 4.
        const auto chord = static_cast<std::size_t>(t / bar) % 4;
        const double root = m.roots[chord];
        // Steps of the equal-tempered scale: 1.189 is three semitones up, 1.26 four, and 1.498
        // below is seven.
        const double third = root * (m.minor ? 1.189 : 1.26);
        const double fifth = root * 1.498;
        const double in_beat = std::fmod(t, beat);
        const double pad = 0.15 * (tone(t, root) + tone(t, third) + tone(t, fifth));
        const double pluck = 0.25 * env(in_beat, 0.005, 0.15) * tone(t, root * 2);
        const double fade = std::min({1.0, t * 2, (length - t) * 2});
        // The pad reaches 0.45 at most and the pluck 0.25, so the sum stays within 0.7 and `wav`
        // never has to clamp it.
        out[i] = fade * (pad + pluck);
    }
    return out;
}

json::Object credits(double seconds) {
    return json::Object{{"author", "Kavro"},
                        {"duration", std::round(seconds * 100) / 100},
                        {"license", json::Object{{"code", "cc0"},
                                                 {"name", "CC0 1.0"},
                                                 {"url", "https://creativecommons.org/publicdomain/zero/1.0/"}}},
                        {"credit", "Synthesised for Kavro's starter library"}};
}

}  // namespace

void add_stickers(std::vector<Item>& out) {
    std::int64_t position = 0;
    for (const Sticker& s : STICKERS) {
        const auto drawn = kavro_text::emoji::draw_emoji(s.emoji, STICKER_PX);
        if (!drawn) {
            std::fprintf(stderr, "kavro_starter_gen: the emoji face draws no \"%s\"\n", s.name);
            // Ends the whole program with status 1, before `main` reaches `write_all`, so a
            // missing emoji stops the run and does not leave a gap in the library.
            std::exit(1);
        }
        const auto png = kavro_media::picture::png({drawn->rgba, drawn->width, drawn->height});
        if (!png) std::exit(1);
        json::Object data{
            {"words", s.words}, {"position", position++}, {"licence", "Noto Color Emoji, SIL Open Font License 1.1"}};
        out.push_back({"sticker", fmt::format("sticker:{}", s.codepoint), s.name, s.group, std::move(data),
                       Payload{"image/png", *png}, std::nullopt});
    }
}

void add_sounds(std::vector<Item>& out) {
    for (const Sound& s : SOUNDS) {
        // A new generator with a fixed seed for each sound: a rerun draws the same noise, and
        // adding a row does not alter the noise of the others.
        std::mt19937 noise(1234);
        std::vector<double> samples(static_cast<std::size_t>(s.seconds * RATE));
        for (std::size_t i = 0; i < samples.size(); ++i) {
            samples[i] = s.voice(static_cast<double>(i) / RATE, s.seconds, noise);
        }
        json::Object data{{"type", "audio/wav"}};
        out.push_back({"sound", fmt::format("sound:{}", s.id), s.name, s.group, std::move(data),
                       Payload{"audio/wav", wav(samples)}, credits(s.seconds)});
    }
    for (const Music& m : MUSIC) {
        const auto samples = music(m);
        json::Object data{{"type", "audio/wav"}};
        // `Music` has no field for its duration, so the credits take it from the number of samples
        // made; 8.727 s is listed as 8.73.
        out.push_back({"music", fmt::format("music:{}", m.id), m.name, m.group, std::move(data),
                       Payload{"audio/wav", wav(samples)}, credits(static_cast<double>(samples.size()) / RATE)});
    }
}

}  // namespace kavro_starter::gen
