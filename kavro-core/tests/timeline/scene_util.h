// Small builders of cuts, layers and music clips for the timeline scene tests.
#pragma once

#include "support/json_text.h"

#include "kavro_core/json.h"
#include "kavro_core/model.h"
#include "kavro_core/music.h"
#include "kavro_core/overlays.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scene_test {

using namespace kavro_core;

using kavro_test::object;
using kavro_test::parsed;

// The thumbnail is derived from the id alone, so id "v3" gives "thumb-v3" whatever the kind, and
// visuals with different ids can be told apart by their thumbnails.
inline model::Visual visual(std::string_view id, std::string_view kind = "image") {
    model::Visual v;
    v.id = id;
    v.kind = kind;
    v.extra["thumbnailUrl"] = std::string("thumb-") + std::string(id);
    return v;
}

/// A cut showing a picture (or footage with kind "video").
inline model::Item cut(std::size_t index, double start, double end, std::string_view kind = "image") {
    model::Item c;
    c.start = start;
    c.end = end;
    // Both names come from the index: 3 gives visual "v3" and keyword "key3". Cuts given the same
    // index differ only in times and kind.
    auto& shot = c.edit_shot();
    shot.visual = visual("v" + std::to_string(index), kind);
    shot.keyword = "key" + std::to_string(index);
    return c;
}

// What marks the gap is the "gap" key among the extras; no shot is filled in.
inline model::Item gap(double start, double end) {
    model::Item c;
    c.start = start;
    c.end = end;
    c.extra["gap"] = true;
    return c;
}

/// Cuts of one second each from 0, all pictures.
inline kavro_core::lists::List<model::Item> cuts(std::size_t n) {
    kavro_core::lists::List<model::Item> out;
    // Each cut ends exactly where the next starts: n = 3 gives 0–1, 1–2 and 2–3, and n = 0 an
    // empty list.
    for (std::size_t i = 0; i < n; ++i) out.push_back(cut(i, static_cast<double>(i), static_cast<double>(i + 1)));
    return out;
}

inline void set_transition(model::Item& c) {
    c.extra["transitionIn"] = object(R"({"type":"dissolve","duration":0.5})");
}

// The whole mark is replaced, so calling this again on a marked cut renames it or moves it to
// another id.
inline void set_compound(model::Item& c, std::string_view id, std::string_view name) {
    json::Object m;
    m["id"] = id;
    m["name"] = name;
    c.extra["compound"] = std::move(m);
}

inline overlays::Overlay layer(std::string_view id, std::uint64_t lane, double start, double end,
                               std::string_view kind = "image", std::optional<std::string_view> graphic = {}) {
    overlays::Overlay o;
    o.id = id;
    o.lane = lane;
    o.start = start;
    o.end = end;
    // The "ov-" prefix keeps a layer's visual id apart from the "v" ids of cuts.
    o.visual = visual(std::string("ov-") + std::string(id), kind);
    // Without a graphic the key is left out altogether, not written empty.
    if (graphic) {
        json::Object g;
        g["kind"] = *graphic;
        o.visual.extra["graphic"] = std::move(g);
    }
    return o;
}

// Songs differ only in id, lane and times; the track is the same for all, and the times are not
// checked against its duration.
inline music::MusicClip song(std::string_view id, std::uint64_t lane, double start, double end) {
    music::MusicClip m;
    m.id = id;
    m.lane = lane;
    m.start = start;
    m.end = end;
    m.track.source = "file";
    m.track.url = "media/music-0123456789ab.mp3";
    m.track.title = "Song";
    m.track.duration = 600;
    m.volume_db = -20;
    return m;
}

}  // namespace scene_test
