/*
 * Chooses how a transition mixes its two sides and with what easing, and builds each side from its
 * cut's draw. The mix comes from the installed library by name, with fallbacks; a side is a layer,
 * the ground behind it, or both.
 */
#include "kavro_render/plan/transition.h"
#include "kavro_core/transitions.h"
#include "kavro_render/lab/library.h"
#include "kavro_render/lab/params.h"

#include <algorithm>
#include <cmath>

namespace kavro_render {

namespace plan {

namespace {

double cubic_in(double p) { return p * p * p; }
double cubic_out(double p) { return 1 - (1 - p) * (1 - p) * (1 - p); }
double cubic_in_out(double p) { return p < 0.5 ? 4 * p * p * p : 1 - (2 - 2 * p) * (2 - 2 * p) * (2 - 2 * p) / 2; }

Easing easing_of(lab::Easing kind) {
    // Progress is held to 0 to 1 before easing, and NaN becomes 0.
    auto clamped = [](double (*f)(double)) { return [f](double p) { return f(p > 0 ? std::min(p, 1.0) : 0.0); }; };
    switch (kind) {
        case lab::Easing::In:
            return clamped(cubic_in);
        case lab::Easing::Out:
            return clamped(cubic_out);
        case lab::Easing::InOut:
            return clamped(cubic_in_out);
        default:
            return clamped([](double p) { return p; });
    }
}

bool is_classic(std::string_view name) {
    return kavro_core::transitions::is_transition_shape(name) && !name.starts_with("lab:") &&
           !kavro_core::transitions::is_downloaded_id(name);
}

// True when the ground may show through the layer, by opacity, pose, mask or key.
bool shows_ground(const Layer& l) {
    const bool keyed = l.look && (l.look->key || l.look->luma);
    return l.opacity < 1 || l.pose || l.mask || keyed;
}

}  // namespace

std::pair<TransitionMix, Easing> transition_mix(std::string_view name, const json::Value* params) {
    const Easing in_out = [](double p) { return kavro_core::transitions::ease_in_out(p); };
    const auto library = lab::library();
    const lab::KeptTransition* kept = library->kept(name);
    if (kept == nullptr) {
        // Until a content library is installed the built-in transitions are still known: they need no program.
        if (library->transitions.empty() && is_classic(name)) return {MixClassic{}, in_out};
        return {MixCut{}, in_out};
    }
    // A kept transition without an entry has no program and uses the classic mix.
    if (!kept->entry) return {MixClassic{}, in_out};
    const lab::LabEntry& entry = *kept->entry;
    // The entry's own values come first, so the given ones override them by key.
    json::Object values = entry.params;
    for (auto& [key, value] : lab::params::params_for(entry.imp->parameters, params)) values[key] = value;
    MixLab mix{entry.imp, lab::params::resolve_uniforms(*entry.imp, values)};
    return {std::move(mix), easing_of(entry.easing)};
}

Side side_of(CutDraw cut, std::vector<std::string>& missing) {
    if (cut.missing) missing.push_back(std::move(*cut.missing));
    Side side;
    const bool own = cut.framed || cut.canvas;
    // Blank wins over everything, even the cut's own ground. Otherwise a framed or canvas cut
    // brings its ground; a see-through layer without one gets black, and an opaque layer without
    // one leaves it unset.
    if (cut.blank) {
        side.ground = GroundBlack{};
    } else if (!cut.layer) {
        if (own) side.ground = std::move(cut.ground);
    } else if (shows_ground(*cut.layer)) {
        side.ground = own ? std::move(cut.ground) : Ground{GroundBlack{}};
    } else if (own) {
        side.ground = std::move(cut.ground);
    }
    // Moved last, because the choice of ground above still reads the layer.
    side.layer = std::move(cut.layer);
    return side;
}

}  // namespace plan

}  // namespace kavro_render
