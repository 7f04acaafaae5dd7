#include "kavro_editor/editor/prefs.h"

#include <algorithm>
#include <array>

namespace kavro_editor::editor::prefs {
namespace json = kavro_core::json;
namespace {

// The stored names of the row and waveform sizes, by their enumeration's value.
constexpr std::array<std::string_view, 3> TRACK_SIZES = {"short", "default", "tall"};
constexpr std::array<std::string_view, 3> WAVE_SIZES = {"small", "default", "large"};

const json::Object& empty_object() {
    static const json::Object EMPTY;
    return EMPTY;
}

const json::Object& group(const json::Object& prefs, std::string_view key) {
    const auto* v = prefs.if_contains(key);
    const auto* o = v != nullptr ? v->if_object() : nullptr;
    return o != nullptr ? *o : empty_object();
}

void take_flag(const json::Object& o, std::string_view key, bool& into) {
    if (const auto* v = o.if_contains(key); v != nullptr && v->is_bool()) {
        into = v->get_bool();
    }
}

std::optional<float> size_of(const json::Object& o, std::string_view key) {
    const auto n = json::num_of(o, key);
    return n ? std::optional<float>(static_cast<float>(*n)) : std::nullopt;
}

// The position of `text` among `names`, or `fallback` when it is none of them.
template <std::size_t N>
std::size_t choice(const json::Object& o, std::string_view key, const std::array<std::string_view, N>& names,
                   std::size_t fallback) {
    const auto text = json::str_of(o, key);
    for (std::size_t i = 0; text && i < N; ++i) {
        if (names[i] == *text) {
            return i;
        }
    }
    return fallback;
}

json::Value value_of(const json::Object& o, std::string_view key) {
    const auto* v = o.if_contains(key);
    return v != nullptr ? *v : json::Value();
}

void take_lane_sizes(EditorState& state, const json::Object& prefs) {
    const json::Object* sizes = nullptr;
    if (const auto* all = prefs.if_contains("laneSizes")) {
        if (const auto* list = all->if_array()) {
            // [[project id, {lane key: size}], …]
            for (const auto& entry : *list) {
                const auto* pair = entry.if_array();
                if (pair != nullptr && pair->size() == 2 && (*pair)[0].is_string() && (*pair)[1].is_object() &&
                    (*pair)[0].get_string() == state.id) {
                    sizes = &(*pair)[1].get_object();
                }
            }
        } else if (const auto* map = all->if_object()) {
            if (const auto* mine = map->if_contains(state.id)) {
                sizes = mine->if_object();
            }
        }
    }
    if (sizes == nullptr) {
        return;
    }
    state.lane_sizes.clear();
    for (const auto& [key, value] : *sizes) {
        if (value.is_string()) {
            const std::string_view s = value.get_string();
            if (s == "short" || s == "default" || s == "tall") {
                state.lane_sizes.emplace(std::string(key), std::string(s));
            }
        }
    }
}

// Writes `value` under `key` when it differs; true when it did.
bool put(json::Object& o, std::string_view key, json::Value value) {
    if (const auto* old = o.if_contains(key); old != nullptr && *old == value) {
        return false;
    }
    o[key] = std::move(value);
    return true;
}

bool put_list(json::Object& prefs, std::string_view key, LibraryPrefs& panel) {
    if (!panel.changed) {
        return false;
    }
    panel.changed = false;
    return put(prefs, key, panel.lists);
}

}  // namespace

void take(EditorState& state, const json::Object& prefs, const std::filesystem::path& data_folder) {
    const json::Object& ed = group(prefs, "editor");
    take_flag(ed, "snapping", state.editing.snapping);
    take_flag(ed, "mainMagnet", state.editing.magnet);
    take_flag(ed, "linkage", state.editing.linkage);
    state.timeline_height = size_of(ed, "timelineH");
    state.left_width = size_of(ed, "leftW");
    state.right_width = size_of(ed, "rightW");
    if (const auto layout = json::str_of(ed, "layout"); layout && layouts::is_layout(*layout)) {
        state.layout = std::string(*layout);
    }
    if (const auto* slots = ed.if_contains("savedLayouts"); slots != nullptr && slots->is_array()) {
        const auto& list = slots->get_array();
        for (std::size_t i = 0; i < layouts::SLOTS && i < list.size(); ++i) {
            auto slot = layouts::read_slot(list[i]);
            state.saved_layouts[i] = slot ? std::move(*slot) : std::nullopt;
        }
    }
    take_flag(ed, "binList", state.bin_list);
    if (const auto* record = ed.if_contains("record"); record != nullptr && record->is_object()) {
        state.record_prefs.stored = *record;
        if (const auto shape = json::str_of(record->get_object(), "bubbleShape")) {
            state.record_prefs.bubble_shape = std::string(*shape);
        }
    }
    take_flag(ed, "previewAxis", state.editing.preview_axis);
    take_flag(ed, "axisAudio", state.editing.axis_audio);
    state.track_size = static_cast<TrackSize>(choice(ed, "trackSize", TRACK_SIZES, 1));
    state.wave_size = static_cast<WaveSize>(choice(ed, "waveSize", WAVE_SIZES, 1));
    take_flag(ed, "framesClock", state.frames_clock);
    state.preview_quality = static_cast<PreviewQuality>(
        choice(ed, "previewQuality", std::array<std::string_view, 4>{"full", "high", "medium", "low"}, 1));
    take_flag(ed, "guides", state.tools_ui.guides);
    static constexpr std::array<std::string_view, 4> GUIDE_KINDS = {"safe", "tiktok", "shorts", "reels"};
    state.tools_ui.guide_kind = static_cast<kavro_core::guides::GuideKind>(choice(ed, "guideKind", GUIDE_KINDS, 0));
    take_flag(ed, "rulers", state.tools_ui.rulers_on);
    take_flag(ed, "rulerGuides", state.tools_ui.ruler_guides_on);
    // Null, a missing key or any other text shows no scope.
    state.tools_ui.scope.reset();
    if (const auto* scope = ed.if_contains("scope"); scope != nullptr && scope->is_string()) {
        for (std::size_t i = 0; i < player_tools::SCOPE_PREFS.size(); ++i) {
            if (scope->get_string() == player_tools::SCOPE_PREFS[i]) {
                state.tools_ui.scope = static_cast<player_tools::ScopeKind>(i);
            }
        }
    }
    take_flag(ed, "meters", state.tools_ui.meters_on);
    state.bin.sort = static_cast<media_actions::BinSort>(
        choice(ed, "binSort", std::array<std::string_view, 4>{"added", "name", "length", "size"}, 0));
    take_flag(ed, "binDesc", state.bin.descending);
    if (const auto* kinds = ed.if_contains("linkKinds"); kinds != nullptr && kinds->is_array()) {
        const auto& list = kinds->get_array();
        if (list.size() == 8 && std::all_of(list.begin(), list.end(), [](const auto& v) { return v.is_bool(); })) {
            auto& k = state.editing.link_kinds;
            k = {list[0].get_bool(), list[1].get_bool(), list[2].get_bool(), list[3].get_bool(),
                 list[4].get_bool(), list[5].get_bool(), list[6].get_bool(), list[7].get_bool()};
        }
    }
    take_lane_sizes(state, prefs);

    state.looks = {value_of(prefs, "adjustPresets"), value_of(prefs, "luts"), data_folder / "luts", false};
    state.text_ui = {{value_of(prefs, "text"), false}, data_folder / "fonts", std::nullopt};
    state.captions_ui.presets = {value_of(prefs, "captionPresets"), false};
    state.stickers_ui = {{value_of(prefs, "stickers"), false}};
    state.transitions_ui = TransitionsUi{};
    state.transitions_ui.prefs = {value_of(prefs, "transitions"), false};
    state.effects_ui.prefs = {value_of(prefs, "effects"), false};
    state.effects_ui.preview.reset();
    state.anim_ui = {{value_of(prefs, "animations"), false}};
    state.audio_ui = {
        {value_of(prefs, "music"), false}, {value_of(prefs, "sounds"), false}, data_folder / "cache" / "listen", false};
    state.data_folder = data_folder;
    state.written_sizes = state.panel_sizes();
    state.written_flags = state.editor_flags();
}

// The open project's entry of "laneSizes" ([project id, {lane key: size}]), dropped when it sizes no row; the other
// projects' entries stay as they are.
bool put_lane_sizes(const EditorState& state, json::Object& prefs) {
    json::Array list;
    if (const auto* all = prefs.if_contains("laneSizes"); all != nullptr && all->is_array()) {
        list = all->get_array();
    }
    json::Array kept;
    for (auto& entry : list) {
        const auto* pair = entry.if_array();
        const bool mine =
            pair != nullptr && !pair->empty() && (*pair)[0].is_string() && (*pair)[0].get_string() == state.id;
        if (!mine) {
            kept.push_back(std::move(entry));
        }
    }
    if (!state.lane_sizes.empty()) {
        json::Object sizes;
        for (const auto& [key, size] : state.lane_sizes) {
            sizes[key] = size;
        }
        kept.push_back(json::Array{json::Value(state.id), json::Value(std::move(sizes))});
    }
    if (kept.empty()) {
        return prefs.erase("laneSizes") > 0;
    }
    return put(prefs, "laneSizes", json::Value(std::move(kept)));
}

bool put_flags(const EditorState& state, json::Object& prefs) {
    auto* v = prefs.if_contains("editor");
    if (v == nullptr || !v->is_object()) {
        prefs["editor"] = json::Object();
        v = prefs.if_contains("editor");
    }
    json::Object& ed = v->get_object();
    const EditorFlags f = state.editor_flags();
    bool changed = false;
    for (const auto& [key, on] :
         {std::pair{"snapping", f.snapping}, std::pair{"mainMagnet", f.magnet}, std::pair{"linkage", f.linkage},
          std::pair{"previewAxis", f.preview_axis}, std::pair{"axisAudio", f.axis_audio}}) {
        changed |= put(ed, key, json::Value(on));
    }
    changed |= put(ed, "trackSize", json::Value(TRACK_SIZES[static_cast<std::size_t>(f.track_size)]));
    changed |= put(ed, "waveSize", json::Value(WAVE_SIZES[static_cast<std::size_t>(f.wave_size)]));
    // The link switches are kept only when they differ from the defaults.
    const auto& k = f.link_kinds;
    if (k == kavro_core::linkage::LinkKinds{}) {
        changed |= put(ed, "linkKinds", json::Value(nullptr));
    } else {
        json::Array list;
        for (const bool on :
             {k.texts, k.stickers, k.pictures_and_videos, k.sounds, k.music, k.effects, k.filters, k.adjustments}) {
            list.emplace_back(on);
        }
        changed |= put(ed, "linkKinds", json::Value(std::move(list)));
    }
    changed |= put_lane_sizes(state, prefs);
    return changed;
}

bool put_sizes(const EditorState& state, json::Object& prefs) {
    auto* v = prefs.if_contains("editor");
    if (v == nullptr || !v->is_object()) {
        prefs["editor"] = json::Object();
        v = prefs.if_contains("editor");
    }
    json::Object& ed = v->get_object();
    bool changed = put(ed, "layout", json::Value(state.layout));
    for (const auto& [key, size] : {std::pair{"leftW", state.left_width}, std::pair{"rightW", state.right_width},
                                    std::pair{"timelineH", state.timeline_height}}) {
        if (size) {
            changed |= put(ed, key, json::num(static_cast<double>(*size)));
        } else {
            changed |= ed.erase(key) > 0;
        }
    }
    // The slots are shared by every project; an empty list means none was ever read or saved.
    if (!state.saved_layouts.empty()) {
        json::Array slots;
        for (const auto& slot : state.saved_layouts) {
            slots.push_back(layouts::write_slot(slot));
        }
        changed |= put(ed, "savedLayouts", json::Value(std::move(slots)));
    }
    return changed;
}

bool put_panels(EditorState& state, json::Object& prefs) {
    bool changed = false;
    if (state.looks.changed) {
        state.looks.changed = false;
        changed |= put(prefs, "adjustPresets", state.looks.adjust_presets);
        changed |= put(prefs, "luts", state.looks.luts);
    }
    changed |= put_list(prefs, "stickers", state.stickers_ui.prefs);
    changed |= put_list(prefs, "effects", state.effects_ui.prefs);
    changed |= put_list(prefs, "animations", state.anim_ui.prefs);
    changed |= put_list(prefs, "music", state.audio_ui.music);
    changed |= put_list(prefs, "sounds", state.audio_ui.sounds);
    changed |= put_list(prefs, "transitions", state.transitions_ui.prefs);
    changed |= put_list(prefs, "captionPresets", state.captions_ui.presets);
    changed |= put_list(prefs, "text", state.text_ui.prefs);
    return changed;
}

bool panels_changed(const EditorState& s) {
    return s.looks.changed || s.stickers_ui.prefs.changed || s.effects_ui.prefs.changed || s.anim_ui.prefs.changed ||
           s.audio_ui.music.changed || s.audio_ui.sounds.changed || s.transitions_ui.prefs.changed ||
           s.captions_ui.presets.changed || s.text_ui.prefs.changed;
}

}  // namespace kavro_editor::editor::prefs
