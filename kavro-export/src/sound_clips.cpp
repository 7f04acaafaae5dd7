// The mix entries and plans of the cuts, layers and music clips of the soundtrack mixdown.
#include "kavro_export/sound.h"

#include "detail/soundtrack.h"

#include "kavro_core/clip_sound.h"
#include "kavro_core/kept_options.h"
#include "kavro_core/media_files.h"
#include "kavro_core/music.h"
#include "kavro_core/sound/chain.h"
#include "kavro_core/speed.h"
#include "kavro_media/audio.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kavro_export::sound {

namespace mix = kavro_core::sound::mix;
namespace model = kavro_core::model;
using kavro_core::editor_doc::EditorDoc;

namespace {

constexpr double CLIP_FADE = 0.02;

double lane_volume(const EditorDoc& doc, std::uint64_t lane) {
    return kavro_core::kept_options::lane_volume_db(doc.project.options, lane);
}

}  // namespace

namespace {

void split_keys(const std::vector<PropKey>& keys, std::vector<mix::Key>& values, std::vector<std::uint8_t>& eases,
                bool pan) {
    for (const auto& [t, v, e] : keys) {
        values.emplace_back(t, pan ? std::clamp(v / 100, -1.0, 1.0) : v);
        eases.push_back(e);
    }
}

}  // namespace

