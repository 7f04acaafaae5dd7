#include "kavro_editor/app/mcp_tools.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <memory>
#include <tuple>
#include <utility>

#include "detail/overloaded.h"
#include "kavro_core/edits/live_text.h"
#include "kavro_core/frame_grid.h"
#include "kavro_core/json.h"
#include "kavro_core/spoken.h"
#include "kavro_core/utf8.h"
#include "kavro_editor/account/account_ui.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/applog.h"
#include "kavro_editor/editor/commands.h"
#include "kavro_editor/editor/export_win.h"
#include "kavro_editor/editor/export_window.h"
#include "kavro_editor/editor/lifecycle.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/editor/text/styles.h"
#include "kavro_editor/editor/titles.h"
#include "kavro_editor/mcp/watch.h"
#include "kavro_editor/prefs.h"
#include "kavro_media/picture.h"
#include "kavro_text/build.h"
#include "kavro_text/edits.h"
#include "kavro_text/live.h"
#include "mcp_kit.h"

namespace kavro_editor::app::mcp_tools {

namespace bj = boost::json;
using kavro_editor::detail::Overloaded;
using mcp::Reply;

namespace kit {

const bj::value* arg(const mcp::Call& c, std::string_view key) {
    return c.args.is_object() ? c.args.get_object().if_contains(key) : nullptr;
}

std::optional<double> number_arg(const mcp::Call& c, std::string_view key) {
    const auto* v = arg(c, key);
    if (v == nullptr || !v->is_number()) {
        return std::nullopt;
    }
    const double x = v->to_number<double>();
    return std::isfinite(x) ? std::optional<double>(x) : std::nullopt;
}

std::optional<std::uint64_t> whole_arg(const mcp::Call& c, std::string_view key) {
    const auto* v = arg(c, key);
    if (v == nullptr) {
        return std::nullopt;
    }
    if (v->is_uint64()) {
        return v->get_uint64();
    }
    if (v->is_int64() && v->get_int64() >= 0) {
        return static_cast<std::uint64_t>(v->get_int64());
    }
    // 2.0 is the whole number 2, as a schema's "integer" takes it (the arguments' check refuses 2.5).
    if (v->is_double() && v->get_double() >= 0 && v->get_double() < 1e18 &&
        v->get_double() == std::floor(v->get_double())) {
        return static_cast<std::uint64_t>(v->get_double());
    }
    return std::nullopt;
}

std::optional<std::string> text_arg(const mcp::Call& c, std::string_view key) {
    const auto* v = arg(c, key);
    return v != nullptr && v->is_string() ? std::optional<std::string>(std::string(v->get_string())) : std::nullopt;
}

std::optional<std::string> word_arg(const mcp::Call& c, std::string_view key) {
    auto t = text_arg(c, key);
    if (!t) {
        return std::nullopt;
    }
    const auto blank = [](char ch) {
        return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\f' || ch == '\v';
    };
    std::size_t b = 0;
    std::size_t e = t->size();
    while (b < e && blank((*t)[b])) {
        ++b;
    }
    while (e > b && blank((*t)[e - 1])) {
        --e;
    }
    if (b == e) {
        return std::nullopt;
    }
    return t->substr(b, e - b);
}

std::optional<bool> bool_arg(const mcp::Call& c, std::string_view key) {
    const auto* v = arg(c, key);
    return v != nullptr && v->is_bool() ? std::optional<bool>(v->get_bool()) : std::nullopt;
}

Reply fail(std::string_view sentence) { return Reply::text(sentence).failed(); }

TakenLength length_before(const editor::EditorState& ed, double given, double start, std::string_view what) {
    const kavro_core::edit_rules::Rules rules = ed.rules();
    const double latest = rules.latest_end();
    if (start + given <= latest + kavro_core::frame_grid::TIME_TOLERANCE) {
        return {given, {}};
    }
    const double left = std::max(latest - start, 0.0);
    return {left, fmt::format("length: {} s would run past {} ({}); the {} ends there, {:.1f} s long.",
                              kavro_core::format::spoken(given),
                              rules.main_track() != kavro_core::edit_rules::MainTrack::Script ? "the latest end"
                                                                                              : "the video's end",
                              mcp::watch::clock(latest), what, kavro_core::format::spoken(left))};
}

std::optional<Wait> now(mcp::Call& call, Reply reply) {
    call.reply.send(std::move(reply));
    return std::nullopt;
}

Wait after_frames(mcp::Call call, Reply reply, int frames) {
    auto shared = std::make_shared<Reply>(std::move(reply));
    auto left = std::make_shared<int>(frames);
    return Wait{std::move(call),
                [shared, left](KavroApp&, kavro_os::window::Context&) -> std::optional<Reply> {
                    if (--*left > 0) {
                        return std::nullopt;
                    }
                    return std::move(*shared);
                },
                frames + 1, std::string(mcp::NO_ANSWER)};
}

std::optional<Wait> run_command(KavroApp& app, mcp::Call call, std::string_view id, std::string_view tail,
                                std::string_view done) {
    auto* ed = app.editor();
    if (ed == nullptr) {
        return now(call, fail(NO_PROJECT));
    }
    auto& table = editor::lifecycle::commands(*ed);
    const auto* row = table.find(id);
    if (row == nullptr) {
        return now(call, fail(fmt::format("No action {} (list_actions).", kavro_core::utf8::quotable(id))));
    }
    if (!table.enabled(*ed, id)) {
        return now(call, fail(fmt::format("{} can't be done now.", row->label)));
    }
    editor::commands::Args args;
    args.tail = tail;
    const auto result = table.run(*ed, id, args);
    if (!result) {
        return now(call, fail(result.error().sentence));
    }
    const std::string said = result->said.empty() ? std::string(done) : result->said;
    return after_frames(std::move(call), Reply::text(said));
}

}  // namespace kit

using kit::arg;
using kit::bool_arg;
using kit::export_state;
using kit::export_video;
using kit::fail;
using kit::length_before;
using kit::LONG_WAIT_FRAMES;
using kit::NO_PROJECT;
using kit::number_arg;
using kit::text_arg;
using kit::whole_arg;

namespace {

using kit::after_frames;

bool flag_arg(const mcp::Call& c, std::string_view key) { return bool_arg(c, key).value_or(false); }

std::vector<std::string> names_of(const bj::object& kept, std::string_view key) {
    std::vector<std::string> out;
    if (const auto* list = kept.if_contains(key); list != nullptr && list->is_array()) {
        for (const auto& v : list->get_array()) {
            if (v.is_string()) {
                out.emplace_back(v.get_string());
            }
        }
    }
    return out;
}

template <class Steps>
bj::value label_or_null(const Steps& steps) {
    return steps.empty() ? bj::value(nullptr) : bj::value(steps.back().label);
}

bj::object pick_json(const editor::Pick& pick) {
    const auto opt_index = [](const std::optional<std::uint64_t>& v) { return v ? bj::value(*v) : bj::value(nullptr); };
    const auto opt_text = [](const std::optional<std::string>& v) { return v ? bj::value(*v) : bj::value(nullptr); };
    bj::array more_cuts;
    for (const auto i : pick.cut_set) {
        if (!pick.cut || i != *pick.cut) {
            more_cuts.emplace_back(i);
        }
    }
    bj::array more_overlays;
    for (const auto& id : pick.overlay_set) {
        if (!pick.overlay || id != *pick.overlay) {
            more_overlays.emplace_back(id);
        }
    }
    return bj::object{{"cut", opt_index(pick.cut)},
                      {"more_cuts", std::move(more_cuts)},
                      {"overlay", opt_text(pick.overlay)},
                      {"more_overlays", std::move(more_overlays)},
                      {"music", opt_text(pick.music)},
                      {"effect", opt_text(pick.effect)},
                      {"marker", opt_text(pick.marker)},
                      {"transition_before_cut", opt_index(pick.transition)},
                      {"caption", opt_index(pick.caption_row)},
                      {"voice", pick.voice}};
}

Reply list_actions(KavroApp& app) {
    const auto* ed = app.editor();
    bj::array rows;
    const auto& table = ed != nullptr ? editor::lifecycle::commands(*ed) : app.commands();
    for (const auto& c : table.all()) {
        bj::array keys;
        for (const auto& k : editor::commands::key_labels(c.id)) {
            keys.emplace_back(k);
        }
        rows.emplace_back(bj::object{{"id", c.id},
                                     {"name", c.label},
                                     {"keys", std::move(keys)},
                                     {"enabled", ed != nullptr ? table.enabled(*ed, c.id) : c.needs_no_session()}});
    }
    return Reply::json(rows);
}

// The words, colour and size a call asks a new text to have.
kavro_text::edits::TextPatch text_patch_of(const mcp::Call& call, const std::string& words) {
    kavro_text::edits::TextPatch patch;
    patch.text = words;
    if (const auto color = kit::word_arg(call, "color")) {
        patch.fill = *color;
    }
    if (const auto size = number_arg(call, "size"); size && *size > 0) {
        patch.typography = bj::object{{"fontSize", *size}};
    }
    return patch;
}

// Why a text was not added: the editor's own sentence when it gave one; else the value that put the text where none
// fits.
std::string text_refused_why(const editor::EditorState& ed, const mcp::Call& call, std::size_t said_before) {
    if (ed.messages.size() > said_before) {
        return ed.messages[said_before];
    }
    if (const auto t = number_arg(call, "at"); t && *t >= ed.length()) {
        return fmt::format("at: {} s is not before the video's end ({:.2f} s).", kavro_core::format::spoken(*t),
                           kavro_core::format::spoken(ed.length()));
    }
    return "The text couldn't be added at the playhead.";
}

// The length and place a call asks of the text just added as layer `id`; the sentence saying the length was cut short
// at the latest end, when it was.
std::string shape_added_text(editor::EditorState& ed, const mcp::Call& call, const std::string& id) {
    const editor::details::Target layer = editor::details::Layer{id};
    std::string said;
    if (const auto length = number_arg(call, "length")) {
        const auto added = std::find_if(ed.doc.overlays.begin(), ed.doc.overlays.end(),
                                        [&](const kavro_core::overlays::Overlay& o) { return o.id == id; });
        // A layer of an own-footage video may run past the main track; elsewhere the video's length ends it.
        const double start = added != ed.doc.overlays.end() ? added->start : 0.0;
        kit::TakenLength taken = length_before(ed, *length, start, "text");
        said = std::move(taken.said);
        ed.edit({.label = "Text length"}, [id, length = taken.length](editor::Snapshot s) {
            s.overlays.edit_if([&](const kavro_core::overlays::Overlay& o) { return o.id == id; },
                               [&](kavro_core::overlays::Overlay& o) { o.end = o.start + length; });
            return s;
        });
    }
    const auto x = number_arg(call, "x");
    const auto y = number_arg(call, "y");
    if (x || y) {
        auto box = ed.box_now(layer).value_or(kavro_core::looks::Transform{});
        box.x = x.value_or(box.x);
        box.y = y.value_or(box.y);
        ed.write_box(layer, box, "Place the text", "mcp-place");
    }
    return said;
}

std::optional<Wait> add_text_now(KavroApp& app, mcp::Call call) {
    auto* ed = app.editor();
    if (ed == nullptr) {
        return after_frames(std::move(call), fail(NO_PROJECT), 0);
    }
    const auto words = kit::word_arg(call, "text");
    if (!words) {
        return after_frames(std::move(call), fail("text: the words to show."), 0);
    }
    const std::size_t mark = ed->editing.history.undo_steps().size();
    const double playhead = ed->playhead;
    if (const auto at = number_arg(call, "at")) {
        // A time past the end would put the text at the end: refused before the playhead moves.
        if (*at >= ed->length()) {
            // The sentence reads the call, so it is made before the call moves.
            auto refused = fail(text_refused_why(*ed, call, ed->messages.size()));
            return after_frames(std::move(call), std::move(refused), 0);
        }
        ed->seek(std::max(0.0, *at));
    }
    const kavro_text::edits::TextPatch patch = text_patch_of(call, *words);
    const std::size_t said_before = ed->messages.size();
    editor::titles::AddAt at;
    at.time = ed->playhead_frame_start();
    const auto id =
        editor::titles::add_text(*ed, kavro_text::edits::patched_lab(editor::text::fresh_text(*ed, ed->text_ui), patch),
                                 editor::lifecycle::layer_counter(*ed), at);
    if (!id) {
        ed->seek(playhead);  // a refused text leaves the playhead where it was
        auto refused = fail(text_refused_why(*ed, call, said_before));
        return after_frames(std::move(call), std::move(refused), 0);
    }
    const std::string cut_short = shape_added_text(*ed, call, *id);
    ed->fold_steps(mark, fmt::format("Added a text: {}", kavro_core::utf8::first(*words, 40)));
    double start = 0;
    double end = 0;
    for (const auto& o : ed->doc.overlays) {
        if (o.id == *id) {
            start = o.start;
            end = o.end;
        }
    }
    return after_frames(
        std::move(call),
        Reply::text(fmt::format("Added the text \u201c{}\u201d as layer {} ({}\u2013{}).{}{}", *words, *id,
                                mcp::watch::clock(std::max(0.0, start)), mcp::watch::clock(std::max(0.0, end)),
                                cut_short.empty() ? "" : " ", cut_short)));
}

// A text asked for while the fonts still load (just after the editor starts) waits for them, then is added.
std::optional<Wait> add_text(KavroApp& app, mcp::Call call) {
    // A call without words to show is refused at once, fonts or none.
    if (app.editor() == nullptr || kavro_text::live::world() || !kit::word_arg(call, "text")) {
        return add_text_now(app, std::move(call));
    }
    auto args = std::make_shared<mcp::Call>(
        mcp::Call{call.tool, call.app, call.args, mcp::Responder(), call.number, call.cancel});
    auto added = std::make_shared<std::optional<Wait>>();
    return Wait{std::move(call),
                [args, added](KavroApp& a, kavro_os::window::Context& ctx) -> std::optional<Reply> {
                    if (!added->has_value()) {
                        if (!kavro_text::live::world()) {
                            return std::nullopt;
                        }
                        *added = add_text_now(a, std::move(*args));
                    }
                    return (**added).poll(a, ctx);
                },
                LONG_WAIT_FRAMES, std::string(editor::titles::FONTS_LOADING)};
}

std::optional<Wait> screenshot(kavro_os::window::Context& ctx, mcp::Call call) {
    const auto max_width = number_arg(call, "max_width");
    const float ppp = ctx.pixels_per_point();
    auto picture = std::make_shared<std::optional<kavro_os::window::Image>>();
    ctx.request_screenshot([picture](kavro_os::window::Image image) { *picture = std::move(image); });
    return Wait{std::move(call),
                [picture, max_width, ppp](KavroApp&, kavro_os::window::Context&) -> std::optional<Reply> {
                    if (!picture->has_value()) {
                        return std::nullopt;
                    }
                    const auto& image = **picture;
                    kavro_media::picture::Picture p{image.rgba, static_cast<std::uint32_t>(image.width),
                                                    static_cast<std::uint32_t>(image.height)};
                    // One pixel a point, or smaller when asked.
                    double scale = ppp > 0 ? 1.0 / ppp : 1.0;
                    if (max_width && *max_width >= 16 && image.width * scale > *max_width) {
                        scale = *max_width / image.width;
                    }
                    if (std::abs(scale - 1.0) > 1e-3 && image.width > 0 && image.height > 0) {
                        p = kavro_media::picture::fill(
                            p, std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::lround(image.width * scale))),
                            std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::lround(image.height * scale))));
                    }
                    const auto png = kavro_media::picture::png(p);
                    if (!png) {
                        return fail("The window's picture couldn't be made.");
                    }
                    const double points_per_pixel = 1.0 / (scale * ppp);
                    const std::string caption =
                        std::abs(points_per_pixel - 1.0) < 1e-3
                            ? fmt::format("Kavro's window, {}\u00d7{} points (one pixel a point).", p.width, p.height)
                            : fmt::format("Kavro's window at {}\u00d7{} pixels: one pixel is {:.3f} points.", p.width,
                                          p.height, points_per_pixel);
                    return Reply::image_png(std::string_view(reinterpret_cast<const char*>(png->data()), png->size()),
                                            caption);
                },
                30, "The window's picture didn't come (is the window showing?)."};
}

}  // namespace

