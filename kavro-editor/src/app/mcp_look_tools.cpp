// The outside tools that change how the open project looks and sounds: one clip's opacity, place, size, turn,
// sound and speed here; the main captions' style, place, size and colours, and captions heard from the speech, in
// mcp_caption_look_tools.cpp. Each goes through rows of the editor's command table with the selection set as a
// person would, and becomes one undo step.
#include <fmt/format.h>

#include <algorithm>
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
#include "kavro_core/spoken.h"
#include "kavro_core/utf8.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/lifecycle.h"
#include "kavro_editor/editor/state.h"
#include "mcp_kit.h"
#include "mcp_look_kit.h"

namespace kavro_editor::app::mcp_tools::kit {

namespace bj = boost::json;
using kavro_os::window::Context;
using mcp::Call;
using mcp::Reply;

namespace clip_looks {

editor::commands::Result run_row(editor::EditorState& ed, std::string_view id, std::string_view tail) {
    editor::commands::Args args;
    args.tail = tail;
    return editor::lifecycle::commands(ed).run(ed, id, args);
}

namespace {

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
        return now(call, fail(fmt::format("No music clip {} (get_timeline).", kavro_core::utf8::quotable(id))));
    }
    const double db = std::clamp(*volume, -60.0, 20.0);
    editor::Pick p;
    p.music = id;
    ed.editing.pick = p;
    (void)run_row(ed, "musicVolume", fmt::format("{}", db));
    return after_frames(std::move(call),
                        Reply::text(fmt::format("Music {} at {:.1f} dB.", id, kavro_core::format::spoken(db))));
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
        said.push_back(fmt::format("scale {:.0f} %", kavro_core::format::spoken(*scale)));
    }
    box.x = x.value_or(box.x);
    box.y = y.value_or(box.y);
    if (rotate) {
        box.rotation = *rotate;
        said.push_back(fmt::format("turned {:.0f}\u00b0", kavro_core::format::spoken(*rotate)));
    }
    if (x || y) {
        said.push_back(
            fmt::format("at ({:.2f}, {:.2f})", kavro_core::format::spoken(box.x), kavro_core::format::spoken(box.y)));
    }
    (void)run_row(ed, "clipBox", fmt::format("{},{},{},{}", box.x, box.y, box.scale, box.rotation));
}

// The clip a call names: a cut by its index, or a layer; its name as the replies say it, and the pick of it.
struct ClipAim {
    editor::details::Target target;
    std::string name;
    editor::Pick pick;
};

// The aimed clip, or the sentence saying why there is none.
std::variant<ClipAim, std::string> aim_clip(const editor::EditorState& ed, const Call& call,
                                            const std::optional<std::string>& layer) {
    ClipAim aim;
    if (const auto cut = whole_arg(call, "cut")) {
        const auto& items = ed.doc.project.items;
        if (*cut >= items.size() || kavro_core::model::is_gap(items[*cut])) {
            return fmt::format("No cut at index {} (get_timeline).", *cut);
        }
        aim.target = editor::details::Cut{*cut};
        aim.name = fmt::format("cut {}", *cut + 1);
        aim.pick.cut = *cut;
    } else if (layer) {
        const bool there =
            std::any_of(ed.doc.overlays.begin(), ed.doc.overlays.end(), [&](const auto& o) { return o.id == *layer; });
        if (!there) {
            return fmt::format("No layer {} (get_timeline).", kavro_core::utf8::quotable(*layer));
        }
        aim.target = editor::details::Layer{*layer};
        aim.name = fmt::format("layer {}", *layer);
        aim.pick.overlay = *layer;
    } else {
        return std::string(GIVE_TARGET);
    }
    return aim;
}

// Each change the call asks of the picked clip, run as a row acting on the pick; what was changed, in words.
std::vector<std::string> change_clip(editor::EditorState& ed, const Call& call, const editor::details::Target& target) {
    std::vector<std::string> said;
    // A value past the ends is taken as the end, and the answer says the value used.
    if (const auto opacity = number_arg(call, "opacity")) {
        const double used = std::clamp(*opacity / 100, 0.0, 1.0);
        (void)run_row(ed, "clipOpacity", fmt::format("{}", used));
        said.push_back(fmt::format("opacity {:.0f} %", kavro_core::format::spoken(used * 100)));
    }
    change_box(ed, call, target, said);
    if (const auto volume = number_arg(call, "volume")) {
        (void)run_row(ed, "clipVolume", fmt::format("{}", *volume));
        said.push_back(fmt::format("volume {:.1f} dB", kavro_core::format::spoken(*volume)));
    }
    if (const auto speed = number_arg(call, "speed")) {
        const double used = std::clamp(*speed, 0.1, 100.0);
        const auto ran = run_row(ed, "clipSpeed", fmt::format("{}", used));
        said.push_back(ran ? fmt::format("speed {}\u00d7", used) : "speed unchanged (a picture has no speed)");
    }
    return said;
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
    auto aimed = aim_clip(*ed, call, layer);
    if (const auto* refused = std::get_if<std::string>(&aimed)) {
        return now(call, fail(*refused));
    }
    const ClipAim& aim = std::get<ClipAim>(aimed);
    // The clip is picked, as a person would before using its pages; each change is a row acting on the pick.
    ed->editing.pick = aim.pick;
    const std::size_t mark = ed->editing.history.undo_steps().size();
    const std::string before = kavro_core::json::to_text(ed->doc.data());
    const std::vector<std::string> said = change_clip(*ed, call, aim.target);
    if (kavro_core::json::to_text(ed->doc.data()) == before) {
        return after_frames(std::move(call),
                            Reply::text(fmt::format(
                                "Nothing changed on {} (the same values, or the project is read only).", aim.name)));
    }
    // A change of a cut's speed squeezes or stretches what lies on it: the step and the answer name that too.
    ed->fold_steps(mark, fmt::format("Changed {}", aim.name));
    std::string parts;
    for (const auto& s : said) {
        parts += parts.empty() ? s : ", " + s;
    }
    return after_frames(std::move(call),
                        Reply::text(fmt::format("Changed {}: {}.{}", aim.name, parts, took_said(*ed))));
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
