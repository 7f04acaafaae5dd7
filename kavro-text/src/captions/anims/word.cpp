#include "kavro_text/captions/anims/word.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace kavro_text::captions::anims::word {
namespace {

using easing::clamp01;
using std::numbers::pi;

constexpr std::int8_t UPCOMING = -1, ACTIVE = 0;

Fx colored(const std::string& c) {
    Fx f;
    f.color = c;
    return f;
}
Fx hidden() {
    Fx f;
    f.hidden = true;
    return f;
}
const std::string& glow_of(const WordLook& l) { return l.glow_color ? *l.glow_color : l.active; }
void uniform(Fx& f, double s) { f.scale_x = f.scale_y = s; }

Fx word_by_word(const WordState& w, const WordCtx& c) {
    if (w.state == UPCOMING) return hidden();
    return colored(w.state == ACTIVE ? c.look.active : c.look.inactive);
}

Fx highlight_pill_fn(const WordState& w, const WordCtx& c) {
    return colored(w.state == ACTIVE ? c.look.active : c.look.inactive);
}

Fx karaoke_fill_fn(const WordState& w, const WordCtx& c) {
    Fx f = colored(c.look.inactive);
    f.karaoke = w.state == UPCOMING ? 0 : w.state == ACTIVE ? w.progress : 1;
    return f;
}

Fx underline_sweep(const WordState& w, const WordCtx& c) {
    if (w.state != ACTIVE) {
        Fx f = colored(c.look.inactive);
        f.underline = 0;
        return f;
    }
    Fx f = colored(c.look.active);
    f.underline = 1 - std::pow(1 - clamp01(1.3 * w.progress), 3);
    return f;
}

Fx weight_shift(const WordState& w, const WordCtx& c) {
    if (w.state == ACTIVE) {
        Fx f = colored(c.look.active);
        f.weight = 900;
        return f;
    }
    Fx f = colored(c.look.inactive);
    f.opacity = 0.75;
    f.weight = 300;
    return f;
}

Fx emphasis(const WordState& w, const WordCtx& c) {
    if (!w.emphasis) return colored(c.look.inactive);
    Fx f = colored(c.look.active);
    uniform(f, 1 + (c.look.emphasis_scale - 1) * c.strength);
    f.weight = 900;
    return f;
}

Fx word_pop(const WordState& w, const WordCtx& c) {
    if (w.state != ACTIVE) return colored(c.look.inactive);
    const double q = clamp01(w.since / (2 * std::max(c.look.timing, 0.05)));
    Fx f = colored(c.look.active);
    uniform(f, 1 + (c.look.emphasis_scale - 1) * c.strength * std::sin(pi * q));
    return f;
}

Fx word_bounce(const WordState& w, const WordCtx& c) {
    if (w.state != ACTIVE) return colored(c.look.inactive);
    Fx f = colored(c.look.active);
    f.y = -0.28 * c.strength * std::exp(-7 * w.since) * std::abs(std::sin(16 * w.since));
    return f;
}

Fx word_fade_in(const WordState& w, const WordCtx& c) {
    Fx f;
    if (w.state == UPCOMING) {
        f.opacity = 0;
        return f;
    }
    f.opacity = easing::in_out_cubic(clamp01(w.since / (2 * std::max(c.look.timing, 0.05))));
    return f;
}

Fx word_slide_in(const WordState& w, const WordCtx& c) {
    Fx f;
    if (w.state == UPCOMING) {
        f.opacity = 0;
        return f;
    }
    const double q = clamp01(w.since / (2 * std::max(c.look.timing, 0.05)));
    f.opacity = clamp01(2.5 * q);
    f.y = 0.6 * c.strength * std::pow(1 - q, 3);
    return f;
}

Fx wave_reveal(const WordState& w, const WordCtx& c) {
    Fx f;
    if (w.state == UPCOMING) {
        f.opacity = 0;
        return f;
    }
    const double q = clamp01(w.since / (2.5 * std::max(c.look.timing, 0.05)));
    f.opacity = clamp01(3 * q);
    f.y = 0.8 * (1 - easing::out_back(q, 2.2)) +
          0.05 * c.strength * std::sin(5 * c.time - 0.8 * static_cast<double>(w.index));
    return f;
}

Fx typewriter(const WordState& w, const WordCtx&) {
    if (w.state == UPCOMING) return hidden();
    if (w.state != ACTIVE) return {};
    const double n = std::max(static_cast<double>(w.graphemes), 1.0);
    const double k = std::min(std::floor(w.progress * n * 1.4) + 1, n);
    Fx f;
    f.clip = "inset(-0.3em " + js(100 * (1 - k / n)) + "% -0.3em -0.3em)";
    return f;
}

Fx neon_glow(const WordState& w, const WordCtx& c) {
    const std::string& g = glow_of(c.look);
    if (w.state == UPCOMING) {
        Fx f = colored(c.look.inactive);
        f.opacity = 0.6;
        return f;
    }
    if (w.state == ACTIVE) {
        Fx f = colored(c.look.active);
        f.glow = "0 0 0.15em " + g + ", 0 0 0.45em " + g + ", 0 0 0.9em " + g;
        return f;
    }
    const double k = c.strength * std::exp(-2.5 * (w.since - (w.end - w.start)));
    Fx f = colored(c.look.inactive);
    if (k > 0.05) f.glow = "0 0 " + js(0.3 * k) + "em " + g;
    return f;
}

Fx kinetic_slam(const WordState& w, const WordCtx& c) {
    if (w.state == UPCOMING) return hidden();
    const double q = clamp01(w.since / std::max(c.look.timing, 0.08));
    if (q >= 1) return colored(w.state == ACTIVE ? c.look.active : c.look.inactive);
    Fx f = colored(c.look.active);
    f.opacity = clamp01(4 * q);
    uniform(f, 1 + 1.2 * c.strength * (1 - easing::out_back(q, 2)));
    f.rotate = -6 * (1 - q);
    return f;
}

Fx one_word(const WordState& w, const WordCtx& c) {
    if (static_cast<double>(w.index) != c.chunk) return hidden();
    const double q = clamp01(w.since / (1.5 * std::max(c.look.timing, 0.05)));
    Fx f = colored(c.look.active);
    uniform(f, 1 + 0.25 * c.strength * (1 - easing::out_back(q, 2)));
    return f;
}

Fx chunk_reveal(const WordState& w, const WordCtx& c) {
    if (std::floor(static_cast<double>(w.index) / 3) != c.chunk) return hidden();
    const double q = clamp01((c.time - c.chunk_start) / (2 * std::max(c.look.timing, 0.05)));
    Fx f = colored(w.state == ACTIVE ? c.look.active : c.look.inactive);
    f.opacity = clamp01(3 * q);
    f.y = 0.3 * std::pow(1 - q, 3);
    return f;
}

Fx rolling_captions(const WordState& w, const WordCtx& c) {
    const double line = std::floor(static_cast<double>(w.index) / 4), current = c.chunk;
    if (line != current && line != current - 1) return hidden();
    const double e = easing::out_cubic(clamp01((c.time - c.chunk_start) / 0.3));
    const double h = 1.05 * c.look.line_step;
    if (line == current - 1) {
        Fx f = colored(c.look.inactive);
        f.opacity = 0.45 * (1 - 0.3 * e);
        f.y = -h * e;
        return f;
    }
    Fx f = colored(w.state == ACTIVE ? c.look.active : c.look.inactive);
    f.y = current > 0 ? h * (1 - e) : 0;
    f.opacity = w.state == UPCOMING ? 0.35 : 1;
    return f;
}

struct Named {
    std::string_view name;
    WordImpl impl;
};

constexpr std::array<Named, 18> TABLE{{
    {"wordPop", {word_pop}},
    {"oneWord", {one_word, 1}},
    {"emphasis", {emphasis}},
    {"neonGlow", {neon_glow}},
    {"wordByWord", {word_by_word}},
    {"wordBounce", {word_bounce}},
    {"typewriter", {typewriter}},
    {"wordFadeIn", {word_fade_in}},
    {"waveReveal", {wave_reveal}},
    {"karaokeFill", {karaoke_fill_fn, 0, true}},
    {"wordSlideIn", {word_slide_in}},
    {"kineticSlam", {kinetic_slam}},
    {"weightShift", {weight_shift}},
    {"chunkReveal", {chunk_reveal, 3}},
    {"highlightPill", {highlight_pill_fn, 0, false, false, true}},
    {"underlineSweep", {underline_sweep, 0, false, true}},
    {"activeHighlight", {highlight_pill_fn}},
    {"rollingCaptions", {rolling_captions, 4, false, false, false, true}},
}};

constexpr auto NAMES = [] {
    std::array<std::string_view, TABLE.size()> out{};
    for (std::size_t i = 0; i < TABLE.size(); ++i) out[i] = TABLE[i].name;
    return out;
}();

}  // namespace

std::optional<WordImpl> word_impl(std::string_view name) {
    for (const auto& n : TABLE)
        if (n.name == name) return n.impl;
    return std::nullopt;
}

WordImpl highlight_pill() { return *word_impl("highlightPill"); }
WordImpl karaoke_fill() { return *word_impl("karaokeFill"); }

std::span<const std::string_view> names() { return NAMES; }

}  // namespace kavro_text::captions::anims::word
