/*
 * Loads stored preferences into the running editor, writing through the const Parts to the state
 * it refers to. take applies the editor group, the edit settings, the lane sizes and the panels,
 * and last notes the resulting sizes and flags as the written ones. Missing values aren't all
 * treated alike: switches keep their current state, named choices go to a fixed default and panel
 * sizes become unset. take_edit_settings is the separate path for changed settings, and may reopen
 * the sound output.
 */
#include "kavro_editor/editor/prefs.h"

#include "editor/prefs_names.h"

#include "kavro_core/library_uses/uses.h"

#include "kavro_core/preferences.h"
#include "kavro_editor/editor/audio/audio_ui.h"
#include "kavro_editor/editor/captions/panel.h"
#include "kavro_editor/editor/panels.h"
#include "kavro_editor/editor/player_tools.h"
#include "kavro_editor/editor/record_screen.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/stored_edit.h"
#include "kavro_editor/editor/text/panel.h"

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

namespace kavro_editor::editor::prefs {
namespace json = kavro_core::json;
namespace {

using names::flags_now;
using names::GUIDE_KINDS;
using names::TRACK_SIZES;
using names::WAVE_SIZES;

namespace preferences = kavro_core::preferences;

// A missing preference leaves the switch as it is, so the defaults are whatever the state held
// before loading.
void take_flag(const std::optional<bool>& stored, bool& into) { into = stored.value_or(into); }

std::optional<float> size_of(const std::optional<double>& n) {
    return n ? std::optional<float>(static_cast<float>(*n)) : std::nullopt;
}

// The position of `text` among `names`, or `fallback` when it is none of them.
template <std::size_t N>
std::size_t choice(const std::optional<std::string>& text, const std::array<std::string_view, N>& names,
                   std::size_t fallback) {
    // Missing text skips the loop and gives the fallback. Callers cast the position to an enum, so
    // each list of names must stay in the order of its enum's values.
    for (std::size_t i = 0; text && i < N; ++i) {
        if (names[i] == *text) {
            return i;
        }
    }
    return fallback;
}

// Without stored sizes the current ones stay; otherwise the stored set replaces them all.
void take_lane_sizes(const Parts& p, const json::Object& prefs) {
    auto sizes = preferences::lane_sizes_of(prefs, p.project);
    if (!sizes) {
        return;
    }
    // Clearing first matters because emplace doesn't overwrite: an old size under the same key
    // would win over the stored one.
    p.lane_sizes.clear();
    for (auto& [key, size] : *sizes) {
        p.lane_sizes.emplace(std::move(key), std::move(size));
    }
}

}  // namespace

EditorFlags flags_of(const edit::Editing& editing, const ToolsUi& tools, TrackSize track_size, WaveSize wave_size,
                     const std::map<std::string, std::string>& lane_sizes) {
    // The values are matched to the fields by position. Neighbours such as rulers_on and
    // ruler_guides_on are both bool, so swapping them would still compile and mix up the two.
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

// The "editor" group's switches, sizes and player tools.
void take_editor_group(const Parts& p, const preferences::EditorGroup& ed) {
    take_flag(ed.snapping, p.editing.snapping);
    EditSwitches::of(ed, EditSwitches::from(p.editing)).put(p.editing);
    // Unlike the switches, a missing size replaces the current one with no value.
    p.layout.timeline_height = size_of(ed.timeline_height);
    p.layout.left_width = size_of(ed.left_width);
    p.layout.right_width = size_of(ed.right_width);
    // An unknown layout name is ignored and the current layout stays.
    if (ed.layout && layouts::is_layout(*ed.layout)) {
        p.layout.layout = *ed.layout;
    }
    if (ed.saved_layouts) {
        const auto& list = *ed.saved_layouts;
        // Stops at the shorter of the two lists. Slots past the end of the stored list keep what
        // they had, while an entry that can't be read empties its slot.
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
    // Set from the record just taken, defaults included, so the two start out the same after
    // loading.
    p.written_record = p.record;
    record_screen::take_prefs(p.screen_ui, p.record.screen);
    take_flag(ed.preview_axis, p.editing.preview_axis);
    take_flag(ed.axis_audio, p.editing.axis_audio);
    // A missing or unknown name gives position 1, whatever the size was before.
    p.track_size = static_cast<TrackSize>(choice(ed.track_size, TRACK_SIZES, 1));
    p.wave_size = static_cast<WaveSize>(choice(ed.wave_size, WAVE_SIZES, 1));
    take_flag(ed.frames_clock, p.frames_clock);
    // The position becomes the enum value: "medium" gives 2, and missing or unknown text gives 1,
    // the place of "high".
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
            // The position in SCOPE_PREFS becomes the ScopeKind, so the two must keep the same
            // order.
            if (*ed.scope == player_tools::SCOPE_PREFS[i]) {
                p.tools.scope = static_cast<player_tools::ScopeKind>(i);
            }
        }
    }
    take_flag(ed.meters, p.tools.meters_on);
    p.bin.sort = static_cast<media_actions::BinSort>(
        choice(ed.bin_sort, std::array<std::string_view, 4>{"added", "name", "length", "size"}, 0));
    take_flag(ed.bin_descending, p.bin.descending);
}

// The panels' lists, and the folders and library they read with.
void take_panels(const Panels& p, const json::Object& prefs, const std::filesystem::path& data_folder) {
    // Each list is moved out once below, so a second use of the same field would find it emptied.
    preferences::PanelLists lists = preferences::panel_lists_of(prefs);
    p.looks = {std::move(lists.adjust_presets),  std::move(lists.luts), data_folder / "luts", false, 0,
               {std::move(lists.filters), false}};
    p.text = {{std::move(lists.text), false}, data_folder / "fonts", std::nullopt};
    // Set after the assignment above, which replaces the whole text state and would drop a pointer
    // set earlier. The sticker panel needs the same order.
    p.text.library = &p.library;
    p.captions.presets = {std::move(lists.caption_presets), false};
    p.captions.library = &p.library;
    p.stickers = {{std::move(lists.stickers), false}};
    p.stickers.library_hub = &p.library;
    // Transitions start again from a fresh state, while the effects below keep everything but
    // their lists and demo.
    p.transitions = TransitionsUi{};
    p.transitions.prefs = {std::move(lists.transitions), false};
    p.effects.prefs = {std::move(lists.effects), false};
    p.effects.demo.reset();
    p.animations = {{std::move(lists.animations), false}};
    p.audio.music = {std::move(lists.music), false};
    p.audio.sounds = {std::move(lists.sounds), false};
    p.audio.preview_dir = data_folder / "cache" / "listen";
    // Assigned in place, so the pointers handed to the text, caption and sticker panels still
    // point at this object and see its new contents. It must outlive them.
    p.library = {data_folder / kavro_core::library_uses::USES_FILE,
                 std::nullopt,
                 data_folder / "library" / "index.json",
                 nullptr,
                 nullptr,
                 {}};
}

}  // namespace

void take(const Parts& p, const json::Object& prefs, const std::filesystem::path& data_folder) {
    take_editor_group(p, preferences::editor_group_of(prefs));
    p.edit = preferences::edit_settings_of(prefs);
    take_lane_sizes(p, prefs);
    take_panels(p.panels, prefs, data_folder);
    p.data_folder = data_folder;
    // These snapshots come last because they must describe the state after loading; taken earlier,
    // they would hold the old sizes and flags.
    p.written_sizes = p.layout.panel_sizes();
    p.written_flags = flags_now(p);
}

void take_edit_settings(const Parts& p, const kavro_core::preferences::EditSettings& settings, bool frames_clock,
                        std::shared_ptr<kavro_os::audio::Output> output) {
    p.frames_clock = frames_clock;
    // Compared before the settings are overwritten, since afterwards the two would be equal and a
    // changed output would go unnoticed.
    const bool other_output = p.edit.output != settings.output;
    p.edit = settings;
    // The sound is reopened only after p.edit holds the new settings. When the output is
    // unchanged, the one passed in is let go on return.
    if (other_output) {
        p.reopen_sound(std::move(output));
    }
}

bool frames_clock(const Parts& p) { return p.frames_clock; }

}  // namespace kavro_editor::editor::prefs