Settings settings_of(const prefs::Prefs& prefs) {
    Settings s;
    const auto kept = kavro_core::json::parse(prefs.kept);
    if (!kept || !kept->is_object()) {
        return s;
    }
    const auto& o = kept->get_object();
    if (const auto* on = o.if_contains("mcpOn"); on != nullptr && on->is_bool()) {
        s.on = on->get_bool();
    }
    if (const auto* web = o.if_contains("mcpWeb"); web != nullptr && web->is_bool()) {
        s.web = web->get_bool();
    }
    s.allowed = names_of(o, "mcpAllowed");
    s.refused = names_of(o, "mcpRefused");
    return s;
}

void put_settings(prefs::Prefs& prefs, const Settings& settings) {
    auto kept = kavro_core::json::parse(prefs.kept);
    bj::object o = kept && kept->is_object() ? kept->get_object() : bj::object{};
    const auto list = [](const std::vector<std::string>& names) {
        bj::array a;
        for (const auto& n : names) {
            a.emplace_back(n);
        }
        return a;
    };
    o["mcpOn"] = settings.on;
    o["mcpWeb"] = settings.web;
    o["mcpAllowed"] = list(settings.allowed);
    o["mcpRefused"] = list(settings.refused);
    prefs.kept = kavro_core::json::to_text(o);
}

