// The sound setters of a video cut or layer: each reads the clip's sound once, builds its new "sound" object and
// commits it as one step through the session's edit of kept values.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "kavro_core/clip_sound.h"
#include "kavro_core/key_values/props.h"
#include "kavro_core/media_files.h"
#include "kavro_core/music.h"
#include "kavro_editor/editor/session_clips.h"
#include "kavro_editor/editor/sound_panels.h"
#include "kavro_media/audio.h"

namespace kavro_editor::editor::sound_panels {
namespace {

namespace json = kavro_core::json;
namespace clip_sound = kavro_core::clip_sound;
namespace chain = kavro_core::sound::chain;

// Returns a pointer into the session's own document, so use it before the next edit and don't keep
// it. Cuts are found by position, layers by id. An index past the end, a cut without a visual, an
// id that no layer has and an effect target all give null.
const kavro_core::model::Visual* visual_of(const SessionClips& s, const Target& target) {
    if (const auto* cut = std::get_if<details::Cut>(&target)) {
        const auto& items = s.doc.project.items;
        return cut->index < items.size() && items[cut->index].shot().visual ? &*items[cut->index].shot().visual
                                                                            : nullptr;
    }
    if (const auto* layer = std::get_if<details::Layer>(&target)) {
        for (const auto& o : s.doc.overlays) {
            if (o.id == layer->id) return &o.visual;
        }
    }
    return nullptr;
}

// A whole number is written as an integer so that saved documents keep the form people wrote.
json::Value number(double v) {
    // JSON has no NaN or infinity, so such a value is stored as null.
    if (!std::isfinite(v)) return nullptr;
    // The bound lies just under 2^53 (about 9.007e15), where a double still holds every whole
    // number exactly and the cast fits 64 bits. So -6.0 is written as -6, while -6.5 stays a
    // double.
    if (v == std::floor(v) && std::abs(v) < 9e15) return static_cast<std::int64_t>(v);
    return v;
}

// Halves away from zero, as every whole-number control of the page rounds.
double whole(double v) { return std::round(v); }

// Commits a change of the chain members of the target's sound object; false without a sound object.
template <class Edit>
bool change_sound(SessionClips& s, const Target& target, std::string_view label, std::optional<std::string_view> key,
                  Edit edit) {
    // The edit works on a copy of the sound, so the document is untouched until set_sound commits
    // the result.
    auto now = sound_now(s, target);
    if (!now) return false;
    edit(now->chain);
    // The volume goes back as it was read. sound_value copies just the members named in
    // CHAIN_KEYS, so one that an edit adds under another name would be lost here.
    return set_sound(s, target, label, key, sound_value(*now, now->volume_db));
}

// Whether the target's "pan" has keyframes, so that a pan change writes a key at the playhead.
bool pan_keyed(const SessionClips& s, const Target& target) {
    const auto item = s.key_item(target);
    return item && !kavro_core::key_values::keys_of(item->values, "pan").empty();
}

// Whether the clip's media file has sound at its video offset: 0.25 s decoded at 8 kHz.
bool has_sound(const SessionClips& s, const Target& target) {
    const auto* visual = visual_of(s, target);
    if (visual == nullptr) return false;
    const auto file = kavro_core::media_files::local_file(s.doc.folder, *visual);
    if (!file) return false;
    double offset = 0;
    if (const auto* cut = std::get_if<details::Cut>(&target)) {
        // The index needs no check of its own: visual_of has already returned null for one out of
        // range. A layer keeps offset 0 and is probed from the start of its file, while a cut at
        // offset 12 is probed from 12 to 12.25 s.
        offset = s.doc.project.items[cut->index].shot().video_offset;
    }
    const auto sound = kavro_media::audio::decode_sound_track(*file, std::pair{offset, offset + 0.25}, 8000, {});
    // Two levels are tested: the decode may fail, or it may succeed and find no sound. Both count
    // as no sound.
    return sound && sound->has_value();
}

}  // namespace

// Builds the stored form from scratch: the volume first, then the chain members in the order they
// had. The volume is a separate argument so that a caller can write another one than `now` holds.
json::Object sound_value(const ClipSound& now, double volume_db) {
    json::Object out;
    out["volumeDb"] = number(std::clamp(volume_db, clip_sound::MIN_VOLUME_DB, clip_sound::MAX_VOLUME_DB));
    for (const auto& member : now.chain) {
        const std::string_view k = member.key();
        // Works as a filter: a member whose key is not in CHAIN_KEYS is left out of the new
        // object.
        if (std::find(clip_sound::CHAIN_KEYS.begin(), clip_sound::CHAIN_KEYS.end(), k) !=
            clip_sound::CHAIN_KEYS.end()) {
            out[k] = member.value();
        }
    }
    return out;
}

void with_clip_sound(json::Object& extra, const std::optional<json::Object>& sound) {
    clip_sound::put_sound(extra, sound);
}

// The index or id in the text keeps the merge keys of different clips apart: a pan change on cut 3
// gets "clip-sound-cut-3-pan". The video setters here don't get as far as the effect text, since
// an effect target has no visual and is_video turns it down.
std::string merge_prefix(const Target& target) {
    if (const auto* cut = std::get_if<details::Cut>(&target)) return fmt::format("clip-sound-cut-{}", cut->index);
    if (const auto* layer = std::get_if<details::Layer>(&target)) return fmt::format("clip-sound-{}", layer->id);
    return "clip-sound-effect";
}

std::string_view kind_name(std::string_view key) {
    // The size is written by hand and must match the rows. A larger number would leave empty pairs
    // at the end, and an empty `key` would then match one and return an empty name. The names are
    // literals, so the returned view stays valid after the call.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 32> NAMES = {{
        {"eq", "Equalizer"},
        {"graphicEq", "10-band EQ"},
        {"lowCut", "Low cut"},
        {"highCut", "High cut"},
        {"gate", "Noise gate"},
        {"compressor", "Compressor"},
        {"limiter", "Limiter"},
        {"declick", "DeClick"},
        {"deess", "DeEsser"},
        {"dehum", "DeHum"},
        {"denoise", "DeNoise"},
        {"dereverb", "DeReverb"},
        {"enhance", "Enhance voice"},
        {"normalize", "Normalize loudness"},
        {"bass", "Bass"},
        {"treble", "Treble"},
        {"room", "Room"},
        {"hall", "Big hall"},
        {"cathedral", "Cathedral"},
        {"stadium", "Stadium"},
        {"echo", "Echo"},
        {"deep", "Deep"},
        {"chipmunk", "Chipmunk"},
        {"pitch", "Pitch"},
        {"robot", "Robot"},
        {"radio", "Radio"},
        {"telephone", "Telephone"},
        {"megaphone", "Megaphone"},
        {"underwater", "Underwater"},
        {"whisper", "Whisper"},
        {"vinyl", "Vinyl"},
        {"tremble", "Tremble"},
    }};
    for (const auto& [k, name] : NAMES) {
        if (k == key) return name;
    }
    return "Sound effect";
}

