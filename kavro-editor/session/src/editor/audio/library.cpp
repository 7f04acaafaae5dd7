/*
 * Lists the library's music and sounds as rows, narrows them to what the panel shows, and copies a
 * chosen one into the project. `catalogue` reads the folder of kept items and builds the rows from
 * the hub's index when that has entries, else from the folder alone. `shown` answers with
 * positions in that same vector, so rows must not be reordered between the two calls.
 * `library_track` takes one row whose file is on disk and returns the project's entry for it, or
 * an error worded for the user.
 */
#include "kavro_editor/editor/audio/library.h"
#include "kavro_core/format.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <map>
#include <set>
#include <utility>

#include "kavro_core/music.h"
#include "kavro_editor/editor/effects.h"
#include "kavro_editor/editor/library_files.h"
#include "kavro_editor/library/hub.h"
#include "kavro_media/own_music.h"
#include "kavro_qm/library.h"

namespace kavro_editor::editor::audio::library {
namespace {

namespace json = kavro_core::json;
namespace fs = std::filesystem;

struct Named {
    std::string_view group;
    std::string_view name;
};
// The array size is written out, so a new group needs it raised as well or the table won't
// compile. "ambient" stands in both tables because each kind is looked up in its own.
constexpr std::array<Named, 12> MUSIC_GROUPS = {{{"lofi", "Lo-fi"},
                                                 {"rock", "Rock"},
                                                 {"piano", "Piano"},
                                                 {"happy", "Happy"},
                                                 {"sad", "Sad"},
                                                 {"upbeat", "Upbeat"},
                                                 {"hiphop", "Hip hop"},
                                                 {"ambient", "Ambient"},
                                                 {"acoustic", "Acoustic"},
                                                 {"cinematic", "Cinematic"},
                                                 {"corporate", "Corporate"},
                                                 {"electronic", "Electronic"}}};
constexpr std::array<Named, 6> SOUND_GROUPS = {{{"ui", "Interface"},
                                                {"other", "Other"},
                                                {"ambient", "Ambient"},
                                                {"whoosh", "Whoosh"},
                                                {"impact", "Impact"},
                                                {"nature", "Nature"}}};

std::optional<std::string_view> meta_text(const LibRow& row, std::string_view key) {
    return row.meta ? json::str_of(*row.meta, key) : std::nullopt;
}

// Why a library sound couldn't be copied into the project, naming it: a failure of the system (a negative code, its
// number) in words of what it meant here, else the reader's own sentence after the name.
std::string not_added(std::string_view name, const kavro_media::MediaError& error) {
    const std::string head = fmt::format("\u201c{}\u201d couldn\u2019t be added.", name);
    // Codes of zero and up bring their own sentence. Negative ones are system error numbers with
    // the sign turned, hence the minus in the switch.
    if (error.code >= 0) return fmt::format("{} {}", head, error.text);
    switch (-error.code) {
        case ENOENT:
            return fmt::format("{} Its file is no longer on this computer; add it again to download it.", head);
        case ENOSPC:
        case EDQUOT:
            return fmt::format("{} The disk is full.", head);
        case EACCES:
        case EPERM:
        case EROFS:
            return fmt::format("{} Kavro may not write in the project\u2019s folder.", head);
        default:
            return fmt::format("{} Its file couldn\u2019t be copied into the project.", head);
    }
}

}  // namespace

std::string_view kind_name(Kind kind) { return kind == Kind::Music ? "music" : "sound"; }

kavro_core::edits::music::AddKind add_kind(Kind kind) {
    using kavro_core::edits::music::AddKind;
    return kind == Kind::Sound ? AddKind::SoundEffect : AddKind::Music;
}

// Joins what is known with middle dots: author, licence name, length. Empty or missing names are
// left out so no stray dot appears, while the length is shown even without meta, as that of 0
// seconds.
std::string LibRow::sub() const {
    std::vector<std::string> parts;
    if (!author.empty()) parts.push_back(author);
    if (meta) {
        if (const auto* licence = meta->if_contains("license"); licence != nullptr && licence->is_object()) {
            if (const auto name = json::str_of(licence->get_object(), "name"); name && !name->empty()) {
                parts.emplace_back(*name);
            }
        }
    }
    const double d = meta ? json::num_of(*meta, "duration").value_or(0) : 0;
    parts.push_back(kavro_core::format::length_text(d));
    return fmt::format("{}", fmt::join(parts, " \u00b7 "));
}

// The ending follows the MIME type, and an empty or unlisted type counts as mp3. `library_track`
// hands it to the import along with the file.
std::string_view LibRow::ext() const {
    if (mime == "audio/mp4") return "m4a";
    if (mime == "audio/wav") return "wav";
    return "mp3";
}

std::string LibRow::preview_key() const { return "lib:" + id; }

// A path alone isn't enough, as the file it names may be gone; the payload is looked for on each
// call.
bool LibRow::kept() const { return file && kavro_editor::library::payload_here(*file); }

std::vector<LibRow> rows(const kavro_core::library::Library& library, const std::optional<fs::path>& folder,
                         Kind kind) {
    std::vector<LibRow> out;
    for (const auto& item : library.of_kind(kind_name(kind))) {
        // Items without a data file that may be shown get no row.
        const auto file = library_files::shown_data_file(item->data);
        if (!file) continue;
        const json::Object* data = item->data.if_object();
        LibRow row;
        row.id = std::string(json::str_of(*data, "id").value_or(""));
        // An item without an app id gets a key made from its own id, so "rain" becomes "dl:rain".
        // `shown` matches rows to the chips' lists by this key.
        row.key = item->app_id ? *item->app_id : "dl:" + row.id;
        row.name = item->name;
        row.group = item->group;
        if (const auto type = json::str_of(*data, "type")) row.mime = std::string(*type);
        if (const auto* meta = data->if_contains("meta"); meta != nullptr && meta->is_object()) {
            row.meta = meta->get_object();
            row.author = std::string(json::str_of(*row.meta, "author").value_or(""));
        }
        // Without a folder the rows are still listed but have no file, and `library_track` refuses
        // such a row.
        if (folder) {
            row.file = library_files::file_inside(*folder, *file);
            row.picture = library_files::preview_of(*folder, row.id, item->version);
        }
        out.push_back(std::move(row));
    }
    return out;
}

// Looks in two places: first the payload found with the kept item, then the path named in the
// item's data, resolved inside the kept folder. With no folder set the second isn't tried, and an
// item that isn't kept gives nothing.
std::optional<fs::path> kept_file(const kavro_core::library::Library& kept, Kind kind, std::string_view key) {
    const auto item = kavro_editor::library::kept_item(kept, kind_name(kind), key);
    if (!item) return std::nullopt;
    // A downloaded item's payload sits beside its item file (looked at again by `kept_item`, as it may have gone).
    if (item->file) return item->file;
    const auto file = kept.folder.empty() ? std::nullopt : library_files::shown_data_file(item->data);
    return file ? library_files::file_inside(kept.folder, *file) : std::nullopt;
}

std::vector<LibRow> rows(const kavro_editor::library::Index& index, const kavro_core::library::Library* kept,
                         Kind kind) {
    std::vector<LibRow> out;
    const std::string_view wanted = kind_name(kind);
    for (const auto& entry : index.rows()) {
        // An entry needs the wanted kind, leave to be shown, a file and the "data" engine; failing
        // one of these drops it without a word.
        if (entry.kind != wanted || !entry.shown || !entry.file || entry.engine != "data") continue;
        LibRow row;
        row.id = entry.id;
        row.key = entry.key();
        row.name = entry.name;
        row.group = entry.group;
        if (!entry.file->type.empty()) row.mime = entry.file->type;
        if (entry.meta) {
            row.meta = *entry.meta;
            row.author = std::string(json::str_of(*row.meta, "author").value_or(""));
        }
        // The index tells what exists, the kept library what is on this computer. Without the
        // latter each row's file stays empty, so `kept` answers false for it.
        if (kept != nullptr) {
            row.file = kept_file(*kept, kind, row.key);
            row.picture = kavro_editor::library::picture_of(*kept, entry);
        }
        out.push_back(std::move(row));
    }
    return out;
}

std::vector<LibRow> catalogue(const kavro_editor::library::LibraryHub* hub, const fs::path& data_folder, Kind kind) {
    const fs::path folder = data_folder / "library";
    auto kept = kavro_qm::library::read_item_folder(folder);
    // The folder is filled in even when the read gave none, because `kept_file` skips the path in
    // an item's data while the folder is empty.
    if (kept.folder.empty()) kept.folder = folder;
    const auto index = hub != nullptr ? hub->index() : nullptr;
    // A missing hub, a missing index and an empty index all lead to the items on disk, so kept
    // sounds can still be listed.
    return index && !index->empty() ? rows(*index, &kept, kind) : rows(kept, folder, kind);
}

// A group found in the kind's table gets its fixed name, and one that isn't there is capitalised,
// so new groups can show up without a change here. No group gives an empty name.
std::string group_name(Kind kind, std::string_view group) {
    if (group.empty()) return {};
    const auto scan = [&](const auto& table) -> std::optional<std::string> {
        for (const auto& g : table) {
            if (g.group == group) return std::string(g.name);
        }
        return std::nullopt;
    };
    auto known = kind == Kind::Music ? scan(MUSIC_GROUPS) : scan(SOUND_GROUPS);
    return known ? std::move(*known) : effects::capitalised(group);
}

// Groups keep the order in which the rows first mention them. An empty group is kept like the
// others, and `group_name` turns it into empty text.
std::vector<std::string> groups(const std::vector<LibRow>& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows) {
        if (std::find(out.begin(), out.end(), row.group) == out.end()) out.push_back(row.group);
    }
    return out;
}