bj::object state(KavroApp& app, kavro_os::window::Context& ctx) {
    (void)ctx;
    const auto content = ui::content_rect();
    const std::string_view page =
        std::visit(Overloaded{[](const page::Home&) { return std::string_view("home"); },
                              [](const page::Templates&) { return std::string_view("templates"); },
                              [](const page::Projects&) { return std::string_view("projects"); },
                              [](const page::Project&) { return std::string_view("editor"); }},
                   app.page());
    bj::object out{{"page", page},
                   {"window", bj::object{{"width", content.width()},
                                         {"height", content.height()},
                                         {"unit", "points (= screenshot pixels)"}}},
                   {"settings_open", app.sheets().settings_page().has_value()}};
    // An export is told on every page: one that goes on, or ended, after its project was left too.
    if (auto exported = export_state(app)) {
        out["export"] = std::move(*exported);
    }
    const auto* ed = app.editor();
    if (ed == nullptr) {
        return out;
    }
    out["project"] = bj::object{
        {"id", ed->id}, {"name", ed->doc.project.name}, {"own_video", kavro_core::model::is_own(ed->doc.project)}};
    out["duration"] = ed->length();
    out["playhead"] = ed->playhead;
    out["playing"] = ed->playing;
    out["selection"] = pick_json(ed->editing.pick);
    out["undo"] = label_or_null(ed->editing.history.undo_steps());
    out["redo"] = label_or_null(ed->editing.history.redo_steps());
    return out;
}

