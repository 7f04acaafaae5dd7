#include "kavro_editor/editor/prefs.h"

#include "kavro_core/library_uses/uses.h"

#include "kavro_core/preferences.h"
#include "kavro_editor/editor/state.h"

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

namespace kavro_editor::editor::prefs {
namespace json = kavro_core::json;
namespace {

// The stored names of the row and waveform sizes, by their enumeration's value.
constexpr std::array<std::string_view, 3> TRACK_SIZES = {"short", "default", "tall"};
constexpr std::array<std::string_view, 3> WAVE_SIZES = {"small", "default", "large"};
// The stored names of the framing guides' kinds, by their enumeration's value.
constexpr std::array<std::string_view, 4> GUIDE_KINDS = {"safe", "tiktok", "shorts", "reels"};

namespace preferences = kavro_core::preferences;

void take_flag(const std::optional<bool>& stored, bool& into) { into = stored.value_or(into); }

std::optional<float> size_of(const std::optional<double>& n) {
    return n ? std::optional<float>(static_cast<float>(*n)) : std::nullopt;
}

// The position of `text` among `names`, or `fallback` when it is none of them.
template <std::size_t N>
std::size_t choice(const std::optional<std::string>& text, const std::array<std::string_view, N>& names,
                   std::size_t fallback) {
    for (std::size_t i = 0; text && i < N; ++i) {
        if (names[i] == *text) {
            return i;
        }
    }
    return fallback;
}

void take_lane_sizes(EditorState& state, const json::Object& prefs) {
    auto sizes = preferences::lane_sizes_of(prefs, state.id);
    if (!sizes) {
        return;
    }
    state.lane_sizes.clear();
    for (auto& [key, size] : *sizes) {
        state.lane_sizes.emplace(std::move(key), std::move(size));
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
    const preferences::EditorGroup ed = preferences::editor_group_of(prefs);
    take_flag(ed.snapping, state.editing.snapping);
    take_flag(ed.magnet, state.editing.magnet);
    take_flag(ed.linkage, state.editing.linkage);
    state.timeline_height = size_of(ed.timeline_height);
    state.left_width = size_of(ed.left_width);
    state.right_width = size_of(ed.right_width);
    if (ed.layout && layouts::is_layout(*ed.layout)) {
        state.layout = *ed.layout;
    }
    if (ed.saved_layouts) {
        const auto& list = *ed.saved_layouts;
        for (std::size_t i = 0; i < layouts::SLOTS && i < list.size(); ++i) {
            auto slot = layouts::read_slot(list[i]);
            state.saved_layouts[i] = slot ? std::move(*slot) : std::nullopt;
        }
    }
    take_flag(ed.bin_list, state.bin_list);
    if (ed.record) {
        state.record_prefs.stored = *ed.record;
        if (ed.bubble_shape) {
            state.record_prefs.bubble_shape = *ed.bubble_shape;
        }
    }
    take_flag(ed.preview_axis, state.editing.preview_axis);
    take_flag(ed.axis_audio, state.editing.axis_audio);
    state.track_size = static_cast<TrackSize>(choice(ed.track_size, TRACK_SIZES, 1));
    state.wave_size = static_cast<WaveSize>(choice(ed.wave_size, WAVE_SIZES, 1));
    take_flag(ed.frames_clock, state.frames_clock);
    state.preview_quality = static_cast<PreviewQuality>(
        choice(ed.preview_quality, std::array<std::string_view, 4>{"full", "high", "medium", "low"}, 1));
    take_flag(ed.guides, state.tools_ui.guides_on);
    state.tools_ui.guide_kind = static_cast<kavro_core::guides::GuideKind>(choice(ed.guide_kind, GUIDE_KINDS, 0));
    take_flag(ed.rulers, state.tools_ui.rulers_on);
    take_flag(ed.ruler_guides, state.tools_ui.ruler_guides_on);
    // Null, a missing key or any other text shows no scope.
    state.tools_ui.scope.reset();
    if (ed.scope) {
        for (std::size_t i = 0; i < player_tools::SCOPE_PREFS.size(); ++i) {
            if (*ed.scope == player_tools::SCOPE_PREFS[i]) {
                state.tools_ui.scope = static_cast<player_tools::ScopeKind>(i);
            }
        }
    }
    take_flag(ed.meters, state.tools_ui.meters_on);
    state.bin.sort = static_cast<media_actions::BinSort>(
        choice(ed.bin_sort, std::array<std::string_view, 4>{"added", "name", "length", "size"}, 0));
    take_flag(ed.bin_descending, state.bin.descending);
    if (ed.link_kinds) {
        const auto& l = *ed.link_kinds;
        state.editing.link_kinds = {l[0], l[1], l[2], l[3], l[4], l[5], l[6], l[7]};
    }
    take_lane_sizes(state, prefs);

    preferences::PanelLists lists = preferences::panel_lists_of(prefs);
    state.looks = {std::move(lists.adjust_presets),  std::move(lists.luts), data_folder / "luts", false, 0,
                   {std::move(lists.filters), false}};
    state.text_ui = {{std::move(lists.text), false}, data_folder / "fonts", std::nullopt};
    state.text_ui.library = &state.library;
    state.captions_ui.presets = {std::move(lists.caption_presets), false};
    state.stickers_ui = {{std::move(lists.stickers), false}};
    state.transitions_ui = TransitionsUi{};
    state.transitions_ui.prefs = {std::move(lists.transitions), false};
    state.effects_ui.prefs = {std::move(lists.effects), false};
    state.effects_ui.demo.reset();
    state.anim_ui = {{std::move(lists.animations), false}};
    state.audio_ui.music = {std::move(lists.music), false};
    state.audio_ui.sounds = {std::move(lists.sounds), false};
    state.audio_ui.preview_dir = data_folder / "cache" / "listen";
    state.data_folder = data_folder;
    state.library = {data_folder / kavro_core::library_uses::USES_FILE, std::nullopt,
                     data_folder / "library" / "index.json", nullptr};
    state.written_sizes = state.panel_sizes();
    state.written_flags = state.editor_flags();
}

// The open project's entry of "laneSizes" ([project id, {lane key: size}]), dropped when it sizes no row; the other
// projects' entries stay as they are.
bool put_lane_sizes(const EditorState& state, json::Object& prefs) {
    json::Array kept = preferences::other_lane_sizes(prefs, state.id);
    if (!state.lane_sizes.empty()) {
        json::Object sizes;
        for (const auto& [key, size] : state.lane_sizes) {
            sizes[key] = size;
        }
        kept.push_back(json::Array{json::Value(state.id), json::Value(std::move(sizes))});
    }
    if (kept.empty()) {
        return prefs.erase(preferences::LANE_SIZES) > 0;
    }
    return put(prefs, preferences::LANE_SIZES, json::Value(std::move(kept)));
}

bool put_flags(const EditorState& state, json::Object& prefs) {
    json::Object& ed = preferences::editor_group(prefs);
    const EditorFlags f = state.editor_flags();
    bool changed = false;
    for (const auto& [key, on] :
         {std::pair{"snapping", f.snapping}, std::pair{"mainMagnet", f.magnet}, std::pair{"linkage", f.linkage},
          std::pair{"previewAxis", f.preview_axis}, std::pair{"axisAudio", f.axis_audio}}) {
        changed |= put(ed, key, json::Value(on));
    }
    for (const auto& [key, on] : {std::pair{"guides", f.guides}, std::pair{"rulers", f.rulers},
                                  std::pair{"rulerGuides", f.ruler_guides}, std::pair{"meters", f.meters}}) {
        changed |= put(ed, key, json::Value(on));
    }
    changed |= put(ed, "guideKind", json::Value(GUIDE_KINDS[static_cast<std::size_t>(f.guide_kind)]));
    // No scope shown is kept as null.
    changed |= put(
        ed, "scope",
        f.scope ? json::Value(player_tools::SCOPE_PREFS[static_cast<std::size_t>(*f.scope)]) : json::Value(nullptr));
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

void take_edit_settings(EditorState& state, const kavro_core::preferences::EditSettings& settings, bool frames_clock,
                        std::shared_ptr<kavro_os::audio::Output> output) {
    state.frames_clock = frames_clock;
    state.drop_frame = settings.drop_frame;
    state.many_frames = settings.many_frames;
    state.shift_step = settings.shift_step;
    state.render_cache_mb = settings.render_cache_mb;
    state.scrub_audio = settings.scrub_audio;
    state.follow_trim = settings.follow_trim;
    if (state.output_device != settings.output) {
        state.output_device = settings.output;
        state.open_sound(std::move(output), state.output_device);
    }
}

bool frames_clock(const EditorState& state) { return state.frames_clock; }

bool put_sizes(const EditorState& state, json::Object& prefs) {
    json::Object& ed = preferences::editor_group(prefs);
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
    changed |= put_list(prefs, "filters", state.looks.filters);
    changed |= put_list(prefs, "animations", state.anim_ui.prefs);
    changed |= put_list(prefs, "music", state.audio_ui.music);
    changed |= put_list(prefs, "sounds", state.audio_ui.sounds);
    changed |= put_list(prefs, "transitions", state.transitions_ui.prefs);
    changed |= put_list(prefs, "captionPresets", state.captions_ui.presets);
    changed |= put_list(prefs, "text", state.text_ui.prefs);
    return changed;
}

bool panels_changed(const EditorState& s) {
    return s.looks.changed || s.looks.filters.changed || s.stickers_ui.prefs.changed || s.effects_ui.prefs.changed ||
           s.anim_ui.prefs.changed || s.audio_ui.music.changed || s.audio_ui.sounds.changed ||
           s.transitions_ui.prefs.changed || s.captions_ui.presets.changed || s.text_ui.prefs.changed;
}

}  // namespace kavro_editor::editor::prefs
