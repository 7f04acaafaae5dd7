// The soundtrack mixdown: the voice bed, one mix entry per sounding clip and music clip, handed to the core
// soundtrack mixer.
#include "kavro_export/sound.h"

#include "detail/cleanup.h"
#include "detail/sound_window.h"
#include "detail/soundtrack.h"

#include "kavro_core/clip_sound.h"
#include "kavro_core/kept_options.h"
#include "kavro_core/media_files.h"
#include "kavro_core/music.h"
#include "kavro_core/sound/chain.h"
#include "kavro_core/sound/loudness.h"
#include "kavro_core/sound/voice_audio.h"
#include "kavro_core/sound/voice_mix.h"
#include "kavro_core/speed.h"
#include "kavro_media/audio.h"

#include <fmt/format.h>
#include <boost/json/serialize.hpp>

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>

namespace kavro_export::sound {

namespace json = kavro_core::json;
namespace mix = kavro_core::sound::mix;
namespace model = kavro_core::model;
using detail::decode;
using detail::is_muted;
using detail::voice_played;
using kavro_core::editor_doc::EditorDoc;

namespace {

// Builds the soundtrack in one pass: a voice bed comes first, then one entry for each item,
// overlay and music clip that sounds, and the core mixer joins them. soundtrack_muted drives this
// and sets the bed to the project's length before mixing. The finished bed is kept in the sound
// cache, so an unchanged voiceover is not decoded again for the next mix. The same muted set goes
// to every step, so bed and entries agree on which tracks sound. A sound that cannot be decoded
// adds nothing and does not stop the mix.
std::string ranges_text(std::span<const mix::Range> ranges) {
    auto pointed = [](double x) {
        std::string n = key_number(x);
        return n.find('.') == std::string::npos ? n + ".0" : n;
    };
    std::string out = "[";
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        if (i > 0) out += ", ";
        out += fmt::format("({}, {})", pointed(ranges[i].first), pointed(ranges[i].second));
    }
    return out + "]";
}

}  // namespace

namespace detail {

// Kind and lane must both match: silencing music lane 2 leaves overlay lane 2 sounding.
bool is_muted(const TrackSet& muted, TrackId::Kind kind, std::uint64_t lane) {
    return muted.contains(TrackId{kind, lane});
}

// Whether the mix lays the voiceover under the project: a lyric project (or one of no kind) whose voice row is
// not silenced.
bool voice_played(const EditorDoc& doc, const TrackSet& muted) {
    return model::plays_voiceover(doc.project.kind) && !is_muted(muted, TrackId::Kind::Voice);
}

std::optional<Channels> decode(const std::filesystem::path& path, std::optional<kavro_media::audio::Span> span,
                               std::uint32_t rate, std::optional<std::uint64_t> track) {
    auto sound = kavro_media::audio::decode_sound_track(path, span, rate,
                                                        track ? std::optional<std::size_t>(*track) : std::nullopt);
    // A failed decode and a file without such a track both end as no sound. With the check for an
    // empty first channel below, callers may use front() on whatever comes back.
    if (!sound || !*sound) return std::nullopt;
    Channels channels = std::move((*sound)->channels);
    if (channels.empty() || channels.front().empty()) return std::nullopt;
    return channels;
}

}  // namespace detail

std::optional<std::size_t> soundtrack_channels(const EditorDoc& doc, std::uint32_t rate, const TrackSet& muted) {
    // As the range mix decides: two when the voiceover bed or some clip is stereo; without the voiceover its bed is
    // mono.
    if (voice_played(doc, muted)) return std::nullopt;
    return detail::whole_of(doc, rate, muted, false).stereo ? 2 : 1;
}

std::vector<std::string> missing_sounds(const EditorDoc& doc, const TrackSet& muted) {
    std::vector<std::string> out;
    std::error_code ec;
    if (voice_played(doc, muted) && !std::filesystem::is_regular_file(doc.folder / "voiceover.wav", ec)) {
        out.emplace_back(VOICEOVER);
    }
    for (const auto& clip : doc.music) {
        // A track of a web service is no file of the project: this build does not fetch it.
        if (clip.off || clip.track.source != "file" || is_muted(muted, TrackId::Kind::Music, clip.lane)) continue;
        if (kavro_core::media_files::music_file(doc.folder, clip.track.source, clip.track.url)) continue;
        // Untitled clips share one name, so two missing ones are listed once, as do clips with the
        // same title.
        std::string name = fmt::format("\u201c{}\u201d", clip.track.title.empty() ? "Music" : clip.track.title);
        if (std::find(out.begin(), out.end(), name) == out.end()) out.push_back(std::move(name));
    }
    return out;
}

// Copies just the fields the mixdown reads. If the mix starts to read another field, it must be
// copied here too, or a mix of the part sees its default.
EditorDoc mix_part(const EditorDoc& doc) {
    EditorDoc part;
    part.folder = doc.folder;
    const model::Project& p = doc.project;
    part.project.kind = p.kind;
    part.project.duration = p.duration;
    part.project.items = p.items;
    kavro_core::kept_options::copy_sound(p.options, part.project.options);
    part.overlays = doc.overlays;
    part.music = doc.music;
    part.words = doc.words;
    return part;
}