std::optional<bj::object> timeline(KavroApp& app, bool full) {
    const auto* ed = app.editor();
    if (ed == nullptr) {
        return std::nullopt;
    }
    const auto data = ed->doc.data();
    const auto& doc = data.is_object() ? data.get_object() : bj::object{};
    const auto entries = [&](std::string_view key) {
        bj::array out;
        const auto* list = doc.if_contains(key);
        if (list == nullptr || !list->is_array()) {
            return out;
        }
        for (const auto& e : list->get_array()) {
            if (full || !e.is_object()) {
                out.push_back(e);
                continue;
            }
            bj::object brief;
            for (const auto& kv : e.get_object()) {
                const auto& v = kv.value();
                const bool long_list = v.is_array() && v.get_array().size() > 24;
                const bool picture_data = v.is_string() && v.get_string().starts_with("data:");
                static constexpr std::string_view DROPPED[] = {"keys",  "words",  "curve",
                                                               "spans", "points", "keyframes"};
                if (long_list || picture_data ||
                    std::find(std::begin(DROPPED), std::end(DROPPED), kv.key()) != std::end(DROPPED)) {
                    continue;
                }
                brief.emplace(kv.key(), v);
            }
            out.emplace_back(std::move(brief));
        }
        return out;
    };
    return bj::object{{"project", bj::object{{"id", ed->id},
                                             {"name", ed->doc.project.name},
                                             {"frame", ed->doc.frame()},
                                             {"fps", ed->doc.frame_rate()},
                                             {"own_video", kavro_core::model::is_own(ed->doc.project)}}},
                      {"duration", ed->length()},
                      {"playhead", ed->playhead},
                      {"selection", pick_json(ed->editing.pick)},
                      {"main_track", entries("items")},
                      {"layers", entries("overlays")},
                      {"music_and_sounds", entries("music")},
                      {"effects", entries("effects")},
                      {"markers", doc.contains("markers") ? doc.at("markers") : bj::value(bj::array{})},
                      {"undo", label_or_null(ed->editing.history.undo_steps())}};
}

