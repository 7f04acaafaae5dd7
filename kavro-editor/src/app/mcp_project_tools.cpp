// The outside tools over projects, timelines, the selection, the playhead and the editor's actions.
#include <fmt/format.h>

#include <boost/json.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "kavro_core/frame_grid.h"
#include "kavro_core/model.h"
#include "kavro_core/spoken.h"
#include "kavro_core/utf8.h"
#include "kavro_core/validate.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/keymap.h"
#include "kavro_editor/editor/lifecycle.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/editor/timelines.h"
#include "kavro_editor/mcp/watch.h"
#include "mcp_kit.h"

namespace kavro_editor::app::mcp_tools::kit {

namespace bj = boost::json;
using kavro_os::window::Context;
using mcp::Call;
using mcp::Reply;

namespace projects {
namespace {

// Opening a project answers this many frames after its editor is there.
constexpr int OPENED_AFTER = 4;

bj::value finite_or_null(double x) { return std::isfinite(x) ? bj::value(x) : bj::value(nullptr); }

// Leaving the open project while its saves fail would lose its latest changes: a tool refuses, as the window asks.
std::optional<std::string> unsaved_refusal(KavroApp& app) {
    const auto reason = app.unsaved_reason();
    if (!reason) return std::nullopt;
    return fmt::format(
        "The open project's latest changes couldn't be saved, so it stays open: {} Kavro tries the save again; "
        "once it is saved (get_state), leave it, or leave it from the window, which asks first.",
        *reason);
}

std::optional<std::string> newest_undo(const editor::EditorState& ed) {
    const auto& steps = ed.editing.history.undo_steps();
    return steps.empty() ? std::nullopt : std::optional<std::string>(steps.back().label);
}

// Where the undo history stands before an action runs.
struct HistoryMark {
    std::optional<std::string> newest;
    std::size_t redo = 0;
    std::uint64_t edits = 0;  ///< changes installed
};

HistoryMark mark_of(const editor::EditorState& ed) {
    return {newest_undo(ed), ed.editing.history.redo_steps().size(), ed.editing.edit_count};
}

// The label of the step action `id` made, took back or did again; none when it moved none. Undo and redo are told
// by the step they moved between the lists, not by the step left on top: that one is the step before, and two
// steps in a row may share a label.
std::optional<std::string> moved_step(const editor::EditorState& ed, std::string_view id, const HistoryMark& before) {
    const auto& history = ed.editing.history;
    if (id == "undo") {
        return history.redo_steps().size() > before.redo ? std::optional(history.redo_steps().back().label)
                                                         : std::nullopt;
    }
    if (id == "redo") {
        return history.redo_steps().size() < before.redo ? newest_undo(ed) : std::nullopt;
    }
    // A change is told by the count of changes installed: one merged into the step before it, or a new step with
    // the label of the one before, leaves the newest label as it was.
    // A history left with no step made none (it was emptied under the call): never an empty "Done".
    const auto after = newest_undo(ed);
    if (!after || (after == before.newest && ed.editing.edit_count == before.edits)) {
        return std::nullopt;
    }
    return after;
}

// Waits until project `id` is open in the editor, then a few frames so that it has drawn itself.
Wait opened_then(Call call, std::string id, std::string said) {
    auto settled = std::make_shared<int>(0);
    return Wait{std::move(call),
                [id = std::move(id), said = std::move(said), settled](KavroApp& a, Context&) -> std::optional<Reply> {
                    const auto* ed = a.editor();
                    if (ed == nullptr || ed->id != id) {
                        const auto& opened = a.opened();
                        if (opened && !*opened) {
                            return fail(opened->error().message);
                        }
                        return std::nullopt;
                    }
                    if (++*settled < OPENED_AFTER) {
                        return std::nullopt;
                    }
                    // What opening changed is told with the answer, as the window's toast tells it.
                    if (!a.opening_said().empty()) {
                        return Reply::text(fmt::format("{} While opening: {}", said, a.opening_said()));
                    }
                    return Reply::text(said);
                },
                LONG_WAIT_FRAMES, "The project didn't open in time."};
}

std::optional<Wait> list_projects(KavroApp& app, Context&, Call call) {
    bj::array out;
    for (const auto& p : app.store().list()) {
        out.emplace_back(bj::object{{"id", p.id},
                                    {"name", p.name},
                                    {"duration", finite_or_null(p.duration)},
                                    {"frame", p.frame ? bj::value(*p.frame) : bj::value(nullptr)},
                                    {"own_video", p.own},
                                    {"updated", p.updated_at}});
    }
    return now(call, Reply::json(out));
}

std::optional<Wait> open_project(KavroApp& app, Context& ctx, Call call) {
    const std::string id = text_arg(call, "id").value_or("");
    std::vector<kavro_core::store::Unlisted> unlisted;
    const auto projects = app.store().list_naming_unlisted(unlisted);
    if (std::none_of(projects.begin(), projects.end(), [&](const auto& p) { return p.id == id; })) {
        // A folder that is there but can't be opened is said as Home says it.
        const auto there =
            std::find_if(unlisted.begin(), unlisted.end(), [&](const auto& u) { return u.folder == id; });
        if (there != unlisted.end()) {
            return now(call, fail(there->sentence));
        }
        return now(call, fail(fmt::format("No project with id {} (list_projects).", kavro_core::utf8::quotable(id))));
    }
    if (auto why = unsaved_refusal(app)) return now(call, fail(*why));
    if (app.editor() != nullptr) {
        app.close_editor();
    }
    app.open(id);
    ctx.repaint_after(std::chrono::milliseconds(0));
    return opened_then(std::move(call), id, fmt::format("Opened {}. Take a screenshot to see it.", id));
}

std::optional<Wait> new_project(KavroApp& app, Context& ctx, Call call) {
    auto shape = text_arg(call, "shape");
    if (shape && *shape == "original") {
        shape.reset();
    }
    const std::string name = text_arg(call, "name").value_or("Made by AI");
    // The edit settings' frame rate comes with the settings sheet; until then new projects use 30, as Home makes them.
    if (auto why = unsaved_refusal(app)) return now(call, fail(*why));
    const auto made =
        app.store().create_own_at(name, shape ? std::optional<std::string_view>(*shape) : std::nullopt, 30.0);
    if (!made) {
        return now(call, fail(fmt::format("Couldn't make it: {}", made.error().message)));
    }
    if (app.editor() != nullptr) {
        app.close_editor();
    }
    (void)app.refresh();
    app.open(made->id);
    ctx.repaint_after(std::chrono::milliseconds(0));
    return opened_then(std::move(call), made->id, fmt::format("Made and opened \"{}\" (id {}).", name, made->id));
}

std::optional<Wait> go_home(KavroApp& app, Context&, Call call) {
    if (auto why = unsaved_refusal(app)) return now(call, fail(*why));
    app.close_editor();
    return after_frames(std::move(call), Reply::text("Back on Home; the project is saved."));
}

std::optional<Wait> get_project_json(KavroApp& app, Context&, Call call) {
    const auto* ed = app.editor();
    if (ed == nullptr) {
        return now(call, fail(NO_PROJECT));
    }
    return now(call, Reply::json(ed->doc.data()));
}

// What a command came to once its step is made: the step it made or moved, else what it said while it ran or while
// its job worked (`said` counts the editor's sentences before it ran), else its row.
Reply answer_of(const editor::EditorState& ed, std::string_view id, const HistoryMark& before, std::uint64_t said,
                const editor::commands::Done& done, std::string_view label) {
    if (const auto moved = moved_step(ed, id, before)) {
        // Undo and redo say which way the step went, as a reply's own undo does.
        const std::string_view way = id == "undo" ? "Undid" : id == "redo" ? "Redid" : "Done:";
        return Reply::text(fmt::format("{} {}.", way, *moved));
    }
    // A run that made no step answers with what it said (a switch says where it now stands).
    if (!done.said.empty()) return Reply::text(done.said);
    if (const auto sentence = ed.said.since(said)) return fail(*sentence);
    return Reply::text(fmt::format("Done: {}.", label));
}

// Waits for the step a command makes on a job (a freeze reads its frame from the file), then answers as
// `answer_of`, or with what the editor said when the step did not land. Every call that acts, and whatever its
// caller sends next (reading the project, undo), waits for it; a cancelled call's step is dropped and never lands.
Wait step_then(Call call, std::string project, std::string id, HistoryMark before, std::uint64_t said,
               std::string label) {
    auto poll = [project, id = std::move(id), before = std::move(before), said, label](
                    KavroApp& a, Context&) -> std::optional<Reply> {
        const auto* ed = a.editor();
        if (ed == nullptr || ed->id != project) {
            return fail(fmt::format("{} didn't finish: the project was closed first.", label));
        }
        if (ed->step_under_way()) return std::nullopt;
        if (const auto moved = moved_step(*ed, id, before)) return Reply::text(fmt::format("Done: {}.", *moved));
        if (const auto sentence = ed->said.since(said)) return fail(*sentence);
        return fail(fmt::format("{} changed nothing.", label));
    };
    Wait wait{
        std::move(call), std::move(poll), LONG_WAIT_FRAMES,
        fmt::format("{} is still at work; its step lands when it ends (get_state gives the newest step).", label)};
    wait.cancel = [project = std::move(project)](KavroApp& a) {
        if (auto* ed = a.editor(); ed != nullptr && ed->id == project) (void)ed->drop_step();
    };
    wait.holds_later = true;
    return wait;
}

// Waits for the job a command started that reads a clip before it makes its step (Separate audio, Sync with the
// voice, Auto adjust, Colour match, Remove flickers), and answers with the step it made or why it made none, once it
// has ended: never "Done" before. The calls its connection sends after it wait for it, so that an undo sent next
// takes its step; the window and other apps go on editing meanwhile, and the job finds its clip wherever it is then.
Wait job_then(Call call, std::string project, std::uint64_t job, std::string label) {
    auto poll = [project, job, label](KavroApp& a, Context&) -> std::optional<Reply> {
        const auto* ed = a.editor();
        if (ed == nullptr || ed->id != project) {
            return fail(fmt::format("{} didn't finish: the project was closed first.", label));
        }
        const auto end = ed->jobs.end_of(job);
        if (!end) return std::nullopt;
        if (end->landed) return Reply::text(fmt::format("Done: {}.", end->said));
        return fail(end->said.empty() ? fmt::format("{} was stopped; nothing changed.", label) : end->said);
    };
    return Wait{std::move(call),
                std::move(poll),
                LONG_WAIT_FRAMES,
                fmt::format("{} started and is still at work; its step lands on its clip when it ends (get_state "
                            "names the newest step).",
                            label),
                {},
                false,
                true};
}

// `run_action`, `undo` and `redo`: a row of the command table, answered with the undo step it made or moved, once
// that step is made.
std::optional<Wait> action(KavroApp& app, Call call, std::string_view id) {
    auto* ed = app.editor();
    // Without an editor the editing rows are not in the table in force: the key table knows them.
    if (ed == nullptr) {
        return now(call, fail(app.commands().find(id) != nullptr || editor::keymap::def(id) != nullptr
                                  ? std::string(NO_PROJECT)
                                  : fmt::format("No action {} (list_actions).", kavro_core::utf8::quotable(id))));
    }
    auto& table = editor::lifecycle::commands(*ed);
    if (table.find(id) == nullptr) {
        return now(call, fail(fmt::format("No action {} (list_actions).", kavro_core::utf8::quotable(id))));
    }
    // A row the table holds off now is not run, as the menus and the palette grey it out; undo and redo are refused by
    // the history itself, in its own words (nothing to undo), and their refusal is the answer.
    if (id != "undo" && id != "redo" && !table.enabled(*ed, id)) {
        return now(call, fail(fmt::format("{} can't be done now.", table.find(id)->label)));
    }
    const auto before = mark_of(*ed);
    const std::uint64_t said = ed->said.count;
    const bool working = ed->step_under_way();
    const std::uint64_t jobs = ed->jobs.count();
    const std::string label = table.find(id)->label;
    editor::commands::Args args;
    const auto result = table.run(*ed, id, args);
    if (!result) {
        return now(call, fail(result.error().sentence));
    }
    if (ed->jobs.count() > jobs) {
        return job_then(std::move(call), ed->id, ed->jobs.count(), label);
    }
    if (!working && ed->step_under_way()) {
        return step_then(std::move(call), ed->id, std::string(id), before, said, label);
    }
    return after_frames(std::move(call), answer_of(*ed, id, before, said, *result, label));
}

std::optional<Wait> run_action(KavroApp& app, Context&, Call call) {
    const std::string id = text_arg(call, "id").value_or("");
    return action(app, std::move(call), id);
}

std::optional<Wait> set_playhead(KavroApp& app, Context&, Call call) {
    auto* ed = app.editor();
    if (ed == nullptr) {
        return now(call, fail(NO_PROJECT));
    }
    // The editor keeps the playhead within the video; the answer names where it is, and a time past the end it
    // was moved from.
    const double asked = number_arg(call, "seconds").value_or(0.0);
    ed->seek(asked);
    const double t = ed->playhead;
    std::string said = fmt::format("Playhead at {:.2f} s.", kavro_core::format::spoken(t));
    if (asked > t + kavro_core::frame_grid::TIME_TOLERANCE) {
        said += fmt::format(" seconds: {} s is past the video's end ({}); the playhead is at its end.",
                            kavro_core::format::spoken(asked), mcp::watch::clock(t));
    }
    return after_frames(std::move(call), Reply::text(said));
}

template <class List>
bool has_id(const List& list, const std::string& id) {
    return std::any_of(list.begin(), list.end(), [&](const auto& e) { return e.id == id; });
}

// The selection a `select` call asks for, or none when it names nothing there is.
std::optional<editor::Pick> pick_of(const editor::EditorState& ed, const Call& call) {
    const std::string kind = text_arg(call, "kind").value_or("none");
    const auto index = whole_arg(call, "index");
    const auto id = text_arg(call, "id");
    editor::Pick pick;
    if (kind == "none") {
        return pick;
    }
    if (kind == "cut" && index && *index < ed.doc.project.items.size()) {
        pick.cut = *index;
        pick.cut_set = {*index};
        return pick;
    }
    if (kind == "caption" && index) {
        pick.caption_row = *index;
        pick.caption_row_set = {*index};
        return pick;
    }
    if (kind == "voice" && ed.has_voice()) {
        pick.voice = true;
        return pick;
    }
    if (!id) {
        return std::nullopt;
    }
    if (kind == "music" && has_id(ed.doc.music, *id)) {
        return editor::Pick::of_music(*id);
    }
    if (kind == "effect" && has_id(ed.doc.effects, *id)) {
        return editor::Pick::of_effect(*id);
    }
    if (kind == "marker" && has_id(ed.doc.markers, *id)) {
        return editor::Pick::of_marker(*id);
    }
    if (kind == "overlay" && has_id(ed.doc.overlays, *id)) {
        return editor::Pick::of_overlay(*id);
    }
    return std::nullopt;
}

std::optional<Wait> select(KavroApp& app, Context&, Call call) {
    auto* ed = app.editor();
    if (ed == nullptr) {
        return now(call, fail(NO_PROJECT));
    }
    auto pick = pick_of(*ed, call);
    if (!pick) {
        return now(call, fail("Nothing like that to select (see get_timeline for indexes and ids)."));
    }
    ed->editing.pick = std::move(*pick);
    return after_frames(std::move(call), Reply::text("Selected."));
}

std::optional<Wait> list_timelines(KavroApp& app, Context&, Call call) {
    const auto* ed = app.editor();
    if (ed == nullptr) {
        return now(call, fail(NO_PROJECT));
    }
    bj::array out;
    for (const auto& tab : editor::timelines::list(*ed)) {
        out.emplace_back(bj::object{
            {"id", tab.meta.id}, {"name", tab.meta.name}, {"open", tab.is_open}, {"pinned", tab.meta.pinned}});
    }
    return now(call, Reply::json(out));
}

std::optional<Wait> switch_timeline(KavroApp& app, Context&, Call call) {
    auto* ed = app.editor();
    if (ed == nullptr) {
        return now(call, fail(NO_PROJECT));
    }
    const auto id = text_arg(call, "id");
    const auto name = text_arg(call, "name");
    if (!id && !name) {
        return now(call, fail("Give the timeline's id or name (list_timelines)."));
    }
    const auto tabs = editor::timelines::list(*ed);
    const auto tab = std::find_if(tabs.begin(), tabs.end(), [&](const auto& t) {
        return (id && t.meta.id == *id) || (name && t.meta.name == *name);
    });
    if (tab == tabs.end()) {
        return now(call, fail("No timeline like that (list_timelines)."));
    }
    if (!tab->is_open) {
        const std::size_t said_before = ed->messages.size();
        if (!editor::timelines::switch_to(*ed, ed->timelines_parts(), tab->meta.id)) {
            return now(call, fail(ed->messages.size() > said_before ? ed->messages.back()
                                                                    : "That timeline couldn't be opened."));
        }
    }
    return after_frames(std::move(call), Reply::text(fmt::format("{} is open.", tab->meta.name)));
}

constexpr Tool TOOLS[] = {
    {"list_projects", list_projects},
    {"open_project", open_project},
    {"new_project", new_project},
    {"go_home", go_home},
    {"get_project_json", get_project_json},
    {"run_action", run_action},
    {"undo", [](KavroApp& app, Context&, Call call) { return action(app, std::move(call), "undo"); }},
    {"redo", [](KavroApp& app, Context&, Call call) { return action(app, std::move(call), "redo"); }},
    {"set_playhead", set_playhead},
    {"select", select},
    {"list_timelines", list_timelines},
    {"switch_timeline", switch_timeline},
};

}  // namespace
}  // namespace projects

std::span<const Tool> project_tools() { return projects::TOOLS; }

}  // namespace kavro_editor::app::mcp_tools::kit
