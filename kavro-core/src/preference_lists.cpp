// The stored lists of the preferences: the tracks' sizes, the panels' lists, the favourites, the export presets
// and the saved text styles.
#include "kavro_core/preferences.h"

#include "detail/prefs_read.h"

#include <algorithm>
#include <iterator>
#include <limits>

namespace kavro_core::preferences {

namespace {

// Strict reading: one entry that isn't a string empties the whole result, so ["a", 3, "b"] gives
// an empty list, not a and b. texts_of takes the same input and skips only the 3. A null pointer
// or a value that isn't an array also gives an empty list, so callers can pass the result of
// if_contains straight in.
std::vector<std::string> prefs_strings_of(const json::Value* v) {
    std::vector<std::string> out;
    if (v == nullptr || !v->is_array()) return out;
    for (const json::Value& e : v->get_array()) {
        if (!e.is_string()) return {};
        out.emplace_back(e.get_string());
    }
    return out;
}

}  // namespace

// Two stored shapes are understood: an array of [project, {key: size}] pairs, or one object keyed
// by project. No value means the project has no usable entry; an empty list means it has one, but
// without a valid size in it. Callers can tell the two apart, so don't merge them.
std::optional<std::vector<std::pair<std::string, std::string>>> lane_sizes_of(const json::Object& prefs,
                                                                              std::string_view project) {
    const json::Object* sizes = nullptr;
    if (const auto* all = prefs.if_contains(LANE_SIZES)) {
        if (const auto* list = all->if_array()) {
            for (const auto& entry : *list) {
                const auto* pair = entry.if_array();
                if (pair != nullptr && pair->size() == 2 && (*pair)[0].is_string() && (*pair)[1].is_object() &&
                    (*pair)[0].get_string() == project) {
                    // The loop goes on after a match, so if a project is listed twice the later
                    // pair wins. The pointer looks into prefs and is used only within this call.
                    sizes = &(*pair)[1].get_object();
                }
            }
        } else if (const auto* map = all->if_object()) {
            sizes = prefs_object_at(*map, project);
        }
    }
    if (sizes == nullptr) return std::nullopt;
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& [key, value] : *sizes) {
        if (!value.is_string()) continue;
        const std::string_view s = value.get_string();
        // A size outside these three words is dropped by itself and the other keys of the project
        // stay: {"a": "tall", "b": "huge"} gives only a.
        if (s == "short" || s == "default" || s == "tall") out.emplace_back(std::string(key), std::string(s));
    }
    return out;
}

// Gives the array without the entries of this project, so that a fresh pair for it can be added
// without a duplicate. Entries of other projects are copied as they stand, even when their shape
// is one lane_sizes_of would pass over.
json::Array other_lane_sizes(const json::Object& prefs, std::string_view project) {
    json::Array kept;
    const auto* all = prefs.if_contains(LANE_SIZES);
    const auto* list = all != nullptr ? all->if_array() : nullptr;
    if (list == nullptr) return kept;
    for (const auto& entry : *list) {
        const auto* pair = entry.if_array();
        // The test is looser than the one in lane_sizes_of: the name in front is enough. A pair of
        // this project with a missing or wrong second item therefore counts as its own and is left
        // out too.
        const bool mine =
            pair != nullptr && !pair->empty() && (*pair)[0].is_string() && (*pair)[0].get_string() == project;
        if (!mine) kept.push_back(entry);
    }
    return kept;
}

// No type is checked here: each field gets what the lookup returns, and a missing key comes
// through as a null pointer. Whoever reads the slot has to test both presence and type.
LayoutSlot layout_slot_of(const json::Object& slot) {
    return {slot.if_contains("layout"), slot.if_contains("left"), slot.if_contains("right"),
            slot.if_contains("timelineHeight")};
}

// The values are matched to the fields of PanelLists by position, so this order and the order of
// the struct's fields must change together. A missing key becomes a JSON null, which the readers
// below that take a JSON value treat as no list.
PanelLists panel_lists_of(const json::Object& prefs) {
    const auto value = [&](std::string_view key) {
        const auto* v = prefs.if_contains(key);
        return v != nullptr ? *v : json::Value();
    };
    return {value("adjustPresets"), value("luts"),        value("text"),    value("captionPresets"),
            value("stickers"),      value("transitions"), value("effects"), value("animations"),
            value("music"),         value("sounds"),      value("filters")};
}

