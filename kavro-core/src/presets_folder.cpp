/*
 * Keeps the user's presets in a folder that can be changed, with the choice stored in a small file
 * in the data folder. A PresetFolder made by open carries the choice file, the current folder and
 * the default one through the other calls; keep and move_to update it in place. read and write
 * handle presets.json and let through only a fixed set of keys. move_to copies first, stores the
 * new choice next and removes the old files last, so a failure before the end leaves the old files
 * where they were.
 */
#include "kavro_core/presets_folder.h"

#include <cerrno>

#include "kavro_os/fs.h"
#include "kavro_os/keep.h"

#include "kavro_core/fsx.h"
#include "kavro_core/templates.h"
#include "kavro_core/text_presets_folder.h"
#include "kavro_core/utc.h"
#include "kavro_core/utf8.h"

#include <fmt/format.h>

#include <array>
#include <vector>

namespace kavro_core::presets_folder {

namespace {

// The only lists presets.json may hold: read drops other keys and write refuses them. A new kind
// of preset has to be added here before it can be stored.
constexpr std::array<std::string_view, 5> PRESET_KEYS = {
    text_presets_folder::TEXT_PRESETS_KEY,   "kavro.captionPresets.v1", "kavro.adjustPresets.v1",
    text_presets_folder::TEXT_NEW_TITLE_KEY, templates::PRESET_KEY,
};

// Splits a path so that spelling differences vanish: "/a//b/./c/" gives "/", "a", "b", "c". It
// works on the text alone, so ".." stays as a part and links aren't followed. The views point into
// p, which must outlive them.
std::vector<std::string_view> components(const fs::path& p) {
    std::string_view s = p.native();
    std::vector<std::string_view> out;
    // The leading "/" becomes a part of its own, so that "/a" and "a" don't compare as equal.
    if (!s.empty() && s.front() == '/') out.emplace_back("/");
    std::size_t i = 0;
    while (i <= s.size()) {
        std::size_t j = s.find('/', i);
        if (j == std::string_view::npos) j = s.size();
        std::string_view part = s.substr(i, j - i);
        if (!part.empty() && part != ".") out.push_back(part);
        i = j + 1;
    }
    return out;
}

// An error, such as a folder that may not be looked into, counts as not being a folder; the
// error_code overload keeps it from throwing.
bool is_folder(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

bool is_default(const PresetFolder& p) { return same(p.folder, p.default_folder); }

}  // namespace

bool is_preset_key(std::string_view key) {
    for (auto k : PRESET_KEYS) {
        if (k == key) return true;
    }
    return false;
}

bool same(const fs::path& a, const fs::path& b) { return components(a) == components(b); }

// True only for a folder strictly below outer: "/a/b" is inside "/a", but "/a" itself and "/ab"
// are not. Comparing whole parts, not text, is what keeps "/ab" out. The size test must come
// first, as std::equal would otherwise read past the end of i.
bool inside(const fs::path& outer, const fs::path& inner) {
    auto o = components(outer);
    auto i = components(inner);
    return i.size() > o.size() && std::equal(o.begin(), o.end(), i.begin());
}

// Merges from into to: files of the same name are overwritten and others in to are left alone. It
// stops at the first error and doesn't undo what was copied by then.
tl::expected<void, std::error_code> copy_dir(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::create_directories(to, ec);
    if (ec) return tl::make_unexpected(ec);
    fs::directory_iterator it(from, ec);
    if (ec) return tl::make_unexpected(ec);
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return tl::make_unexpected(ec);
        // Asks about the entry itself and not what a link points to, so a link to a folder isn't
        // walked into and a ring of links can't make this recurse without end.
        auto status = it->symlink_status(ec);
        if (ec) return tl::make_unexpected(ec);
        fs::path target = to / it->path().filename();
        if (fs::is_directory(status)) {
            if (auto r = copy_dir(it->path(), target); !r) return r;
        } else {
            fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing, ec);
            if (ec) return tl::make_unexpected(ec);
        }
    }
    // A failed increment turns the iterator into the end iterator, so the loop stops without
    // reaching its own check. Without this line a half-read folder would pass as fully copied.
    if (ec) return tl::make_unexpected(ec);
    return {};
}

