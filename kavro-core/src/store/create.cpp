// Making projects (script-to-video, own footage, restored from the account), renaming them and writing files
// into their folders.
#include "kavro_core/store.h"

#include "detail/text.h"
#include "kavro_core/frames.h"
#include "kavro_core/names.h"
#include "kavro_core/requires.h"
#include "kavro_core/text.h"
#include "kavro_core/voices.h"
#include "store/common.h"

#include <fmt/format.h>

#include <array>

namespace kavro_core::store {

namespace {

constexpr std::size_t MAX_ASSET_PATH_UNITS = 200;
constexpr int CREATE_TRIES = 5;
constexpr int RESTORE_TRIES = 8;

bool exists_at(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

kavro_os::IoError taken_error() { return kavro_os::os_error(EEXIST); }

/// The project folder with its standard folders; the first failure is returned and what was made stays.
fsx::Io<void> make_standard_folders(const fs::path& folder) {
    for (const char* sub : {"media", "cache", "exports"}) {
        if (auto m = kavro_os::make_folders(folder / sub); !m) return m;
    }
    return {};
}

json::Object base_options(std::string_view cut_length_mode) {
    json::Object o;
    o["orientation"] = "landscape";
    o["quality"] = "1080p";
    o["mix"] = "mix";
    o["voice"] = voices::eleven_labs(nullptr);
    o["cutLengthMode"] = cut_length_mode;
    return o;
}

void add_script_lists(json::Object& doc) {
    for (const char* key : {"phrases", "keywords", "words", "candidatesByPhrase"}) doc[key] = json::Array();
    doc["seed"] = 0;
    doc["items"] = json::Array();
    doc["duration"] = 0;
}

json::Object script_project(std::string_view id, std::string_view name, utc::Time now,
                            std::optional<std::string_view> voice_service) {
    std::string at = utc::rfc3339_ms(now);
    json::Object doc;
    doc["schemaVersion"] = 1;
    doc["id"] = id;
    doc["name"] = name;
    doc["createdAt"] = at;
    doc["updatedAt"] = at;
    doc["script"] = "";
    doc["options"] = base_options("locked");
    if (voice_service) doc["options"].as_object()["voiceService"] = *voice_service;
    add_script_lists(doc);
    return doc;
}

/// Recomputes "requires" (in place, or added last when new and not empty) and "schemaVersion" (in place).
void derive_requires(json::Object& doc) {
    json::Value whole(doc);
    auto required = requires_::requires_of(whole, {});
    auto version = requires_::schema_version_of(whole, required);
    doc["schemaVersion"] = version;
    if (!required.empty() || doc.contains("requires")) {
        json::Array list;
        for (auto& r : required) list.emplace_back(r);
        json::set(doc, "requires", std::move(list));
    }
}

}  // namespace

std::optional<std::string> checked_name(std::string_view name) {
    std::string_view trimmed = kavro_core::text::trim(name);
    std::size_t units = kavro_core::text::utf16_length(trimmed);
    if (units == 0 || units > names::MAX_PROJECT_NAME_UNITS) return std::nullopt;
    return std::string(trimmed);
}

std::string new_folder_id(std::string_view name) {
    return fmt::format("{}-{}", names::slugify(name), fsx::random_hex(3));
}

bool is_valid_asset_path(std::string_view p) {
    if (p.empty() || kavro_core::text::utf16_length(p) > MAX_ASSET_PATH_UNITS) return false;
    if (p.front() == '/' || p.find('\\') != std::string_view::npos) return false;
    if (p == "voiceover.wav") return true;
    std::size_t slash = p.find('/');
    if (slash == std::string_view::npos) return false;
    std::string_view first = p.substr(0, slash);
    const auto& folders = store::detail::ASSET_FOLDERS;
    if (std::find(folders.begin(), folders.end(), first) == folders.end()) return false;
    std::size_t i = 0;
    while (i <= p.size()) {
        std::size_t j = p.find('/', i);
        if (j == std::string_view::npos) j = p.size();
        std::string_view part = p.substr(i, j - i);
        if (part.empty() || part == "..") return false;
        i = j + 1;
    }
    return true;
}

json::Object empty_own_project(std::string_view id, std::string_view name, utc::Time now,
                               std::optional<std::string_view> frame) {
    std::string at = utc::rfc3339_ms(now);
    json::Object doc;
    doc["schemaVersion"] = 0;  // its place comes first; the value is derived last
    doc["kind"] = "own";
    doc["id"] = id;
    doc["name"] = name;
    doc["createdAt"] = at;
    doc["updatedAt"] = at;
    doc["script"] = "";
    json::Object options = base_options("free");
    json::Object canvas;
    canvas["background"] = "black";
    options["canvas"] = std::move(canvas);
    if (!frame) {
        options["frameOriginal"] = true;
    } else {
        auto r = frames::ratio(*frame);
        bool portrait = r.height > r.width;
        options["orientation"] = portrait ? "portrait" : "landscape";
        if (*frame != (portrait ? "9:16" : "16:9")) options["frame"] = *frame;
    }
    doc["options"] = std::move(options);
    add_script_lists(doc);
    derive_requires(doc);
    return doc;
}

Result<Handle> Store::make_project(std::string_view raw_name, const NewProject& how) {
    const bool own = how.own;
    const auto& frame = how.frame;
    const auto& frame_rate = how.frame_rate;
    auto name = checked_name(raw_name);
    if (!name) return tl::make_unexpected(errors::invalid_name());
    if (own && frame && !frames::is_video_frame(*frame)) return tl::make_unexpected(errors::invalid_options());
    if (auto m = kavro_os::make_folders(root_); !m) return tl::make_unexpected(errors::create_failed(m.error()));
    std::string id;
    for (int i = 0; i < CREATE_TRIES && id.empty(); ++i) {
        std::string candidate = new_folder_id(*name);
        if (!exists_at(root_ / candidate)) id = candidate;
    }
    // Never write into a folder that is already there.
    if (id.empty()) return tl::make_unexpected(errors::create_failed(taken_error()));
    fs::path folder = root_ / id;
    if (auto m = make_standard_folders(folder); !m) return tl::make_unexpected(errors::create_failed(m.error()));

    utc::Time now = now_();
    json::Object doc =
        own ? empty_own_project(id, *name, now, frame) : script_project(id, *name, now, how.voice_service);
    if (own && frame_rate && *frame_rate != 30 && frames::is_frame_rate(*frame_rate)) {
        doc["options"].as_object()["frameRate"] = json::Value(*frame_rate);
        derive_requires(doc);
    }
    json::Value written(std::move(doc));
    fs::path path = folder / "project.json";
    if (auto w = fsx::atomic_write(path, json::to_text(written)); !w) {
        return tl::make_unexpected(errors::create_failed(w.error()));
    }
    remember(id, path, written, std::nullopt);
    return Handle{id, *name, folder};
}

Result<Handle> Store::create(std::string_view name, std::optional<std::string_view> voice_service) {
    return make_project(name, NewProject{false, std::nullopt, std::nullopt, voice_service});
}

Result<Handle> Store::create_own_at(std::string_view name, std::optional<std::string_view> frame,
                                    std::optional<double> frame_rate) {
    return make_project(name, NewProject{true, frame, frame_rate, std::nullopt});
}

Result<void> Store::rename(std::string_view id, std::string_view raw_name) {
    auto name = checked_name(raw_name);
    if (!name) return tl::make_unexpected(errors::invalid_name());
    auto folder = existing_folder(id);
    if (!folder) return tl::make_unexpected(folder.error());
    fs::path path = *folder / "project.json";
    auto doc = project_file::read(path);
    auto valid = validate::validate(doc ? std::move(*doc) : json::Value(nullptr), validate::Origin::Text);
    if (!valid) return tl::make_unexpected(errors::invalid(valid.error().message));
    json::set(valid->data(), "name", json::Value(*name));
    json::set(valid->data(), "updatedAt", json::Value(utc::rfc3339_ms(now_())));
    if (auto b = fsx::link_or_copy(path, *folder / "project.json.bak"); !b) {
        return tl::make_unexpected(errors::save_failed(b.error()));
    }
    json::Value written(valid->take_data());
    if (auto w = fsx::atomic_write(path, json::to_text(written)); !w) {
        return tl::make_unexpected(errors::save_failed(w.error()));
    }
    remember(id, path, written, std::nullopt);
    return {};
}

Result<void> Store::write_asset(std::string_view id, std::string_view relative, std::string_view bytes) {
    auto folder = existing_folder(id);
    if (!folder) return tl::make_unexpected(folder.error());
    if (!is_valid_asset_path(relative)) return tl::make_unexpected(errors::invalid_path());
    if (auto w = fsx::atomic_write(*folder / relative, bytes); !w) {
        return tl::make_unexpected(errors::save_failed(w.error()));
    }
    return {};
}

Result<Restored> Store::restore_from_account(const json::Value& document, RestoreAs as) {
    auto valid = validate::validate(document);
    if (!valid || !valid->repairs.empty()) return tl::make_unexpected(errors::restore_unreadable());
    if (auto m = kavro_os::make_folders(root_); !m) return tl::make_unexpected(errors::restore_root_failed(m.error()));

    // The project's name and id are read from the document: the typed project is not needed.
    Restored out{"", std::string(json::str_of(valid->data(), "name").value_or("")), false};
    const std::string own_id(json::str_of(valid->data(), "id").value_or(""));
    const bool own_here = validate::is_project_id(own_id) && exists_at(root_ / own_id);
    if (own_here && as == RestoreAs::Own) {
        // A second project of the same one would be backed up as another project on the account: the person is
        // offered the one here, or asks for a copy.
        out.id = own_id;
        out.here = true;
        return out;
    }
    if (as == RestoreAs::Copy) {
        std::vector<std::string> taken;
        for (auto& s : list()) taken.push_back(std::move(s.name));
        out.name = names::copy_name(out.name, taken, names::MAX_PROJECT_NAME_UNITS);
        json::set(valid->data(), "name", json::Value(out.name));
    }
    if (validate::is_project_id(own_id) && !own_here && as == RestoreAs::Own) {
        out.id = own_id;
    } else {
        for (int i = 0; i < RESTORE_TRIES && out.id.empty(); ++i) {
            std::string candidate = kavro_core::text::utf16_prefix(new_folder_id(out.name), 80);
            if (!exists_at(root_ / candidate)) out.id = candidate;
        }
        if (out.id.empty()) return tl::make_unexpected(errors::restore_no_name());
        out.new_id = true;
    }

    fs::path staging = root_ / (".restore-" + fsx::random_hex(6));
    auto fail = [&](const kavro_os::IoError& e) {
        std::error_code ec;
        fs::remove_all(staging, ec);
        return tl::make_unexpected(errors::restore_failed(e));
    };
    if (auto m = make_standard_folders(staging); !m) return fail(m.error());
    json::set(valid->data(), "id", json::Value(out.id));
    if (auto w = fsx::atomic_write(staging / "project.json", json::to_pretty(json::Value(valid->take_data()))); !w) {
        return fail(w.error());
    }
    std::error_code ec;
    fs::rename(staging, root_ / out.id, ec);
    if (ec) return fail(kavro_os::os_error(ec));
    return out;
}

}  // namespace kavro_core::store
