// The tools through which an outside application records the screen into the open project: the screens and
// windows to record, and starting and stopping the editor's own recorder (the same countdown, bar and placing as the
// Record panel). A start or a stop waits for the recorder, looking again every few frames.
#include "mcp_recorder.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/record_screen.h"
#include "kavro_editor/editor/state.h"
#include "mcp_kit.h"

namespace kavro_editor::app::mcp_tools::kit {

namespace bj = boost::json;
using editor::record_screen::Phase;
using kavro_os::window::Context;
using mcp::Call;
using mcp::Reply;

namespace {

/// How many frames a waiting start or stop lets pass before it looks at the recorder again.
constexpr int RECORDER_STEP_FRAMES = 10;

// A step is given the count of what the editor had said when the call began (`edit::Said`): what it said since is
// what it said while the call waited.
using Step = std::function<std::optional<Reply>(editor::EditorState&, std::uint64_t said)>;

// A call that looks at the recorder every few frames until `step` answers it; it waits as long as the caller
// does.
Wait recorder_wait(KavroApp& app, Call call, Step step, std::string project) {
    auto left = std::make_shared<int>(RECORDER_STEP_FRAMES);
    const std::uint64_t said = app.editor() != nullptr ? app.editor()->said.count : 0;
    return Wait{std::move(call),
                [left, said, step = std::move(step), project = std::move(project)](KavroApp& a,
                                                                                   Context&) -> std::optional<Reply> {
                    auto* e = a.editor();
                    if (e == nullptr || e->id != project) {
                        return fail("The project was closed while the recorder worked.");
                    }
                    if (--*left > 0) {
                        return std::nullopt;
                    }
                    *left = RECORDER_STEP_FRAMES;
                    return step(*e, said);
                },
                LONG_WAIT_FRAMES, "The recorder took too long."};
}

}  // namespace

std::optional<Wait> list_screens(KavroApp& app, Context&, Call call) {
    if (auto why = record_refused(app, false)) {
        return now(call, fail(*why));
    }
    auto& ed = *app.editor();
    ed.refresh_sources();
    const auto& s = ed.screen_ui;
    if (s.error && s.error->kind() == kavro_capture::CaptureError::Kind::ScreenNotAllowed) {
        return now(call, fail("Kavro isn't allowed to record the screen yet: the person allows it in System Settings "
                              "\u203a Privacy & Security \u203a Screen & System Audio Recording."));
    }
    if (s.error) {
        return now(call, fail(s.error->text()));
    }
    bj::array out;
    for (const auto& source : s.sources) {
        const bool window = source.kind == kavro_capture::Source::Kind::Window;
        out.emplace_back(bj::object{{"kind", window ? "window" : "screen"},
                                    {"id", source.id},
                                    {"name", source.name},
                                    {"app", source.app},
                                    {"size", bj::array{source.width, source.height}}});
    }
    return now(call, Reply::json(out));
}

std::optional<Wait> start_recording(KavroApp& app, Context&, Call call) {
    if (auto why = record_refused(app, true)) {
        return now(call, fail(*why));
    }
    auto& ed = *app.editor();
    auto& s = ed.screen_ui;
    if (s.phase != Phase::Idle) {
        return now(call, fail("A recording is already going."));
    }
    ed.refresh_sources();
    if (const auto id = whole_arg(call, "id")) {
        const auto kind = text_arg(call, "kind") == std::optional<std::string>("window")
                              ? kavro_capture::Source::Kind::Window
                              : kavro_capture::Source::Kind::Screen;
        const bool there = std::any_of(s.sources.begin(), s.sources.end(),
                                       [&](const kavro_capture::Source& x) { return x.kind == kind && x.id == *id; });
        if (!there) {
            return now(call, fail("No screen or window like that (list_screens)."));
        }
        s.picked_source = editor::record_screen::SourceKey{kind, static_cast<std::uint32_t>(*id)};
    }
    const std::pair<std::string_view, bool*> choices[] = {{"mic", &s.mic},
                                                          {"computer_sound", &s.system_sound},
                                                          {"auto_zoom", &s.auto_zoom},
                                                          {"smooth_pointer", &s.draw_pointer},
                                                          {"keystrokes", &s.keys}};
    for (const auto& [key, setting] : choices) {
        if (const auto v = bool_arg(call, key)) {
            *setting = *v;
        }
    }
    s.stop_after.reset();
    if (const auto seconds = number_arg(call, "seconds")) {
        s.stop_after = *seconds;  // within its bounds: the tool's schema holds it to them
    }
    ed.start_screen_recording();
    if (s.error && s.error->kind() == kavro_capture::CaptureError::Kind::ScreenNotAllowed) {
        return now(call, fail("Kavro needs the person to allow it first: the Permissions window is open in Kavro."));
    }
    return recorder_wait(
        app, std::move(call),
        [](editor::EditorState& e, std::uint64_t said) -> std::optional<Reply> {
            const auto& r = e.screen_ui;
            if (r.phase == Phase::CountingDown) {
                return std::nullopt;
            }
            if (r.phase == Phase::Recording) {
                return Reply::text(
                    "Recording. stop_screen_recording stops it (or it stops by itself after the seconds asked).");
            }
            if (r.error) {
                return fail(r.error->text());
            }
            return fail(e.said.since(said).value_or(
                "The recording didn't start (the person may need to allow Kavro in Permissions)."));
        },
        ed.id);
}

std::optional<Wait> stop_recording(KavroApp& app, Context&, Call call) {
    if (auto why = record_refused(app, true)) {
        return now(call, fail(*why));
    }
    auto& ed = *app.editor();
    if (ed.screen_ui.phase != Phase::Recording) {
        return now(call, fail("Nothing is being recorded."));
    }
    ed.stop_screen_recording();
    return recorder_wait(
        app, std::move(call),
        [](editor::EditorState& e, std::uint64_t said) -> std::optional<Reply> {
            if (e.screen_ui.phase == Phase::Recording || e.screen_ui.phase == Phase::Finishing) {
                return std::nullopt;
            }
            // The cut the placing itself reported: the recording that starts last may be an older one, when
            // this one went in before it.
            const auto& cut = e.screen_ui.landed;
            const std::optional<editor::details::Target> landed =
                cut ? std::optional<editor::details::Target>(editor::details::Cut{*cut}) : std::nullopt;
            const auto note = e.said.since(said);
            return Reply::json(bj::object{{"landed", landed ? bj::value(piece_json(*landed)) : bj::value(nullptr)},
                                          {"note", note ? bj::value(*note) : bj::value(nullptr)}});
        },
        ed.id);
}

}  // namespace kavro_editor::app::mcp_tools::kit