namespace {

std::optional<Wait> get_state(KavroApp& app, kavro_os::window::Context& ctx, mcp::Call call) {
    return kit::now(call, Reply::json(state(app, ctx)));
}

std::optional<Wait> get_timeline(KavroApp& app, kavro_os::window::Context&, mcp::Call call) {
    auto t = timeline(app, flag_arg(call, "full"));
    return kit::now(call, t ? Reply::json(*t) : fail(NO_PROJECT));
}

constexpr kit::Tool OWN_TOOLS[] = {
    {"get_state", get_state},
    {"get_timeline", get_timeline},
    {"list_actions",
     [](KavroApp& app, kavro_os::window::Context&, mcp::Call call) { return kit::now(call, list_actions(app)); }},
    {"screenshot",
     [](KavroApp&, kavro_os::window::Context& ctx, mcp::Call call) { return screenshot(ctx, std::move(call)); }},
    {"add_text",
     [](KavroApp& app, kavro_os::window::Context&, mcp::Call call) { return add_text(app, std::move(call)); }},
    {"import_files",
     [](KavroApp& app, kavro_os::window::Context&, mcp::Call call) { return kit::import_files(app, std::move(call)); }},
    {"export",
     [](KavroApp& app, kavro_os::window::Context&, mcp::Call call) { return export_video(app, std::move(call)); }},
};

const kit::Tool* tool_of(std::string_view name) {
    for (const auto tools :
         {std::span<const kit::Tool>(OWN_TOOLS), kit::input_tools(), kit::project_tools(), kit::caption_tools(),
          kit::edit_tools(), kit::library_tools(), kit::look_tools(), kit::watch_tools(), kit::record_tools()}) {
        for (const auto& t : tools) {
            if (t.name == name) {
                return &t;
            }
        }
    }
    return nullptr;
}

// Whether a tool only looks: it changes nothing, so it need not wait for a step another caller made.
bool looks_only(std::string_view tool) {
    return tool == "watch_video" || tool == "screenshot" || tool.starts_with("get_") || tool.starts_with("list_");
}

// Whose calls keep their order among themselves: the connection's, else (the web link, a call of the editor's own)
// the application's.
std::string party_of(const mcp::Call& call) {
    return call.connection ? fmt::format("#{}", *call.connection) : fmt::format("@{}", call.app);
}

}  // namespace