bool is_video(const SessionClips& session, const Target& target) {
    const auto* visual = visual_of(session, target);
    return visual != nullptr && visual->kind == "video";
}

// Serves as the gate of most clip setters: no value means the target is not a video, has no kept
// values, or has no sound object that is on. A clip whose sound is parked therefore can't have its
// volume, pan or chain changed until turn_clip_sound brings it back.
std::optional<ClipSound> sound_now(const SessionClips& session, const Target& target) {
    if (!is_video(session, target)) return std::nullopt;
    const auto values = session.target_extra(target);
    if (!values) return std::nullopt;
    return clip_sound::clip_sound_of(json::Kept(*values));
}

std::vector<std::string> sound_tracks_of(const SessionClips& session, const Target& target, SoundTrackCache& cache) {
    const auto* visual = visual_of(session, target);
    if (visual == nullptr || visual->kind != "video") return {};
    const auto file = kavro_core::media_files::local_file(session.doc.folder, *visual);
    if (!file) return {};
    // The cache is keyed by the file's path, so clips cut from one file share an answer.
    // try_emplace leaves an existing entry alone; `fresh` is true just for a new one, and the file
    // is read then. An empty list is kept too and is not asked for again.
    const auto [it, fresh] = cache.try_emplace(file->string());
    if (fresh) it->second = kavro_media::audio::sound_tracks(*file);
    return it->second;
}

