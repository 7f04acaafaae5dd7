// Small records for tests: main-track cuts, gaps, layers, music clips and effect clips built in a line each, and
// short readers of a track's spans, kinds, indexes and kept keys.
#pragma once

#include "kavro_core/effects.h"
#include "kavro_core/json.h"
#include "kavro_core/model.h"
#include "kavro_core/music.h"
#include "kavro_core/overlays.h"

#include "json_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavro_core::test_clips {

using Cuts = kavro_core::lists::List<model::Item>;
using Spans = std::vector<std::pair<double, double>>;

/// A cut over [start, end] showing a visual of `kind` ("" for none), with kept keys from `extra` (JSON text).
inline model::Item cut(double start, double end, std::string_view kind = "image", std::string_view extra = "{}",
                       std::string_view id = "") {
    model::Item c;
    c.start = start;
    c.end = end;
    if (!kind.empty()) {
        c.edit_shot().visual =
            model::Visual{id.empty() ? "vis-" + std::to_string(start) : std::string(id), std::string(kind), {}};
    }
    c.extra = kavro_test::object(extra);
    return c;
}

/// A gap cut: no visual, kept keys {"gap": true}.
inline model::Item gap(double start, double end) { return cut(start, end, "", R"({"gap":true})"); }

/// A cut as a scripted track holds one: the visual "v" ("image", or "video" when `video`) under the keyword "sea",
/// zooming from 1 to 1.2, with kept keys from `kept` (JSON object text).
inline model::Item scripted_cut(double start, double end, std::string_view kept = "{}", bool video = false) {
    model::Item c = cut(start, end, video ? "video" : "image", kept, "v");
    auto& shot = c.edit_shot();
    shot.motion = json::Object{{"zoomFrom", 1}, {"zoomTo", 1.2}};
    shot.keyword = "sea";
    return c;
}

/// A gap of a scripted track: a scripted cut marked as a gap, and as the hook intro when `hook`.
inline model::Item scripted_gap(double start, double end, bool hook = false) {
    return scripted_cut(start, end, hook ? R"({"gap": true, "hookIntro": true})" : R"({"gap": true})");
}

/// The cuts with every index set to its position, as a well-formed track has.
inline Cuts track(Cuts cuts) {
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

/// The layer, music clip or effect clip of `list` with the id; none fails the test and gives an empty clip.
template <class Clip>
const Clip& by_id(const kavro_core::lists::List<Clip>& list, std::string_view id) {
    static const Clip none;
    for (const Clip& c : list) {
        if (c.id == id) return c;
    }
    ADD_FAILURE() << "no clip with id " << id;
    return none;
}

inline Spans spans(const Cuts& cuts) {
    Spans out;
    for (const model::Item& c : cuts) out.emplace_back(c.start, c.end);
    return out;
}

/// One letter per cut: "g" for a gap, "c" for any other cut.
inline std::string kinds(const Cuts& cuts) {
    std::string out;
    for (const model::Item& c : cuts) out += model::is_gap(c) ? 'g' : 'c';
    return out;
}

inline std::vector<std::uint64_t> indexes(const Cuts& cuts) {
    std::vector<std::uint64_t> out;
    for (std::size_t k = 0; k < cuts.size(); ++k) out.push_back(model::index_of(cuts, k));
    return out;
}

/// The kept keys of a cut as compact JSON text, in their order.
inline std::string kept_text(const model::Item& c) { return json::to_text(c.extra); }

/// Every cut starts where the one before it ends (the first at 0) and its index is its position.
inline void expect_contiguous(const Cuts& cuts) {
    double end = 0;
    for (std::size_t k = 0; k < cuts.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(cuts[k].start, end);
        EXPECT_EQ(model::index_of(cuts, k), k);
        end = cuts[k].end;
    }
}

}  // namespace kavro_core::test_clips
