// Reading picked files into project media, and the single-file record builders.
#include "kavro_media/import.h"
#include "kavro_os/system_words.h"

#include "kavro_core/utf8.h"
#include "kavro_os/temp_folder.h"

#include "detail/files.h"
#include "detail/image.h"
#include "detail/text.h"
#include "kavro_media/own_music.h"
#include "kavro_media/probe.h"

#include <kavro_core/fsx.h>
#include <kavro_core/media_files.h>
#include <kavro_core/names.h>
#include <kavro_core/store.h>
#include <kavro_core/text.h>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <optional>
#include <system_error>

namespace kavro_media::import {

using namespace kavro_media::detail;
using probe::MediaFacts;

namespace {

const std::string VIDEO_UNREADABLE(probe::sentence(probe::ProbeError::UnreadableVideo));
// A file of a kind the import takes neither as a picture, a video nor a sound.
constexpr std::string_view NOT_TAKEN =
    "Use a JPEG, PNG or WebP picture, an MP4, MOV or WebM video, or an MP3, M4A or WAV sound.";
const std::string PICTURE_UNREADABLE(probe::sentence(probe::ProbeError::UnreadablePicture));

std::string name_text(const std::filesystem::path& p) { return kavro_core::utf8::lossy(file_name_of(p).value_or("")); }

// The own-file record in its key order.
json::Object record(const std::string& id, const MediaFacts& facts, std::string_view creator, const std::string& thumb,
                    const std::string& local_path, const std::optional<std::string>& linked) {
    json::Object o;
    o["id"] = id;
    o["kind"] = facts.video ? "video" : "image";
    o["pexelsId"] = 0;
    o["query"] = "";
    o["sourceUrl"] = "";
    o["creatorName"] = kavro_core::text::utf16_prefix(creator, 120);
    o["creatorUrl"] = "";
    o["thumbnailUrl"] = thumb;
    o["width"] = facts.width;
    o["height"] = facts.height;
    o["source"] = "local";
    o["localPath"] = local_path;
    if (linked) o["linkedPath"] = *linked;
    if (facts.video && facts.duration) o["durationSeconds"] = json::num(*facts.duration);
    if (facts.fps) o["frameRate"] = json::num(std::round(*facts.fps * 1000.0) / 1000.0);
    return o;
}

tl::expected<model::Visual, MediaError> as_visual(json::Object o) {
    auto v = model::read_visual(std::move(o));
    if (!v) return tl::make_unexpected(plain(v.error().message));
    return std::move(*v);
}

json::Object bin_of(std::int64_t added_at, std::uint64_t bytes) {
    json::Object b;
    b["addedAt"] = added_at;
    b["bytes"] = bytes;
    return b;
}

// A file a person picked that is no file Kavro can read (gone since, a folder where it was, a pipe, a loop of links,
// one it may not read), said as what it is and naming it; the probe's sentences are for a file that is there and
// can't be read as a picture or a video.
std::optional<MediaError> not_here(const std::filesystem::path& file) { return not_a_file(file); }

// Probe and thumbnail of one picture or video, with the sentence of the first failure.
tl::expected<std::pair<MediaFacts, std::string>, MediaError> facts_and_thumb(const std::filesystem::path& file,
                                                                             bool always_video_sentence = false) {
    auto facts = probe::probe(file);
    if (!facts) return tl::make_unexpected(plain(std::string(probe::sentence(facts.error()))));
    auto thumb = probe::thumbnail_data_url(file, *facts);
    if (!thumb)
        return tl::make_unexpected(
            plain(facts->video || always_video_sentence ? VIDEO_UNREADABLE : PICTURE_UNREADABLE));
    return std::make_pair(*facts, std::move(*thumb));
}

// A relative path of plain names only: no root, no "." or ".." anywhere, not empty.
bool plain_relative(const std::filesystem::path& p) {
    if (p.empty() || p.has_root_path()) return false;
    for (const auto& part : p) {
        if (part == "." || part == ".." || part.empty()) return false;
    }
    return true;
}

}  // namespace

std::string random_id() { return "local-" + own_music::hex12(); }

namespace {

// Where a picture or film is kept: copied into the project's media, or linked where it is.
struct KeptMedia {
    std::string id;
    std::string local_path;
    std::optional<std::string> linked;
    std::uint64_t size = 0;
};

// The file's bytes written into the project's media under a new id.
tl::expected<KeptMedia, std::string> copied_in(Store& store, std::string_view project_id,
                                               const std::filesystem::path& file, std::string_view ext) {
    auto bytes = read_bytes(file, probe::MAX_MEDIA_BYTES);
    if (!bytes) return tl::make_unexpected(bytes.error().text);
    KeptMedia kept;
    kept.id = random_id();
    kept.local_path = fmt::format("media/{}.{}", kept.id, ext);
    std::string_view data(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    if (auto w = store.write_asset(project_id, kept.local_path, data); !w)
        return tl::make_unexpected(w.error().message);
    kept.size = bytes->size();
    return kept;
}

// The file linked where it is: its real path and its size, under a new id.
tl::expected<KeptMedia, std::string> linked_where_it_is(const std::filesystem::path& file, std::string_view ext) {
    std::error_code ec;
    auto canonical = std::filesystem::canonical(file, ec);
    if (ec) return tl::make_unexpected(io_error(file, ec).text);
    KeptMedia kept;
    kept.size = std::filesystem::file_size(canonical, ec);
    if (ec) return tl::make_unexpected(io_error(file, ec).text);
    kept.id = random_id();
    kept.local_path = fmt::format("media/{}.{}", kept.id, ext);
    kept.linked = canonical.string();
    return kept;
}

// A sound file taken in as the project's own music: its entry for the sounds.
tl::expected<json::Object, std::string> music_entry(Store& store, std::string_view project_id,
                                                    const std::filesystem::path& picked, std::int64_t added_at) {
    auto music = own_music::import_music(store, project_id, picked);
    if (!music) return tl::make_unexpected(music.error().text);
    json::Object entry;
    entry["id"] = own_music::audio_id_of(music->first).value_or("");
    entry["track"] = std::move(music->first);
    entry["bin"] = bin_of(added_at, music->second);
    return entry;
}

}  // namespace

ReadFiles read_files_as(Store& store, std::string_view project_id, const std::vector<std::filesystem::path>& paths,
                        std::size_t room, Placement placement, heic::Converter& heic) {
    const std::int64_t added_at =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // Converted HEIC pictures are read from a scratch folder of this call, removed with everything in it when
    // the call ends; imports running side by side never share one.
    std::optional<kavro_os::folders::TempFolder> heic_folder;
    ReadFiles out;
    for (const std::filesystem::path& picked : own_music::pair_live_photos(paths)) {
        std::string name = name_text(picked);
        auto fail = [&](std::string sentence) { out.failed.push_back({name, std::move(sentence)}); };
        if (own_music::is_sound_file(picked)) {
            auto entry = music_entry(store, project_id, picked, added_at);
            if (!entry) {
                fail(std::move(entry.error()));
                continue;
            }
            out.sounds.push_back(std::move(*entry));
            continue;
        }
        if (out.visuals.size() >= room) {
            fail(fmt::format("The media bin holds {} files at most.", BIN_LIMIT));
            continue;
        }
        std::filesystem::path file = picked;
        std::string creator = name;
        Placement place = placement;
        if (own_music::is_heic(picked)) {
            if (!heic_folder) heic_folder.emplace("kavro-heic");
            auto jpeg = own_music::heic_as_jpeg(picked, heic_folder->path(), heic);
            if (!jpeg) {
                fail(std::string(kavro_os::words::HEIC_UNREAD));
                continue;
            }
            file = *jpeg;
            creator = name_text(file);
            place = Placement::Copy;
        }
        // What an import takes is said whole: it takes sounds as well as pictures and videos.
        if (!probe::kind_by_name(file)) {
            fail(std::string(NOT_TAKEN));
            continue;
        }
        if (const auto gone = not_here(file)) {
            fail(gone->text);
            continue;
        }
        auto ft = facts_and_thumb(file);
        if (!ft) {
            fail(ft.error().text);
            continue;
        }
        const auto& [facts, thumb] = *ft;
        auto kept = place == Placement::Copy ? copied_in(store, project_id, file, facts.ext)
                                             : linked_where_it_is(file, facts.ext);
        if (!kept) {
            fail(std::move(kept.error()));
            continue;
        }
        auto visual = as_visual(record(kept->id, facts, creator, thumb, kept->local_path, kept->linked));
        if (!visual) {
            fail(visual.error().text);
            continue;
        }
        json::Object entry = model::write_visual(*visual);
        entry["bin"] = bin_of(added_at, kept->size);
        out.visuals.push_back(std::move(*visual));
        out.bin_entries.push_back(std::move(entry));
    }
    return out;
}

tl::expected<model::Visual, MediaError> own_visual_into(const std::filesystem::path& folder,
                                                        const std::filesystem::path& path) {
    if (auto gone = not_here(path)) return tl::make_unexpected(std::move(*gone));
    auto ft = facts_and_thumb(path);
    if (!ft) return tl::make_unexpected(ft.error());
    const auto& [facts, thumb] = *ft;
    auto bytes = read_bytes(path, probe::MAX_MEDIA_BYTES);
    if (!bytes) return tl::make_unexpected(bytes.error());
    std::string id = random_id();
    std::string local_path = fmt::format("media/{}.{}", id, facts.ext);
    if (auto w = write_atomically(folder / local_path, *bytes); !w) return tl::make_unexpected(w.error());
    return as_visual(record(id, facts, name_text(path), thumb, local_path, std::nullopt));
}

tl::expected<std::pair<model::Visual, std::uint64_t>, MediaError> visual_in_project(
    const std::filesystem::path& folder, const std::filesystem::path& relative, std::string_view display_name) {
    // A recording's place comes from its caller; it must not lead out of the project folder.
    if (!plain_relative(relative)) return tl::make_unexpected(plain(VIDEO_UNREADABLE));
    std::filesystem::path full = folder / relative;
    auto ft = facts_and_thumb(full, true);
    if (!ft) return tl::make_unexpected(ft.error());
    const auto& [facts, thumb] = *ft;
    std::error_code ec;
    std::uint64_t size = std::filesystem::file_size(full, ec);
    if (ec) return tl::make_unexpected(io_error(full, ec));
    std::string id = stem_of(relative).value_or("");
    if (id.empty()) id = random_id();
    auto v = as_visual(
        record(kavro_core::utf8::lossy(id), facts, display_name, thumb, relative.generic_string(), std::nullopt));
    if (!v) return tl::make_unexpected(v.error());
    return std::make_pair(std::move(*v), size);
}

namespace {

// Whether the regular file `path` holds exactly `bytes`.
bool holds_bytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec) || std::filesystem::file_size(path, ec) != bytes.size() || ec) {
        return false;
    }
    const auto held = read_bytes(path, bytes.size());
    return held && std::equal(held->begin(), held->end(), bytes.begin(), bytes.end());
}

}  // namespace

