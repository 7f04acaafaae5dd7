#include "kavro_render/transition.h"

#include "kavro_core/transitions.h"
#include "kavro_render/lab/library.h"
#include "kavro_render/lab/params.h"
#include "kavro_render/plan/transition.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kavro_render {

namespace transition {

namespace {

double round2(double v) { return std::round(v * 100) / 100; }

ClassicStep side(std::uint8_t which) {
    ClassicStep s;
    s.side = which;
    return s;
}

ClassicStep faded(std::uint8_t which, double opacity) {
    ClassicStep s = side(which);
    s.opacity = opacity;
    return s;
}

ClassicStep moved(std::uint8_t which, double x, double y) {
    ClassicStep s = side(which);
    s.move = {x, y};
    return s;
}

ClassicStep clipped(std::uint8_t which, StepClip clip) {
    ClassicStep s = side(which);
    s.clip = clip;
    return s;
}

}  // namespace

ClassicDraw classic_draw(std::string_view name, double p, double W, double H) {
    p = p > 0 ? std::min(p, 1.0) : 0.0;
    const double g = 2 * std::min(p, 1 - p);
    ClassicDraw d;
    auto& steps = d.steps;
    if (name == "blur") {
        ClassicStep f = side(0), t = faded(1, p);
        f.blur = round2(W / 60 * p);
        t.blur = round2(W / 60 * (1 - p));
        steps = {f, t};
    } else if (name == "fadeBlack" || name == "fadeWhite") {
        steps = {p < 0.5 ? faded(0, 1 - 2 * p) : faded(1, 2 * p - 1)};
        if (name == "fadeWhite") d.background = {1, 1, 1};
    } else if (name == "slideLeft") {
        steps = {side(0), moved(1, W * (1 - p), 0)};
    } else if (name == "slideRight") {
        steps = {side(0), moved(1, -W * (1 - p), 0)};
    } else if (name == "pushLeft") {
        steps = {moved(0, -W * p, 0), moved(1, W * (1 - p), 0)};
    } else if (name == "pushUp") {
        steps = {moved(0, 0, -H * p), moved(1, 0, H * (1 - p))};
    } else if (name == "wipeRight") {
        steps = {side(0), clipped(1, ClipLeftOf{W * p})};
    } else if (name == "wipeDown") {
        steps = {side(0), clipped(1, ClipAbove{H * p})};
    } else if (name == "softWipe") {
        steps = {side(0), clipped(1, ClipSoftEdge{1.25 * W * p - 0.25 * W, 0.25 * W})};
    } else if (name == "circleOpen") {
        steps = {side(0), clipped(1, ClipCircle{p * std::sqrt(W * W + H * H) / 2})};
    } else if (name == "zoomIn" || name == "zoomOut") {
        const bool in = name == "zoomIn";
        ClassicStep t = side(1), f = faded(0, 1 - p);
        t.scale = in ? 1.35 - 0.35 * p : 0.75 + 0.25 * p;
        f.scale = in ? 1 + 0.9 * p : 1 - 0.3 * p;
        steps = {t, f};
    } else if (name == "spin") {
        ClassicStep s = side(p < 0.5 ? 0 : 1);
        s.scale = 1 + 0.6 * g;
        s.turn = (p < 0.5 ? 1 : -1) * g * std::numbers::pi / 2;
        s.blur = round2(W * g / 80);
        steps = {s};
    } else if (name == "whipPan") {
        ClassicStep s = side(p < 0.5 ? 0 : 1);
        s.move = {(p < 0.5 ? -0.6 : 0.6) * W * g * g, 0};
        s.blur = round2(W / 30 * g);
        steps = {s};
    } else {
        steps = {side(0), faded(1, p)};
    }
    return d;
}

}  // namespace transition

namespace plan {

namespace {

double cubic_in(double p) { return p * p * p; }
double cubic_out(double p) { return 1 - (1 - p) * (1 - p) * (1 - p); }
double cubic_in_out(double p) { return p < 0.5 ? 4 * p * p * p : 1 - (2 - 2 * p) * (2 - 2 * p) * (2 - 2 * p) / 2; }

Easing easing_of(lab::Easing kind) {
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
    if (!kept->entry) return {MixClassic{}, in_out};
    const lab::LabEntry& entry = *kept->entry;
    json::Object values = entry.params;
    for (auto& [key, value] : lab::params::params_for(entry.imp->parameters, params)) values[key] = value;
    MixLab mix{entry.imp, lab::params::resolve_uniforms(*entry.imp, values)};
    return {std::move(mix), easing_of(entry.easing)};
}

Side side_of(CutDraw cut, std::vector<std::string>& missing) {
    if (cut.missing) missing.push_back(std::move(*cut.missing));
    Side side;
    const bool own = cut.framed || cut.canvas;
    if (cut.blank) {
        side.ground = GroundBlack{};
    } else if (!cut.layer) {
        if (own) side.ground = std::move(cut.ground);
    } else if (shows_ground(*cut.layer)) {
        side.ground = own ? std::move(cut.ground) : Ground{GroundBlack{}};
    } else if (own) {
        side.ground = std::move(cut.ground);
    }
    side.layer = std::move(cut.layer);
    return side;
}

}  // namespace plan

}  // namespace kavro_render
