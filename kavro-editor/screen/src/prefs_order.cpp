// The preferences document in its written form: every top-level key in its place (its default when the document
// holds none; the assistant's file has its video and picture-check groups too), the editor's section and its
// recording settings with every key, then the keys of other owners as they were read.
#include "prefs_order.h"

#include <functional>
#include <string_view>
#include <utility>

#include "kavro_core/edit_rules.h"
#include "kavro_core/preferences.h"
#include "kavro_editor/editor/record_prefs.h"
#include "kavro_editor/flavor.h"
#include "kavro_editor/prefs.h"

namespace kavro_editor::prefs {
namespace {

namespace json = kavro_core::json;
namespace preferences = kavro_core::preferences;
namespace rules = kavro_core::edit_rules;

using Default = std::function<json::Value()>;

json::Value none() { return json::Value(nullptr); }
json::Value list() { return json::Array{}; }
json::Value object() { return json::Object{}; }
Default flag(bool on) {
    return [on] { return json::Value(on); };
}
Default text(std::string_view t) {
    return [t] { return json::Value(std::string(t)); };
}
// A library panel's favourite and recent ids, both empty.
json::Value panel() { return json::Object{{"favourites", json::Array{}}, {"recent", json::Array{}}}; }
// The key bindings with no override.
json::Value no_shortcuts() {
    return json::Object{{"keys", json::Object{}}, {"order", json::Array{}}, {"from", nullptr}};
}

// The editor section's keys in their written order, with the editor's own defaults.
const std::vector<std::pair<std::string_view, Default>>& editor_keys() {
    static const std::vector<std::pair<std::string_view, Default>> KEYS = {
        {rules::SNAPPING.key, flag(rules::SNAPPING.fallback)},
        {rules::MAGNET.key, flag(rules::MAGNET.fallback)},
        {rules::LINKAGE.key, flag(rules::LINKAGE.fallback)},
        {"timelineH", none},
        {"leftW", none},
        {"rightW", none},
        {"binList", flag(false)},
        {"previewAxis", flag(false)},
        {"axisAudio", flag(false)},
        {"trackSize", text("default")},
        {"waveSize", text("default")},
        {"linkKinds", none},
        {"framesClock", flag(true)},
        {"previewQuality", text("high")},
        {"guides", flag(false)},
        {"guideKind", text("safe")},
        {"rulers", flag(false)},
        {"rulerGuides", flag(false)},
        {"scope", none},
        {"meters", flag(false)},
        {"binSort", text("added")},
        {"binDesc", flag(true)},
        {"layout", text("studio")},
        {"savedLayouts", list},
        {"record", [] { return json::Value(editor::record::write(editor::record::RecordPrefs{})); }},
    };
    return KEYS;
}

// `from`'s keys in the order of `keys`, each taken from `from` or made by its default, then the rest of `from` in
// its own order.
json::Object ordered(json::Object from, const std::vector<std::pair<std::string_view, Default>>& keys) {
    json::Object out;
    out.reserve(from.size() + keys.size());
    for (const auto& [key, made] : keys) {
        if (auto* v = from.if_contains(key)) {
            out[key] = std::move(*v);
            from.erase(key);
        } else {
            out[key] = made();
        }
    }
    for (auto& kv : from) out[kv.key()] = std::move(kv.value());
    return out;
}

}  // namespace

json::Object written_order(json::Object doc, json::Value voice) {
    json::Object editor;
    if (auto* e = doc.if_contains(preferences::EDITOR); e != nullptr && e->is_object()) editor = e->get_object();
    doc[preferences::EDITOR] = ordered(std::move(editor), editor_keys());
    doc[preferences::EDIT] = preferences::edit_group(preferences::edit_settings_of(doc));
    json::Object lists;
    if (auto* t = doc.if_contains("text"); t != nullptr && t->is_object()) lists = t->get_object();
    doc["text"] = preferences::text_lists_in_order(std::move(lists));
    doc["aiVoice"] = std::move(voice);
    static const std::vector<std::pair<std::string_view, Default>> TOP = {
        {"night", flag(true)},
        {"onboarded", flag(false)},
        {"betaUpdates", flag(false)},
        {"nextShape", text("original")},
        {"listView", flag(false)},
        {"sort", text("edited")},
        {"sortAsc", flag(false)},
        {"lastOpened", list},
        {"playheads", list},
        {"editor", object},
        {"exports", list},
        {"exportFolders", list},
        {"adjustPresets", list},
        {"luts", list},
        {"text", object},
        {"captionPresets", list},
        {"stickers", panel},
        {"transitions", panel},
        {"effects", panel},
        {"animations", panel},
        {"templates", list},
        {"laneSizes", list},
        {"favourites", list},
        {"music", panel},
        {"sounds", panel},
        {"edit", object},
        {"shortcuts", no_shortcuts},
        {"uiScale", [] { return json::Value(1.0); }},
        {"exportPresets", list},
        {"mcpOn", flag(false)},
        {"mcpAllowed", list},
        {"mcpRefused", list},
        {"mcpWeb", flag(false)},
        {"splashReel", none},
        {"aiVoice", object},
    };
    // The assistant's own groups, in its file only: the editor has no video run to set up.
    static const std::vector<std::pair<std::string_view, Default>> ASSISTANT = [] {
        auto keys = TOP;
        keys.emplace_back("aiVideo", [] { return json::Value(AiVideo{}.object()); });
        keys.emplace_back("aiCheck", [] { return json::Value(AiCheck{}.object()); });
        return keys;
    }();
    return ordered(std::move(doc), flavor::FLAVOR.load() == 1 ? ASSISTANT : TOP);
}

}  // namespace kavro_editor::prefs