std::optional<Wait> run(KavroApp& app, kavro_os::window::Context& ctx, mcp::Call call) {
    // Calls that act show on the connection chip for a moment; those that only look don't.
    if (!looks_only(call.tool)) {
        app.mcp().hub().shared()->set_last_call({call.app, call.tool, std::chrono::steady_clock::now()});
    }
    // The names are the caller's: a log line or an answer repeats them short and escaped.
    applog::line(
        fmt::format("mcp: {} \u2014 {}", kavro_core::utf8::quotable(call.app), kavro_core::utf8::quotable(call.tool)));
    const auto* tool = tool_of(call.tool);
    if (tool == nullptr) {
        return kit::now(call, fail(fmt::format("Unknown tool {}", kavro_core::utf8::quotable(call.tool))));
    }
    // Every value is held to the tool's schema here, for every tool and at every depth, before the tool runs:
    // a value it doesn't take is refused by name rather than read as absent or clamped without a word, and the
    // refused call changes nothing.
    // Each word it takes is handed on as its list gives it.
    auto checked = mcp::tools::checked_arguments(call.tool, call.args);
    if (!checked) {
        return kit::now(call, fail(checked.error()));
    }
    call.args = std::move(*checked);
    return tool->run(app, ctx, std::move(call));
}

void Server::system_dialog(bool open) {
    if (open) {
        hub_.shared()->hold(std::string(FILE_DIALOG_OPEN));
    } else {
        hub_.shared()->release_hold();
    }
}

void Server::frame_done(const ui::a11y::Tree& tree) {
    if (plugin_.parts_wanted()) {
        plugin_.output_hook(ui_parts(tree));
    }
}

