#include "kavro_media/own_music.h"

#include "kavro_core/edit_rules.h"
#include "kavro_core/utf8.h"

#include "detail/files.h"
#include "detail/image.h"
#include "detail/text.h"
#include "kavro_media/audio.h"
#include "kavro_media/sound_extract.h"

#include <kavro_core/names.h>
#include <kavro_core/store.h>
#include <kavro_core/text.h>
#include <kavro_os/fs.h>
#include <vellumrig_audio_dsp/ducking.h>

#include <fmt/format.h>
#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <span>
#include <system_error>

namespace kavro_media::own_music {

namespace json = kavro_core::json;
using namespace kavro_media::detail;

std::optional<std::string> ext_of(const std::filesystem::path& path) {
    auto ext = extension_of(path);
    if (!ext) return std::nullopt;
    return ascii_lower(kavro_core::utf8::lossy(*ext));
}

bool is_sound_file(const std::filesystem::path& path) {
    auto e = ext_of(path);
    return e && (*e == "mp3" || *e == "m4a" || *e == "wav");
}

std::string hex12() { return kavro_os::random_hex(6); }

std::string file_title(const std::filesystem::path& path) {
    auto name = file_name_of(path);
    if (!name) return {};
    return kavro_core::text::utf16_prefix(kavro_core::utf8::lossy(*name), 200);
}

namespace {

// The rate the sound is read at: speech is heard at 16 kHz, and the length needs no more.
constexpr std::uint32_t HEARD_RATE = 16'000;
// How much of the sound the speech check listens to. A voice speaks from its start and a song plays from its own:
// ten minutes tell them apart as well as the whole file does, and keep the check's memory at 38 MB.
constexpr std::size_t HEARD_SAMPLES = std::size_t{600} * HEARD_RATE;

// A sound read through once: its length, and the mono mix of its start that the speech check listens to.
struct Heard {
    std::size_t samples = 0;
    std::vector<float> start;
};

tl::expected<std::optional<Heard>, MediaError> hear(const std::filesystem::path& path) {
    Heard heard;
    auto shape = audio::stream_sound_track(
        path, HEARD_RATE, std::nullopt, [&](std::span<const std::span<const float>> channels) {
            const std::size_t n = channels.empty() ? 0 : channels[0].size();
            const std::size_t kept = heard.start.size();
            const std::size_t take = std::min(n, HEARD_SAMPLES - kept);
            heard.start.resize(kept + take, 0.0f);
            for (const auto& ch : channels)
                for (std::size_t i = 0; i < take; ++i)
                    heard.start[kept + i] += ch[i] / static_cast<float>(channels.size());
            heard.samples += n;
        });
    if (!shape) return tl::make_unexpected(shape.error());
    if (!*shape) return std::optional<Heard>();
    return std::optional<Heard>(std::move(heard));
}

// Whether a sound holds speech, from the start of it that was heard: the one test every sound that becomes a track
// goes through, however it came in (a file, a library item, a found track, the sound of a video).
bool holds_speech(const Heard& heard) {
    return vellumrig_audio_dsp::ducking::speech_share(heard.start, HEARD_RATE) >= 0.5;
}

// The track of a sound stored in a project, marked as speech when it holds speech: a voice recorded elsewhere is
// added as a voice and other music is lowered under it.
json::Object sound_track(std::string_view url, std::string_view title, double duration, bool speech) {
    json::Object track = own_track(url, title, duration);
    if (speech) track[kavro_core::music::SPEECH_KEY] = true;
    return track;
}

Imported file_track(std::string_view url, const std::filesystem::path& path, const MusicFile& music) {
    return Imported{sound_track(url, file_title(path), music.duration, music.speech), music.bytes.size()};
}

// A sound effect shorter than the shortest clip, as a WAV at its own rate with silence after it up to that length.
// The timeline drops a clip shorter than that when the project is opened again, and a clip never plays past its
// track's end: a click stored as it is could not stay on the timeline.
tl::expected<MusicFile, MediaError> padded_effect(const std::filesystem::path& path, bool speech) {
    const auto unreadable = [] {
        return tl::make_unexpected(plain("Kavro can\u2019t read this file. Use an mp3, m4a or wav file."));
    };
    const auto info = audio::sound_info(path);
    if (!info || !*info) return unreadable();
    auto sound = audio::decode_sound_track(path, std::nullopt, (*info)->rate, std::nullopt);
    if (!sound || !*sound || (*sound)->channels.empty() || (*sound)->rate == 0) return unreadable();
    auto& channels = (*sound)->channels;
    const std::uint32_t rate = (*sound)->rate;
    const auto least = static_cast<std::size_t>(std::ceil(kavro_core::edit_rules::SHORTEST_SOUND * rate));
    for (auto& channel : channels) channel.resize(std::max(channel.size(), least), 0.0f);
    const std::string wav = sound_extract::wav16(channels, rate);
    return MusicFile{std::vector<std::uint8_t>(wav.begin(), wav.end()), static_cast<double>(channels[0].size()) / rate,
                     "wav", speech};
}

}  // namespace

tl::expected<MusicFile, MediaError> read_music(const std::filesystem::path& path, std::optional<std::string_view> given,
                                               AddKind as) {
    std::string ext = given ? std::string(*given) : ext_of(path).value_or("");
    if (ext != "mp3" && ext != "m4a" && ext != "wav") return tl::make_unexpected(plain("Use an mp3, m4a or wav file."));
    // Opened as every outside file is: a FIFO or a device named like a sound is refused in words, never waited on.
    const auto opened = kavro_os::open_regular(path, std::numeric_limits<std::uint64_t>::max());
    if (!opened) return tl::make_unexpected(io_error(path, opened.error()));
    if (opened->size() > MAX_SOUND_BYTES) return tl::make_unexpected(plain("This file is over 200 MB."));
    if (opened->size() == 0) return tl::make_unexpected(plain("This file is empty."));
    auto heard = hear(path);
    if (!heard || !*heard) {
        return tl::make_unexpected(plain("Kavro can\u2019t read this file. Use an mp3, m4a or wav file."));
    }
    const double duration = static_cast<double>((*heard)->samples) / HEARD_RATE;
    // Music and a voice run a second at least; a sound effect is whatever sound it holds, a click included.
    if (as != AddKind::SoundEffect && !(duration >= 1)) {
        return tl::make_unexpected(plain("This file is shorter than a second."));
    }
    if (!(duration > 0)) return tl::make_unexpected(plain("This file holds no sound."));
    if (as == AddKind::SoundEffect && duration < kavro_core::edit_rules::SHORTEST_SOUND) {
        return padded_effect(path, holds_speech(**heard));
    }
    auto bytes = read_bytes(path, MAX_SOUND_BYTES);
    if (!bytes) return tl::make_unexpected(bytes.error());
    return MusicFile{std::move(*bytes), duration, ext, holds_speech(**heard)};
}

json::Object own_track(std::string_view url, std::string_view title, double duration) {
    json::Object o;
    o["source"] = "file";
    o["url"] = url;
    o["title"] = title;
    o["author"] = "";
    o["page"] = nullptr;
    o["license"] = nullptr;
    o["duration"] = json::num(duration);
    return o;
}

tl::expected<Imported, MediaError> import_music(kavro_core::store::Store& store, std::string_view project_id,
                                                const std::filesystem::path& path) {
    auto music = read_music(path);
    if (!music) return tl::make_unexpected(music.error());
    std::string url = fmt::format("media/music-{}.{}", hex12(), music->ext);
    std::string_view bytes(reinterpret_cast<const char*>(music->bytes.data()), music->bytes.size());
    if (auto w = store.write_asset(project_id, url, bytes); !w) return tl::make_unexpected(plain(w.error().message));
    return file_track(url, path, *music);
}

namespace {

// The sound file the project keeps already with exactly these bytes ("media/music-{hex}.{ext}"), so that a file
// added again is the same item, not another copy of it; none when there is none.
std::optional<std::string> kept_copy(const std::filesystem::path& folder, const MusicFile& music) {
    std::error_code ec;
    const std::string suffix = fmt::format(".{}", music.ext);
    for (std::filesystem::directory_iterator it(folder / "media", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with("music-") || !name.ends_with(suffix)) continue;
        std::error_code size_ec;
        if (!it->is_regular_file(size_ec) || it->file_size(size_ec) != music.bytes.size() || size_ec) continue;
        const auto kept = read_bytes(it->path(), MAX_SOUND_BYTES);
        if (kept && *kept == music.bytes) return fmt::format("media/{}", name);
    }
    return std::nullopt;
}

}  // namespace

tl::expected<Imported, MediaError> import_music_to(const std::filesystem::path& folder,
                                                   const std::filesystem::path& path,
                                                   std::optional<std::string_view> ext, AddKind as) {
    auto music = read_music(path, ext, as);
    if (!music) return tl::make_unexpected(music.error());
    if (auto kept = kept_copy(folder, *music)) return file_track(*kept, path, *music);
    std::string url = fmt::format("media/music-{}.{}", hex12(), music->ext);
    if (auto w = write_atomically(folder / url, music->bytes); !w) return tl::make_unexpected(w.error());
    return file_track(url, path, *music);
}

tl::expected<Extracted, MediaError> extract_audio_to(const std::filesystem::path& folder,
                                                     const std::filesystem::path& video) {
    using sound_extract::Why;
    auto refuse = [](Why why) { return tl::make_unexpected(plain(std::string(sound_extract::words(why)))); };
    std::string name = kavro_core::utf8::lossy(file_name_of(video).value_or(""));
    if (!sound_extract::is_video_name(name)) return refuse(Why::NotVideo);
    auto info = audio::sound_info(video);
    if (!info) return refuse(Why::Unreadable);
    if (!*info) return refuse(Why::NoSound);
    if ((*info)->duration && *(*info)->duration > sound_extract::MAX_SECONDS) return refuse(Why::TooLong);
    auto sound = audio::decode_sound_track(video, std::nullopt, (*info)->rate, std::nullopt);
    if (!sound) return refuse(Why::Unreadable);
    if (!*sound) return refuse(Why::NoSound);
    auto taken = sound_extract::take(std::move((*sound)->channels), (*sound)->rate, (*info)->duration);
    if (!taken) return refuse(taken.error());
    std::string hex = hex12();
    std::string url = fmt::format("media/music-{}.wav", hex);
    auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(taken->wav.data()), taken->wav.size());
    if (auto w = write_atomically(folder / url, bytes); !w) return tl::make_unexpected(w.error());
    // The stored sound is heard as a sound file is: a talking head's voice comes in as a voice, not as a song.
    const auto heard = hear(folder / url);
    const bool speech = heard && *heard && holds_speech(**heard);
    return Extracted{"aud-" + hex, sound_track(url, sound_extract::title_of(name), taken->seconds, speech),
                     taken->wav.size()};
}

