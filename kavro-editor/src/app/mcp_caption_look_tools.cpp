// The outside tools over the main captions: their style, place, size and colours, and captions heard from the
// speech. Each goes through rows of the editor's command table as a person would, and becomes one undo step.
#include "mcp_look_kit.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>
#include <variant>

#include "kavro_core/json.h"
#include "kavro_core/spoken.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/captions/actions.h"
#include "kavro_editor/editor/captions/heard.h"
#include "kavro_editor/editor/captions/languages.h"
#include "kavro_editor/editor/captions/panel.h"
#include "kavro_editor/editor/state.h"
#include "mcp_kit.h"

namespace kavro_editor::app::mcp_tools::kit::clip_looks {

namespace bj = boost::json;
using kavro_os::window::Context;
using mcp::Call;
using mcp::Reply;

namespace {

namespace settings = kavro_text::captions::settings;

// Writes what the call asks of the shown caption track's settings (a new style keeps the size and place from before
// it) as the row "captionLook", folds the steps since `mark` and answers with the settings now.
Reply caption_look(editor::EditorState& ed, const Call& call, const settings::CaptionSettings& before,
                   std::size_t mark) {
    bj::object look;
    const auto number_or_null = [](const std::optional<double>& v) { return v ? bj::value(*v) : bj::value(nullptr); };
    if (arg(call, "style") != nullptr) {
        look["size"] = number_or_null(before.size);
        look["y"] = number_or_null(before.y);
        look["x"] = number_or_null(before.x);
    }
    if (const auto on = bool_arg(call, "on")) {
        look["on"] = *on;
    }
    if (const auto y = number_arg(call, "y")) {
        look["y"] = std::clamp(*y, 5.0, 95.0);
    }
    if (const auto size = number_arg(call, "size")) {
        look["size"] = std::clamp(*size, 0.5, 2.0);
    }
    if (const auto c = word_arg(call, "text_color")) {
        look["text_color"] = *c;
    }
    if (const auto c = word_arg(call, "highlight_color")) {
        look["highlight_color"] = *c;
    }
    (void)run_row(ed, "captionLook", kavro_core::json::to_text(look));
    ed.fold_steps(mark, "Captions (AI)");
    const auto now_set = editor::captions::settings_of(ed, ed.captions_ui.track);
    const std::string place = now_set.y
                                  ? fmt::format("at {:.0f} % from the top", kavro_core::format::spoken(*now_set.y))
                                  : std::string("in the style's own place from the top");
    return Reply::text(fmt::format("Captions {} \u2014 style {}, {}, size {:.2f}.", now_set.on ? "on" : "off",
                                   now_set.template_id, place, kavro_core::format::spoken(now_set.size.value_or(1.0))));
}

}  // namespace

std::optional<Wait> set_captions(KavroApp& app, Context&, Call call) {
    auto* ed = app.editor();
    if (ed == nullptr) {
        return now(call, fail(NO_PROJECT));
    }
    const std::size_t mark = ed->editing.history.undo_steps().size();
    const auto before = editor::captions::settings_of(*ed, ed->captions_ui.track);
    if (const auto style = word_arg(call, "style")) {
        const auto entry = mcp::direct::find(library_entries(*ed, "caption"), *style);
        if (!entry) {
            return now(call, fail(item_not_found("caption", *style)));
        }
        if (before.template_id != entry->id) {
            const auto ran = run_row(*ed, "captionStyle", entry->id);
            if (!ran) {
                return now(call, fail(ran.error().sentence));
            }
        }
    }
    // Made before the call is moved into the wait: the look reads the call's arguments.
    Reply answer = caption_look(*ed, call, before, mark);
    return after_frames(std::move(call), std::move(answer));
}

std::optional<Wait> auto_captions(KavroApp& app, Context&, Call call) {
    namespace heard = editor::captions::heard;
    auto* ed = app.editor();
    if (ed == nullptr) {
        return now(call, fail(NO_PROJECT));
    }
    if (ed->captions_ui.heard.busy()) {
        return now(call, fail("Kavro is hearing the speech already."));
    }
    if (!(ed->length() > 0)) {
        return now(call, fail("The video is empty \u2014 nothing to hear."));
    }
    const std::string language = word_arg(call, "language").value_or("");
    const auto quality = word_arg(call, "quality");
    const bool better = quality == std::optional<std::string>("better") ||
                        (quality != std::optional<std::string>("fast") && !language.empty() && language != "en");
    const auto ran = run_row(*ed, "hearSpeech", fmt::format("{}:{}", language, better ? "better" : "fast"));
    if (!ran) {
        return now(call, fail(ran.error().sentence));
    }
    if (const auto* failed = std::get_if<heard::Failure>(&ed->captions_ui.heard.state)) {
        return now(call, fail(heard::problem_text(*failed)));
    }
    const std::string project = ed->id;
    return Wait{
        std::move(call),
        [project](KavroApp& a, Context&) -> std::optional<Reply> {
            auto* e = a.editor();
            if (e == nullptr || e->id != project) {
                return fail("The project was closed while its speech was heard.");
            }
            auto& h = e->captions_ui.heard;
            heard::collect(*e, h);
            if (const auto* done = std::get_if<heard::Done>(&h.state)) {
                return Reply::text(fmt::format("Heard {} words ({}); the captions are on (one undo step).", done->words,
                                               editor::captions::languages::language_name(done->language)));
            }
            if (const auto* failed = std::get_if<heard::Failure>(&h.state)) {
                return fail(heard::problem_text(*failed));
            }
            if (std::holds_alternative<heard::Idle>(h.state)) {
                return fail("The listening stopped.");
            }
            return std::nullopt;
        },
        // A long listen outlasts the call (the job goes on): the call says so before the connection gives up.
        LONG_WAIT_FRAMES * 3, "Still listening \u2014 get_state shows how far."};
}
}  // namespace kavro_editor::app::mcp_tools::kit::clip_looks