namespace detail {

namespace {

// The sound of a cut or layer that has a mix entry: what is shown, its sound record and settings, and the file
// and stream it is decoded from; none when it is no clip, has no sound, is off, lasts nothing or has no file.
template <class Clip>
struct Sounding {
    decltype(model::shown(std::declval<const Clip&>())) shown;
    kavro_core::clip_sound::ClipSound sound;
    kavro_core::clip_sound::SoundSettings settings;
    std::filesystem::path path;
    std::optional<std::uint64_t> stream;
};

template <class Clip>
std::optional<Sounding<Clip>> sounding_of(const EditorDoc& doc, const Clip& clip) {
    const auto shown = model::shown(clip);
    if (!shown.is_clip()) return std::nullopt;
    const auto sound = kavro_core::clip_sound::clip_sound_of(shown.extra());
    if (!sound || shown.is_off() || !(shown.end() > shown.start())) return std::nullopt;
    const auto file = kavro_core::media_files::local_file(doc.folder, *shown.visual());
    if (!file) return std::nullopt;
    auto settings = kavro_core::clip_sound::sound_settings_of(sound->chain);
    auto [path, stream] = sound_source(doc.folder, *file, settings);
    return Sounding<Clip>{shown, *sound, std::move(settings), std::move(path), stream};
}

template <class Clip>
std::optional<Plan> plan_of(const EditorDoc& doc, const Clip& clip) {
    const auto s = sounding_of(doc, clip);
    if (!s) return std::nullopt;
    const bool panned = s->settings.pan != 0 ||
                        !prop_keys(kavro_core::keyframes::keys_of(s->shown.extra()), "pan", s->shown.start()).empty();
    return Plan{s->path, s->stream, panned, false, true};
}

}  // namespace

std::optional<Plan> plan_of(const EditorDoc& doc, const model::Item& item, const TrackSet& muted) {
    if (is_muted(muted, TrackId::Kind::Main)) return std::nullopt;
    return plan_of(doc, item);
}

std::optional<Plan> plan_of(const EditorDoc& doc, const kavro_core::overlays::Overlay& layer, const TrackSet& muted) {
    if (is_muted(muted, TrackId::Kind::Overlay, layer.lane)) return std::nullopt;
    return plan_of(doc, layer);
}

std::optional<Plan> plan_of(const EditorDoc& doc, const kavro_core::music::MusicClip& clip, const TrackSet& muted) {
    if (clip.off || is_muted(muted, TrackId::Kind::Music, clip.lane)) return std::nullopt;
    const auto settings = kavro_core::clip_sound::sound_settings_of(clip.extra);
    const auto file = kavro_core::media_files::music_file(doc.folder, clip.track.source, clip.track.url);
    if (!file) return std::nullopt;
    return Plan{sound_source(doc.folder, *file, settings).first, std::nullopt, settings.pan != 0, clip.duck,
                !clip.duck && !clip.sfx && clip.track.source == "file"};
}

namespace {

// Where the sound of the file's stream ends, in seconds (and not before `from`); infinity when it has none, for the
// decoder to find so.
double stated_end(const std::filesystem::path& path, std::optional<std::uint64_t> stream, double from) {
    const auto seconds = sound_seconds(path, stream);
    return seconds ? std::max(from, *seconds) : std::numeric_limits<double>::infinity();
}

// Where a cut's or layer's sound can last be heard on the timeline: its end, or sooner where the sound of its file
// ends, mapped through its speed or curve; none when it has no sound to mix.
template <class Clip>
std::optional<double> heard_end(const EditorDoc& doc, const Clip& clip, Lengths& lengths) {
    const auto s = sounding_of(doc, clip);
    if (!s) return std::nullopt;
    const auto seconds = lengths(s->path, s->stream);
    if (!seconds) return std::nullopt;
    const double left = std::max(*seconds - s->shown.video_offset(), 0.0);
    return s->shown.start() + kavro_core::speed::clip_time_at(s->shown, left);
}

// Where a music clip's song can last be heard: its end, or sooner where the song's file ends (the mix plays a song
// at its own speed); none when it has no file to play.
std::optional<double> heard_end(const EditorDoc& doc, const kavro_core::music::MusicClip& clip, Lengths& lengths) {
    if (clip.off) return std::nullopt;
    const auto file = kavro_core::media_files::music_file(doc.folder, clip.track.source, clip.track.url);
    if (!file) return std::nullopt;
    const auto settings = kavro_core::clip_sound::sound_settings_of(clip.extra);
    const auto seconds = lengths(sound_source(doc.folder, *file, settings).first, std::nullopt);
    if (!seconds) return std::nullopt;
    return std::min(clip.end, clip.start + std::max(*seconds - clip.offset, 0.0));
}

}  // namespace

template <class Clip>
std::optional<mix::ClipMix> clip_entry(const EditorDoc& doc, const Clip& clip, std::uint32_t rate,
                                       std::optional<std::pair<double, double>> within = std::nullopt) {
    const auto found = sounding_of(doc, clip);
    if (!found) return std::nullopt;
    const auto& shown = found->shown;
    const auto* sound = &found->sound;
    const auto& settings = found->settings;
    const auto& path = found->path;
    const auto& stream = found->stream;
    const double average = kavro_core::speed::rate_of(shown);
    // Within a window (a clip at its own speed): the part of the clip the window hears, with a lead for its effects
    // to settle, starting a whole number of samples into the clip so that its samples are the whole clip's.
    double start = shown.start(), end = shown.end();
    if (within) {
        const double lead_in = std::floor(std::max(within->first - WINDOW_LEAD - start, 0.0) * rate);
        if (lead_in / rate > CLIP_FADE) start += lead_in / rate;
        if (within->second + WINDOW_LEAD < end - CLIP_FADE) end = within->second + WINDOW_LEAD;
        if (!(end > start)) return std::nullopt;
    }
    const double a = shown.video_offset() + (start - shown.start());
    // A cut may run on past its footage: what lies past the file's sound is silence, not samples to hold.
    const double b = std::min(a + (end - start) * average, stated_end(path, stream, a));
    auto channels = decode(path, kavro_media::audio::Span{a, b}, rate, stream);
    if (!channels) return std::nullopt;

    const auto denoise = settings.denoise;
    if (denoise) *channels = cleaned(file_key(path), a, b, rate, *denoise, std::move(*channels));
    if (const auto enhance = settings.voice_enhance) {
        const std::string key =
            fmt::format("{}|{}|{}|{}", path.string(), key_number(a), key_number(b), key_strength(denoise));
        *channels = enhanced(key, rate, std::move(*channels), *enhance);
    }

    mix::ClipMix m;
    m.samples = std::move(*channels);
    m.pieces = kavro_core::speed::curve_pieces(shown);
    const bool curved = kavro_core::speed::curve_of(shown).has_value();
    const auto& keys = kavro_core::keyframes::keys_of(shown.extra());
    split_keys(prop_keys(keys, "volume", shown.start()), m.volume_keys, m.volume_eases, false);
    split_keys(prop_keys(keys, "pan", shown.start()), m.pan_keys, m.pan_eases, true);
    m.chain = kavro_core::sound::chain::chain_of(sound->chain);
    m.start = start;
    m.end = end;
    m.offset = 0;
    m.volume_db = sound->volume_db;
    m.fade_in = start > shown.start() ? 0 : CLIP_FADE;
    m.fade_out = end < shown.end() ? 0 : CLIP_FADE;
    m.speed = !curved && average != 1 ? average : 0;
    m.pan = settings.pan;
    m.heard = true;
    // A clip's own sound may be anything filmed: only its speech lowers the music.
    m.heard_if_speech = true;
    m.keep_pitch = curved ? !kavro_core::speed::pitch_flag(shown) : !kavro_core::speed::changes_pitch(shown);
    m.fill = settings.fill;
    return m;
}

namespace {

// Whether a cut's or layer's sound can be prepared a window at a time: played at its own speed, with no sound
// cleaning whose result depends on all of it.
template <class Clip>
bool windowable(const EditorDoc& doc, const Clip& clip) {
    const auto found = sounding_of(doc, clip);
    return found && kavro_core::speed::rate_of(found->shown) == 1 && !kavro_core::speed::curve_of(found->shown) &&
           !found->settings.denoise && !found->settings.voice_enhance;
}

}  // namespace

bool windowable(const EditorDoc& doc, const model::Item& item, const TrackSet& muted) {
    return !is_muted(muted, TrackId::Kind::Main) && windowable(doc, item);
}

bool windowable(const EditorDoc& doc, const kavro_core::overlays::Overlay& layer, const TrackSet& muted) {
    return !is_muted(muted, TrackId::Kind::Overlay, layer.lane) && windowable(doc, layer);
}

std::optional<mix::ClipMix> clip_entry_within(const EditorDoc& doc, const model::Item& item, std::uint32_t rate,
                                              const TrackSet& muted, double from, double to) {
    if (!windowable(doc, item, muted) || rate == 0) return std::nullopt;
    return clip_entry(doc, item, rate, std::pair{from, to});
}

std::optional<mix::ClipMix> clip_entry_within(const EditorDoc& doc, const kavro_core::overlays::Overlay& layer,
                                              std::uint32_t rate, const TrackSet& muted, double from, double to) {
    if (!windowable(doc, layer, muted) || rate == 0) return std::nullopt;
    return clip_entry(doc, layer, rate, std::pair{from, to});
}

std::optional<mix::ClipMix> clip_entry(const EditorDoc& doc, const model::Item& item, std::uint32_t rate,
                                       const TrackSet& muted) {
    if (is_muted(muted, TrackId::Kind::Main)) return std::nullopt;
    return clip_entry(doc, item, rate);
}

std::optional<mix::ClipMix> clip_entry(const EditorDoc& doc, const kavro_core::overlays::Overlay& layer,
                                       std::uint32_t rate, const TrackSet& muted) {
    if (is_muted(muted, TrackId::Kind::Overlay, layer.lane)) return std::nullopt;
    return clip_entry(doc, layer, rate);
}

namespace {

// The file a music clip's sound is decoded from (its separated voice or background when chosen), and the key its
// decoded and enhanced sound is kept under; none when it has no file here.
struct MusicSource {
    std::filesystem::path path;
    std::string key;
    kavro_core::clip_sound::SoundSettings settings;
};

std::optional<MusicSource> music_source(const EditorDoc& doc, const kavro_core::music::MusicClip& clip,
                                        const TrackSet& muted) {
    if (clip.off || is_muted(muted, TrackId::Kind::Music, clip.lane)) return std::nullopt;
    using kavro_core::clip_sound::Isolate;
    auto settings = kavro_core::clip_sound::sound_settings_of(clip.extra);
    const std::string choice = settings.isolate == Isolate::Voice        ? "Some(true)"
                               : settings.isolate == Isolate::Background ? "Some(false)"
                                                                         : "None";
    // The file the sound is decoded from is part of the key: once a separated voice or background is made, the
    // enhanced sound kept for the clip's own file is not taken for it.
    const auto file = kavro_core::media_files::music_file(doc.folder, clip.track.source, clip.track.url);
    const auto source = file ? std::optional(sound_source(doc.folder, *file, settings).first) : std::nullopt;
    std::string key = clip.track.url + "|" + choice + (source && source != file ? "|" + source->string() : "");
    if (!source) return MusicSource{{}, std::move(key), std::move(settings)};
    return MusicSource{*source, std::move(key), std::move(settings)};
}

// The mix entry of a music clip over the sound `samples` (from the start of the source, or as `offset` says).
mix::ClipMix music_entry(const EditorDoc& doc, const kavro_core::music::MusicClip& clip, const MusicSource& source,
                         std::uint32_t rate, Channels samples) {
    mix::ClipMix m;
    for (const auto& k : clip.volume_keys.value_or(std::vector<kavro_core::music::VolumeKey>{}))
        m.volume_keys.emplace_back(std::round((clip.start + k.t - clip.offset) * 1e6) / 1e6, k.db);
    if (const auto enhance = source.settings.voice_enhance)
        m.samples = enhanced(source.key, rate, std::move(samples), *enhance);
    else
        m.samples = std::move(samples);
    m.chain = kavro_core::sound::chain::chain_of(clip.extra);
    m.start = clip.start;
    m.end = clip.end;
    m.offset = clip.offset;
    m.volume_db = clip.volume_db + lane_volume(doc, clip.lane);
    m.fade_in = clip.fade_in;
    m.fade_out = clip.fade_out;
    m.duck_db = kavro_core::music::duck_db_of(clip);
    m.pan = source.settings.pan;
    m.duck = clip.duck;
    m.heard = !clip.duck && !clip.sfx && clip.track.source == "file";
    m.fill = source.settings.fill;
    return m;
}

}  // namespace

std::optional<mix::ClipMix> clip_entry(const EditorDoc& doc, const kavro_core::music::MusicClip& clip,
                                       std::uint32_t rate, const TrackSet& muted, MusicFiles& decoded) {
    const auto source = music_source(doc, clip, muted);
    if (!source) return std::nullopt;
    auto [it, fresh] = decoded.try_emplace(source->key);
    if (fresh && !source->path.empty()) it->second = decode(source->path, std::nullopt, rate, std::nullopt);
    if (!it->second) return std::nullopt;
    return music_entry(doc, clip, *source, rate, *it->second);
}

std::optional<mix::ClipMix> clip_entry_within(const EditorDoc& doc, const kavro_core::music::MusicClip& clip,
                                              std::uint32_t rate, const TrackSet& muted, double from, double to) {
    const auto source = music_source(doc, clip, muted);
    if (!source || source->path.empty() || rate == 0) return std::nullopt;
    // The part of the clip the window hears, with a lead for its effects to settle and a tail for them to ring
    // into; a fade that reaches the window is taken whole, so that it is heard as the whole clip's.
    double start = std::max(clip.start, from - WINDOW_LEAD);
    double end = std::min(clip.end, to + WINDOW_LEAD);
    if (start < clip.start + std::max(clip.fade_in, 0.0)) start = clip.start;
    if (end > clip.end - std::max(clip.fade_out, 0.0)) end = clip.end;
    if (!(end > start)) return std::nullopt;
    // Decoded from a whole sample of the source, so that the window's samples are the whole decoding's.
    const double first = std::floor(std::max(clip.offset + (start - clip.start), 0.0) * rate) / rate;
    const double last = clip.offset + (end - clip.start);
    auto samples = decode(source->path, kavro_media::audio::Span{first, std::max(first, last)}, rate, std::nullopt);
    if (!samples) return std::nullopt;
    MusicSource keyed = *source;
    keyed.key += fmt::format("|{}|{}", key_number(first), key_number(last));
    mix::ClipMix m = music_entry(doc, clip, keyed, rate, std::move(*samples));
    m.start = start;
    m.end = end;
    m.offset = clip.offset + (start - clip.start) - first;
    if (start > clip.start) m.fade_in = 0;
    if (end < clip.end) m.fade_out = 0;
    return m;
}

bool widens(const mix::ClipMix& m) { return m.samples.size() > 1 || m.pan != 0 || !m.pan_keys.empty(); }

std::size_t frames_of(const EditorDoc& doc, std::uint32_t rate) {
    const double duration = std::max(0.0, std::isfinite(doc.project.duration) ? doc.project.duration : 0.0);
    return static_cast<std::size_t>(std::round(duration * rate));
}

std::optional<double> Lengths::operator()(const std::filesystem::path& path, std::optional<std::uint64_t> stream) {
    if (!measured_only) return sound_seconds(path, stream);
    const auto measured = measured_sound_seconds(path, stream);
    if (!measured) unmeasured = true;
    return measured ? *measured : std::nullopt;
}

std::size_t heard_frames(const EditorDoc& doc, std::uint32_t rate, const TrackSet& muted, Lengths& lengths) {
    // Past its clips' ends a sound's effects may still ring (an echo, a reverb's tail): the mix goes on this long.
    constexpr double TAIL = 10;
    const std::size_t all = frames_of(doc, rate);
    // Every length here is one the files hold, never one the project claims for them: a damaged project's clips
    // that say they run for hours over seconds of sound hold only those seconds.
    double reach = 0;
    const auto reaches = [&](std::optional<double> end) {
        if (end) reach = std::max(reach, *end);
    };
    if (voice_played(doc, muted)) reaches(lengths(doc.folder / "voiceover.wav", std::nullopt));
    for (const model::Item& cut : doc.project.items) reaches(heard_end(doc, cut, lengths));
    for (const auto& layer : doc.overlays) reaches(heard_end(doc, layer, lengths));
    for (const auto& clip : doc.music) reaches(heard_end(doc, clip, lengths));
    const double heard = std::ceil((reach + TAIL) * rate);
    return heard < static_cast<double>(all) ? static_cast<std::size_t>(heard) : all;
}

}  // namespace detail

}  // namespace kavro_export::sound
