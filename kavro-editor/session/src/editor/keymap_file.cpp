// The keymap's file form: reading it (each field checked, one clear sentence for what is wrong), writing it, the
// problems of a keymap and installing a kept one.
#include "kavro_editor/editor/keymap.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>

#include "kavro_core/json.h"
#include "kavro_core/preferences.h"

#include "editor/keymap_rows.h"

namespace kavro_editor::editor::keymap {
namespace {

namespace json = kavro_core::json;
using detail::has;

}  // namespace

namespace {

// Checks only that the value is a list of strings; whether each one names a real key is left to
// `problems`.
tl::expected<std::vector<std::string>, EditorError> read_combos(const json::Value& v) {
    auto list = json::read_strings(v);
    if (!list) {
        return tl::make_unexpected(EditorError{list.error().message});
    }
    return std::move(*list);
}

// Ids that are not in the table are kept here, so that `problems` can still name them.
tl::expected<void, EditorError> read_keys(const json::Value& v, Keymap& out) {
    const auto* o = v.if_object();
    if (o == nullptr) {
        return tl::make_unexpected(EditorError{json::wrong_type(v, "a map").message});
    }
    for (const auto& [id, combos] : *o) {
        auto list = read_combos(combos);
        if (!list) {
            return tl::make_unexpected(list.error());
        }
        // Cut without a word; `install` goes back to the stored JSON to report it.
        if (list->size() > MOST_KEYS) {
            list->resize(MOST_KEYS);
        }
        out.keys[std::string(id)] = std::move(*list);
    }
    return {};
}

tl::expected<void, EditorError> read_order(const json::Value& v, Keymap& out) {
    auto list = read_combos(v);
    if (!list) {
        return tl::make_unexpected(list.error());
    }
    out.order = std::move(*list);
    return {};
}

// Null is a valid value and means that no set is recorded, which is also how to_json_text writes
// it.
tl::expected<void, EditorError> read_from(const json::Value& v, Keymap& out) {
    if (v.is_null()) {
        out.from.reset();
        return {};
    }
    if (!v.is_string()) {
        return tl::make_unexpected(EditorError{json::wrong_type(v, "a string").message});
    }
    out.from = std::string(v.as_string());
    return {};
}

}  // namespace

// Accepts an object with named fields or an array with the fields by position. Missing fields keep
// their defaults and unknown names are ignored, but the first field of a wrong type fails the
// whole read.
tl::expected<Keymap, EditorError> read(const boost::json::value& v) {
    Keymap out;
    using Field = tl::expected<void, EditorError> (*)(const json::Value&, Keymap&);
    // The array form relies on this order: position 0 is `keys`, 1 is `order` and 2 is `from`.
    static constexpr std::pair<std::string_view, Field> FIELDS[] = {
        {"keys", read_keys}, {"order", read_order}, {"from", read_from}};
    if (const auto* o = v.if_object()) {
        for (const auto& [key, read_field] : FIELDS) {
            if (const auto* field = o->if_contains(key)) {
                if (auto done = read_field(*field, out); !done) {
                    return tl::make_unexpected(std::move(done.error()));
                }
            }
        }
        return out;
    }
    if (const auto* a = v.if_array()) {
        // This limit has to match the number of entries in FIELDS, which is indexed by position
        // below.
        if (a->size() > 3) {
            return tl::make_unexpected(
                EditorError{json::invalid_length(a->size(), "struct Keymap with 3 elements").message});
        }
        for (std::size_t i = 0; i < a->size(); ++i) {
            if (auto done = FIELDS[i].second((*a)[i], out); !done) {
                return tl::make_unexpected(std::move(done.error()));
            }
        }
        return out;
    }
    return tl::make_unexpected(EditorError{json::wrong_type(v, "struct Keymap").message});
}

// Writes the object form, which `read` takes back. All three fields are present even when empty,
// and a list longer than MOST_KEYS is cut as it would be on reading.
std::string to_json_text(const Keymap& keymap) {
    json::Object o;
    json::Object keys;
    for (const auto& [id, combos] : keymap.keys) {
        json::Array list;
        for (std::size_t i = 0; i < combos.size() && i < MOST_KEYS; ++i) {
            list.emplace_back(combos[i]);
        }
        keys[id] = std::move(list);
    }
    o["keys"] = std::move(keys);
    json::Array order;
    for (const auto& id : keymap.order) {
        order.emplace_back(id);
    }
    o["order"] = std::move(order);
    o["from"] = keymap.from ? json::Value(*keymap.from) : json::Value(nullptr);
    return json::to_text(o);
}

// Expects the keymap as read, before Keymap::clean, because cleaning drops the unknown ids this
// reports.
std::vector<std::string> problems(const Keymap& keymap) {
    std::vector<std::string> out;
    for (const auto& [id, combos] : keymap.keys) {
        if (def(id) == nullptr) {
            out.push_back(fmt::format("The shortcut for \"{}\" was left out: there is no such action.", id));
            continue;
        }
        for (const auto& combo : combos) {
            if (!well_formed(combo)) {
                out.push_back(
                    fmt::format("The key \"{}\" of \"{}\" is not a key this program knows.", combo, def(id)->label));
            }
        }
    }
    // Each clash once, by the combination two actions share, naming the action that runs.
    std::set<std::string> said;
    // Clashes are looked for in the cleaned map, so the winner named is the one that will run once
    // `install` has put the cleaned map in force. It also means def(id) cannot be null in this
    // loop.
    const Keymap clean = Keymap::clean(keymap);
    // Only changed actions are walked, so a clash is reported when at least one side was changed
    // by the keymap.
    for (const auto& [id, combos] : clean.keys) {
        for (const auto other : clean.clashes_of(id)) {
            for (const auto& combo : clean.keys_of(other)) {
                // The shared test has to come first, or a combination only one action has would be
                // marked as said. If three actions share a key, the first pair found is named and
                // the rest are skipped.
                if (!has(combos, combo) || !said.insert(combo).second) {
                    continue;
                }
                const auto winner = clean.action_for(combo);
                const std::string_view runs = winner ? def(*winner)->label : def(id)->label;
                out.push_back(fmt::format("{} is the key of both \"{}\" and \"{}\"; it runs \"{}\".",
                                          combo_label(combo), def(id)->label, def(other)->label, runs));
            }
        }
    }
    return out;
}

// Puts the stored shortcuts in force and returns one sentence for the user, or nothing when there
// is nothing to tell.
std::optional<std::string> install(std::string_view kept_text) {
    // Starting from the built-in keys means each early return below leaves a working keymap, not
    // the previous one.
    set_current(Keymap{});
    const auto kept = json::parse(kept_text);
    const auto* stored = kept && kept->is_object() ? kavro_core::preferences::shortcuts_of(kept->as_object()) : nullptr;
    // No stored shortcuts is the ordinary case and gives no message; text that does not parse ends
    // here as well.
    if (stored == nullptr) {
        return std::nullopt;
    }
    auto taken = read(*stored);
    if (!taken) {
        return "Your keyboard shortcuts could not be read, so the built-in keys are in use.";
    }
    // The cleaned copy goes into force, while `problems` gets the map as it was read.
    set_current(Keymap::clean(*taken));
    auto said = problems(*taken);
    // `read` has already shortened the lists, so their full length can only be seen in the stored
    // JSON.
    if (const auto* keys = stored->is_object() ? stored->as_object().if_contains("keys") : nullptr;
        keys != nullptr && keys->is_object()) {
        for (const auto& [id, list] : keys->as_object()) {
            // Unknown ids are skipped: `problems` has named them already, and they have no label
            // to show.
            if (list.is_array() && list.as_array().size() > MOST_KEYS && def(id) != nullptr) {
                // Put at the front, so a shortened list is what the user reads first when there
                // are several problems.
                said.insert(said.begin(), fmt::format("\"{}\" had more than {} keys; its first {} are kept.",
                                                      def(id)->label, MOST_KEYS, MOST_KEYS));
            }
        }
    }
    if (said.empty()) {
        return std::nullopt;
    }
    if (said.size() == 1) {
        return said.front();
    }
    // Only the first problem is spelled out and the rest are counted: three problems give the
    // first one followed by "2 more".
    return fmt::format("{} ({} more problems with your keyboard shortcuts.)", said.front(), said.size() - 1);
}

}  // namespace kavro_editor::editor::keymap