// Falls back to the default folder when the choice file is missing, can't be read, or holds an
// empty or relative path. It doesn't test whether the chosen folder exists; state and read do
// that.
PresetFolder open(const fs::path& data_folder) {
    PresetFolder p{data_folder / CHOICE_FILE, data_folder / "presets", data_folder / "presets"};
    if (auto doc = fsx::read_json(p.file); doc && doc->is_object()) {
        auto path = json::str_of(doc->get_object(), "path");
        if (path && !path->empty() && path->front() == '/') p.folder = fs::path(std::string(*path));
    }
    return p;
}

// The default folder is reported as present even when it isn't on the disk yet; only a chosen
// folder has to exist.
FolderState state(const PresetFolder& p) {
    bool def = is_default(p);
    return FolderState{p.folder, def || is_folder(p.folder), def};
}

// No value means that the chosen folder is missing, for instance on a drive that isn't connected.
// An empty object means that the folder is fine but gave no presets. The optional said gets a
// message only for a file that is too large.
std::optional<json::Object> read(const PresetFolder& p, std::optional<std::string>* said) {
    if (!is_default(p) && !is_folder(p.folder)) return std::nullopt;
    fs::path file = p.folder / "presets.json";
    // Set aside under a name of its own (never over an earlier one), so that the next write replaces nothing.
    const auto aside = [&](std::string_view why) {
        const auto moved = kavro_os::set_aside(file, why);
        // An empty name tells the caller that the file couldn't be set aside and is still in
        // place; the message for a large file depends on this.
        return moved ? moved->filename().string() : std::string();
    };
    // No larger file is ever written here; parsing one would take many times its size in memory.
    auto bytes = kavro_os::read_all(file, MAX_PRESETS_BYTES);
    if (!bytes) {
        std::error_code ec;
        // A file that doesn't exist is the normal case before the first save, so nothing is set
        // aside for it. A file that is there but can't be read is moved away, so that the next
        // write doesn't replace it.
        if (bytes.error().code != EFBIG && fs::symlink_status(file, ec).type() != fs::file_type::not_found) {
            (void)aside("unreadable");
        } else if (bytes.error().code == EFBIG) {
            const std::string name = aside("too-large");
            if (said != nullptr) {
                *said = name.empty() ? fmt::format("The presets file is larger than {} MB, so it wasn't read.",
                                                   MAX_PRESETS_BYTES >> 20)
                                     : fmt::format(
                                           "The presets file was larger than {} MB, so it was set aside as {} and "
                                           "your presets from the preferences are in use.",
                                           MAX_PRESETS_BYTES >> 20, name);
            }
        }
        return json::Object{};
    }
    auto doc = json::parse(*bytes);
    if (!doc) {
        (void)aside("damaged");
        return json::Object{};
    }
    json::Object out;
    const json::Object* o = doc->if_object();
    const json::Value* keys = o ? o->if_contains("keys") : nullptr;
    if (keys == nullptr || !keys->is_object()) return out;
    for (const auto& kv : keys->get_object()) {
        if (is_preset_key(kv.key())) out[kv.key()] = kv.value();
    }
    return out;
}

// All checks come before the disk is touched, and one unknown key refuses the whole write. The
// lists given become the full content of the file, so a list left out here is gone from it
// afterwards.
tl::expected<void, CoreError> write(const PresetFolder& p, const json::Object& lists) {
    for (const auto& kv : lists) {
        if (!is_preset_key(kv.key())) return tl::make_unexpected(CoreError{"Unknown presets list."});
    }
    json::Object doc;
    doc["v"] = 1;
    doc["keys"] = lists;
    std::string text = json::to_text(doc);
    // The limit is the one read uses and is compared with the finished text, so a save can't
    // produce a file that the next read would set aside as too large.
    if (text.size() > MAX_PRESETS_BYTES) {
        return tl::make_unexpected(CoreError{"Your presets are too big to keep (8 MB at most)."});
    }
    // A chosen folder that has gone missing is an error and isn't made again here; otherwise
    // presets could land in an empty mount point while the real ones sit on an absent drive.
    if (!is_default(p) && !is_folder(p.folder)) {
        return tl::make_unexpected(CoreError{"Couldn't find the presets folder."});
    }
    if (!fsx::atomic_write(p.folder / "presets.json", text)) {
        return tl::make_unexpected(CoreError{"Your presets couldn't be kept."});
    }
    return {};
}

