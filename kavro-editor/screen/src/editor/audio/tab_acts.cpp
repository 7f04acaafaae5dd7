// The Audio tab's acts: previews of library rows, found tracks and the bin's sounds; adding them to the project
// on an add job; own music files and the sound taken out of videos; and the jobs' answers taken in each frame.
#include "kavro_editor/editor/audio_tab.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "kavro_core/bin_folders.h"
#include "kavro_core/library_uses.h"
#include "kavro_core/media_files.h"
#include "kavro_core/utf8.h"
#include "kavro_core/weburl.h"
#include "kavro_editor/applog.h"
#include "kavro_editor/editor/audio/waves.h"
#include "kavro_editor/editor/bin_view.h"
#include "kavro_editor/editor/commands.h"
#include "kavro_editor/editor/dialogs.h"
#include "kavro_editor/editor/effect_clips.h"
#include "kavro_editor/editor/listen.h"
#include "kavro_editor/editor/network.h"
#include "kavro_editor/editor/panels.h"
#include "kavro_editor/editor/player_row.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/side_nav.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/library/chips.h"
#include "kavro_editor/library/hub.h"
#include "kavro_editor/widgets.h"
#include "kavro_media/own_music.h"
#include "kavro_net/guard.h"
#include "kavro_net/stock.h"
#include "kavro_os/fs.h"
#include "kavro_qm/library.h"