tl::expected<StoredPicture, MediaError> store_picture(const std::filesystem::path& folder,
                                                      std::span<const std::uint8_t> bytes, std::string_view ext,
                                                      std::string_view display_name) {
    const MediaError unreadable = plain("This file couldn\u2019t be read as a picture.");
    // The extension becomes part of a file name: letters and digits only, so it can never name another place.
    bool plain_ext = !ext.empty() && ext.size() <= 8;
    for (char c : ext) plain_ext = plain_ext && std::isalnum(static_cast<unsigned char>(c)) != 0;
    if (!plain_ext) return tl::make_unexpected(unreadable);
    auto format = format_of_bytes(bytes);
    auto pic = format ? decode_image(bytes, *format) : std::nullopt;
    if (!pic) return tl::make_unexpected(unreadable);
    Size s = fit_box(pic->width, pic->height, 320);
    auto thumb = jpeg_data_url(resize_triangle(*pic, s.width, s.height));
    if (!thumb) return tl::make_unexpected(plain("The thumbnail could not be encoded as JPEG."));
    const auto digest = kavro_core::fsx::sha256_hex({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    std::string id = digest ? "local-" + digest->substr(0, 12) : random_id();
    std::string local_path = fmt::format("media/{}.{}", id, ext);
    bool written = false;
    if (!holds_bytes(folder / local_path, bytes)) {
        std::error_code ec;
        if (std::filesystem::exists(folder / local_path, ec)) {
            // Another file holds the name: it is never replaced.
            id = random_id();
            local_path = fmt::format("media/{}.{}", id, ext);
        }
        if (auto w = write_atomically(folder / local_path, bytes); !w) return tl::make_unexpected(w.error());
        written = true;
    }
    MediaFacts facts;
    facts.width = pic->width;
    facts.height = pic->height;
    auto visual = as_visual(record(id, facts, display_name, *thumb, local_path, std::nullopt));
    if (!visual) return tl::make_unexpected(visual.error());
    return StoredPicture{std::move(*visual), written};
}

tl::expected<model::Visual, MediaError> own_picture(const std::filesystem::path& folder,
                                                    std::span<const std::uint8_t> bytes, std::string_view ext,
                                                    std::string_view display_name) {
    return store_picture(folder, bytes, ext, display_name).map([](StoredPicture p) { return std::move(p.visual); });
}

namespace {

constexpr std::size_t COPY_CHUNK = std::size_t{1} << 20;

// Whether two regular files hold the same bytes.
bool same_bytes(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(a, ec);
    if (ec || std::filesystem::file_size(b, ec) != size || ec) return false;
    std::ifstream x(a, std::ios::binary);
    std::ifstream y(b, std::ios::binary);
    std::vector<char> bx(COPY_CHUNK);
    std::vector<char> by(COPY_CHUNK);
    while (x && y) {
        x.read(bx.data(), static_cast<std::streamsize>(bx.size()));
        y.read(by.data(), static_cast<std::streamsize>(by.size()));
        if (x.gcount() != y.gcount() || !std::equal(bx.begin(), bx.begin() + x.gcount(), by.begin())) return false;
    }
    return x.eof() && y.eof();
}

// Whether `place`, with the links of its existing folders followed, lies inside `folder`.
bool stays_inside(const std::filesystem::path& folder, const std::filesystem::path& place) {
    std::error_code ec;
    const auto root = std::filesystem::weakly_canonical(folder, ec);
    if (ec) return false;
    const auto real = std::filesystem::weakly_canonical(place, ec);
    if (ec) return false;
    const auto [r, p] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
    return r == root.end() && p != real.end();
}

// "clip-2.mp4", "clip-3.mp4" … beside `rel`: the first name nothing in the project folder uses yet.
std::filesystem::path free_name(const std::filesystem::path& folder, const std::filesystem::path& rel) {
    const std::string stem = rel.stem().string();
    const std::string ext = rel.extension().string();
    for (int n = 2;; ++n) {
        const auto candidate = rel.parent_path() / fmt::format("{}-{}{}", stem, n, ext);
        std::error_code ec;
        // A name is free when nothing, not even a broken link, stands there.
        const auto status = std::filesystem::symlink_status(folder / candidate, ec);
        if (status.type() == std::filesystem::file_type::not_found) return candidate;
    }
}

enum class Copied : std::uint8_t { Done, Failed, Stopped };

CopiedIn stopped_run() {
    CopiedIn out;
    out.cancelled = true;
    return out;
}

// Copies `from` to `to` through a temporary file beside it that is removed unless the copy ends whole.
Copied copy_whole(const std::filesystem::path& from, const std::filesystem::path& to, const std::stop_token& stop,
                  const std::function<void(std::uint64_t)>& advanced) {
    auto temp = kavro_os::TempFile::create(to);
    if (!temp) return Copied::Failed;
    std::ifstream in(from, std::ios::binary);
    if (!in) return Copied::Failed;
    std::vector<char> chunk(COPY_CHUNK);
    while (in) {
        if (stop.stop_requested()) return Copied::Stopped;
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        const auto n = static_cast<std::size_t>(in.gcount());
        if (n == 0) break;
        if (!temp->write(std::string_view(chunk.data(), n))) return Copied::Failed;
        advanced(n);
    }
    if (in.bad()) return Copied::Failed;
    if (stop.stop_requested()) return Copied::Stopped;
    return temp->commit() ? Copied::Done : Copied::Failed;
}

// One linked record and what copying it needs.
struct Planned {
    json::Object* record = nullptr;
    std::string shown;                            // the outside file's name, for the not-found list
    std::optional<std::filesystem::path> source;  // the outside file, when it can be read
    std::filesystem::path rel;                    // its place inside the project
};

std::vector<Planned> plan_copies(json::Value& project, std::uint64_t& total) {
    std::vector<json::Object*> linked;
    kavro_core::media_files::linked_visuals_mut(project, linked);
    std::vector<Planned> out;
    for (json::Object* v : linked) {
        const auto paths = kavro_core::media_files::link_paths(*v);
        if (!paths) continue;
        Planned p;
        p.record = v;
        const std::filesystem::path from{std::string(paths->linked)};
        auto name = file_name_of(from);
        p.shown = name ? kavro_core::utf8::lossy(*name) : std::string(paths->linked);
        p.rel = std::filesystem::path(std::string(paths->local));
        // Only an absolute link to an existing picture or video file is read.
        auto visual = model::read_visual(json::Object(*v));
        p.source = visual ? kavro_core::media_files::linked_file(*visual) : std::nullopt;
        std::error_code ec;
        if (p.source) total += std::filesystem::file_size(*p.source, ec);
        out.push_back(std::move(p));
    }
    return out;
}

// One planned file copied into the project folder, or taken as the copy already there: Failed when it can be
// neither, Stopped when the run was stopped part way through it.
Copied bring_in(const std::filesystem::path& folder, Planned& p, const std::stop_token& stop,
                const std::function<void(std::uint64_t)>& advanced, std::vector<std::filesystem::path>& made) {
    std::filesystem::path dest = folder / p.rel;
    std::error_code ec;
    // Both places come from the document: the copy must land inside the project folder.
    if (!plain_relative(p.rel) || !stays_inside(folder, dest.parent_path() / "x")) return Copied::Failed;
    if (std::filesystem::is_regular_file(dest, ec)) {
        // A file already there is the copy when it holds the same bytes, or when the outside file is gone.
        if (!p.source || same_bytes(*p.source, dest)) {
            if (p.source) advanced(std::filesystem::file_size(*p.source, ec));
            return Copied::Done;
        }
        p.rel = free_name(folder, p.rel);
        dest = folder / p.rel;
    }
    if (!p.source) return Copied::Failed;
    if (!kavro_os::make_folders(dest.parent_path()) || !stays_inside(folder, dest)) return Copied::Failed;
    const Copied copied = copy_whole(*p.source, dest, stop, advanced);
    if (copied == Copied::Done) made.push_back(dest);
    return copied;
}

// The record now names its copy in the project folder, and the copy is counted among those placed.
void mark_copied(CopiedIn& out, const Planned& p) {
    out.placed.push_back({std::string(json::str_of(*p.record, "linkedPath").value_or("")),
                          std::string(json::str_of(*p.record, "localPath").value_or("")), p.rel.generic_string()});
    json::set(*p.record, "localPath", json::Value(p.rel.generic_string()));
    json::remove(*p.record, "linkedPath");
    ++out.copied;
}

}  // namespace

CopiedIn copy_linked_in(const std::filesystem::path& folder, json::Value& project, const std::stop_token& stop,
                        const std::function<void(float)>& progress) {
    CopiedIn out;
    // The run works on a copy: a stopped run gives the document back untouched.
    json::Value work = project;
    std::uint64_t total = 0;
    std::vector<Planned> plan = plan_copies(work, total);
    std::uint64_t done_bytes = 0;
    const auto advanced = [&](std::uint64_t n) {
        done_bytes += n;
        if (progress && total > 0) {
            progress(static_cast<float>(static_cast<double>(done_bytes) / static_cast<double>(total)));
        }
    };
    std::vector<std::filesystem::path> made;
    const auto undo_made = [&] {
        std::error_code ec;
        for (const auto& file : made) std::filesystem::remove(file, ec);
    };
    for (auto& p : plan) {
        if (stop.stop_requested()) {
            undo_made();
            return stopped_run();
        }
        const Copied brought = bring_in(folder, p, stop, advanced, made);
        if (brought == Copied::Stopped) {
            undo_made();
            return stopped_run();
        }
        if (brought == Copied::Failed) {
            out.failed.push_back(p.shown);
            continue;
        }
        mark_copied(out, p);
    }
    if (progress) progress(1.0F);
    project = std::move(work);
    return out;
}

}  // namespace kavro_media::import
