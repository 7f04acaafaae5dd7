// The outside tool that exports the open video: every option checked first against what the export settings take
// (their own check), then set on the export window as its own controls set it and started there; answered at once,
// or once the file is made when the call waits. The export's state as `get_state` shows it.
#include <fmt/format.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kavro_core/json.h"
#include "kavro_core/utf8.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/export_win.h"
#include "kavro_editor/editor/export_window.h"
#include "kavro_editor/editor/services.h"
#include "kavro_editor/editor/state.h"
#include "mcp_kit.h"

namespace kavro_editor::app::mcp_tools::kit {

namespace bj = boost::json;
using mcp::Reply;

namespace {

// Any of these keys starts the export at once; without them the window opens to be set by hand.
constexpr std::string_view EXPORT_KEYS[] = {"start",   "resolution", "fps",  "format", "codec",
                                            "bitrate", "range",      "name", "folder", "wait"};
// The options the window's setter takes from a call, in the order it takes them.
constexpr const char* EXPORT_OPTIONS[] = {"resolution", "fps", "format", "codec", "bitrate"};

// Why the call's options can't be taken, said before the window is opened or anything is set: a value the export
// settings don't take (their own check, the one their reading from a file uses), a codec this computer can't
// encode (the window greys it out), a folder that is not there.
std::optional<std::string> export_refusal(const mcp::Call& call) {
    for (const char* key : EXPORT_OPTIONS) {
        if (const auto* v = arg(call, key)) {
            if (auto why = kavro_export::settings::refusal(key, *v)) {
                return why;
            }
        }
    }
    if (const auto codec = text_arg(call, "codec")) {
        if (auto why = editor::export_window::cannot_encode(*codec)) {
            return why;
        }
    }
    if (const auto folder = text_arg(call, "folder")) {
        std::error_code ec;
        if (!std::filesystem::is_directory(*folder, ec)) {
            return fmt::format("There is no folder at {}.", quoted_path(*folder));
        }
    }
    return std::nullopt;
}

// The stretch a call's "range" asks for, as the window's own "Export selection" and marks take it: the picked
// clips' span, or the in and out marks; none for the whole video. Refused in words when there is nothing to take
// it from, so that no file of the whole video is made in its place.
tl::expected<std::optional<std::pair<double, double>>, std::string> range_of(const editor::EditorState& ed,
                                                                             const mcp::Call& call) {
    const std::string range = kit::word_arg(call, "range").value_or("all");
    if (range == "selection") {
        const auto span = ed.picked_span();
        if (!span) {
            return tl::make_unexpected(
                "Nothing is selected to export: select a clip first (select), or export with range \u201call\u201d.");
        }
        return std::make_pair(span->first, span->second);
    }
    if (range == "inout") {
        if (!ed.mark_in || !ed.mark_out || !(*ed.mark_out > *ed.mark_in)) {
            return tl::make_unexpected(
                "There are no in and out marks to export between: set both first (I and O), or export with range "
                "\u201call\u201d.");
        }
        return std::make_pair(*ed.mark_in, *ed.mark_out);
    }
    return std::nullopt;
}

// The call's settings put on the export window, once `export_refusal` took them; `span` is the stretch its range
// takes (`range_of`).
void set_export_window(editor::ExportWin& win, const mcp::Call& call,
                       const std::optional<std::pair<double, double>>& span) {
    // A text goes to the window's setter as it is, a number as its JSON text (1080 and "1080" are the same).
    for (const char* key : EXPORT_OPTIONS) {
        if (const auto* v = arg(call, key); v != nullptr && v->is_string()) {
            editor::export_window::apply(win, key, std::string(v->get_string()));
        } else if (v != nullptr && v->is_number()) {
            editor::export_window::apply(win, key, kavro_core::json::to_text(*v));
        }
    }
    const std::string range = kit::word_arg(call, "range").value_or("all");
    editor::export_window::apply(win, "range", span && (range == "inout" || range == "selection") ? range : "all");
    if (range == "selection") {
        win.span = span;
    }
    if (const auto name = text_arg(call, "name")) {
        win.name = *name;
    }
    if (const auto folder = text_arg(call, "folder")) {
        win.folder = *folder;
    }
}

// What the window's setter did with a codec and a container that don't go together, as the window shows it: a
// codec moves the file to its own container, a container takes the first codec it holds. None when it kept both.
std::optional<std::string> container_note(const kavro_export::settings::ExportSettings& before,
                                          const kavro_export::settings::ExportSettings& after, const mcp::Call& call) {
    const auto codec = text_arg(call, "codec");
    const auto format = text_arg(call, "format");
    const auto label = [](std::string_view c) { return kavro_export::settings::codec_label(c); };
    if (format && after.format != *format) {
        return fmt::format("{} doesn\u2019t go in {}, so the file is {}.", label(after.codec), *format, after.format);
    }
    if (codec && !format && after.format != before.format) {
        return fmt::format("{} doesn\u2019t go in {}, so the file is {}.", label(*codec), before.format, after.format);
    }
    if (format && !codec && after.codec != before.codec) {
        return fmt::format("{} doesn\u2019t hold {}, so it is made with {}.", *format, label(before.codec),
                           label(after.codec));
    }
    return std::nullopt;
}

// Every file an export made: the video, the sound, then the other files, stills and caption files.
bj::array export_files_of(const kavro_export::job::ExportResult& made) {
    bj::array files;
    for (const auto& f : {made.video, made.sound}) {
        if (f) {
            files.emplace_back(f->string());
        }
    }
    for (const auto* list : {&made.files, &made.stills, &made.caption_files}) {
        for (const auto& f : *list) {
            files.emplace_back(f.string());
        }
    }
    return files;
}

using ExportOutcome = tl::expected<kavro_export::job::ExportResult, kavro_export::job::ExportError>;

// What an export leaves out, one sentence each, under "left_out" when there is anything.
void put_left_out(bj::object& out, const std::vector<std::string>& sentences) {
    if (sentences.empty()) {
        return;
    }
    bj::array left;
    for (const auto& sentence : sentences) {
        left.emplace_back(sentence);
    }
    out["left_out"] = std::move(left);
}

// What an ended export made or why it made nothing, as a waited call answers it: its files and what it left out
// (and `note`, what the call's options turned into), or the failure's sentence.
Reply ended_reply(const ExportOutcome& ended, const std::vector<std::string>& rows,
                  const std::optional<std::string>& note) {
    if (!ended) {
        if (ended.error().kind == kavro_export::job::ExportError::Kind::Cancelled) {
            return fail("The export was cancelled.");
        }
        return fail(ended.error().message);
    }
    bj::object made{{"files", export_files_of(*ended)}};
    put_left_out(made, editor::export_window::left_out(*ended, rows));
    if (note) {
        made["note"] = *note;
    }
    return Reply::json(made);
}

// The export of `project` waited for: its files once it is done, none while it runs. A project left meanwhile
// does not end its export: the application keeps it, and the answer comes when it ends, saying the project was
// left.
std::optional<Reply> poll_export(KavroApp& a, const std::string& project, const std::optional<std::string>& note) {
    const auto* e = a.editor();
    if (e == nullptr || e->id != project) {
        const auto kept = a.carried_exports().of(project);
        if (!kept) {
            return fail("The project was left during its export, and how that export ended is no longer kept.");
        }
        if (kept->ended == nullptr) {
            return std::nullopt;
        }
        const std::string left = "The project was left during its export; the export went on to its end.";
        return ended_reply(*kept->ended, *kept->rows, note ? fmt::format("{} {}", left, *note) : left);
    }
    const auto& host = a.editor_services();
    editor::export_window::poll(host);
    auto p = editor::export_window::open_parts(host);
    if (!p || (p->win && p->win->running)) {
        return std::nullopt;
    }
    if (p->win && p->win->result) {
        return ended_reply(*p->win->result, p->win->result_rows, note);
    }
    // The window was closed over the result before this call saw it.
    if (p->ended) {
        return ended_reply(p->ended->outcome, p->ended->rows, note);
    }
    return std::nullopt;
}

// An export's state as get_state shows it: running with its frames, the time left and the files it makes, or how
// it ended with its files and what it left out, or the failure's sentence.
bj::object state_of(const editor::export_window::Running* running, const ExportOutcome* ended,
                    const std::filesystem::path& folder, const std::vector<std::string>& rows) {
    if (running != nullptr) {
        const auto now = editor::export_window::RunNow::of(*running);
        bj::array files;
        for (const auto& name : running->files) {
            files.emplace_back((folder / name).string());
        }
        bj::object out{{"state", "running"},
                       {"frames", now.p.done},
                       {"of", now.p.total},
                       {"left", editor::export_window::run_status(now)},
                       {"files", std::move(files)}};
        put_left_out(out, editor::export_window::left_out(*running));
        return out;
    }
    if (*ended) {
        bj::object out{{"state", "done"}, {"files", export_files_of(**ended)}};
        put_left_out(out, editor::export_window::left_out(**ended, rows));
        return out;
    }
    if (ended->error().kind == kavro_export::job::ExportError::Kind::Cancelled) {
        return bj::object{{"state", "cancelled"}};
    }
    return bj::object{{"state", "failed"}, {"error", ended->error().message}};
}

// Starts the call's export in a window of the project's saved settings with the call's options set, behind the
// editor; what the call's options turned into when a codec and a container did not go together. The window as it
// was (shown or not, with the last export's outcome) is put back whole when the start is refused, so that a refused
// call changes nothing; what the call set is put back when its export fails.
tl::expected<std::optional<std::string>, std::string> start_from_call(
    const editor::Services& host, editor::export_window::Parts& parts, const mcp::Call& call,
    const std::optional<std::pair<double, double>>& span) {
    std::optional<editor::ExportWin> shown = std::exchange(parts.win, std::nullopt);
    editor::export_window::open(host);
    if (!parts.win) {
        parts.win = std::move(shown);
        return tl::make_unexpected("The export window couldn't open.");
    }
    auto& win = *parts.win;
    const auto before = editor::export_window::before_of(host.prefs.prefs(), parts.session.id, shown ? *shown : win);
    const auto settings = win.settings;
    set_export_window(win, call, span);
    auto note = container_note(settings, win.settings, call);
    editor::export_window::start(host);
    if (!win.running) {
        // A start the window refuses (a name too long or holding "/", a folder gone or not writable) says why in
        // its result.
        const bool said = win.result.has_value() && !win.result->has_value();
        std::string why = said ? win.result->error().message : "The export couldn't start.";
        editor::export_window::discard(host, win);
        parts.win = std::move(shown);
        return tl::make_unexpected(std::move(why));
    }
    if (shown) {
        editor::export_window::discard(host, *shown);
    }
    win.running->before = before;
    // The export goes on behind the editor, as when the window's "Keep editing" is pressed: the person keeps
    // editing, and opening the window shows it.
    win.background = true;
    return note;
}

}  // namespace

// The open project's export while it runs, and after it ends until the next starts: its state ("running", "done",
// "failed", "cancelled"), while it runs the frames made of all and the time left as the window shows them, the
// files it makes (or made) and what it leaves out, or the failure's sentence. Without one of the open project's
// own, the export that goes on (or ended) after its project was left, naming that project: at home or in another
// project too. None when no export was asked for since the editor started.
std::optional<bj::object> export_state(KavroApp& app) {
    const auto parts = editor::export_window::open_parts(app.editor_services());
    if (parts && parts->win && (parts->win->running || parts->win->result)) {
        const auto& w = *parts->win;
        return state_of(w.running ? &*w.running : nullptr, w.result ? &*w.result : nullptr, w.folder, w.result_rows);
    }
    // The window closed or started afresh over its last outcome: that export is still the project's last.
    if (parts && parts->ended) {
        return state_of(nullptr, &parts->ended->outcome, parts->ended->folder, parts->ended->rows);
    }
    const auto kept = parts ? app.carried_exports().of(parts->session.id) : app.carried_exports().last();
    const auto shown = kept ? kept : app.carried_exports().last();
    if (!shown) {
        return std::nullopt;
    }
    bj::object out = state_of(shown->running, shown->ended, shown->folder, *shown->rows);
    out["project"] = shown->project;
    return out;
}

std::optional<Wait> export_video(KavroApp& app, mcp::Call call) {
    auto* ed = app.editor();
    if (ed == nullptr) {
        return after_frames(std::move(call), fail(NO_PROJECT), 0);
    }
    const bool start = std::any_of(std::begin(EXPORT_KEYS), std::end(EXPORT_KEYS),
                                   [&](std::string_view key) { return arg(call, key) != nullptr; });
    // A value the settings don't take is refused before the window opens: it keeps its own settings, and no file
    // is started.
    if (const auto refused = start ? export_refusal(call) : std::nullopt) {
        return after_frames(std::move(call), fail(*refused), 0);
    }
    const auto& host = app.editor_services();
    auto parts = editor::export_window::open_parts(host);
    if (!parts) {
        return after_frames(std::move(call), fail(NO_PROJECT), 0);
    }
    if (!start) {
        editor::export_window::open(host);
        if (!parts->win) {
            return after_frames(std::move(call), fail("The export window couldn't open."), 0);
        }
        return after_frames(std::move(call),
                            Reply::text("The export window is open; take a screenshot, set it, then click Export."));
    }
    if (parts->win && parts->win->running) {
        return after_frames(std::move(call), fail("An export runs already (get_state shows how far)."), 0);
    }
    // A range with nothing to take it from is refused before the window opens, as a value the settings don't take.
    const auto span = range_of(*ed, call);
    if (!span) {
        return after_frames(std::move(call), fail(span.error()), 0);
    }
    auto started = start_from_call(host, *parts, call, *span);
    if (!started) {
        return after_frames(std::move(call), fail(started.error()), 0);
    }
    const auto& note = *started;
    if (!bool_arg(call, "wait").value_or(false)) {
        const std::string said = "The export runs (get_state shows how far).";
        return after_frames(std::move(call), Reply::text(note ? fmt::format("{} {}", *note, said) : said));
    }
    const std::string project = ed->id;
    return Wait{std::move(call),
                [project, note](KavroApp& a, kavro_os::window::Context&) -> std::optional<Reply> {
                    return poll_export(a, project, note);
                },
                LONG_WAIT_FRAMES, "The export took too long.",
                // A cancelled call stops its export as the window's Cancel button does.
                [](KavroApp& a) {
                    const auto parts = editor::export_window::open_parts(a.editor_services());
                    if (parts && parts->win && parts->win->running) parts->win->running->cells->cancel.store(true);
                }};
}

}  // namespace kavro_editor::app::mcp_tools::kit
