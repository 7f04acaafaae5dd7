#include "kavro_media/own_music.h"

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

#include <fmt/format.h>
#include <cmath>
#include <set>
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

tl::expected<MusicFile, MediaError> read_music(const std::filesystem::path& path,
                                               std::optional<std::string_view> given) {
    std::string ext = given ? std::string(*given) : ext_of(path).value_or("");
    if (ext != "mp3" && ext != "m4a" && ext != "wav") return tl::make_unexpected(plain("Use an mp3, m4a or wav file."));
    std::error_code ec;
    std::uint64_t size = std::filesystem::file_size(path, ec);
    if (ec) return tl::make_unexpected(io_error(ec));
    if (size > MAX_SOUND_BYTES) return tl::make_unexpected(plain("This file is over 200 MB."));
    auto sound = audio::decode_sound_track(path, std::nullopt, 8'000, std::nullopt);
    if (!sound || !*sound) {
        return tl::make_unexpected(plain("Kavro can\u2019t read this file. Use an mp3, m4a or wav file."));
    }
    const audio::Sound& s = **sound;
    double duration =
        s.channels.empty() ? 0.0 : static_cast<double>(s.channels[0].size()) / std::max<std::uint32_t>(s.rate, 1);
    if (!(duration >= 1)) return tl::make_unexpected(plain("This file is shorter than a second."));
    auto bytes = read_bytes(path, MAX_SOUND_BYTES);
    if (!bytes) return tl::make_unexpected(bytes.error());
    return MusicFile{std::move(*bytes), duration, ext};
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
    return Imported{own_track(url, file_title(path), music->duration), music->bytes.size()};
}

tl::expected<Imported, MediaError> import_music_to(const std::filesystem::path& folder,
                                                   const std::filesystem::path& path,
                                                   std::optional<std::string_view> ext) {
    auto music = read_music(path, ext);
    if (!music) return tl::make_unexpected(music.error());
    std::string url = fmt::format("media/music-{}.{}", hex12(), music->ext);
    if (auto w = write_atomically(folder / url, music->bytes); !w) return tl::make_unexpected(w.error());
    return Imported{own_track(url, file_title(path), music->duration), music->bytes.size()};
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
    return Extracted{"aud-" + hex, own_track(url, sound_extract::title_of(name), taken->seconds), taken->wav.size()};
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