bool is_heic(const std::filesystem::path& path) {
    auto e = ext_of(path);
    return e && (*e == "heic" || *e == "heif");
}

std::optional<std::filesystem::path> heic_as_jpeg(const std::filesystem::path& path,
                                                  const std::filesystem::path& folder, heic::Converter& converter) {
    auto stem = stem_of(path);
    if (!stem) return std::nullopt;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::filesystem::path out = folder / (*stem + ".jpg");
    if (!converter.to_jpeg(path, out)) return std::nullopt;
    if (!std::filesystem::is_regular_file(out, ec)) return std::nullopt;
    return out;
}

std::vector<std::filesystem::path> pair_live_photos(const std::vector<std::filesystem::path>& paths) {
    auto key_of = [](const std::filesystem::path& p) {
        return std::make_pair(p.parent_path().string(), ascii_lower(stem_of(p).value_or("")));
    };
    std::set<std::pair<std::string, std::string>> videos;
    for (const auto& p : paths) {
        if (ext_of(p) == "mov") videos.insert(key_of(p));
    }
    std::vector<std::filesystem::path> out;
    for (const auto& p : paths) {
        if (is_heic(p) && videos.contains(key_of(p))) continue;
        out.push_back(p);
    }
    return out;
}

}  // namespace kavro_media::own_music
