// The outside tools that change how the open project looks and sounds: one clip's opacity, place, size, turn,
// sound and speed; the main captions' style, place, size and colours; and captions heard from the speech. Each goes
// through rows of the editor's command table with the selection set as a person would, and becomes one undo step.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "kavro_core/frames.h"
#include "kavro_core/json.h"
#include "kavro_core/looks.h"
#include "kavro_core/model.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/captions/actions.h"
#include "kavro_editor/editor/captions/heard.h"
#include "kavro_editor/editor/captions/languages.h"
#include "kavro_editor/editor/captions/panel.h"
#include "kavro_editor/editor/lifecycle.h"
#include "kavro_editor/editor/state.h"
#include "mcp_kit.h"

namespace kavro_editor::app::mcp_tools::kit {

namespace bj = boost::json;
using kavro_os::window::Context;
using mcp::Call;
using mcp::Reply;

namespace clip_looks {
namespace {

editor::commands::Result run_row(editor::EditorState& ed, std::string_view id, std::string_view tail) {
    editor::commands::Args args;
    args.tail = tail;
    return editor::lifecycle::commands(ed).run(ed, id, args);
}

constexpr std::string_view GIVE_TARGET = "Give cut (index), layer (id) or music (id).";

// The scale at which cut `index`'s picture covers the whole frame: 1 without a canvas background (the picture is
// shown whole then), for a layer, or when the picture's size is unknown.
double fill_scale(const editor::EditorState& ed, const editor::details::Target& target) {
    const auto* cut = std::get_if<editor::details::Cut>(&target);
    const auto& project = ed.doc.project;
    const kavro_core::json::Value* canvas = project.options.canvas ? &*project.options.canvas : nullptr;
    if (cut == nullptr || !kavro_core::looks::canvas_of(canvas) || cut->index >= project.items.size()) {
        return 1;
    }
    const auto* visual = project.items[cut->index].shot().visual.get();
    if (visual == nullptr) {
        return 1;
    }
    const auto w = kavro_core::model::num_of(visual->extra, "width");
    const auto h = kavro_core::model::num_of(visual->extra, "height");
    const auto frame = kavro_core::frames::ratio(ed.doc.frame());
    if (!w || !h || !(*w > 0) || !(*h > 0) || !(frame.width > 0) || !(frame.height > 0)) {
        return 1;
    }
    const double r_frame = frame.width / frame.height;
    const double r_src = *w / *h;
    return std::clamp(std::max(r_frame / r_src, r_src / r_frame), 1.0, 5.0);
}

std::optional<Wait> music_volume(editor::EditorState& ed, Call& call, const std::string& id) {
    const auto volume = number_arg(call, "volume");
    if (!volume) {
        return now(call, fail("A music clip takes volume (dB)."));
    }
    const bool there = std::any_of(ed.doc.music.begin(), ed.doc.music.end(), [&](const auto& m) { return m.id == id; });
    if (!there) {
        return now(call, fail(fmt::format("No music clip {} (get_timeline).", id)));
    }
    const double db = std::clamp(*volume, -60.0, 20.0);
    editor::Pick p;
    p.music = id;
    ed.editing.pick = p;
    (void)run_row(ed, "musicVolume", fmt::format("{}", db));
    return after_frames(std::move(call), Reply::text(fmt::format("Music {} at {:.1f} dB.", id, db)));
}

// The transform part of set_clip: the box at the playhead with what the call gives; the words said of it.
void change_box(editor::EditorState& ed, const Call& call, const editor::details::Target& target,
                std::vector<std::string>& said) {
    const auto fit = word_arg(call, "fit");
    const auto scale = number_arg(call, "scale");
    const auto x = number_arg(call, "x");
    const auto y = number_arg(call, "y");
    const auto rotate = number_arg(call, "rotate");
    if (!fit && !scale && !x && !y && !rotate) {
        return;
    }
    auto box = ed.box_now(target).value_or(kavro_core::looks::Transform{});
    if (fit == std::optional<std::string>("fit") || fit == std::optional<std::string>("fill")) {
        const bool fill = *fit == "fill";
        box = kavro_core::looks::Transform{};
        box.scale = fill ? fill_scale(ed, target) : 1.0;
        said.emplace_back(fill ? "fills the frame" : "fits the frame");
    }
    if (scale) {
        box.scale = std::clamp(*scale / 100, 0.05, 5.0);
        said.push_back(fmt::format("scale {:.0f} %", *scale));
    }
    box.x = x.value_or(box.x);
    box.y = y.value_or(box.y);
    if (rotate) {
        box.rotation = *rotate;
        said.push_back(fmt::format("turned {:.0f}\u00b0", *rotate));
    }
    if (x || y) {
        said.push_back(fmt::format("at ({:.2f}, {:.2f})", box.x, box.y));
    }
    (void)run_row(ed, "clipBox", fmt::format("{},{},{},{}", box.x, box.y, box.scale, box.rotation));
}

std::optional<Wait> set_clip(KavroApp& app, Context&, Call call) {
    auto* ed = app.editor();
    if (ed == nullptr) {
        return now(call, fail(NO_PROJECT));
    }
    if (!call.args.is_object()) {
        return now(call, fail(GIVE_TARGET));
    }
    auto music = word_arg(call, "music");
    auto layer = word_arg(call, "layer");
    if (const auto id = word_arg(call, "id")) {
        const auto named = [&](const auto& list) {
            return std::any_of(list.begin(), list.end(), [&](const auto& c) { return c.id == *id; });
        };
        if (named(ed->doc.music)) {
            music = id;
        } else if (named(ed->doc.overlays)) {
            layer = id;
        }
    }
    if (music) {
        return music_volume(*ed, call, *music);
    }
    editor::details::Target target;
    std::string name;
    editor::Pick pick;
    if (const auto cut = whole_arg(call, "cut")) {
        const auto& items = ed->doc.project.items;
        if (*cut >= items.size() || kavro_core::model::is_gap(items[*cut])) {
            return now(call, fail(fmt::format("No cut at index {} (get_timeline).", *cut)));
        }
        target = editor::details::Cut{*cut};
        name = fmt::format("cut {}", *cut + 1);
        pick.cut = *cut;
    } else if (layer) {
        const bool there = std::any_of(ed->doc.overlays.begin(), ed->doc.overlays.end(),
                                       [&](const auto& o) { return o.id == *layer; });
        if (!there) {
            return now(call, fail(fmt::format("No layer {} (get_timeline).", *layer)));
        }
        target = editor::details::Layer{*layer};
        name = fmt::format("layer {}", *layer);
        pick.overlay = *layer;
    } else {
        return now(call, fail(GIVE_TARGET));
    }
    // The clip is picked, as a person would before using its pages; each change is a row acting on the pick.
    ed->editing.pick = pick;
    const std::size_t mark = ed->editing.history.undo_steps().size();
    const std::string before = kavro_core::json::to_text(ed->doc.data());
    std::vector<std::string> said;
    if (const auto opacity = number_arg(call, "opacity")) {
        (void)run_row(*ed, "clipOpacity", fmt::format("{}", std::clamp(*opacity / 100, 0.0, 1.0)));
        said.push_back(fmt::format("opacity {:.0f} %", *opacity));
    }
    change_box(*ed, call, target, said);
    if (const auto volume = number_arg(call, "volume")) {
        (void)run_row(*ed, "clipVolume", fmt::format("{}", *volume));
        said.push_back(fmt::format("volume {:.1f} dB", *volume));
    }
    if (const auto speed = number_arg(call, "speed")) {
        const auto ran = run_row(*ed, "clipSpeed", fmt::format("{}", std::clamp(*speed, 0.1, 100.0)));
        said.push_back(ran ? fmt::format("speed {}\u00d7", *speed) : "speed unchanged (a picture has no speed)");
    }
    if (kavro_core::json::to_text(ed->doc.data()) == before) {
        return after_frames(
            std::move(call),
            Reply::text(fmt::format("Nothing changed on {} (the same values, or the project is read only).", name)));
    }
    ed->editing.history.fold_since(mark, fmt::format("Changed {}", name));
    std::string parts;
    for (const auto& s : said) {
        parts += parts.empty() ? s : ", " + s;
    }
    return after_frames(std::move(call), Reply::text(fmt::format("Changed {}: {}.", name, parts)));
}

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
    ed.editing.history.fold_since(mark, "Captions (AI)");
    const auto now_set = editor::captions::settings_of(ed, ed.captions_ui.track);
    const std::string place = now_set.y ? fmt::format("at {:.0f} % from the top", *now_set.y)
                                        : std::string("in the style's own place from the top");
    return Reply::text(fmt::format("Captions {} \u2014 style {}, {}, size {:.2f}.", now_set.on ? "on" : "off",
                                   now_set.template_id, place, now_set.size.value_or(1.0)));
}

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

/// How long the speech is listened to before the call gives up (the job goes on).
constexpr auto LISTEN_WAIT = std::chrono::minutes(30);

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
    std::string language = word_arg(call, "language").value_or("");
    std::transform(language.begin(), language.end(), language.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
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
    const auto until = std::chrono::steady_clock::now() + LISTEN_WAIT;
    return Wait{
        std::move(call),
        [project, until](KavroApp& a, Context&) -> std::optional<Reply> {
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
            if (std::chrono::steady_clock::now() > until) {
                return fail("Still listening after 30 minutes \u2014 get_state shows how far.");
            }
            return std::nullopt;
        },
        LONG_WAIT_FRAMES * 3, "Still listening after 30 minutes \u2014 get_state shows how far."};
}

constexpr Tool TOOLS[] = {
    {"set_clip", set_clip},
    {"set_captions", set_captions},
    {"auto_captions", auto_captions},
};

}  // namespace
}  // namespace clip_looks

std::span<const Tool> look_tools() { return clip_looks::TOOLS; }

}  // namespace kavro_editor::app::mcp_tools::kit
