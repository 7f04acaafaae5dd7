#include "kavro_editor/prefs.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <set>

#include "kavro_core/json.h"
#include "kavro_core/presets_folder.h"
#include "kavro_editor/presets.h"
#include "kavro_os/folders.h"
#include "kavro_os/fs.h"
#include "kavro_os/keep.h"
#include "prefs_order.h"

namespace kavro_editor::prefs {
namespace {

namespace json = kavro_core::json;
namespace fs = std::filesystem;

namespace preferences = kavro_core::preferences;

// The first `most` entries of a list, each key once (the first kept): the lists are newest first.
template <typename T, typename Key>
std::vector<T> held(std::vector<T> list, std::size_t most, Key key) {
    std::set<std::string> seen;
    std::vector<T> out;
    for (auto& entry : list) {
        if (out.size() == most) break;
        if (seen.insert(std::string(key(entry))).second) out.push_back(std::move(entry));
    }
    return out;
}

std::optional<Prefs> read(const json::Object& o) {
    const auto home = preferences::home_of(o);
    if (!home) {
        return std::nullopt;
    }
    Prefs p;
    p.night = home->night.value_or(p.night);
    p.list_view = home->list_view.value_or(p.list_view);
    p.sort_asc = home->sort_asc.value_or(p.sort_asc);
    if (home->sort) {
        const auto key = sort_from_json(*home->sort);
        if (!key) {
            return std::nullopt;
        }
        p.sort = *key;
    }
    p.next_shape = home->next_shape.value_or(p.next_shape);
    p.last_opened = held(home->last_opened.value_or(p.last_opened), MAX_LAST_OPENED, [](const auto& id) { return id; });
    p.playheads = held(home->playheads.value_or(p.playheads), MAX_LAST_OPENED, [](const auto& e) { return e.first; });
    p.templates = held(home->templates.value_or(p.templates), kavro_core::templates::MAX_TEMPLATES,
                       [](const auto& t) { return t.id; });
    p.kept = json::to_text(preferences::without_home(o));
    return p;
}

// A file of `name` in `data` moved out of the way, as "{name}.{why}-{ms}" (never over an earlier one); its new name,
// or none when it couldn't be moved.
std::optional<std::string> set_aside(const fs::path& data, std::string_view name, std::string_view why = "too-large") {
    const auto moved = kavro_os::set_aside(data / name, why);
    if (!moved) return std::nullopt;
    return moved->filename().string();
}

}  // namespace

std::string_view sort_json(SortKey key) {
    switch (key) {
        case SortKey::Edited:
            return "edited";
        case SortKey::Name:
            return "name";
        case SortKey::Length:
            return "length";
        case SortKey::Size:
            return "size";
    }
    return "edited";
}

tl::expected<SortKey, EditorError> sort_from_json(std::string_view text) {
    for (const SortKey k : {SortKey::Edited, SortKey::Name, SortKey::Length, SortKey::Size}) {
        if (text == sort_json(k)) {
            return k;
        }
    }
    return tl::make_unexpected(
        EditorError{fmt::format("unknown variant `{}`, expected one of `edited`, `name`, `length`, `size`", text)});
}

Prefs Prefs::load(const fs::path& data) {
    std::optional<std::string> said;
    return load(data, said);
}

Prefs Prefs::load(const fs::path& data, std::optional<std::string>& said) {
    // Bounded before it is parsed: a parsed document takes many times the memory of its text.
    const auto text = kavro_os::read_all(data / FILE_NAME, MAX_PREFS_BYTES);
    if (!text) {
        std::error_code ec;
        if (text.error().code != EFBIG && fs::symlink_status(data / FILE_NAME, ec).type() != fs::file_type::not_found) {
            // Whatever could not be read is kept aside: the defaults are saved in its place on the next change.
            const auto aside = set_aside(data, FILE_NAME, "unreadable");
            said = aside ? fmt::format(
                               "Your preferences file couldn\u2019t be read, so it was set aside as {} and the "
                               "default preferences are in use.",
                               *aside)
                         : std::string(
                               "Your preferences file couldn\u2019t be read, so the default preferences are "
                               "in use.");
        } else if (text.error().code == EFBIG) {
            const auto aside = set_aside(data, FILE_NAME);
            said = aside ? fmt::format(
                               "Your preferences file was larger than {} MB, so it was set aside as {} "
                               "and the default preferences are in use.",
                               MAX_PREFS_BYTES >> 20, *aside)
                         : fmt::format(
                               "Your preferences file is larger than {} MB, so the default preferences are "
                               "in use.",
                               MAX_PREFS_BYTES >> 20);
        }
        return {};
    }
    // A template naming one of its keys twice is as damaged as one missing a key.
    const auto doc = kavro_core::templates::parse_with_templates(*text, MAX_PREFS_VALUES);
    if (!doc && doc.error() == kavro_core::templates::too_many_values(MAX_PREFS_VALUES)) {
        const auto aside = set_aside(data, FILE_NAME);
        said = aside ? fmt::format(
                           "Your preferences file held more than {} million values, so it was set aside as {} "
                           "and the default preferences are in use.",
                           MAX_PREFS_VALUES / 1'000'000, *aside)
                     : fmt::format(
                           "Your preferences file holds more than {} million values, so the default preferences "
                           "are in use.",
                           MAX_PREFS_VALUES / 1'000'000);
        return {};
    }
    auto prefs = doc && doc->is_object() ? read(doc->as_object()) : std::nullopt;
    if (!prefs) {
        // A damaged file is kept aside too, before the defaults are saved in its place.
        const auto aside = set_aside(data, FILE_NAME, "damaged");
        said = aside ? fmt::format(
                           "Your preferences file was damaged, so it was set aside as {} and the default "
                           "preferences are in use.",
                           *aside)
                     : std::string("Your preferences file is damaged, so the default preferences are in use.");
        return {};
    }
    return std::move(*prefs);
}

kavro_core::json::Object Prefs::document() const {
    json::Object o;
    if (const auto rest = json::parse(kept); rest && rest->is_object()) {
        o = rest->as_object();
    }
    o["night"] = night;
    o["listView"] = list_view;
    o["sort"] = sort_json(sort);
    o["sortAsc"] = sort_asc;
    o["nextShape"] = next_shape;
    json::Array ids;
    for (const auto& id : last_opened) {
        ids.emplace_back(id);
    }
    o["lastOpened"] = std::move(ids);
    json::Array heads;
    for (const auto& [id, secs] : playheads) {
        heads.emplace_back(json::Array{json::Value(id), json::num(secs)});
    }
    o["playheads"] = std::move(heads);
    o["templates"] = kavro_core::templates::write_templates(templates);
    return written_order(std::move(o), ai_voice(*this).object());
}

void Prefs::save(const fs::path& data) const {
    const json::Object o = document();
    // A failed write leaves the previous file; the preferences are written again on the next change.
    if (kavro_os::make_folders(data)) (void)kavro_os::atomic_write(data / FILE_NAME, json::to_pretty(o));
    // The presets folder's copy of the preset lists follows each save.
    (void)presets::write_if_changed(data, o);
}

std::optional<std::string> Prefs::take_folder_presets(const fs::path& data) {
    json::Object o = document();
    std::optional<std::string> said;
    if (!presets::sync_at_start(o, kavro_core::presets_folder::open(data), &said)) return said;
    // The lists taken in are of their records' form, so the document reads as before with them.
    if (auto taken = read(o)) *this = std::move(*taken);
    return said;
}

void Prefs::opened(std::string_view id) {
    std::erase(last_opened, std::string(id));
    last_opened.insert(last_opened.begin(), std::string(id));
    if (last_opened.size() > MAX_LAST_OPENED) {
        last_opened.resize(MAX_LAST_OPENED);
    }
}

void Prefs::keep_playhead(std::string_view id, double seconds) {
    std::erase_if(playheads, [&](const auto& entry) { return entry.first == id; });
    playheads.emplace(playheads.begin(), std::string(id), std::isfinite(seconds) && seconds > 0 ? seconds : 0.0);
    if (playheads.size() > MAX_LAST_OPENED) {
        playheads.resize(MAX_LAST_OPENED);
    }
}

double Prefs::playhead(std::string_view id) const {
    for (const auto& [pid, secs] : playheads) {
        if (pid == id) {
            return secs;
        }
    }
    return 0;
}

}  // namespace kavro_editor::prefs
