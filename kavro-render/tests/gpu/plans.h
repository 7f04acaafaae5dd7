#pragma once
// Small frame plans for the renderer's tests, and a picture provider that counts what it is asked for.

#include <map>
#include <string>

#include "gpu/support.h"
#include "kavro_render/plan.h"

namespace kavro_render::gpu::testing {

inline plan::Source still(const std::string& path) { return plan::Source{plan::PictureSource{plan::Path{path}}}; }

/// A main-track cut layer showing `source` (pw × ph) in a box at (x, y) of size w × h, unturned and uncropped.
inline plan::Layer layer_at(const plan::Source& source, double x, double y, double w, double h, double pw = 0,
                            double ph = 0) {
    plan::Layer l;
    l.who = plan::WhoCut{0};
    l.source = source;
    l.size = {pw > 0 ? pw : w, ph > 0 ? ph : h};
    l.box_w = w;
    l.box_h = h;
    l.centre = {x + w / 2, y + h / 2};
    l.picture = {0, 0, w, h};
    l.kept = {0, 0, w, h};
    return l;
}

/// A plan of w × h with a ground and nothing else.
inline plan::FramePlan blank_plan(std::uint32_t w, std::uint32_t h, plan::Ground ground = plan::GroundBlack{}) {
    plan::FramePlan p;
    p.width = w;
    p.height = h;
    p.ground = std::move(ground);
    return p;
}

/// Pictures by source key; counts how often each key is asked for.
struct Pictures {
    std::map<std::string, Picture> by_key;
    std::map<std::string, int> asked;

    PictureProvider provider() {
        return [this](const plan::Source& s) -> std::optional<Picture> {
            const auto key = s.key();
            ++asked[key];
            auto it = by_key.find(key);
            if (it == by_key.end()) return std::nullopt;
            return it->second;
        };
    }
};

}  // namespace kavro_render::gpu::testing