// The search text is matched against name and author together. `chips` is taken by value because
// its ids are replaced below.
std::vector<std::size_t> shown(const std::vector<LibRow>& rows, const Filter& filter,
                               kavro_core::library_uses::ChipInput chips) {
    std::vector<bool> match(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        match[i] = library_files::words_match(rows[i].name + " " + rows[i].author, filter.text);
    }
    std::vector<std::size_t> out;
    // The group filter counts under All only; the other chips ignore it and take their order from
    // the uses.
    if (filter.chip == Chip::All) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (match[i] && (!filter.group || rows[i].group == *filter.group)) out.push_back(i);
        }
        return out;
    }
    // The matching rows' keys in the chip's order; a key shows its first matching row once.
    chips.ids.clear();
    // The map's keys are views into the rows' own strings, which stay put for the whole call.
    std::map<std::string_view, std::size_t> row_of;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!match[i]) continue;
        chips.ids.push_back(rows[i].key);
        row_of.emplace(rows[i].key, i);
    }
    // The chip's enum value is passed on as a number, so reordering `Chip` would change which list
    // comes back. No order at all shows nothing.
    const auto order = kavro_core::library_uses::chip_order(static_cast<std::size_t>(filter.chip), chips);
    std::set<std::size_t> taken;
    for (const auto& key : order.value_or(std::vector<std::string>{})) {
        const auto it = row_of.find(key);
        // Keys with no matching row are dropped, and `taken` keeps a key that comes up twice from
        // showing its row twice.
        if (it != row_of.end() && taken.insert(it->second).second) out.push_back(it->second);
    }
    return out;
}

