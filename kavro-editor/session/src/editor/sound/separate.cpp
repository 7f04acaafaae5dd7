// Separating a clip's sound into a file of its own on the Music track, and putting it back.
#include <fmt/format.h>

#include <cmath>
#include <system_error>

#include "editor/sound/clip_source.h"
#include "kavro_core/edit_rules.h"
#include "kavro_core/edits/music.h"
#include "kavro_core/fsx.h"
#include "kavro_core/key_values/props.h"
#include "kavro_core/media_files.h"
#include "kavro_core/music.h"
#include "kavro_core/separated_sound.h"
#include "kavro_core/sound/denoise/ai.h"
#include "kavro_core/sound/voice_audio.h"
#include "kavro_core/speed.h"
#include "kavro_editor/editor/session_clips.h"
#include "kavro_editor/editor/sound_work.h"
#include "kavro_media/audio.h"
#include "kavro_media/encode.h"

namespace kavro_editor::editor::sound_panels {
namespace {

namespace json = kavro_core::json;
namespace music = kavro_core::music;
namespace model = kavro_core::model;
namespace separated = kavro_core::separated_sound;
using detail::find_source;

// In seconds, and the same limit that TOO_LONG states as 10 minutes; change the two together.
constexpr double LONGEST_S = 600;
constexpr std::uint32_t RATE = 48000;
constexpr std::string_view TOO_LONG = "A clip longer than 10 minutes can't be separated yet.";
constexpr std::string_view NO_SOUND = "This clip has no sound.";
constexpr std::string_view NO_ROOM = "There is no room on the Music track there.";

// Only finite times are rounded; NaN and infinity pass through.
double round_us(double t) { return std::isfinite(t) ? json::round_us(t) : t; }

// An empty title counts as missing, and the creator's name is tried before the fixed wording.
std::string title_of(const model::Visual& visual) {
    if (const auto t = model::title(visual); t && !t->empty()) return fmt::format("{} \u2014 sound", *t);
    if (const auto c = model::creator_name(visual)) return fmt::format("{} \u2014 sound", *c);
    return "Your file \u2014 sound";
}

// The whole sound of the file, cleaned when asked, written as a 48 kHz WAV in the project's media folder.
SeparateResult write_separated(const std::filesystem::path& folder, const std::filesystem::path& file,
                               std::optional<std::size_t> track, std::optional<double> denoise) {
    // A failed decode, a file without a sound track and a track with no samples are all reported
    // as no sound.
    auto decoded = kavro_media::audio::decode_sound_track(file, std::nullopt, RATE, track);
    if (!decoded || !decoded->has_value() || (*decoded)->channels.empty() || (*decoded)->channels[0].empty()) {
        return tl::make_unexpected(EditorError{std::string(NO_SOUND)});
    }
    auto channels = std::move((*decoded)->channels);
    // The length comes from the samples: 480000 at 48 kHz make 10 seconds. It is checked again
    // here because the clip may have no stored duration for separate to test.
    const double seconds = static_cast<double>(channels[0].size()) / RATE;
    if (seconds > LONGEST_S) return tl::make_unexpected(EditorError{std::string(TOO_LONG)});
    if (denoise && *denoise > 0)
        kavro_core::sound::denoise::ai::reduce_noise_ai(channels, std::nullopt, RATE, *denoise);
    // The random part keeps separated sounds apart in the media folder. The path is relative to
    // the project, and the same text becomes the music track's address.
    const std::string url = fmt::format("media/music-{}.wav", kavro_core::fsx::random_hex(6));
    std::error_code ec;
    std::filesystem::create_directories(folder / "media", ec);
    const auto written = kavro_media::encode::write_sound(folder / url, "wav", channels, RATE);
    // Both the folder and the file are checked here, so a failure to create the folder also
    // refuses the result.
    if (ec || !written) return tl::make_unexpected(EditorError{std::string("Its sound couldn't be separated.")});
    return Separated{folder / url, url, seconds};
}

// The clip's volume keys moved onto the separated sound's own time, which starts `offset` into the clip.
json::Value shifted_volume_keys(const json::Value& volume_keys, double offset) {
    // The keys are wrapped in an object because keys_of reads them from under "keys". With an
    // offset of 2, a key at 0.5 moves to 2.5.
    json::Value shifted = json::Array{};
    const auto keys =
        kavro_core::key_values::keys_of(json::Object{{"keys", json::Object{{"volume", volume_keys}}}}, "volume");
    for (const auto& k : keys) {
        shifted.as_array().push_back(json::Object{{"t", offset + k.time}, {"db", k.value}});
    }
    return shifted;
}

// The clip's fill, chain and pan, kept on the separated sound.
json::Object kept_of_sound(const std::optional<ClipSound>& sound) {
    // Stays empty when the clip had no sound settings. The chain is laid over the object that
    // already holds the fill, and pan is added last.
    json::Object kept;
    if (sound) {
        const auto fill = kavro_core::clip_sound::sound_settings_of(sound->chain).fill;
        if (fill == 0 || fill == 1) kept["fill"] = fill == 0 ? "left" : "right";
        kept = kavro_core::sound::chain::with_chain(kept, kavro_core::sound::chain::chain_of(sound->chain));
        if (const auto* pan = kavro_core::clip_sound::stored_pan(sound->chain)) kept["pan"] = *pan;
    }
    return kept;
}

// Where the separated sound came from, so that it can be attached to its clip again.
separated::From separated_from_of(const std::string& visual_id, double start, const Target& target,
                                  const std::optional<json::Object>& sound,
                                  const std::optional<json::Value>& volume_keys) {
    // A start that isn't finite is left out. The layer is set only for overlays, and
    // separated_target takes its absence to mean a cut on the main track. Sound and volume keys
    // are kept unshifted, ready to go back on the clip.
    separated::From from;
    from.visual = visual_id;
    if (std::isfinite(start)) from.start = round_us(start);
    if (const auto* layer = std::get_if<details::Layer>(&target)) from.layer = layer->id;
    if (sound) from.sound = *sound;
    from.volume_keys = volume_keys;
    return from;
}

}  // namespace

// Joining first means the worker can't send anything after the check. A finished result that
// nobody collected has its file deleted, since no music clip refers to it.
SoundWork::~SoundWork() {
    job_.join();
    if (auto result = results_.try_receive(); result && *result) {
        std::error_code ec;
        std::filesystem::remove((*result)->file, ec);
    }
}

// Runs the checks and starts the background job; poll_separate later puts the result on the
// timeline. One job runs at a time, marked by asked_. True means only that the job has started.
bool SoundWork::separate(SessionClips& s, const Target& target) {
    if (asked_) {
        s.say("A sound is being separated already.");
        return false;
    }
    const auto src = find_source(s, target);
    if (!src) return false;
    // This spares decoding when the stored duration already tells; the worker measures the real
    // length.
    if (const auto d = model::stored_duration(*src->visual); d && *d > LONGEST_S) {
        s.say(TOO_LONG);
        return false;
    }
    // The landing step adds seconds of the file straight to timeline seconds, which holds only at
    // a constant rate of 1.
    if (src->curved || src->rate != 1) {
        s.say("Separate audio works at 1\u00d7 speed only.");
        return false;
    }
    const auto sound = kavro_core::clip_sound::clip_sound_of(json::Kept(src->extra));
    const auto settings =
        sound ? kavro_core::clip_sound::sound_settings_of(sound->chain) : kavro_core::clip_sound::SoundSettings{};
    const auto file = kavro_core::media_files::local_file(s.doc.folder, *src->visual);
    if (!file) {
        s.say(NO_SOUND);
        return false;
    }
    // The clip is remembered in a form that can be found again, because edits may move it or
    // remove it while the job runs.
    auto clip = JobClip::of(s, target);
    if (!clip) return false;
    std::optional<std::size_t> track;
    if (settings.track) track = static_cast<std::size_t>(*settings.track);
    try {
        // The worker gets copies of the folder, file, track and denoise strength, so it doesn't
        // touch the session from its own thread.
        job_ =
            kavro_core::work::start(results_, [folder = s.doc.folder, file = *file, track, denoise = settings.denoise] {
                return write_separated(folder, file, track, denoise);
            });
    } catch (const std::system_error&) {
        // A thread that can't be started throws here. asked_ isn't set yet, so the next call can
        // try again.
        s.say("Its sound couldn't be separated.");
        return false;
    }
    asked_ = Asked{std::move(*clip), title_of(*src->visual), s.jobs.started("Separate audio")};
    return true;
}

bool SoundWork::poll(SessionClips& s) {
    // Called into a variable first, because a bare || could skip one of the two polls.
    const bool separated = poll_separate(s);
    return poll_sync(s) || separated;
}

// Takes a finished job and lands it: finds the clip, works out the span and lane, builds the music
// clip, then makes one edit. Returns true only when that edit was made.
bool SoundWork::poll_separate(SessionClips& s) {
    if (!asked_) return false;
    auto result = results_.try_receive();
    if (!result) return false;
    job_.join();
    // The request is moved out and cleared before the outcome is known, so each way out below
    // leaves room for a new job.
    const Asked asked = std::move(*asked_);
    asked_.reset();
    // Shows the reason, records it on the job and returns false, so a failing path can return the
    // call itself.
    const auto refuse = [&](std::string why) {
        s.say(why);
        s.jobs.refused(asked.job, std::move(why));
        return false;
    };
    if (!*result) return refuse(result->error().message);
    const Separated& made = **result;
    // The file is already on disk at this point. Each failing path below has to call this, or the
    // file stays behind with no clip using it.
    const auto drop_file = [&] {
        std::error_code ec;
        std::filesystem::remove(made.file, ec);
    };
    // The sound goes on the clip it was taken from, wherever that clip is now.
    const auto at = asked.clip.find(s);
    const auto src = at ? find_source(s, *at) : std::nullopt;
    if (!src) {
        drop_file();
        return refuse(lost_sentence(at ? ClipLost::Gone : at.error(), "its sound was being separated"));
    }
    const Target& target = *at;
    // The sound ends with the clip, the project or the file, whichever comes first. A clip from 4
    // to 12 with offset 3 and a 9 second file ends at 4 + 9 - 3 = 10.
    const double end = std::min({src->end, s.doc.project.duration, src->start + made.seconds - src->offset});
    const auto lane = music::landing_lane(s.doc.music, 0, std::nullopt, src->start, end);
    // A full clip list, a span that sound_kept turns down and the lack of a free lane all give the
    // same message.
    if (s.doc.music.size() >= music::MAX_MUSIC_CLIPS || !kavro_core::edit_rules::sound_kept(end - src->start) ||
        !lane) {
        drop_file();
        return refuse(std::string(NO_ROOM));
    }
    auto taken = separated::taken_from(src->extra);
    music::MusicClip clip;
    clip.id = kavro_core::edits::music::new_music_id();
    clip.lane = *lane;
    clip.start = round_us(src->start);
    clip.end = round_us(end);
    // The offset is kept because the file holds the source's whole sound, not just the part the
    // clip shows.
    clip.offset = round_us(src->offset);
    clip.track = music::MusicTrack{"file", made.url, asked.title, "", std::nullopt, std::nullopt, made.seconds, {}};
    // The stored sound is wrapped under "sound" because clip_sound_of reads it from a clip's kept
    // keys.
    const std::optional<ClipSound> sound =
        taken.sound ? kavro_core::clip_sound::clip_sound_of(json::Kept(json::Object{{"sound", *taken.sound}}))
                    : std::nullopt;
    clip.volume_db = sound ? sound->volume_db : 0;
    if (taken.volume_keys) {
        json::Value shifted = shifted_volume_keys(*taken.volume_keys, src->offset);
        clip.volume_keys = music::sanitize_volume_keys(&shifted);
    }
    json::Object kept = kept_of_sound(sound);
    // The origin records the sound and volume keys as they were on the clip, while the shifted
    // keys go only on the music clip.
    kept[separated::SEPARATED_FROM] = separated::write_from(
        separated_from_of(asked.clip.visual_id, src->start, target, taken.sound, taken.volume_keys));
    clip.extra = std::move(kept);

    // The new values start from the target's current ones, and the failing path still has to drop
    // the file.
    auto extra = s.target_extra(target);
    if (!extra) {
        drop_file();
        return refuse(lost_sentence(ClipLost::Gone, "its sound was being separated"));
    }
    with_clip_sound(*extra, std::nullopt);
    const Change put = SessionClips::key_put(target, std::move(*extra));
    constexpr std::string_view LABEL = "Separated the clip's sound";
    // Counted before the edit, so that since picks up only what the edit itself said.
    const std::uint64_t said = s.said.count;
    // Adding the music clip and changing the source clip share one edit, so the sound doesn't end
    // up in both places or in neither.
    const bool done = s.edit({.label = std::string(LABEL)}, [put, clip](Snapshot snap) {
        snap.music.push_back(clip);
        return put(std::move(snap));
    });
    if (!done) {
        drop_file();
        // A refusal of the edit (a locked track) was said by the edit itself.
        s.jobs.refused(asked.job, s.said.since(said).value_or("Separate audio changed nothing."));
        return false;
    }
    s.jobs.landed(asked.job, std::string(LABEL));
    return done;
}

// Finds the clip a separated sound belongs to, or gives the sentence to show instead. It changes
// nothing, and attach_separated uses it as its first check.
tl::expected<Target, EditorError> separated_target(const SessionClips& s, std::string_view music_id) {
    const music::MusicClip* clip = nullptr;
    for (const auto& m : s.doc.music) {
        if (m.id == music_id) clip = &m;
    }
    if (clip == nullptr) return tl::make_unexpected(EditorError{std::string("That sound isn't on the timeline")});
    const auto from = separated::from_of(clip->extra);
    if (!from) {
        return tl::make_unexpected(EditorError{std::string("This sound wasn't separated from a clip")});
    }
    const std::string& visual = from->visual;
    // When no start was recorded, the sound's own place on the timeline stands in for it.
    const double start = from->start.value_or(clip->start);
    const auto gone =
        tl::make_unexpected(EditorError{std::string("The clip it came from isn't on the timeline any more")});
    std::optional<Target> found;
    if (from->layer) {
        const std::string& layer = *from->layer;
        for (const auto& o : s.doc.overlays) {
            // The layer's id and its visual must both match, so a layer that now shows something
            // else counts as gone.
            if (o.id == layer && o.visual.id == visual) {
                found = details::Layer{o.id};
                break;
            }
        }
    } else {
        // Several cuts can show the same visual, so the one starting nearest the recorded time is
        // taken: with starts at 2 and 8 and a record of 7, the second wins. On a tie the earlier
        // cut stays, because only a smaller distance replaces it.
        double nearest = INFINITY;
        const auto& items = s.doc.project.items;
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (!items[i].shot().visual || items[i].shot().visual->id != visual) continue;
            const double d = std::abs(items[i].start - start);
            if (d < nearest) {
                nearest = d;
                found = details::Cut{i};
            }
        }
    }
    if (!found) return gone;
    const auto values = s.target_extra(*found);
    // A clip that already holds either kind of sound value is refused, so putting the sound back
    // doesn't overwrite it.
    if (values && (kavro_core::clip_sound::clip_sound_of(json::Kept(*values)) ||
                   kavro_core::clip_sound::clip_sound_off_of(json::Kept(*values)))) {
        return tl::make_unexpected(EditorError{std::string("That clip has its own sound again")});
    }
    return *found;
}