tl::expected<void, CoreError> keep(PresetFolder& p, const fs::path& folder) {
    p.folder = folder;
    // The default is stored as the absence of the choice file, which open reads back as the
    // default folder. The file may already be gone, so the result of the removal is ignored.
    if (same(folder, p.default_folder)) {
        std::error_code ec;
        fs::remove(p.file, ec);
        return {};
    }
    json::Object doc;
    doc["path"] = utf8::lossy(folder.native());
    std::string text = json::to_pretty(doc);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    if (!fsx::atomic_write(p.file, text)) return tl::make_unexpected(CoreError{"The folder couldn't be kept."});
    return {};
}

// Unchanged and UsedExisting leave the old files alone; only Moved copies and then removes them.
// Callers should read the presets again after UsedExisting, because the lists in the target may
// differ from those in use.
tl::expected<MoveOutcome, CoreError> move_to(PresetFolder& p, const fs::path& target) {
    if (target.empty() || target.native().front() != '/') return tl::make_unexpected(CoreError{"Choose a folder."});
    if (same(target, p.folder)) return MoveOutcome::Unchanged;
    // Checked both ways, since copying or clearing one folder could touch the other when they are
    // nested. "/p/new" is refused while the presets are in "/p", and so is "/p" while they are in
    // "/p/new".
    if (inside(target, p.folder) || inside(p.folder, target)) {
        return tl::make_unexpected(CoreError{"Choose a folder outside the presets folder."});
    }
    std::error_code ec;
    // Presets or a brand kit already in the target win: the folder is taken over as it is, and
    // nothing is copied over them.
    if (fs::exists(target / "presets.json", ec) || fs::exists(target / "brand" / "kit.json", ec)) {
        if (auto k = keep(p, target); !k) return tl::make_unexpected(k.error());
        return MoveOutcome::UsedExisting;
    }
    // Both values are taken now because keep changes p.folder further down, and the clean-up at
    // the end still needs the old place.
    fs::path old = p.folder;
    bool old_default = is_default(p);
    if (!kavro_os::make_folders(target)) return tl::make_unexpected(CoreError{"The folder couldn't be made."});
    // If the old folder has gone missing there is nothing to copy or remove, and the move goes on
    // with an empty target.
    bool carried = old_default || is_folder(old);
    if (carried) {
        if (fs::is_regular_file(old / "presets.json", ec)) {
            fs::copy_file(old / "presets.json", target / "presets.json", fs::copy_options::overwrite_existing, ec);
            if (ec) return tl::make_unexpected(CoreError{"The presets couldn't be copied."});
        }
        if (is_folder(old / "brand") && !copy_dir(old / "brand", target / "brand")) {
            return tl::make_unexpected(CoreError{"The brand kit couldn't be copied."});
        }
    }
    // The choice is stored after the copies succeed and before anything is deleted. If it can't be
    // stored, the function returns here with the old files still in place.
    if (auto k = keep(p, target); !k) return tl::make_unexpected(k.error());
    if (carried) {
        // Errors are ignored from here on: the new folder is complete and in use, so a leftover in
        // the old one doesn't make the move fail.
        fs::remove(old / "presets.json", ec);
        fs::remove_all(old / "brand", ec);
        if (old_default) fs::remove(old, ec);  // removes the folder only when it is empty
    }
    return MoveOutcome::Moved;
}

}  // namespace kavro_core::presets_folder