std::optional<double> ui_scale_of(const json::Object& prefs) { return json::num_of(prefs, UI_SCALE); }

const json::Value* shortcuts_of(const json::Object& prefs) { return prefs.if_contains("shortcuts"); }

// Returns a copy, with the entries unchecked; a missing key or a value that isn't an array gives
// an empty array.
json::Array favourites_of(const json::Object& prefs) {
    const auto* list = prefs.if_contains(FAVOURITES);
    return list != nullptr && list->is_array() ? list->get_array() : json::Array{};
}

// Reads [name, {settings}] pairs in their stored order. Only well-formed pairs count towards the
// limit: with most = 2 and the entries bad, A, B, C the result is A and B. Names aren't compared,
// so two presets with the same name both come through.
std::vector<std::pair<std::string, json::Value>> export_presets_of(const json::Object& prefs, std::size_t most) {
    std::vector<std::pair<std::string, json::Value>> out;
    const auto* list = prefs.if_contains("exportPresets");
    if (list == nullptr || !list->is_array()) return out;
    for (const auto& entry : list->get_array()) {
        const auto* pair = entry.if_array();
        if (pair != nullptr && pair->size() == 2 && (*pair)[0].is_string() && (*pair)[1].is_object() &&
            out.size() < most) {
            out.emplace_back(std::string((*pair)[0].get_string()), (*pair)[1]);
        }
    }
    return out;
}

// Takes either an object with named lists or an array of exactly two lists, favourites first. Each
// list is read strictly and apart from the other: [["a", "b"], ["c", 1]] gives the favourites a
// and b and an empty recent list. Any other shape gives two empty lists.
PanelIds sticker_lists_of(const json::Value& stickers) {
    PanelIds out;
    if (const json::Object* o = stickers.if_object()) {
        out.favourites = prefs_strings_of(o->if_contains(FAVOURITES));
        out.recent = prefs_strings_of(o->if_contains("recent"));
    } else if (const json::Array* a = stickers.if_array(); a != nullptr && a->size() == 2) {
        out.favourites = prefs_strings_of(&(*a)[0]);
        out.recent = prefs_strings_of(&(*a)[1]);
    }
    return out;
}

// Lenient reading: entries that aren't strings are skipped and the rest keep their order. The
// value may be of any type; if it isn't an object, or has no array under the key, the result is
// empty.
std::vector<std::string> texts_of(const json::Value& lists, std::string_view key) {
    std::vector<std::string> ids;
    const json::Object* o = lists.if_object();
    const json::Value* list = o != nullptr ? o->if_contains(key) : nullptr;
    if (list == nullptr || !list->is_array()) return ids;
    for (const json::Value& v : list->get_array()) {
        if (v.is_string()) ids.emplace_back(v.get_string());
    }
    return ids;
}

// Unlike sticker_lists_of, this takes only the object shape, and a bad entry costs just itself,
// not the list around it.
PanelIds library_lists_of(const json::Value& lists) {
    PanelIds out;
    out.favourites = texts_of(lists, FAVOURITES);
    out.recent = texts_of(lists, "recent");
    return out;
}

namespace {

// The style a saved text style keeps: {"typography", "look", "bubble" only when it is a string}.
json::Value text_style(const json::Object& typography, const json::Value& look, const json::Value* bubble) {
    json::Object style;
    style["typography"] = typography;
    style["look"] = look;
    // A null or otherwise unfit bubble leaves the key out altogether, so readers of a style can
    // take its presence to mean a string.
    if (bubble != nullptr && bubble->is_string()) style["bubble"] = *bubble;
    return style;
}

// The older saved style {"id", "name", "style"}: a non-empty name and a style object.
std::optional<SavedTextStyle> older_saved_style_of(const json::Value& v) {
    // The name and the style decide whether the entry counts. Whether the name is empty isn't
    // tested here; saved_styles_of drops such an entry afterwards.
    const json::Object* o = v.if_object();
    const auto name = o != nullptr ? json::str_of(*o, "name") : std::nullopt;
    const json::Object* style = o != nullptr ? prefs_object_at(*o, "style") : nullptr;
    if (!name || style == nullptr) return std::nullopt;
    // Reading *o is sound at this point because a name can only have been found in an object. A
    // missing id becomes an empty string and doesn't reject the style.
    return SavedTextStyle{std::string(json::str_of(*o, "id").value_or("")), std::string(*name), *style};
}

}  // namespace