// Puts the recorded sound and volume keys back on the clip and removes the music clip. Settings
// changed on the music clip since the separation aren't carried over, because the values come from
// the record.
bool attach_separated(SessionClips& s, std::string_view music_id) {
    const auto target = separated_target(s, music_id);
    if (!target) {
        s.say(target.error().message);
        return false;
    }
    separated::From from;
    for (const auto& m : s.doc.music) {
        if (m.id == music_id) from = separated::from_of(m.extra).value_or(separated::From{});
    }
    // When no sound was recorded, the clip gets a plain one at 0 dB rather than none.
    const json::Object sound =
        from.sound && from.sound->is_object() ? from.sound->get_object() : json::Object{{"volumeDb", 0}};
    auto extra = s.target_extra(*target);
    if (!extra) return false;
    with_clip_sound(*extra, sound);
    if (from.volume_keys) {
        // Indexing creates a null entry when "keys" is missing, which then becomes an object.
        // Something stored there that is neither null nor an object is left alone, and the volume
        // keys aren't written.
        json::Value& holder = (*extra)["keys"];
        if (holder.is_null()) holder = json::Object{};
        if (holder.is_object()) holder.get_object()["volume"] = *from.volume_keys;
    }
    const Change put = SessionClips::key_put(*target, std::move(*extra));
    // The separated sound goes back into its clip: the step's own label says so.
    const std::string asked[] = {std::string(music_id)};
    const bool done = s.edit({.label = "Put the sound back on the clip", .asked = asked},
                             [put, id = std::string(music_id)](Snapshot snap) {
                                 // Removing the music clip and restoring the sound happen in the
                                 // same edit. The WAV file stays in the media folder, as only the
                                 // list entry is erased.
                                 snap.music.erase_if([&](const music::MusicClip& m) { return m.id == id; });
                                 return put(std::move(snap));
                             });
    return done;
}

}  // namespace kavro_editor::editor::sound_panels
