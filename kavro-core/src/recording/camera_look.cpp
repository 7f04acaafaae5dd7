#include "kavro_core/recording.h"

#include "kavro_core/look_num.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace kavro_core::recording {
namespace {

// Ten-thousandths, halves away from zero; a value that isn't finite is null.
json::Value fourth(double v) {
    if (!std::isfinite(v)) return json::Value(nullptr);
    return json::num(look_num::round_away(v, 10'000));
}

// max and min that keep the number when the other side is NaN.
double max_of(double a, double b) { return std::isnan(a) ? b : (std::isnan(b) ? a : std::max(a, b)); }
double min_of(double a, double b) { return std::isnan(a) ? b : (std::isnan(b) ? a : std::min(a, b)); }

json::Object whole_rect(std::string_view shape) {
    json::Object m;
    m["shape"] = std::string(shape);
    m["x"] = 0;
    m["y"] = 0;
    m["w"] = 1;
    m["h"] = 1;
    m["rotation"] = 0;
    m["feather"] = 0;
    return m;
}

}  // namespace

json::Object camera_look(const BubblePlace& bubble, std::string_view shape, bool mirror, double screen_aspect,
                         double frame_aspect, double camera_width, double camera_height) {
    const double project = max_of(frame_aspect, 0.01);
    const double screen = max_of(screen_aspect, 0.01);
    // The recording fitted into the frame, in frame heights.
    const bool fills_height = screen_aspect < project;
    const double shown_w = fills_height ? screen : project;
    const double shown_h = fills_height ? 1.0 : project / screen;
    const double camera = max_of(camera_width / max_of(camera_height, 1.0), 0.01);
    const double fit_w = camera < project ? camera : project;
    const double fit_h = camera < project ? 1.0 : project / camera;
    const double side = min_of(fit_w, fit_h);

    json::Object out;
    json::Object crop;
    const bool wide = camera_width >= camera_height;
    const double cut_lr = wide ? (1 - camera_height / camera_width) / 2 : 0.0;
    const double cut_tb = wide ? 0.0 : (1 - camera_width / camera_height) / 2;
    crop["l"] = fourth(cut_lr);
    crop["t"] = fourth(cut_tb);
    crop["r"] = fourth(cut_lr);
    crop["b"] = fourth(cut_tb);
    out["crop"] = std::move(crop);

    json::Object transform;
    transform["scale"] = fourth(std::clamp(shown_w * bubble.side / side, 0.05, 5.0));
    transform["x"] = fourth(((project - shown_w) / 2 + shown_w * bubble.x - project / 2) / project);
    transform["y"] = fourth((1 - shown_h) / 2 + shown_h * bubble.y - 0.5);
    transform["rotation"] = 0;
    out["transform"] = std::move(transform);

    if (shape == "circle") {
        out["mask"] = whole_rect("circle");
    } else if (shape == "rounded") {
        auto m = whole_rect("rect");
        m["radius"] = 35;
        out["mask"] = std::move(m);
    }
    if (mirror) {
        json::Object flip;
        flip["h"] = true;
        flip["v"] = false;
        out["flip"] = std::move(flip);
    }
    return out;
}

void mark(json::Object& clip, std::string_view name) { json::set(clip, "recording", json::Value(std::string(name))); }
void mark(json::Kept& clip, std::string_view name) { json::set(clip, "recording", json::Value(std::string(name))); }

}  // namespace kavro_core::recording