// Writes the flat stored form: the parts of the style move up beside the id and the name, so
// {"id", "name", "style": {"typography", "look"}} in memory becomes {"id", "name", "typography",
// "look"}. text_preset_of reads this form back, so the two must agree on keys and types.
json::Value text_preset_value(const SavedTextStyle& preset) {
    json::Object out;
    out["id"] = preset.id;
    out["name"] = preset.name;
    const json::Object* style = preset.style.if_object();
    const json::Value* typography = style != nullptr ? style->if_contains("typography") : nullptr;
    const json::Value* look = style != nullptr ? style->if_contains("look") : nullptr;
    const json::Value* bubble = style != nullptr ? style->if_contains("bubble") : nullptr;
    // text_preset_of refuses a preset whose typography isn't an object or whose look is missing.
    // The empty objects filled in here and below keep a style without these parts readable after
    // it is saved.
    out["typography"] = typography != nullptr && typography->is_object() ? *typography : json::Value(json::Object());
    out["look"] = look != nullptr ? *look : json::Value(json::Object());
    if (bubble != nullptr && bubble->is_string()) out["bubble"] = *bubble;
    return out;
}

// Accepts the flat object or a positional array [id, name, typography, look] with an optional
// fifth item, the bubble. Both shapes only set the five pointers, so the checks after them are
// shared. An empty id or name passes here.
std::optional<SavedTextStyle> text_preset_of(const json::Value& stored) {
    const json::Value* id = nullptr;
    const json::Value* name = nullptr;
    const json::Value* typography = nullptr;
    const json::Value* look = nullptr;
    const json::Value* bubble = nullptr;
    if (const json::Object* o = stored.if_object()) {
        id = o->if_contains("id");
        name = o->if_contains("name");
        typography = o->if_contains("typography");
        look = o->if_contains("look");
        bubble = o->if_contains("bubble");
    } else if (const json::Array* a = stored.if_array(); a != nullptr && (a->size() == 4 || a->size() == 5)) {
        id = &(*a)[0];
        name = &(*a)[1];
        typography = &(*a)[2];
        look = &(*a)[3];
        if (a->size() == 5) bubble = &(*a)[4];
    }
    if (id == nullptr || !id->is_string() || name == nullptr || !name->is_string() || typography == nullptr ||
        !typography->is_object() || look == nullptr) {
        return std::nullopt;
    }
    // Null stands for no bubble, while another type rejects the whole preset: ["a", "Big", {}, {},
    // null] is read without a bubble, and the same array with 7 at the end gives no value.
    if (bubble != nullptr && !bubble->is_string() && !bubble->is_null()) return std::nullopt;
    return SavedTextStyle{std::string(id->get_string()), std::string(name->get_string()),
                          text_style(typography->get_object(), *look, bubble)};
}

// Reads "presets", and falls back to "savedStyles" only when the "presets" key is absent. A
// "presets" that is present but empty or not an array still hides the older list, so styles the
// user has deleted don't come back from it.
std::vector<SavedTextStyle> saved_styles_of(const json::Value& text_lists, std::size_t most) {
    std::vector<SavedTextStyle> out;
    const json::Object* lists = text_lists.if_object();
    if (lists == nullptr) return out;
    const json::Value* presets = lists->if_contains("presets");
    const bool older = presets == nullptr;
    const json::Value* list = older ? lists->if_contains("savedStyles") : presets;
    if (list == nullptr || !list->is_array()) return out;
    for (const auto& v : list->get_array()) {
        if (out.size() >= most) break;
        auto preset = older ? older_saved_style_of(v) : text_preset_of(v);
        // Unreadable and nameless entries are skipped and don't use up a place, since the limit is
        // compared with the styles already taken.
        if (preset && !preset->name.empty()) out.push_back(std::move(*preset));
    }
    return out;
}