// The common way to commit a sound object: it takes the target's kept values, replaces the sound
// among them and puts the whole set back, so the other values survive. The result is whatever the
// session's edit reports.
bool set_sound(SessionClips& session, const Target& target, std::string_view label, std::optional<std::string_view> key,
               const std::optional<json::Object>& sound) {
    if (!is_video(session, target)) return false;
    auto extra = session.target_extra(target);
    if (!extra) return false;
    with_clip_sound(*extra, sound);
    return session.edit({.label = label, .merge = key}, SessionClips::key_put(target, std::move(*extra)));
}

bool set_clip_volume(SessionClips& session, const Target& target, double volume_db) {
    // Used purely as a check here; the new volume does not go through sound_value but through
    // write_values, as a keyed pan does.
    if (!sound_now(session, target)) return false;
    const double v = std::clamp(volume_db, clip_sound::MIN_VOLUME_DB, clip_sound::MAX_VOLUME_DB);
    const std::array<std::pair<std::string, double>, 1> values{{{"volume", v}}};
    return session.write_values(target, values, "Clip sound volume", "clip-volume");
}

bool set_clip_pan(SessionClips& session, const Target& target, double pan) {
    if (!sound_now(session, target)) return false;
    // Clamping comes before rounding, so the result is a whole number from -100 to 100; -12.5
    // becomes -13. Adding 0.0 turns a negative zero into plain zero: -0.3 rounds to -0.0, which
    // would otherwise reach the keyed branch.
    const double p = whole(std::clamp(pan, -100.0, 100.0)) + 0.0;
    // A keyed pan must go through write_values. The branch below would change the fixed "pan"
    // member of the sound object and leave the keys as they were.
    if (pan_keyed(session, target)) {
        const std::array<std::pair<std::string, double>, 1> values{{{"pan", p}}};
        return session.write_values(target, values, "Pan", "clip-pan");
    }
    const std::string key = merge_prefix(target) + "-pan";
    return change_sound(session, target, "Pan", key, [p](json::Object& c) {
        // The centre is stored as a missing member, not as 0. In the keyed branch a 0 is written
        // like any other value.
        if (p == 0) {
            json::remove(c, "pan");
        } else {
            json::set(c, "pan", static_cast<std::int64_t>(p));
        }
    });
}

bool set_clip_fill(SessionClips& session, const Target& target, Fill fill) {
    const auto now = sound_now(session, target);
    if (!now) return false;
    // The settings give the fill as a number, 0 for left and 1 for right, though it is stored as a
    // word. Anything else counts as no fill.
    const auto stored = clip_sound::sound_settings_of(now->chain).fill;
    const bool left = stored == 0;
    const bool right = stored == 1;
    // Asking for the fill that is already set returns false before any edit, so no step is made
    // for it.
    if ((fill == Fill::Left && left) || (fill == Fill::Right && right) || (fill == Fill::None && !left && !right)) {
        return false;
    }
    return change_sound(session, target, "Fill channel", std::nullopt, [fill](json::Object& c) {
        if (fill == Fill::None) {
            json::remove(c, "fill");
        } else {
            json::set(c, "fill", fill == Fill::Left ? "left" : "right");
        }
    });
}

bool set_clip_track(SessionClips& session, const Target& target, std::uint64_t track) {
    // Tracks count from 0 in the data and from 1 in the label: track 1 reads "Sound track 2". The
    // formatted text is a temporary that lives until this whole call has returned, which is long
    // enough for the view passed on.
    return change_sound(session, target, fmt::format("Sound track {}", track + 1), std::nullopt,
                        [track](json::Object& c) {
                            // Track 0 is the default and is stored as a missing member.
                            if (track == 0) {
                                json::remove(c, "track");
                            } else {
                                json::set(c, "track", track);
                            }
                        });
}