static_assert(mcp::TOOL_WAIT_LIMIT < mcp::CALL_LIMIT, "a waiting tool answers before its connection gives up");

void Server::frame(KavroApp& app, kavro_os::window::Context& ctx) {
    // The input tools' steps, one a frame, before anything else of the frame: the window takes them into the
    // next frame's input.
    plugin_.input_hook(ctx, last_app_);
    const Settings s = settings_of(app.prefs());
    if (!hub_.log) {
        hub_.log = [](std::string_view line) { applog::line(line); };
    }
    // AI connections are on only while someone is signed in (or no server is set up to sign in to): signing out
    // closes every connection.
    const auto* account = app.account_ui();
    hub_.sync(ctx.waker(), app.folders().data, s.on && account != nullptr && account->local_use(), s.allowed,
              s.refused);
    drive_web_link(app, s);

    // The calls that wait for later frames.
    std::vector<std::pair<Wait, std::chrono::steady_clock::time_point>> still;
    for (auto& [w, until] : waits_) {
        if (w.call.cancelled()) {
            // Its caller asked for it to stop: the work it waits for stops too, and nobody reads an answer.
            if (w.cancel) w.cancel(app);
            continue;
        }
        if (!w.call.reply.waiting()) {
            continue;  // the caller has gone
        }
        if (auto reply = w.poll(app, ctx)) {
            w.call.reply.send(std::move(*reply));
        } else if (--w.frames <= 0 || std::chrono::steady_clock::now() >= until) {
            w.call.reply.send(fail(w.late));
        } else {
            still.emplace_back(std::move(w), until);
        }
    }
    waits_ = std::move(still);

    // Every queued call runs in this frame, whatever is open (a tool that can't act while the settings sheet is
    // open says so itself, so the caller always gets an answer), unless a step is under way: one that lands over
    // frames (a freeze reads its frame, a drag plays its input) holds every call that acts, from any connection,
    // and every later call of the connection that sent it, until it has landed. Each then runs in the order sent,
    // so an undo sent with a freeze undoes the freeze. Calls that only look, from elsewhere, run meanwhile.
    const auto now = std::chrono::steady_clock::now();
    auto calls = std::exchange(held_, {});
    for (auto& call : hub_.take_calls()) {
        // Its tool's sentence is given before the connection gives up on the call, however long it was held.
        calls.emplace_back(std::move(call), now + mcp::TOOL_WAIT_LIMIT);
    }
    std::vector<std::string> behind;  // whose later calls wait for an earlier one
    for (const auto& [w, until] : waits_) {
        if (w.holds_later || w.holds_own_later) behind.push_back(party_of(w.call));
    }
    const auto stepping = [&] {
        const auto* ed = app.editor();
        return (ed != nullptr && ed->step_under_way()) ||
               std::any_of(waits_.begin(), waits_.end(), [](const auto& w) { return w.first.holds_later; });
    };
    for (auto& [call, until] : calls) {
        if (call.cancelled() || !call.reply.waiting()) {
            continue;  // its caller has stopped it or gone: it never runs
        }
        std::string party = party_of(call);
        if (std::find(behind.begin(), behind.end(), party) != behind.end() || (!looks_only(call.tool) && stepping())) {
            if (now >= until) {
                call.reply.send(
                    fail(fmt::format("{} waited for the step before it, which was still being made; "
                                     "it didn't run, and nothing changed.",
                                     kavro_core::utf8::quotable(call.tool))));
                continue;
            }
            behind.push_back(std::move(party));
            held_.emplace_back(std::move(call), until);
            continue;
        }
        last_app_ = call.app;
        if (auto w = run(app, ctx, std::move(call))) {
            if (w->holds_later || w->holds_own_later) behind.push_back(std::move(party));
            waits_.emplace_back(std::move(*w), until);
        }
    }
    if (busy()) {
        // Paced as a display would pace them: where nothing waits for a refresh (a virtual or off-screen display),
        // asking for the next frame at once drew frames as fast as the processor could while an export ran, and the
        // software GL driver kept what those frames left it for good (one 10 s export took the editor from 0.5 to
        // 2.5 GB in use); the wait's frame count also ran out long before its time.
        ctx.repaint_after(kit::WAIT_FRAME);
    }
}

}  // namespace kavro_editor::app::mcp_tools
