// A finished screen recording entering the open project: its files already lie in the project's media folder.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "kavro_core/edits/layers.h"
#include "kavro_core/edits/music.h"
#include "kavro_core/fsx.h"
#include "kavro_core/own_track.h"
#include "kavro_core/recording.h"
#include "kavro_core/recording/screen.h"
#include "kavro_editor/editor/session.h"

namespace kavro_editor::editor {
namespace {

namespace json = kavro_core::json;
namespace model = kavro_core::model;

constexpr std::string_view NOT_PLACED =
    "The recording couldn\u2019t be put in the project \u2014 its files are kept in the project\u2019s media";

// Where the recording goes on the main track: before the first real cut that starts after 0 and not before the
// playhead of the start; else after the last real cut.
std::size_t insert_index(const kavro_core::lists::List<model::Item>& items, double at) {
    for (std::size_t k = 0; k < items.size(); ++k) {
        if (!model::is_gap(items[k]) && items[k].start > 0 && items[k].start >= at - 0.000001) return k;
    }
    std::size_t after = 0;
    for (std::size_t k = 0; k < items.size(); ++k) {
        if (!model::is_gap(items[k])) after = k + 1;
    }
    return after;
}

double to_ms(double t) { return std::round(t * 1000) / 1000; }

// The recorded sounds as music clips beside the new cut: each starts where the cut starts plus its own offset,
// plays at full level and is no sound effect. A sound with no room is left out; the rest stands.
void add_sounds(Snapshot& s, const std::vector<RecordedSound>& sounds, std::string_view title, double cut_start) {
    namespace music = kavro_core::edits::music;
    for (const auto& sound : sounds) {
        auto track = sound.track;
        json::set(track.extra, "recording", json::Value(std::string(title)));
        const double start = std::max(0.0, to_ms(cut_start + sound.offset));
        const std::string id = music::new_music_id();
        auto placed = music::add_clip(s.music, track, std::nullopt, music::AddKind::SoundEffect, id, start,
                                      start + track.duration);
        if (!placed) continue;
        s.music = std::move(*placed);
        s.music.edit_if([&](const kavro_core::music::MusicClip& c) { return c.id == id; },
                        [](kavro_core::music::MusicClip& c) {
                            c.volume_db = 0;
                            c.sfx = false;
                        });
    }
}

// The camera movie as a layer over the new cut, where the cut starts plus the camera's offset: its length is the
// movie's, cut at the main track's end (the new cut included) but half a second at least.
void add_camera(Snapshot& s, const RecordedCamera& camera, std::string_view title, double cut_start) {
    namespace layers = kavro_core::edits::layers;
    if (s.overlays.size() >= layers::MAX_LAYERS) return;
    auto visual = camera.visual;
    kavro_core::recording::mark(visual.extra, title);
    const double start = std::max(0.0, to_ms(cut_start + camera.offset));
    double end = 0;
    for (const auto& item : s.items) end = std::max(end, item.end);
    const std::string id = layers::new_overlay_id();
    auto placed =
        layers::place_drop(s.overlays, std::move(visual), std::nullopt, start, std::max(end, start + 0.5), id);
    if (!placed) return;
    placed->first.edit_if([&](const kavro_core::overlays::Overlay& o) { return o.id == id; },
                          [&](kavro_core::overlays::Overlay& o) {
                              if (camera.look) {
                                  for (const auto& kv : *camera.look) json::set(o.extra, kv.key(), kv.value());
                              }
                              json::Object shrink;
                              shrink["shrink"] = true;
                              json::set(o.extra, "camera", json::Value(std::move(shrink)));
                          });
    s.overlays = std::move(placed->first);
}

}  // namespace

std::string recorded_sound_file() { return fmt::format("music-{}.wav", kavro_core::fsx::random_hex(6)); }

std::optional<std::size_t> Session::place_screen_recording(model::Visual screen, std::string_view title, double at,
                                                           double photo_seconds, std::vector<RecordedSound> sounds,
                                                           std::optional<RecordedCamera> camera,
                                                           std::optional<json::Object> look) {
    if (doc.project.kind == model::Kind::Lyric) {
        say(NOT_PLACED);
        return std::nullopt;
    }
    kavro_core::recording::mark(screen.extra, title);
    const std::size_t index = insert_index(doc.project.items, at);
    // The sounds and the camera layer go in by later changes folded into the same step: laid over the track in the
    // first, they would follow the cuts the new one pushes right as if they had been there before. The sounds of
    // the recordings already there do follow their cuts in the first.
    const std::string key = fmt::format("screen-recording-{}", title);
    bool no_room = false;  // the track had no room for it before its latest end
    const bool done = edit({.label = "Screen recording", .merge = key}, [screen, index, photo_seconds,
                                                                         look = std::move(look), &no_room](Snapshot s) {
        // Placed whole, however long: the cap of clips brought in from the media
        // would cut a long recording short and leave its sounds running on.
        const std::size_t before = s.items.size();
        s.items = kavro_core::own_track::insert_own_cut(std::move(s.items), screen, index, photo_seconds,
                                                        kavro_core::own_track::InsertLength::Whole);
        no_room = s.items.size() == before;
        if (look && !no_room && index < s.items.size()) s.items.edit(index).extra.edit()["screen"] = *look;
        return s;
    });
    if (no_room) {
        say(PAST_LATEST_END);
        return std::nullopt;
    }
    if (done && !sounds.empty() && index < doc.project.items.size()) {
        edit({.label = "Screen recording", .merge = key},
             [sounds = std::move(sounds), title = std::string(title), index](Snapshot s) {
                 if (index < s.items.size()) add_sounds(s, sounds, title, s.items[index].start);
                 return s;
             });
    }
    if (done && camera && index < doc.project.items.size()) {
        edit({.label = "Screen recording", .merge = key},
             [camera = std::move(*camera), title = std::string(title), index](Snapshot s) {
                 if (index < s.items.size()) add_camera(s, camera, title, s.items[index].start);
                 return s;
             });
    }
    if (!done) {
        say(NOT_PLACED);
        return std::nullopt;
    }
    const std::size_t landed = std::min(index, doc.project.items.size() - 1);
    editing.pick = {};
    editing.pick.cut = landed;
    listener().placed(screen);
    say("Screen recording added");
    return landed;
}

}  // namespace kavro_editor::editor
