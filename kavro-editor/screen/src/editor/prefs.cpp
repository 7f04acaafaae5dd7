#include "kavro_editor/editor/prefs.h"

#include "kavro_core/library_uses/uses.h"

#include "kavro_core/preferences.h"
#include "kavro_editor/editor/audio/audio_ui.h"
#include "kavro_editor/editor/captions/panel.h"
#include "kavro_editor/editor/panels.h"
#include "kavro_editor/editor/player_tools.h"
#include "kavro_editor/editor/record_screen.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/text/panel.h"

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

void take_lane_sizes(const Parts& p, const json::Object& prefs) {
    auto sizes = preferences::lane_sizes_of(prefs, p.project);
    if (!sizes) {
        return;
    }
    p.lane_sizes.clear();
    for (auto& [key, size] : *sizes) {
        p.lane_sizes.emplace(std::move(key), std::move(size));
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

EditorFlags flags_of(const edit::Editing& editing, const ToolsUi& tools, TrackSize track_size, WaveSize wave_size,
                     const std::map<std::string, std::string>& lane_sizes) {
    return {editing.snapping,
            editing.magnet,
            editing.linkage,
            editing.preview_axis,
            editing.axis_audio,
            editing.link_kinds,
            track_size,
            wave_size,
            lane_sizes,
            tools.guides_on,
            tools.guide_kind,
            tools.rulers_on,
            tools.ruler_guides_on,
            tools.scope,
            tools.meters_on};
}

namespace {

EditorFlags flags_now(const Parts& p) { return flags_of(p.editing, p.tools, p.track_size, p.wave_size, p.lane_sizes); }

// The "editor" group's switches, sizes and player tools.
void take_editor_group(const Parts& p, const preferences::EditorGroup& ed) {
    take_flag(ed.snapping, p.editing.snapping);
    take_flag(ed.magnet, p.editing.magnet);
    take_flag(ed.linkage, p.editing.linkage);
    p.layout.timeline_height = size_of(ed.timeline_height);
    p.layout.left_width = size_of(ed.left_width);
    p.layout.right_width = size_of(ed.right_width);
    if (ed.layout && layouts::is_layout(*ed.layout)) {
        p.layout.layout = *ed.layout;
    }
    if (ed.saved_layouts) {
        const auto& list = *ed.saved_layouts;
        for (std::size_t i = 0; i < layouts::SLOTS && i < list.size(); ++i) {
            auto slot = layouts::read_slot(list[i]);
            p.layout.saved_layouts[i] = slot ? std::move(*slot) : std::nullopt;
        }
    }
    take_flag(ed.bin_list, p.bin_list);
    // Recording choices that can't be read start from the defaults; the rest of the preferences stand.
    p.record = RecordPrefs{};
    if (ed.record) {
        if (auto read = record::read(json::Value(*ed.record))) p.record = std::move(*read);
    }
    p.written_record = p.record;
    record_screen::take_prefs(p.screen_ui, p.record.screen);
    take_flag(ed.preview_axis, p.editing.preview_axis);
    take_flag(ed.axis_audio, p.editing.axis_audio);
    p.track_size = static_cast<TrackSize>(choice(ed.track_size, TRACK_SIZES, 1));
    p.wave_size = static_cast<WaveSize>(choice(ed.wave_size, WAVE_SIZES, 1));
    take_flag(ed.frames_clock, p.frames_clock);
    p.preview_quality = static_cast<PreviewQuality>(
        choice(ed.preview_quality, std::array<std::string_view, 4>{"full", "high", "medium", "low"}, 1));
    take_flag(ed.guides, p.tools.guides_on);
    p.tools.guide_kind = static_cast<kavro_core::guides::GuideKind>(choice(ed.guide_kind, GUIDE_KINDS, 0));
    take_flag(ed.rulers, p.tools.rulers_on);
    take_flag(ed.ruler_guides, p.tools.ruler_guides_on);
    // Null, a missing key or any other text shows no scope.
    p.tools.scope.reset();
    if (ed.scope) {
        for (std::size_t i = 0; i < player_tools::SCOPE_PREFS.size(); ++i) {
            if (*ed.scope == player_tools::SCOPE_PREFS[i]) {
                p.tools.scope = static_cast<player_tools::ScopeKind>(i);
            }
        }
    }
    take_flag(ed.meters, p.tools.meters_on);
    p.bin.sort = static_cast<media_actions::BinSort>(
        choice(ed.bin_sort, std::array<std::string_view, 4>{"added", "name", "length", "size"}, 0));
    take_flag(ed.bin_descending, p.bin.descending);
    if (ed.link_kinds) {
        const auto& l = *ed.link_kinds;
        p.editing.link_kinds = {l[0], l[1], l[2], l[3], l[4], l[5], l[6], l[7]};
    }
}

// The panels' lists, and the folders and library they read with.
void take_panels(const Panels& p, const json::Object& prefs, const std::filesystem::path& data_folder) {
    preferences::PanelLists lists = preferences::panel_lists_of(prefs);
    p.looks = {std::move(lists.adjust_presets),  std::move(lists.luts), data_folder / "luts", false, 0,
               {std::move(lists.filters), false}};
    p.text = {{std::move(lists.text), false}, data_folder / "fonts", std::nullopt};
    p.text.library = &p.library;
    p.captions.presets = {std::move(lists.caption_presets), false};
    p.captions.library = &p.library;
    p.stickers = {{std::move(lists.stickers), false}};
    p.stickers.library_hub = &p.library;
    p.transitions = TransitionsUi{};
    p.transitions.prefs = {std::move(lists.transitions), false};
    p.effects.prefs = {std::move(lists.effects), false};
    p.effects.demo.reset();
    p.animations = {{std::move(lists.animations), false}};
    p.audio.music = {std::move(lists.music), false};
    p.audio.sounds = {std::move(lists.sounds), false};
    p.audio.preview_dir = data_folder / "cache" / "listen";
    p.library = {data_folder / kavro_core::library_uses::USES_FILE,
                 std::nullopt,
                 data_folder / "library" / "index.json",
                 nullptr,
                 nullptr,
                 {}};
}

// The open project's entry of "laneSizes" ([project id, {lane key: size}]), dropped when it sizes no row; the other
// projects' entries stay as they are.
bool put_lane_sizes(const Parts& p, json::Object& prefs) {
    json::Array kept = preferences::other_lane_sizes(prefs, p.project);
    if (!p.lane_sizes.empty()) {
        json::Object sizes;
        for (const auto& [key, size] : p.lane_sizes) {
            sizes[key] = size;
        }
        kept.push_back(json::Array{json::Value(p.project), json::Value(std::move(sizes))});
    }
    if (kept.empty()) {
        return prefs.erase(preferences::LANE_SIZES) > 0;
    }
    return put(prefs, preferences::LANE_SIZES, json::Value(std::move(kept)));
}

}  // namespace

void take(const Parts& p, const json::Object& prefs, const std::filesystem::path& data_folder) {
    take_editor_group(p, preferences::editor_group_of(prefs));
    p.edit = preferences::edit_settings_of(prefs);
    take_lane_sizes(p, prefs);
    take_panels(p.panels, prefs, data_folder);
    p.data_folder = data_folder;
    p.written_sizes = p.layout.panel_sizes();
    p.written_flags = flags_now(p);
}

bool put_flags(const Parts& p, json::Object& prefs) {
    json::Object& ed = preferences::editor_group(prefs);
    const EditorFlags f = flags_now(p);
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
    changed |= put_lane_sizes(p, prefs);
    return changed;
}

void take_edit_settings(const Parts& p, const kavro_core::preferences::EditSettings& settings, bool frames_clock,
                        std::shared_ptr<kavro_os::audio::Output> output) {
    p.frames_clock = frames_clock;
    const bool other_output = p.edit.output != settings.output;
    p.edit = settings;
    if (other_output) {
        p.reopen_sound(std::move(output));
    }
}

bool frames_clock(const Parts& p) { return p.frames_clock; }

bool put_sizes(const Parts& p, json::Object& prefs) {
    const ScreenLayout& layout = p.layout;
    json::Object& ed = preferences::editor_group(prefs);
    bool changed = put(ed, "layout", json::Value(layout.layout));
    for (const auto& [key, size] : {std::pair{"leftW", layout.left_width}, std::pair{"rightW", layout.right_width},
                                    std::pair{"timelineH", layout.timeline_height}}) {
        if (size) {
            changed |= put(ed, key, json::num(static_cast<double>(*size)));
        } else {
            changed |= ed.erase(key) > 0;
        }
    }
    // The slots are shared by every project; an empty list means none was ever read or saved.
    if (!layout.saved_layouts.empty()) {
        json::Array slots;
        for (const auto& slot : layout.saved_layouts) {
            slots.push_back(layouts::write_slot(slot));
        }
        changed |= put(ed, "savedLayouts", json::Value(std::move(slots)));
    }
    return changed;
}

bool record_changed(const Parts& p) {
    return record_screen::prefs_of(p.screen_ui) != p.written_record.screen || p.record != p.written_record;
}

bool put_record(const Parts& p, json::Object& prefs) {
    p.record.screen = record_screen::prefs_of(p.screen_ui);
    if (p.record == p.written_record) return false;
    p.written_record = p.record;
    return put(preferences::editor_group(prefs), "record", json::Value(record::write(p.record)));
}

bool put_panels(const Parts& parts, json::Object& prefs) {
    const Panels& p = parts.panels;
    bool changed = false;
    if (p.looks.changed) {
        p.looks.changed = false;
        changed |= put(prefs, "adjustPresets", p.looks.adjust_presets);
        changed |= put(prefs, "luts", p.looks.luts);
    }
    changed |= put_list(prefs, "stickers", p.stickers.prefs);
    changed |= put_list(prefs, "effects", p.effects.prefs);
    changed |= put_list(prefs, "filters", p.looks.filters);
    changed |= put_list(prefs, "animations", p.animations.prefs);
    changed |= put_list(prefs, "music", p.audio.music);
    changed |= put_list(prefs, "sounds", p.audio.sounds);
    changed |= put_list(prefs, "transitions", p.transitions.prefs);
    changed |= put_list(prefs, "captionPresets", p.captions.presets);
    changed |= put_list(prefs, "text", p.text.prefs);
    return changed;
}

bool panels_changed(const Parts& parts) {
    const Panels& p = parts.panels;
    return p.looks.changed || p.looks.filters.changed || p.stickers.prefs.changed || p.effects.prefs.changed ||
           p.animations.prefs.changed || p.audio.music.changed || p.audio.sounds.changed ||
           p.transitions.prefs.changed || p.captions.presets.changed || p.text.prefs.changed;
}

}  // namespace kavro_editor::editor::prefs