// Gives only the style, whichever way it was stored: taken out of a full preset, or as a bare
// style object.
std::optional<json::Value> new_title_style_of(const json::Value& text_lists) {
    const json::Object* lists = text_lists.if_object();
    const json::Value* stored = lists != nullptr ? lists->if_contains("newTitle") : nullptr;
    if (stored == nullptr) return std::nullopt;
    if (auto preset = text_preset_of(*stored)) return std::move(preset->style);
    // An object with an "id" was meant as a preset. If text_preset_of refused it, it is not passed
    // off as a style, and the result is no value.
    if (const json::Object* style = stored->if_object(); style != nullptr && !style->contains("id")) {
        return json::Value(*style);
    }
    return std::nullopt;
}

// Brings the text lists to one form: older entries are converted, then the keys are laid out in
// ORDER, then the rest follow. It works on its own copy, which lets the later steps move values
// out of it. Both conversions must come before the layout, because they write back into that copy.
json::Object text_lists_in_order(json::Object lists) {
    constexpr std::string_view ORDER[] = {"presets",      "favourites",     "newTitle",
                                          "savedColours", "fontFavourites", "fontRecent"};
    // Runs only when there is no "presets" yet, so newer presets aren't overwritten by older ones.
    // The limit is the largest possible number, so no style is lost to a count; entries that
    // saved_styles_of can't read are dropped.
    if (!lists.contains("presets") && lists.contains("savedStyles")) {
        json::Array presets;
        for (const auto& style : saved_styles_of(lists, std::numeric_limits<std::size_t>::max())) {
            presets.push_back(text_preset_value(style));
        }
        lists["presets"] = std::move(presets);
    }
    // A newTitle that already reads as a preset stays as it is. A bare style is wrapped with the
    // fixed id and name, and anything else, null included, becomes null.
    if (const json::Value* kept = lists.if_contains("newTitle"); kept != nullptr && !text_preset_of(*kept)) {
        auto style = new_title_style_of(lists);
        lists["newTitle"] =
            style ? text_preset_value({std::string(NEW_TITLE_ID), std::string(NEW_TITLE_NAME), std::move(*style)})
                  : json::Value(nullptr);
    }
    json::Object out;
    for (const std::string_view key : ORDER) {
        if (json::Value* v = lists.if_contains(key)) {
            out[key] = std::move(*v);
        } else {
            // Every key of ORDER ends up in the result. Given only "favourites", the output still
            // starts with an empty "presets" and holds a null "newTitle" and empty arrays for the
            // others.
            out[key] = key == "newTitle" ? json::Value(nullptr) : json::Value(json::Array());
        }
    }
    // Keys this function doesn't know are kept, after the ordered ones. The ordered keys are still
    // in lists but with their values moved out, so they must be skipped here or they would
    // overwrite the good ones. "savedStyles" is left out because "presets" has taken its place.
    for (auto& kv : lists) {
        const bool placed = std::find(std::begin(ORDER), std::end(ORDER), kv.key()) != std::end(ORDER);
        if (!placed && kv.key() != "savedStyles") out[kv.key()] = std::move(kv.value());
    }
    return out;
}

// Keeps the first of equal colours, in stored order. They are compared as plain text, so "#fff"
// and "#FFF" count as two. Repeats don't use up the limit: with most = 2, the list a, a, b gives a
// and b.
std::vector<std::string> saved_colours_of(const json::Value& text_lists, std::size_t most) {
    std::vector<std::string> out;
    const json::Object* lists = text_lists.if_object();
    const json::Value* list = lists != nullptr ? lists->if_contains("savedColours") : nullptr;
    if (list == nullptr || !list->is_array()) return out;
    for (const auto& v : list->get_array()) {
        if (!v.is_string() || out.size() >= most) continue;
        std::string s(v.get_string());
        if (std::find(out.begin(), out.end(), s) == out.end()) out.push_back(std::move(s));
    }
    return out;
}

}  // namespace kavro_core::preferences