namespace {

// The shared rule of the two strength switches: `name` is the stored member, `lowest` the strength's floor.
bool set_strength(SessionClips& session, const Target& target, std::string_view name, std::string_view words,
                  std::string_view merge_word, double lowest, bool on, double strength) {
    const auto now = sound_now(session, target);
    if (!now) return false;
    const bool stored = now->chain.contains(name);
    // The label depends on the state before the change: switching off, moving the strength of a
    // switch that is already on, or switching on.
    const std::string label = !on      ? fmt::format("{} off", words)
                              : stored ? fmt::format("{} strength", words)
                                       : fmt::format("{} on", words);
    std::optional<std::string> key;
    // A merge key is given just for a strength change on a stored member, such as
    // "clip-sound-cut-2-denoise" for cut 2. Switching on or off goes without one.
    if (on && stored) key = fmt::format("{}-{}", merge_prefix(target), merge_word);
    // Clamps first, then rounds halves up: 42.5 becomes 43, and 0.2 with a floor of 1 becomes 1.
    const double s = std::floor(std::clamp(strength, lowest, 100.0) + 0.5);
    return change_sound(session, target, label, key, [&](json::Object& c) {
        // The old member goes in either case. Switching off ends there; switching on writes a new
        // object that holds nothing but the strength.
        json::remove(c, name);
        if (on) json::set(c, name, json::Object{{"strength", static_cast<std::int64_t>(s)}});
    });
}

}  // namespace

bool set_clip_denoise(SessionClips& session, const Target& target, bool on, double strength) {
    return set_strength(session, target, "denoise", "Reduce noise", "denoise", 0, on, strength);
}

bool set_clip_enhance(SessionClips& session, const Target& target, bool on, double strength) {
    // The floor is 1 here and 0 for noise reduction, so a strength of 0 is raised to 1 instead of
    // being stored.
    return set_strength(session, target, "voiceEnhance", "Enhance voice", "enhance", 1, on, strength);
}

bool set_clip_chain(SessionClips& session, const Target& target, const chain::Chain& steps, std::string_view label,
                    std::optional<std::string_view> word) {
    std::optional<std::string> key;
    if (word) key = fmt::format("{}-{}", merge_prefix(target), *word);
    // with_chain makes a new member object from the current one and the steps, and it replaces the
    // copy as a whole. `key` owns its text in this function, so the view of it lasts through the
    // call.
    return change_sound(session, target, label, key, [&](json::Object& c) { c = chain::with_chain(c, steps); });
}

// Switching off parks the sound instead of deleting it, so that switching on can bring back the
// same settings. A clip already in the wanted state returns true without an edit; false means the
// switch could not be made.
bool turn_clip_sound(SessionClips& session, const Target& target, bool on) {
    if (!is_video(session, target)) return false;
    const auto values = session.target_extra(target);
    if (!values) return false;
    const json::Kept kept(*values);
    const auto sound = clip_sound::clip_sound_of(kept);
    if (!on) {
        if (!sound) return true;
        json::Object extra = *values;
        clip_sound::park_sound(extra);
        return session.edit({.label = "Clip sound off"}, SessionClips::key_put(target, std::move(extra)));
    }
    if (sound) return true;
    // Parked sound is tried before the file is probed, so bringing it back needs no decoding. Its
    // volume passes through the clamp in sound_value again.
    if (const auto parked = clip_sound::clip_sound_off_of(kept)) {
        return set_sound(session, target, "Clip sound on", std::nullopt, sound_value(*parked, parked->volume_db));
    }
    if (!has_sound(session, target)) {
        session.say("This clip has no sound.");
        return false;
    }
    // With nothing parked and sound found in the file, the clip starts at 0 dB with an empty
    // chain.
    return set_sound(session, target, "Clip sound on", std::nullopt, sound_value(ClipSound{}, 0));
}