namespace kavro_editor::editor {
namespace {

namespace json = kavro_core::json;
namespace fs = std::filesystem;
namespace lib = audio::library;
using audio::AudioError;
using audio::AudioUi;

// Starts an add job making a track from `make`, under `key`.
template <class Make>
void start_add(const audio::Parts& parts, std::string key, lib::Kind kind, std::string library_key,
               std::optional<audio::Landing> landing, Make make) {
    AudioUi& a = parts.tab;
    a.adding = std::move(key);
    a.add_job = kavro_core::work::start(
        a.added, [make = std::move(make), kind, library_key = std::move(library_key), landing]() {
            return audio::Added{make(), kind, library_key, landing, std::nullopt};
        });
}

}  // namespace

namespace audio {

void listen_to(Session& state, const audio::Parts& parts, std::string key,
               const std::optional<std::filesystem::path>& file, std::string_view missing) {
    if (parts.listen.playing(key)) {
        parts.listen.stop();
        return;
    }
    if (!file) {
        state.say(missing);
        return;
    }
    parts.listen.play(std::move(key), *file);
}

void listen_library(const Services& host, Session& state, const audio::Parts& parts, const library::LibRow& row) {
    AudioUi& a = parts.tab;
    std::string key = row.preview_key();
    if (parts.listen.playing(key) || a.previewing == key) {
        // A second press stops the preview, also while its sound is still being fetched.
        parts.listen.stop();
        if (a.previewing == key) {
            a.previewing.reset();
            a.preview_job.request_stop();
        }
        return;
    }
    if (row.kept()) return listen_to(state, parts, std::move(key), row.file, "");
    auto& hub = host.net.library;
    // Without the library service (nobody signed in) nothing can be fetched: said as an add says it.
    if (!hub.on()) return state.say(effects::not_downloaded({}, row.name));
    if (!hub.online()) return state.say(library::NEEDS_INTERNET);
    const std::string name = fmt::format("{}.{}", row.id, row.ext());
    if (a.preview_dir) {
        std::error_code ec;
        if (fs::is_regular_file(*a.preview_dir / name, ec)) {
            return listen_to(state, parts, std::move(key), *a.preview_dir / name, "");
        }
    }
    // One sound is fetched at a time: a searched track's download still running keeps its place.
    if (a.previewing) return;
    auto answer = a.preview_dir ? hub.listen(row.id) : nullptr;
    if (!answer) return state.say(library::download_failed(row.name));
    parts.listen.stop();
    a.previewing = key;
    a.preview_job = kavro_core::work::Job(
        [answer, key, path = *a.preview_dir / name, failed = library::download_failed(row.name),
         out = a.previews](const std::stop_token& stop) {
            // Short waits, so that a stopped preview lets its job go at once.
            std::optional<kavro_editor::library::Heard> heard;
            while (!heard) {
                if (stop.stop_requested()) return;
                heard = answer->receive_for(std::chrono::milliseconds(20));
                if (!heard && answer->closed()) break;
            }
            tl::expected<fs::path, AudioError> file =
                tl::make_unexpected(AudioError{AudioError::Code::DownloadFailed, failed});
            std::error_code ec;
            fs::create_directories(path.parent_path(), ec);
            if (heard && !heard->has_value() && heard->error() == kavro_net::library::LibError::Offline) {
                file = tl::make_unexpected(AudioError{AudioError::Code::Offline, std::string(library::NEEDS_INTERNET)});
            } else if (heard && heard->has_value() && kavro_os::atomic_write(path, **heard)) {
                file = path;
            }
            out->send(Previewed{key, std::move(file)});
        },
        host.gui.window().waker());
}

void listen_sound(Session& state, const audio::Parts& parts, const std::string& id, const json::Object& entry) {
    const auto facts = kavro_core::bin_folders::sound_facts_of(entry);
    listen_to(state, parts, id, kavro_core::media_files::music_file(state.doc.folder, "file", facts.url),
              fmt::format("The file of {} isn\u2019t in the project any more.", facts.title));
}

void remove_sound(Session& state, const audio::Parts& parts, std::string_view id) {
    if (parts.listen.playing(id)) parts.listen.stop();
    state.remove_audio_from_bin(id);
}

void add_library_row(Session& state, const audio::Parts& parts, const library::LibRow& row, library::Kind kind,
                     std::optional<Landing> landing) {
    if (parts.tab.adding || state.doc.project.kind == kavro_core::model::Kind::Lyric) return;
    // A row read a while ago may name a file removed since: that one is downloaded again, as one never kept is.
    if (row.kept()) {
        start_add(parts, row.preview_key(), kind, row.key, landing,
                  [folder = state.doc.folder, row, kind] { return library::library_track(folder, row, kind); });
        return;
    }
    // Downloaded first; once the library keeps it, its kept file is copied into the project as above.
    kavro_editor::library::tiles::download_then(
        parts.library, state, library::kind_name(kind), row.key, row.name, [parts, row, kind, landing](Session& s) {
            auto kept = row;
            const auto live = parts.library.service ? parts.library.service->live() : nullptr;
            const auto library = live ? live->current() : nullptr;
            kept.file = library ? library::kept_file(*library, kind, row.key) : std::nullopt;
            auto start = [parts, kept = std::move(kept), kind, landing, folder = s.doc.folder] {
                start_add(parts, kept.preview_key(), kind, kept.key, landing,
                          [folder, kept, kind] { return library::library_track(folder, kept, kind); });
            };
            // An add still running is placed first; this one starts right after it.
            if (parts.tab.adding) {
                parts.tab.next_add = std::move(start);
            } else {
                start();
            }
        });
}

void add_own_music(Session& state, const audio::Parts& parts, const fs::path& file, library::Kind kind,
                   std::optional<Landing> landing) {
    if (parts.tab.adding || state.doc.project.kind == kavro_core::model::Kind::Lyric) return;
    AudioUi& a = parts.tab;
    a.adding = "file";
    a.add_job = kavro_core::work::start(a.added, [folder = state.doc.folder, file, kind, landing]() {
        audio::Added out{tl::make_unexpected(EditorError{}), kind, "", landing, std::nullopt};
        auto imported = kavro_media::own_music::import_music_to(folder, file, std::nullopt, lib::add_kind(kind));
        if (!imported) {
            out.track = tl::make_unexpected(EditorError{imported.error().text});
        } else {
            out.track = std::move(imported->first);
            out.own_bytes = imported->second;
        }
        return out;
    });
}

namespace {

// The most bytes of one searched sound.
constexpr std::uint64_t SOUND_LIMIT = 25u << 20;

AudioError download_error(std::string message) { return {AudioError::Code::DownloadFailed, std::move(message)}; }

// A searched track's file: the kept preview when there is one, else downloaded through the checked fetch into the
// preview folder (a public https address; the stand-in services' hosts in a test) and kept there whole.
tl::expected<fs::path, std::string> sound_file(kavro_net::http::Http& http, const std::string& url,
                                               const std::optional<fs::path>& dir,
                                               const std::vector<std::string>& stand_ins) {
    const auto key = kavro_core::media_files::media_key(url);
    if (!dir || !key) return tl::make_unexpected(std::string("This sound can\u2019t be downloaded."));
    std::error_code kept_ec;
    if (fs::is_regular_file(*dir / *key, kept_ec)) return *dir / *key;
    const auto check = [&stand_ins](std::string_view address) {
        if (kavro_net::guard::check_page_url(address)) return true;
        const auto parsed = kavro_core::weburl::WebUrl::parse(address);
        return parsed && std::ranges::find(stand_ins, parsed->host) != stand_ins.end();
    };
    constexpr std::string_view target = "kavro_editor::editor::audio";
    applog::record(applog::Level::Info, target, "sound download started");
    applog::record(applog::Level::Debug, target, fmt::format("sound download from {}", url));
    auto bytes = kavro_net::stock::fetch_file(http, url, check, SOUND_LIMIT);
    if (bytes)
        applog::record(applog::Level::Info, target, fmt::format("sound download finished: {} bytes", bytes->size()));
    if (!bytes) {
        applog::record(applog::Level::Warn, target, "sound download failed");
        switch (bytes.error()) {
            case kavro_net::stock::FetchErr::NotAllowed:
                return tl::make_unexpected(
                    std::string("This sound is not at a public web address, so it was not fetched."));
            case kavro_net::stock::FetchErr::TooLarge:
                return tl::make_unexpected(std::string("This sound is over 25 MB, so it was not fetched."));
            default:
                return tl::make_unexpected(std::string("The sound could not be downloaded. Try again."));
        }
    }
    std::error_code ec;
    fs::create_directories(*dir, ec);
    if (auto w = kavro_os::atomic_write(*dir / *key, *bytes); !w) {
        return tl::make_unexpected(std::string("The sound could not be kept on this computer."));
    }
    return *dir / *key;
}

}  // namespace

void use_found_track(const Services& host, Session& state, const audio::Parts& parts, const json::Object& track,
                     lib::Kind kind, bool add) {
    AudioUi& a = parts.tab;
    const std::string url(json::str_of(track, "url").value_or(""));
    if (!host.net.http || !host.net.stock) return;
    const auto stand_ins = host.net.stock->endpoints().stand_in_hosts;
    if (!add) {
        if (parts.listen.playing(url)) {
            parts.listen.stop();
            return;
        }
        if (auto file = a.cached(url)) {
            listen_to(state, parts, url, file, "");
            return;
        }
        if (a.previewing) return;
        a.previewing = url;
        a.preview_job = kavro_core::work::Job(
            [http = host.net.http, url, dir = a.preview_dir, stand_ins, out = a.previews] {
                out->send(Previewed{url, sound_file(*http, url, dir, stand_ins).map_error(download_error)});
            },
            host.gui.window().waker());
        return;
    }
    if (a.adding || state.doc.project.kind == kavro_core::model::Kind::Lyric) return;
    start_add(parts, url, kind, "", std::nullopt,
              [http = host.net.http, url, dir = a.preview_dir, stand_ins, folder = state.doc.folder, track,
               kind]() -> tl::expected<json::Object, EditorError> {
                  auto file = sound_file(*http, url, dir, stand_ins);
                  if (!file) return tl::make_unexpected(EditorError{file.error()});
                  // The kept copy is named by the address; the address says what kind of sound it is.
                  const auto parsed = kavro_core::weburl::WebUrl::parse(url);
                  const std::string ext =
                      parsed && parsed->extension().size() > 1 ? parsed->extension().substr(1) : "mp3";
                  auto imported = kavro_media::own_music::import_music_to(folder, *file, ext, lib::add_kind(kind));
                  if (!imported) return tl::make_unexpected(EditorError{imported.error().text});
                  json::Object t = std::move(imported->first);
                  // The kept copy plays from the project; the credits name the service, author, page and licence.
                  const std::string_view source = json::str_of(track, "source").value_or("");
                  t["from"] = source == "openverse" ? "Openverse" : "Freesound";
                  for (const std::string_view key : {"title", "author", "page", "license"}) {
                      if (const json::Value* v = track.if_contains(key)) t[key] = *v;
                  }
                  return t;
              });
}

void collect_previews(Session& state, const audio::Parts& parts) {
    AudioUi& a = parts.tab;
    for (Previewed& p : a.previews->drain()) {
        // A preview stopped while it was fetched is not played when its sound comes after all.
        if (a.previewing != p.url) continue;
        a.previewing.reset();
        if (p.file) {
            listen_to(state, parts, p.url, *p.file, "");
        } else {
            state.say(p.file.error().message);
        }
    }
}

void extract_audio(Session& state, const audio::Parts& parts, const fs::path& video) {
    AudioUi& a = parts.tab;
    if (a.extracting || state.doc.project.kind == kavro_core::model::Kind::Lyric) return;
    a.extracting = true;
    a.extract_job = kavro_core::work::start(a.taken, [folder = state.doc.folder, video]() {
        Taken out{kavro_core::utf8::lossy(video.filename().string()), tl::make_unexpected(EditorError{})};
        auto done = kavro_media::own_music::extract_audio_to(folder, video);
        if (done) {
            out.sound = std::tuple{std::move(done->audio_id), std::move(done->track), done->bytes};
        } else {
            out.sound = tl::make_unexpected(EditorError{done.error().text});
        }
        return out;
    });
}

namespace {

// Takes a finished extraction into the bin; true when one was there.
bool collect_extract(const Services& host, Session& state, const audio::Parts& parts) {
    AudioUi& a = parts.tab;
    if (!a.extracting) return false;
    auto taken = a.taken->try_receive();
    if (!taken) {
        host.gui.window().repaint_after(std::chrono::milliseconds(50));
        return false;
    }
    a.extracting = false;
    if (!taken->sound) {
        state.say(taken->sound.error().message);
        return true;
    }
    const auto& [id, track, bytes] = *taken->sound;
    state.add_extracted_sound(id, track, bytes);
    state.say(fmt::format("Took the sound of {}", taken->name));
    return true;
}

}  // namespace

bool serve(const Services& host, Session& state, const audio::Parts& parts) {
    AudioUi& a = parts.tab;
    if (parts.listen.busy()) host.gui.window().repaint_after(std::chrono::milliseconds(100));
    const bool extracted = collect_extract(host, state, parts);
    if (!a.adding && a.next_add) std::exchange(a.next_add, {})();
    if (!a.adding) return extracted;
    auto added = a.added->try_receive();
    if (!added) {
        host.gui.window().repaint_after(std::chrono::milliseconds(50));
        return false;
    }
    a.adding.reset();
    ++a.adds_ended;
    a.not_placed.reset();
    if (!added->track) {
        state.say(added->track.error().message);
        a.not_placed = added->track.error().message;
        return true;
    }
    // An own file is kept in the project whether or not it finds room on the timeline: the bin lists it, so the
    // Yours shelf and the bin offer it again.
    if (added->own_bytes) state.add_own_sound(*added->track, *added->own_bytes);
    const json::Object entry{{"track", std::move(*added->track)}};
    const auto lane = added->landing ? added->landing->first : std::nullopt;
    const double start = added->landing ? added->landing->second : state.playhead_frame_start();
    const auto as = added->kind == lib::Kind::Sound ? std::optional(kavro_core::edits::music::AddKind::SoundEffect)
                                                    : std::nullopt;  // music, or a voice when the file holds speech
    const auto placed = state.add_sound(entry, lane, start, as);
    if (!placed) {
        a.not_placed = placed.error().sentence;
    } else if (!added->key.empty()) {
        note_recent(a.prefs(added->kind), added->key);
        kavro_editor::library::chips::record_use(parts.library, lib::kind_name(added->kind), added->key);
    }
    return true;
}

}  // namespace audio

}  // namespace kavro_editor::editor
