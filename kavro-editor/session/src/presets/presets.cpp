#include "kavro_editor/presets.h"

#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "kavro_core/looks/presets.h"
#include "kavro_core/templates.h"
#include "kavro_core/text_presets_folder.h"
#include "kavro_editor/editor/captions/presets.h"

namespace kavro_editor::presets {
namespace {

namespace json = kavro_core::json;
namespace pf = kavro_core::presets_folder;
namespace tpf = kavro_core::text_presets_folder;
namespace captions = editor::captions::presets;
namespace adjust = kavro_core::looks::presets;
namespace templates = kavro_core::templates;

const json::Value& member(const json::Object& prefs, std::string_view key) {
    static const json::Value none;
    const json::Value* v = prefs.if_contains(key);
    return v != nullptr ? *v : none;
}

// Puts `value` under `key` of the document; true when that changed it.
bool put(json::Object& prefs, std::string_view key, json::Value value) {
    if (const json::Value* old = prefs.if_contains(key); old != nullptr && *old == value) return false;
    prefs[key] = std::move(value);
    return true;
}

// A typed list of the document: its read form and its stored form. `read` gives the elements that read; the list
// reads whole when it is an array and none of its elements was left out.
template <typename List, List (*read)(const json::Value&), json::Value (*write)(const List&)>
struct TypedList {
    static json::Value stored(const json::Value& list) { return write(read(list)); }
    static std::optional<json::Value> whole(const json::Value& list) {
        if (!list.is_array()) return std::nullopt;
        const List kept = read(list);
        if (kept.size() != list.get_array().size()) return std::nullopt;
        return write(kept);
    }
};

using CaptionList = TypedList<std::vector<captions::CaptionPreset>, captions::presets_of, captions::list_value>;
using AdjustList = TypedList<std::vector<adjust::AdjustPreset>, adjust::presets_of, adjust::presets_json>;

std::vector<templates::VideoTemplate> templates_of(const json::Value& list) {
    return templates::read_templates(list).value_or(std::vector<templates::VideoTemplate>{});
}
// The kept list holds at most MAX_TEMPLATES; a longer list read whole keeps its newest.
json::Value templates_value(const std::vector<templates::VideoTemplate>& list) {
    if (list.size() <= templates::MAX_TEMPLATES) return templates::write_templates(list);
    return templates::write_templates({list.begin(), list.begin() + templates::MAX_TEMPLATES});
}
using TemplateList = TypedList<std::vector<templates::VideoTemplate>, templates_of, templates_value>;

// The text panel's kept value holds both text keys; a folder entry is taken in through the text panel's own rule.
constexpr std::string_view TEXT = "text";

bool take_text(json::Object& prefs, std::string_view key, const json::Value& value) {
    const json::Value& text = member(prefs, TEXT);
    json::Object taken = tpf::taken_in(text, json::Object{{key, value}});
    if (text.is_object() ? text.get_object() == taken : taken.empty()) return false;
    prefs[TEXT] = std::move(taken);
    return true;
}

// One list of the preset map: its folder key, its entry of the document's map (none when the key is left out),
// and taking the folder's entry into the document (true when the document changed).
struct Rule {
    std::string_view key;
    std::optional<json::Value> (*of)(const json::Object& prefs);
    bool (*take)(json::Object& prefs, const json::Value& value);
};

// The document's fields of the lists kept outside the text panel.
constexpr std::string_view CAPTIONS_FIELD = "captionPresets";
constexpr std::string_view ADJUST_FIELD = "adjustPresets";
constexpr std::string_view TEMPLATES_FIELD = "templates";

template <typename List, const std::string_view& field>
std::optional<json::Value> list_of(const json::Object& prefs) {
    return List::stored(member(prefs, field));
}

template <typename List, const std::string_view& field>
bool take_list(json::Object& prefs, const json::Value& value) {
    auto list = List::whole(value);
    return list && put(prefs, field, std::move(*list));
}

std::optional<json::Value> text_entry(const json::Object& prefs, std::string_view key) {
    json::Object entries = tpf::entries_of(member(prefs, TEXT));
    json::Value* entry = entries.if_contains(key);
    return entry != nullptr ? std::optional<json::Value>(std::move(*entry)) : std::nullopt;
}

// In the map's order.
const std::array<Rule, 5> RULES = {{
    {tpf::TEXT_PRESETS_KEY, [](const json::Object& p) { return text_entry(p, tpf::TEXT_PRESETS_KEY); },
     [](json::Object& p, const json::Value& v) { return take_text(p, tpf::TEXT_PRESETS_KEY, v); }},
    {CAPTION_PRESETS_KEY, list_of<CaptionList, CAPTIONS_FIELD>, take_list<CaptionList, CAPTIONS_FIELD>},
    {ADJUST_PRESETS_KEY, list_of<AdjustList, ADJUST_FIELD>, take_list<AdjustList, ADJUST_FIELD>},
    {tpf::TEXT_NEW_TITLE_KEY, [](const json::Object& p) { return text_entry(p, tpf::TEXT_NEW_TITLE_KEY); },
     [](json::Object& p, const json::Value& v) { return take_text(p, tpf::TEXT_NEW_TITLE_KEY, v); }},
    {templates::PRESET_KEY, list_of<TemplateList, TEMPLATES_FIELD>, take_list<TemplateList, TEMPLATES_FIELD>},
}};

}  // namespace

json::Object lists_of(const json::Object& prefs) {
    json::Object map;
    for (const Rule& rule : RULES) {
        if (auto entry = rule.of(prefs)) map[rule.key] = std::move(*entry);
    }
    return map;
}

bool sync_at_start(json::Object& prefs, const pf::PresetFolder& folder, std::optional<std::string>* said) {
    const auto lists = pf::read(folder, said);
    if (!lists) return false;  // a chosen folder that is gone: the document keeps its lists
    bool changed = false;
    for (const auto& entry : *lists) {
        for (const Rule& rule : RULES) {
            if (rule.key == entry.key()) changed |= rule.take(prefs, entry.value());
        }
    }
    // The folder is written when it lacks a list the document has; values are compared at the next save.
    const json::Object ours = lists_of(prefs);
    bool lacking = false;
    for (const auto& entry : ours) lacking = lacking || !lists->contains(entry.key());
    if (lacking) (void)pf::write(folder, ours);
    return changed;
}

bool write_if_changed(const std::filesystem::path& data_folder, const json::Object& prefs) {
    const pf::PresetFolder folder = pf::open(data_folder);
    const json::Object ours = lists_of(prefs);
    const auto lists = pf::read(folder);
    if (!lists || *lists == ours) return false;
    return pf::write(folder, ours).has_value();
}

}  // namespace kavro_editor::presets