std::string download_failed(std::string_view name) {
    return fmt::format("\u201c{}\u201d couldn\u2019t be downloaded. Try again in a moment.", name);
}

// The file is copied first, as the entry is built on what the import returns; title, author, page
// and licence are then added from the row. A caller gets either a complete entry or an error.
tl::expected<json::Object, EditorError> library_track(const fs::path& project, const LibRow& row, Kind kind) {
    if (!row.file) return tl::make_unexpected(EditorError{download_failed(row.name)});
    auto imported = kavro_media::own_music::import_music_to(project, *row.file, row.ext(), add_kind(kind));
    if (!imported) return tl::make_unexpected(EditorError{not_added(row.name, imported.error())});
    json::Object entry = std::move(imported->first);
    entry["title"] = row.name;
    entry["author"] = std::string(meta_text(row, "author").value_or(""));
    if (const auto page = meta_text(row, "page")) {
        entry["page"] = std::string(*page);
    } else {
        // A missing page is written as null, so the key is present either way.
        entry["page"] = nullptr;
    }
    if (const auto* licence = row.meta ? row.meta->if_contains("license") : nullptr;
        licence != nullptr && licence->is_object()) {
        const auto from = meta_text(row, "from");
        // The source is stored only along with a licence, and a missing or empty one gets a fixed
        // library name.
        entry["from"] = from && !from->empty() ? std::string(*from) : std::string("Kavro library");
        entry["license"] = *licence;
    }
    // The finished entry must read back as a track. By now the sound is already copied, so a
    // refusal also removes the copy, or it would stay in the project with no entry. A failed
    // removal is ignored, and the error code overload keeps it from throwing.
    if (!kavro_core::music::track_of(json::Value(entry))) {
        std::error_code ec;
        if (const auto url = json::str_of(entry, "url")) fs::remove(project / std::string(*url), ec);
        return tl::make_unexpected(EditorError{download_failed(row.name)});
    }
    return entry;
}

}  // namespace kavro_editor::editor::audio::library
