// The sound setters of music clips, the voiceover and the music lanes: music clips keep their sound settings among
// their own kept keys, the voiceover and the lane volumes live in the project options.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "kavro_core/kept_options.h"
#include "kavro_core/music.h"
#include "kavro_core/sound/chain.h"
#include "kavro_editor/editor/edit/snapshot.h"
#include "kavro_editor/editor/session_clips.h"
#include "kavro_editor/editor/sound_panels.h"

namespace kavro_editor::editor::sound_panels {
namespace {

namespace json = kavro_core::json;
namespace music = kavro_core::music;
namespace va = kavro_core::sound::voice_audio;

// Changes the kept keys of music clip `id` as one step; false when no clip has the id or nothing changed.
template <class Change>
bool change_music_extra(SessionClips& s, std::string_view id, std::string_view label,
                        std::optional<std::string_view> key, Change change) {
    // The closure holds its captures by reference, so it may run only while this call lasts. The
    // change works on a copy of the keys, which then replaces the clip's own, and steps that share
    // a merge key belong together.
    return s.edit({.label = label, .merge = key}, [&](Snapshot snap) {
        for (std::size_t i = 0; i < snap.music.size(); ++i) {
            if (snap.music[i].id == id) {
                json::Object extra = snap.music[i].extra.get();
                change(extra);
                snap.music.edit(i).extra = json::Kept(std::move(extra));
                break;
            }
        }
        return snap;
    });
}

}  // namespace

bool set_music_pan(SessionClips& session, std::string_view id, double pan) {
    // Clamps to -100 to 100 and rounds halves away from zero: 250 gives 100 and 12.5 gives 13.
    // Adding 0.0 turns the negative zero that -0.3 rounds to into plain zero.
    const double p = std::round(std::clamp(pan, -100.0, 100.0)) + 0.0;
    return change_music_extra(session, id, "Pan", fmt::format("music-{}-pan", id), [p](json::Object& extra) {
        // Centre is stored as no key at all, so a clip panned back to the middle keeps no trace of
        // it.
        if (p == 0) {
            json::remove(extra, "pan");
        } else {
            json::set(extra, "pan", static_cast<std::int64_t>(p));
        }
    });
}

bool set_music_fill(SessionClips& session, std::string_view id, Fill fill) {
    // No merge key is passed, unlike for pan. None removes the key, and any value other than None
    // or Left is stored as "right".
    return change_music_extra(session, id, "Fill channel", std::nullopt, [fill](json::Object& extra) {
        if (fill == Fill::None) {
            json::remove(extra, "fill");
        } else {
            json::set(extra, "fill", fill == Fill::Left ? "left" : "right");
        }
    });
}

// No strength turns the setting off by removing its key. A strength of 0 isn't off: the clamp
// raises it to 1.
bool set_music_enhance(SessionClips& session, std::string_view id, std::optional<double> strength) {
    if (!strength) {
        return change_music_extra(session, id, "Enhance voice off", std::nullopt,
                                  [](json::Object& extra) { json::remove(extra, "voiceEnhance"); });
    }
    // Clamped to 1 to 100 and rounded with halves going up, so 72.5 is stored as 73.
    const double s = std::floor(std::clamp(*strength, 1.0, 100.0) + 0.5);
    return change_music_extra(
        session, id, "Enhance voice", fmt::format("music-{}-enhance", id), [s](json::Object& extra) {
            json::set(extra, "voiceEnhance", json::Object{{"strength", static_cast<std::int64_t>(s)}});
        });
}

// Replaces the clip's kept keys with what with_chain makes of them and the chain. With a word, the
// merge key joins the clip's id and that word; without one, the step has no merge key.
bool set_music_chain(SessionClips& session, std::string_view id, const kavro_core::sound::chain::Chain& chain,
                     std::string_view label, std::optional<std::string_view> word) {
    // The string is kept in a local because the key is handed on as a view, which must stay valid
    // through the edit.
    std::optional<std::string> key;
    if (word) key = fmt::format("music-{}-{}", id, *word);
    return change_music_extra(session, id, label, key,
                              [&](json::Object& extra) { extra = kavro_core::sound::chain::with_chain(extra, chain); });
}

std::optional<VoiceAudio> voice_now(const SessionClips& session) {
    return kavro_core::kept_options::voice_audio_of(session.doc.project.options);
}

std::size_t voice_left_out(const SessionClips& session) {
    return kavro_core::kept_options::voice_left_out(session.doc.project.options);
}

// Passing no settings clears the stored voice sound, and so do settings that clean up to nothing.
bool edit_voice(SessionClips& session, std::string_view label, const std::optional<VoiceAudio>& settings,
                std::optional<std::string_view> key) {
    std::optional<json::Value> value;
    if (settings) {
        // Read back so that the stored form is the cleaned one, and settings at rest leave no key behind.
        if (const auto clean = va::voice_audio_of(json::Value(settings->to_value()))) value = clean->to_value();
    }
    return session.edit({.label = label, .merge = key}, [&](Snapshot snap) {
        // The value is assigned even when empty, since that is how the stored settings are
        // removed.
        snap.voice_audio = value;
        return snap;
    });
}

// Lanes count from 0 here and in the stored options.
double lane_volume(const SessionClips& session, std::uint64_t lane) {
    return kavro_core::kept_options::lane_volume_db(session.doc.project.options, lane);
}

// The label counts from 1 while the merge key uses the raw number: lane 0 is shown as "Volume of
// sound track 1" and keyed "lane-volume-0-slider".
bool set_lane_volume(SessionClips& session, std::uint64_t lane, double db) {
    const std::string label = fmt::format("Volume of sound track {}", lane + 1);
    const std::string key = fmt::format("lane-volume-{}-slider", lane);
    return session.edit({.label = label, .merge = key}, [&](Snapshot snap) {
        // With no lane volumes in the snapshot yet, a null pointer is passed and with_lane_volume
        // starts from that. The result replaces the whole stored value, so the other lanes have to
        // come through it.
        snap.lane_volume = music::with_lane_volume(snap.lane_volume ? &snap.lane_volume->get() : nullptr, lane, db);
        return snap;
    });
}

}  // namespace kavro_editor::editor::sound_panels
