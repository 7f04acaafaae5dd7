// Small records for the edit tests: cuts, gaps, layers, music clips and effect clips built in a line each.
#pragma once

#include "kavro_core/effects.h"
#include "kavro_core/json.h"
#include "kavro_core/model.h"
#include "kavro_core/music.h"
#include "kavro_core/overlays.h"

#include "../support/json_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_core::test_clips {

using kavro_test::object;
using kavro_test::parsed;

/// A cut over [start, end] showing a visual of `kind` ("" for none), with kept keys from `extra` (JSON text).
inline model::Item cut(double start, double end, std::string_view kind = "image", std::string_view extra = "{}",
                       std::string_view id = "") {
    model::Item c;
    c.start = start;
    c.end = end;
    if (!kind.empty()) {
        c.visual = model::Visual{id.empty() ? "vis-" + std::to_string(start) : std::string(id), std::string(kind), {}};
    }
    c.extra = object(extra);
    return c;
}

inline model::Item gap(double start, double end) { return cut(start, end, "", R"({"gap":true})"); }

/// Cuts numbered by position.
inline kavro_core::lists::List<model::Item> track(kavro_core::lists::List<model::Item> cuts) {
    model::renumber(cuts);
    return cuts;
}

/// A layer; `graphic` is the visual's graphic kind ("" for a picture).
inline overlays::Overlay layer(std::string id, std::uint64_t lane, double start, double end,
                               std::string_view graphic = "text") {
    overlays::Overlay o;
    o.id = std::move(id);
    o.lane = lane;
    o.start = start;
    o.end = end;
    o.visual = model::Visual{"v-" + o.id, "image", {}};
    if (!graphic.empty()) o.visual.extra["graphic"] = json::Object{{"kind", graphic}};
    return o;
}

inline music::MusicClip music_clip(std::string id, std::uint64_t lane, double start, double end, bool sfx = true) {
    music::MusicClip m;
    m.id = std::move(id);
    m.lane = lane;
    m.start = start;
    m.end = end;
    m.sfx = sfx;
    m.track.duration = 600;
    return m;
}

inline effects::EffectClip effect(std::string id, std::uint64_t lane, double start, double end,
                                  std::optional<effects::LayerKind> kind = std::nullopt) {
    effects::EffectClip e;
    e.id = std::move(id);
    e.lane = lane;
    e.start = start;
    e.end = end;
    e.effect = "blur";
    e.kind = kind;
    return e;
}

}  // namespace kavro_core::test_clips
