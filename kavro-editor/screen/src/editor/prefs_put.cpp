// The editor's preferences written back: each group compared with what was last written, and only a changed key
// written (the flags, the lane sizes of the open project, the panel sizes, the recording's and the panels' own).
#include "kavro_editor/editor/prefs.h"

#include "editor/prefs_names.h"

#include "kavro_core/edit_rules.h"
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

namespace preferences = kavro_core::preferences;
using names::flags_now;
using names::GUIDE_KINDS;
using names::TRACK_SIZES;
using names::WAVE_SIZES;

// Writes `value` under `key` when it differs; true when it did.
bool put(json::Object& o, std::string_view key, json::Value value) {
    // A key that is absent counts as different, so a value equal to a default is still written the
    // first time. A stored null is a value like the others and matches only null.
    if (const auto* old = o.if_contains(key); old != nullptr && *old == value) {
        return false;
    }
    o[key] = std::move(value);
    return true;
}

// Writes one panel's lists only after the panel has marked them changed, which saves comparing
// them otherwise. Calling it uses up the mark. The result can still be false for a marked panel,
// when its lists have returned to what is stored.
bool put_list(json::Object& prefs, std::string_view key, LibraryPrefs& panel) {
    if (!panel.changed) {
        return false;
    }
    panel.changed = false;
    return put(prefs, key, panel.lists);
}

// The open project's entry of "laneSizes" ([project id, {lane key: size}]), dropped when it sizes no row; the other
// projects' entries stay as they are.
bool put_lane_sizes(const Parts& p, json::Object& prefs) {
    // The open project's entry is rebuilt from scratch and added after the others. An array's
    // order counts in the comparison, so a project whose entry stood earlier moves to the end, and
    // that move alone is reported as a change.
    json::Array kept = preferences::other_lane_sizes(prefs, p.project);
    if (!p.lane_sizes.empty()) {
        json::Object sizes;
        for (const auto& [key, size] : p.lane_sizes) {
            sizes[key] = size;
        }
        kept.push_back(json::Array{json::Value(p.project), json::Value(std::move(sizes))});
    }
    // With no entry left the key is removed rather than kept as an empty list, and the result is
    // true only if there was a key to remove.
    if (kept.empty()) {
        return prefs.erase(preferences::LANE_SIZES) > 0;
    }
    return put(prefs, preferences::LANE_SIZES, json::Value(std::move(kept)));
}

}  // namespace

// Every group is put through `changed |= put(...)`, which runs the put even when `changed` is
// already true. Writing it as `changed || put(...)` would skip the keys after the first changed
// one.
bool put_flags(const Parts& p, json::Object& prefs) {
    json::Object& ed = preferences::editor_group(prefs);
    const EditorFlags f = flags_now(p);
    bool changed = false;
    namespace rules = kavro_core::edit_rules;
    using Flag = std::pair<std::string_view, bool>;
    // The pairs name their type because a braced list in a range-for needs one type throughout,
    // and the rules' keys are mixed here with plain literals.
    for (const auto& [key, on] :
         {Flag{rules::SNAPPING.key, f.snapping}, Flag{rules::MAGNET.key, f.magnet}, Flag{rules::LINKAGE.key, f.linkage},
          Flag{"previewAxis", f.preview_axis}, Flag{"axisAudio", f.axis_audio}}) {
        changed |= put(ed, key, json::Value(on));
    }
    for (const auto& [key, on] : {std::pair{"guides", f.guides}, std::pair{"rulers", f.rulers},
                                  std::pair{"rulerGuides", f.ruler_guides}, std::pair{"meters", f.meters}}) {
        changed |= put(ed, key, json::Value(on));
    }
    // The enumeration's value is used as the index without a range check, so the names must stay
    // in the enumeration's order and cover each value: value 1 stores "tiktok". The same holds for
    // the scope and the two sizes below.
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
        // The eight switches are stored as bare booleans, so only its position tells which kind a
        // switch belongs to. Reordering them, or adding one in the middle, would change the
        // meaning of lists already stored.
        json::Array list;
        for (const bool on :
             {k.texts, k.stickers, k.pictures_and_videos, k.sounds, k.music, k.effects, k.filters, k.adjustments}) {
            list.emplace_back(on);
        }
        changed |= put(ed, "linkKinds", json::Value(std::move(list)));
    }
    // Unlike the values above, the lane sizes go to the top level of the preferences and not into
    // the editor's group.
    changed |= put_lane_sizes(p, prefs);
    return changed;
}

bool put_sizes(const Parts& p, json::Object& prefs) {
    const ScreenLayout& layout = p.layout;
    json::Object& ed = preferences::editor_group(prefs);
    bool changed = put(ed, "layout", json::Value(layout.layout));
    for (const auto& [key, size] : {std::pair{"leftW", layout.left_width}, std::pair{"rightW", layout.right_width},
                                    std::pair{"timelineH", layout.timeline_height}}) {
        // A size that is not set has its key removed, so an absent key and an unset size mean the
        // same. Removing a key that was not there is no change.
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

// The screen part is taken from the live screen state, because the copy inside `record` is
// refreshed only by put_record. Comparing `record` alone would miss a change made on the recording
// screen.
bool record_changed(const Parts& p) {
    return record_screen::prefs_of(p.screen_ui) != p.written_record.screen || p.record != p.written_record;
}

bool put_record(const Parts& p, json::Object& prefs) {
    // The live screen settings have to be copied in before the comparison, or a change to them
    // alone would return early and never be written.
    p.record.screen = record_screen::prefs_of(p.screen_ui);
    if (p.record == p.written_record) return false;
    p.written_record = p.record;
    return put(preferences::editor_group(prefs), "record", json::Value(record::write(p.record)));
}

bool put_panels(const Parts& parts, json::Object& prefs) {
    const Panels& p = parts.panels;
    bool changed = false;
    // The adjustment presets and the LUTs share one mark, so both are compared when either has
    // changed. The filters carry a mark of their own, handled with the other lists below.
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

// Looks at the marks without clearing them, so it can be asked repeatedly before put_panels runs.
// Its marks must match those put_panels handles: a panel missing here would not be reported as
// waiting to be written.
bool panels_changed(const Parts& parts) {
    const Panels& p = parts.panels;
    return p.looks.changed || p.looks.filters.changed || p.stickers.prefs.changed || p.effects.prefs.changed ||
           p.animations.prefs.changed || p.audio.music.changed || p.audio.sounds.changed ||
           p.transitions.prefs.changed || p.captions.presets.changed || p.text.prefs.changed;
}

}  // namespace kavro_editor::editor::prefs
