// The command rows of the clip tools.
#include <memory>
#include <optional>
#include <string>
#include <tuple>

#include "kavro_editor/editor/bake.h"
#include "kavro_editor/editor/clip_tools.h"
#include "kavro_editor/editor/colour/colour_ui.h"
#include "kavro_editor/editor/colour/under_look.h"
#include "kavro_editor/editor/compound_clips.h"
#include "kavro_editor/editor/details/quality.h"
#include "kavro_editor/editor/light_work.h"
#include "kavro_editor/editor/look_work.h"
#include "kavro_editor/editor/menus.h"
#include "kavro_editor/editor/reverse_job.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/speed_tab.h"
#include "kavro_editor/editor/stab_job.h"
#include "kavro_editor/editor/tool_job.h"
#include "kavro_editor/editor/upscale_job.h"

namespace kavro_editor::editor::clip_tools {
namespace {

// The menu's clip, else the picked layer or cut.
std::optional<details::Target> clip_for(const SessionCore& session, const commands::Args& a) {
    // A menu target decides alone: if it is not a clip, the pick is not tried instead, so a
    // command cannot act on something other than what the menu was opened on.
    return a.target != nullptr ? menus::clip_of(*a.target) : speed_tab::speed_target(session);
}

// The menu's item, an effect clip too, else the picked layer or cut.
std::optional<details::Target> item_for(const SessionCore& session, const commands::Args& a) {
    // Effect clips are handled here and not in clip_for, so only rows that ask for item_for can
    // receive one.
    if (a.target != nullptr && a.target->kind == menus::MenuTarget::Kind::Effect) {
        return details::Effect{a.target->id};
    }
    return clip_for(session, a);
}

using Step = bool (*)(const Parts&, const details::Target&);
using TargetOf = std::optional<details::Target> (*)(const SessionCore&, const commands::Args&);

// Adds row `id` labelled `label` whose step answers whether it did its work on the clip `target_of` names.
void add_row(commands::Table& table, const Parts& parts, std::string id, std::string label, Step step,
             TargetOf target_of = clip_for) {
    // The row keeps its own copy of parts, along with the step and the target function as plain
    // pointers. The target is looked up when the command runs, not when the row is added, so it
    // follows the current pick.
    table.add({std::move(id), label, {}, [parts, label, step, target_of](Session& s, const commands::Args& a) {
                   // Counted before the step runs, so that checked can tell messages the step
                   // itself adds from older ones.
                   const std::size_t before = s.messages.size();
                   const auto target = target_of(parts.session, a);
                   if (!target) {
                       return s.refuse("Select a clip first.");
                   }
                   return commands::checked(s, before, label, step(parts, *target));
               }});
}

}  // namespace

// Each result is stored before they are combined, because a chain of || would stop at the first
// true and leave the later jobs unpolled in that round. poll_tool comes first in the return for
// the same reason. The bake job is not among them, since its card polls it.
bool poll(const Parts& parts) {
    SessionClips& session = parts.session;
    const bool reversed = speed_tab::poll_reverse(session, parts.reverse_job);
    const bool upscaled = upscale::poll_upscale(session, parts.upscale);
    const bool steadied = details::poll_stabilize(session, parts.stab_job);
    const bool lit = parts.light_job && parts.light_job->poll(session);
    return poll_tool(session, parts.tool_job) || reversed || upscaled || steadied || lit;
}

// The cards share one picture area, so a later one is painted over an earlier one. This call does
// more than draw: bake_card also collects a finished render and puts it on the timeline.
void cards(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& picture, const Parts& parts) {
    speed_tab::reverse_card(ui, ed, picture, parts.session, parts.reverse_job);
    upscale::card(ui, ed, picture, parts.session, parts.upscale);
    tool_card(ui, ed, picture, parts.session, parts.tool_job);
    bake::bake_card(ui, ed, picture, parts.session, parts.bake_job);
}

namespace {

// Reverse, Auto adjust and Save preset: the clip's own picture and look.
void add_look_commands(commands::Table& table, const Parts& parts) {
    // Captures nothing, because Step is a plain function pointer; whatever a step needs has to
    // come through Parts or the target.
    add_row(table, parts, "reverse", "Reverse", [](const Parts& p, const details::Target& t) {
        return speed_tab::reverse_clip(p.session, p.reverse_job, t);
    });
    // The clip menu's Auto adjust: the same reading of the clip's pictures as the Adjust card's button, on its job;
    // an adjustment layer's reads the pictures under it.
    table.add({"autoAdjust", "Auto adjust", {}, [parts](Session& s, const commands::Args& a) {
                   const std::size_t before = s.messages.size();
                   // An effect target goes straight to the reading of the pictures under it, by
                   // id, before clip_for is asked for a clip.
                   if (a.target != nullptr && a.target->kind == menus::MenuTarget::Kind::Effect) {
                       return commands::checked(
                           s, before, "Auto adjust",
                           colour::auto_adjust_under(parts.session, parts.colour_looks, a.target->id));
                   }
                   const auto target = clip_for(parts.session, a);
                   if (!target) {
                       return s.refuse("Select a clip first.");
                   }
                   // Taken by reference so that the worker object made on first use lands in the
                   // owner's slot. With a copy, each run would make a new one and lose sight of
                   // the one before.
                   auto& looks = parts.colour_looks;
                   if (!looks) looks = std::make_shared<look_work::LookWork>();
                   return commands::checked(s, before, "Auto adjust",
                                            looks->auto_adjust(parts.session, {*target}, "Auto adjust"));
               }});
    // Uses item_for, so a preset can be saved from an effect clip as well as from a layer or cut.
    add_row(table, parts, "savePreset", "Save preset", save_preset_of, item_for);
}

// Making, taking apart, opening and closing compound clips.
void add_compound_commands(commands::Table& table, const Parts& parts) {
    // Compound clips work on the pick, which the menu's click made; the menu's rows carry the cut's index.
    for (const auto& [id, label, ungroup] : {std::tuple{"compound", "Make a compound clip", false},
                                             std::tuple{"makeCompound", "Create compound clip", false},
                                             std::tuple{"uncompound", "Take the compound clip apart", true},
                                             std::tuple{"ungroupCompound", "Take compound clip apart", true}}) {
        // Two ids lead to each action and differ in their label. The loop's values are copied into
        // the lambda, since the list they come from is gone once the loop ends.
        table.add({id, label, {}, [parts, label, ungroup](Session& s, const commands::Args&) {
                       const std::size_t before = s.messages.size();
                       const bool done =
                           ungroup ? ungroup_picked_compound(s, parts.open_compound) : make_compound_from_pick(s);
                       return commands::checked(s, before, label, done);
                   }});
    }
    table.add(
        {"openCompound", "Open compound clip", {}, [parts](Session& s, const commands::Args& a) {
             const std::size_t before = s.messages.size();
             // A tail that is not a whole number gives no index and so no compound; the command
             // then ends as an open that did not succeed.
             const auto index = commands::whole_arg(a.tail);
             const auto run = index ? kavro_core::compound::compound_at(s.doc.project.items, *index) : std::nullopt;
             // The same command closes the compound when the one at this index is already open, so
             // choosing it twice on one cut opens and then closes it.
             if (run && parts.open_compound == run->id) {
                 return commands::checked(s, before, "Close compound clip", close_compound(s, parts.open_compound));
             }
             return commands::checked(s, before, "Open compound clip",
                                      index && open_compound_at(s, parts.open_compound, *index));
         }});
}

// The commands run on a job of their own: rendering in place, multi-camera clips, scene splits and beats.
void add_job_commands(commands::Table& table, const Parts& parts) {
    // Render in place works on the pick, which the menu's click made.
    for (const auto& [id, label, render] :
         {std::tuple{"renderClip", "Render clip", true}, std::tuple{"mergeClips", "Merge clips", false}}) {
        // The flag picks the rule in bake_why: true needs exactly one picked cut, false two or
        // more. Success here means the render has started, not that the clips were replaced.
        table.add({id, label, {}, [parts, label, render](Session& s, const commands::Args&) {
                       const std::size_t before = s.messages.size();
                       return commands::checked(s, before, label,
                                                bake::bake_picked(parts.session, parts.bake_job, render));
                   }});
    }
    // This command, both scene splits and the beat search all use the single tool_job slot,
    // whereas rendering has a slot of its own.
    table.add({"makeMulticam", "Make multi-camera clip", {}, [parts](Session& s, const commands::Args&) {
                   const std::size_t before = s.messages.size();
                   return commands::checked(s, before, "Make multi-camera clip",
                                            make_multicam_from_pick(parts.session, parts.tool_job));
               }});
    // The two split rows differ only in the last argument: false cuts by shot into more clips,
    // true by scene into fewer.
    add_row(table, parts, "splitScenes", "By shot (more clips)",
            [](const Parts& p, const details::Target& t) { return split_scenes_as(p.session, p.tool_job, t, false); });
    add_row(table, parts, "splitByScene", "By scene (fewer clips)",
            [](const Parts& p, const details::Target& t) { return split_scenes_as(p.session, p.tool_job, t, true); });
    // The menu's music clip, else the picked one.
    table.add({"findBeats", "Find beats", {}, [parts](Session& s, const commands::Args& a) {
                   const std::size_t before = s.messages.size();
                   // Starts from the picked music clip, but a menu target replaces it. A target
                   // that is not music clears the id, so the command refuses and leaves the picked
                   // clip alone.
                   std::optional<std::string> id = s.editing.pick.music;
                   if (a.target != nullptr) {
                       id = a.target->kind == menus::MenuTarget::Kind::Music ? std::optional(a.target->id)
                                                                             : std::nullopt;
                   }
                   if (!id) {
                       return s.refuse("Pick a music clip first.");
                   }
                   return commands::checked(s, before, "Find beats", find_beats(parts.session, parts.tool_job, *id));
               }});
}

}  // namespace

// The rows keep copies of parts, but its session and job slots are references, so their owners
// must live as long as the table can run a command.
void add_commands(commands::Table& table, const Parts& parts) {
    add_look_commands(table, parts);
    add_compound_commands(table, parts);
    add_job_commands(table, parts);
}

}  // namespace kavro_editor::editor::clip_tools
