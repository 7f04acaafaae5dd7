// Writing the project package.
#include "kavro_core/transfer.h"

#include "detail/text.h"
#include "kavro_core/fsx.h"
#include "kavro_core/media_files.h"
#include "kavro_core/model.h"
#include "kavro_core/project_file.h"
#include "kavro_core/utf8.h"
#include "transfer/zip.h"

#include <fmt/format.h>
#include <zip.h>

#include <algorithm>
#include <map>

namespace kavro_core::transfer {

namespace {

// DOS date of 1980-01-01: year 0 (counted from 1980), month 1, day 1; time 00:00:00.
constexpr zip_uint16_t DOS_DATE_1980 = (0 << 9) | (1 << 5) | 1;
constexpr zip_uint32_t JSON_LEVEL = 6;

bool is_proxy(std::string_view name) {
    return name.starts_with("cache/proxy-") && name.ends_with(".mp4") &&
           name.substr(std::string_view("cache/").size()).find('/') == std::string_view::npos;
}

bool has_entry(const std::vector<Entry>& list, std::string_view name) {
    return std::any_of(list.begin(), list.end(), [&](const Entry& e) { return e.name == name; });
}

void add_linked_media(const fs::path& project_file, std::vector<Entry>& list) {
    auto doc = kavro_core::project_file::read(project_file);
    if (!doc) return;
    std::vector<json::Object*> visuals;
    media_files::linked_visuals_mut(*doc, visuals);
    for (json::Object* o : visuals) {
        auto visual = model::read_visual(json::Object(*o));
        if (!visual) continue;
        auto local = json::str_of(visual->extra, "localPath");
        auto file = media_files::linked_file(*visual);
        if (!local || !file || !is_safe_entry(*local) || has_entry(list, *local)) continue;
        std::error_code ec;
        auto size = fs::file_size(*file, ec);
        list.push_back(Entry{*file, std::string(*local), ec ? 0 : size});
    }
}

/// Two entries whose names differ only in letter case, when there are: importing refuses such a package (some file
/// systems cannot hold both files), so it must not be written.
std::optional<std::pair<std::string, std::string>> case_twins(const std::vector<Entry>& list) {
    std::map<std::string, const std::string*> seen;
    for (const auto& e : list) {
        auto [at, fresh] = seen.emplace(kavro_core::detail::ascii_lower(e.name), &e.name);
        if (!fresh) return std::pair{*at->second, e.name};
    }
    return std::nullopt;
}

/// Writes the archive into the open file `part`; the error text on failure.
tl::expected<void, std::string> write_zip(const kavro_os::TempFile& part, const std::vector<Entry>& list) {
    detail::ZipTarget target(part.fd());
    auto opened = target.open();
    if (!opened) return tl::make_unexpected(opened.error());
    zip_t* za = *opened;
    auto fail = [&]() {
        std::string text = zip_strerror(za);
        zip_discard(za);
        return tl::make_unexpected(text);
    };
    for (const auto& e : list) {
        zip_source_t* src = zip_source_file(za, e.path.c_str(), 0, -1);
        if (src == nullptr) return fail();
        zip_int64_t idx = zip_file_add(za, e.name.c_str(), src, ZIP_FL_ENC_UTF_8);
        if (idx < 0) {
            zip_source_free(src);
            return fail();
        }
        auto i = static_cast<zip_uint64_t>(idx);
        bool json = e.name.ends_with(".json");
        if (zip_set_file_compression(za, i, json ? ZIP_CM_DEFLATE : ZIP_CM_STORE, json ? JSON_LEVEL : 0) != 0 ||
            zip_file_set_dostime(za, i, 0, DOS_DATE_1980, 0) != 0) {
            return fail();
        }
    }
    if (zip_close(za) != 0) return fail();
    return {};
}

}  // namespace

void walk(const fs::path& folder, std::string_view prefix, std::vector<Entry>& list) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return;
    std::vector<fs::directory_entry> entries;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        entries.push_back(*it);
    }
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.path().filename().native() < b.path().filename().native(); });
    for (const auto& entry : entries) {
        std::string name = fmt::format("{}/{}", prefix, kavro_core::utf8::lossy(entry.path().filename().native()));
        std::error_code e;
        auto status = entry.symlink_status(e);
        if (e) continue;
        if (fs::is_directory(status)) {
            walk(entry.path(), name, list);
        } else if (fs::is_regular_file(status) && is_safe_entry(name) && !is_proxy(name) &&
                   !kavro_os::is_temp_name(entry.path().filename().native())) {
            auto size = entry.file_size(e);
            list.push_back(Entry{entry.path(), name, e ? 0 : size});
        }
    }
}

Result<Packed> export_project(const fs::path& folder, const fs::path& destination) {
    fs::path project_file = folder / "project.json";
    auto mark = fsx::mark_of(project_file);
    if (!mark) return tl::make_unexpected(store::errors::export_missing());
    std::vector<Entry> list{Entry{project_file, "project.json", mark->len}};
    if (auto voice = fsx::mark_of(folder / "voiceover.wav")) {
        list.push_back(Entry{folder / "voiceover.wav", "voiceover.wav", voice->len});
    }
    for (const char* sub : {"media", "cache", "chats", "narration"}) walk(folder / sub, sub, list);
    add_linked_media(project_file, list);
    if (auto twins = case_twins(list)) {
        return tl::make_unexpected(store::errors::export_failed(
            fmt::format("\u201c{}\u201d and \u201c{}\u201d differ only in upper and lower case, which a project "
                        "file cannot hold \u2014 rename one of them",
                        twins->first, twins->second)));
    }
    std::uint64_t total = 0;
    for (const auto& e : list) total += e.size;

    // What earlier exports into this folder left when they were killed goes before this one writes its own: the
    // temporary files of packages (of this file's kind) alone, since the folder is the user's and others write in it.
    const fs::path parent = destination.parent_path();
    const fs::path kind = destination.extension();
    kavro_os::sweep_temp_files(parent.empty() ? fs::path(".") : parent, fs::file_time_type::clock::now(),
                               kavro_os::Earlier::Keep,
                               [&](std::string_view target) { return fs::path(target).extension() == kind; });
    auto failed = [](std::string_view text) { return tl::make_unexpected(store::errors::export_failed(text)); };
    // The package is written under this program's temporary naming, so that the file of an export killed midway is
    // known for what it is; a failure removes it.
    auto part = kavro_os::TempFile::create(destination);
    if (!part) return failed(part.error().text);
    if (auto w = write_zip(*part, list); !w) return failed(w.error());
    if (auto c = part->commit(); !c) return failed(c.error().text);
    return Packed{list.size(), total};
}

}  // namespace kavro_core::transfer