// The checks run from the clip, to the playhead, to an existing key, to the room left, and each
// refusal has its own sentence. Nothing is edited until all have passed.
commands::Result add_music_volume_key(SessionClips& session, std::string_view music_id) {
    const auto& clips = session.doc.music;
    const auto found = std::find_if(clips.begin(), clips.end(), [&](const auto& m) { return m.id == music_id; });
    if (found == clips.end()) {
        return session.refuse("Pick a music clip first.");
    }
    if (!kavro_core::music::on_clip(*found, session.playhead)) {
        return session.refuse("Move the playhead onto the clip to add a volume key.");
    }
    // A key there already would only give way to the same key: nothing would change.
    if (kavro_core::music::volume_key_at(*found, session.playhead)) {
        return session.refuse("This clip has a volume key at the playhead already.");
    }
    auto keyed = kavro_core::music::with_volume_key(*found, session.playhead);
    if (!keyed) {
        return session.refuse("This clip holds 50 volume keys already.");
    }
    // The edit gets a position, not the iterator, because it changes the snapshot it is handed and
    // `found` belongs to the session's current list. The lambda moves the clip out, so it is good
    // for one call.
    const auto index = static_cast<std::size_t>(found - clips.begin());
    return commands::result_of(
        session.edit({.label = "Volume key on a music clip"}, [index, clip = std::move(*keyed)](Snapshot s) mutable {
            s.music.edit(index) = std::move(clip);
            return s;
        }));
}

keyframes::GroupState music_volume_key_state(const SessionClips& session, std::string_view music_id) {
    const auto& clips = session.doc.music;
    const auto found = std::find_if(clips.begin(), clips.end(), [&](const auto& m) { return m.id == music_id; });
    if (found == clips.end()) {
        return {};
    }
    keyframes::GroupState st;
    st.on = kavro_core::music::on_clip(*found, session.playhead);
    st.times = found->volume_keys ? found->volume_keys->size() : 0;
    // A key at the playhead gives 2, keys elsewhere on the clip give 1 and no keys give 0. With
    // three keys and the playhead between them, `times` is 3 and `state` is 1.
    st.state = kavro_core::music::volume_key_at(*found, session.playhead) ? 2 : st.times > 0 ? 1 : 0;
    return st;
}

commands::Result toggle_music_volume_key(SessionClips& session, std::string_view music_id) {
    const auto& clips = session.doc.music;
    const auto found = std::find_if(clips.begin(), clips.end(), [&](const auto& m) { return m.id == music_id; });
    if (found == clips.end()) {
        // An unknown clip is refused without a sentence here, unlike in add_music_volume_key.
        return session.refuse();
    }
    const double at = session.playhead;
    if (!kavro_core::music::on_clip(*found, at)) {
        return session.refuse("Move the playhead onto the clip to add a volume key.");
    }
    const auto there = kavro_core::music::volume_key_at(*found, at);
    // Removing gives a clip directly and is wrapped so that both branches have one type. An empty
    // result can therefore come from adding alone, which is why the check below speaks of a full
    // clip.
    auto changed = there ? std::optional(kavro_core::music::without_volume_key(*found, *there))
                         : kavro_core::music::with_volume_key(*found, at);
    if (!changed) {
        return session.refuse("This clip holds 50 volume keys already.");
    }
    const auto index = static_cast<std::size_t>(found - clips.begin());
    return commands::result_of(session.edit({.label = there ? "Removed a volume key" : "Added a volume key"},
                                            [index, clip = std::move(*changed)](Snapshot s) mutable {
                                                s.music.edit(index) = std::move(clip);
                                                return s;
                                            }));
}

// On a clip with volume keys the new level goes into a key at the playhead, so the same control
// changes one moment instead of the whole clip.
bool set_music_volume(SessionClips& session, std::string_view id, double db) {
    const double at = session.playhead;
    return session.change_music(id, "Music volume", "music-volume", [at, db](kavro_core::music::MusicClip& m) {
        if (m.volume_keys) {
            // When no key can be written at the playhead, control falls through and the clip's
            // fixed volume is set instead.
            if (auto keyed = kavro_core::music::with_volume_key_db(m, at, db)) {
                m = std::move(*keyed);
                return;
            }
        }
        m.volume_db = db;
    });
}

}  // namespace kavro_editor::editor::sound_panels