namespace detail {

// Returns one empty channel when there is no voice to play, which the caller stretches into mono
// silence.
Channels voice_bed(const EditorDoc& doc, std::uint32_t rate, std::span<const mix::Range> speech,
                   const TrackSet& muted) {
    if (!voice_played(doc, muted)) return Channels(1);

    namespace va = kavro_core::sound::voice_audio;
    const va::VoiceAudio settings =
        kavro_core::kept_options::voice_audio_of(doc.project.options).value_or(va::VoiceAudio{});
    // A strength of zero or less counts as off, so the cleaning step is skipped rather than run at
    // no strength.
    const auto denoise = settings.denoise && *settings.denoise > 0 ? settings.denoise : std::nullopt;
    const auto enhance = settings.voice_enhance && *settings.voice_enhance > 0 ? settings.voice_enhance : std::nullopt;

    const std::filesystem::path file = doc.folder / "voiceover.wav";
    const FileKey fk = file_key(file);
    // Read once, so the key and the gain search use the same target even if another thread changes
    // it meanwhile.
    const double target = VOICE_TARGET_LUFS.load();
    // The speech ranges join the key only when denoise or enhance is on; levelling and mixing do
    // not take them, so editing words then leaves the kept bed valid.
    const std::string key = fmt::format("{}|{}|{}|{}|{}", fk.text(), rate, boost::json::serialize(settings.to_value()),
                                        key_number(target), denoise || enhance ? ranges_text(speech) : std::string());

    Channels bed;
    if (auto kept = last_voice(key)) {
        bed = std::move(*kept);
    } else if (auto decoded = decode(file, std::nullopt, rate, std::nullopt)) {
        bed = std::move(*decoded);
        if (denoise || enhance) {
            const std::string clean_key = fmt::format("voice|{}|{}|{}|{}|{}", detail::remover_key(), fk.text(), rate,
                                                      key_strength(denoise), key_strength(enhance));
            bed = processed_voice(clean_key, std::move(bed), speech, rate, denoise, enhance);
        }
        std::optional<kavro_core::sound::loudness::GainSearch> gain;
        // The gain is searched on the cleaned sound, since cleaning can change its loudness.
        if (settings.normalize)
            gain = kavro_core::sound::loudness::search_gain(bed, nullptr, rate, target, CEILING_DBTP);
        kavro_core::sound::voice_mix::mix_voice_channels(bed, rate, settings, gain, CEILING_DBTP);
        keep_voice(key, bed);
    } else {
        // A failed decode is not kept, so the next mix tries the file again.
        bed = Channels(1);
    }
    return bed;
}

}  // namespace detail

namespace {

// IEEE total order of two finite or infinite times: -0 before +0.
bool time_before(double a, double b) {
    // Flipping the low 63 bits of a negative number makes larger magnitudes sort lower: -0 becomes
    // -1 and +0 stays 0. Every bit pattern gets an integer, so the sort below has a consistent
    // order even for a NaN.
    auto key = [](double x) {
        const auto u = std::bit_cast<std::int64_t>(x);
        return u < 0 ? u ^ INT64_MAX : u;
    };
    return key(a) < key(b);
}

}  // namespace

// Key times are stored relative to the clip and come out on the timeline: a key at 1.5 in a clip
// starting at 12 gives 13.5. A property without keys gives an empty list.
std::vector<PropKey> prop_keys(const kavro_core::keyframes::ClipKeys& keys, std::string_view name, double clip_start) {
    std::vector<PropKey> out;
    const kavro_core::keyframes::PropKeys* list = keys.find(name);
    if (list == nullptr) return out;
    out.reserve(list->stored.size());
    for (const auto& k : list->stored) {
        using Kind = kavro_core::keyframes::Ease::Kind;
        const std::uint8_t code = !k.ease                       ? 0
                                  : k.ease->kind == Kind::In    ? 1
                                  : k.ease->kind == Kind::Out   ? 2
                                  : k.ease->kind == Kind::InOut ? 3
                                                                : 0;
        out.emplace_back(clip_start + k.time, k.value, code);
    }
    // Stable, so keys at the same time stay in their stored order.
    std::stable_sort(out.begin(), out.end(),
                     [](const PropKey& a, const PropKey& b) { return time_before(std::get<0>(a), std::get<0>(b)); });
    return out;
}

std::vector<PropKey> prop_keys(const json::Object& extra, std::string_view name, double clip_start) {
    return prop_keys(kavro_core::keyframes::keys_of(extra), name, clip_start);
}

Channels soundtrack_muted(const EditorDoc& doc, std::uint32_t rate, const TrackSet& muted) {
    const std::size_t frames = detail::frames_of(doc, rate);
    const auto speech = mix::speech_ranges(doc.words);
    Channels bed = detail::voice_bed(doc, rate, speech, muted);
    // Fills a short bed with silence and cuts a long one, so the mix lasts as long as the project
    // whatever the voiceover's length.
    for (auto& c : bed) c.resize(frames, 0.0f);

    std::vector<mix::ClipMix> entries;
    for (const auto& item : doc.project.items)
        if (auto m = detail::clip_entry(doc, item, rate, muted)) entries.push_back(std::move(*m));
    for (const auto& layer : doc.overlays)
        if (auto m = detail::clip_entry(doc, layer, rate, muted)) entries.push_back(std::move(*m));
    // Shared by all music clips of this mix, so a song used by several clips is decoded once.
    detail::MusicFiles decoded;
    for (const auto& clip : doc.music)
        if (auto m = detail::clip_entry(doc, clip, rate, muted, decoded)) entries.push_back(std::move(*m));

    // A mono bed is doubled only when some entry is stereo or panned; otherwise the mix stays
    // mono.
    if (bed.size() == 1 && std::any_of(entries.begin(), entries.end(), detail::widens)) bed.push_back(bed.front());
    return mix::mix_soundtrack(bed, rate, speech, entries);
}

}  // namespace kavro_export::sound
