// The tools through which an outside application styles the open project's screen recordings: the recordings and
// their looks, and zooms made again from the clicks (the recorder's own tools are in mcp_recorder_tools.cpp).
#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <compare>
#include <utility>

#include "kavro_core/json.h"
#include "kavro_core/recording/screen.h"
#include "kavro_core/utf8.h"
#include "kavro_editor/account/account_ui.h"
#include "kavro_editor/account/settings_sheet.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/screen_look.h"
#include "kavro_editor/editor/state.h"
#include "mcp_kit.h"
#include "mcp_recorder.h"

namespace kavro_editor::app::mcp_tools::kit {

namespace bj = boost::json;
using editor::details::Cut;
using editor::details::Layer;
using editor::details::Target;
using kavro_os::window::Context;
using mcp::Call;
using mcp::Reply;

namespace {

namespace look = kavro_core::recording::screen;

constexpr std::string_view NO_PIECE = "No screen recording like that (get_recordings).";

// Tells a recording by the mere presence of the "screen" key; whether that entry reads as a look
// is a separate question, which is why set_recording still asks look_of after recording_piece has
// found its target.
bool holds_screen(const editor::EditorState& ed, const Target& target) {
    const auto extra = ed.target_extra(target);
    return extra && extra->contains("screen");
}

// JSON has no number for infinity or NaN, so a time that isn't finite goes out as null.
bj::value seconds_or_null(double s) { return std::isfinite(s) ? bj::value(s) : bj::value(nullptr); }

// Answers with the cuts first, then the layers, each under the key ("cut" or "layer") that
// recording_piece reads back from a later call. Pieces without a look are left out but the indexes
// stay those of the project: with recordings at items 0 and 3, the answer names cuts 0 and 3, not
// 0 and 1.
std::optional<Wait> get_recordings(KavroApp& app, Context&, Call call) {
    if (auto why = record_refused(app, false)) {
        return now(call, fail(*why));
    }
    // Dereferenced without a check because record_refused has already returned a refusal when no
    // editor is open; keep that call first.
    const auto& ed = *app.editor();
    bj::array out;
    const auto& items = ed.doc.project.items;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (const auto l = editor::screen_look::look_of(ed, Cut{i})) {
            out.emplace_back(bj::object{{"cut", i},
                                        {"start", seconds_or_null(items[i].start)},
                                        {"end", seconds_or_null(items[i].end)},
                                        {"look", look::look_json(*l)}});
        }
    }
    for (const auto& o : ed.doc.overlays) {
        if (const auto l = editor::screen_look::look_of(ed, Layer{o.id})) {
            out.emplace_back(bj::object{{"layer", o.id},
                                        {"start", seconds_or_null(o.start)},
                                        {"end", seconds_or_null(o.end)},
                                        {"look", look::look_json(*l)}});
        }
    }
    return now(call, Reply::json(out));
}

// The value an object argument brings into the look's object of the same name: each of its entries in place of
// the look's own, one level deep.
void merge_into(bj::object& written, const Call& call, std::string_view key) {
    const auto* given = arg(call, key);
    auto* mine = written.if_contains(key);
    if (given == nullptr || !given->is_object() || mine == nullptr || !mine->is_object()) {
        return;
    }
    // An entry that is itself an object is replaced whole. A call giving frame.background as
    // {"kind": "color", "color": "#102030"} drops the old background's id with the rest of it,
    // while the frame's other entries stay. That is why look_refused can judge the given
    // background without looking at the old one.
    for (const auto& kv : given->get_object()) {
        mine->get_object()[kv.key()] = kv.value();
    }
}

// What the look's schema can't say of a call's zooms and background: a zoom that ends before it starts, a
// background of a kind without what that kind needs; none when every part can be taken as given.
std::optional<std::string> look_refused(const Call& call) {
    if (const auto* zooms = arg(call, "zooms"); zooms != nullptr && zooms->is_array()) {
        const auto& list = zooms->get_array();
        for (std::size_t i = 0; i < list.size(); ++i) {
            // Relies on the schema for the shape: as_object and at throw when an entry isn't an
            // object or lacks its start or end.
            const auto& z = list[i].as_object();
            const double start = z.at("start").to_number<double>();
            const double end = z.at("end").to_number<double>();
            // Written as a negated >= so that a NaN length is refused too. A zoom from 2.0 to 2.5
            // passes; one from 2.0 to 2.04, or from 3.0 to 2.0, is refused.
            if (!(end - start >= 0.05)) {
                return fmt::format("zooms[{}]: it ends at {} s, before it has lasted 0.05 s from its start at {} s.", i,
                                   end, start);
            }
        }
    }
    const auto* frame = arg(call, "frame");
    const auto* background =
        frame != nullptr && frame->is_object() ? frame->get_object().if_contains("background") : nullptr;
    if (background == nullptr || !background->is_object()) {
        return std::nullopt;
    }
    const auto& b = background->get_object();
    const std::string_view kind = b.at("kind").get_string();
    // An id that is missing and one that isn't a string both come out as none, so the checks below
    // have a single case to handle.
    const auto id = [&]() -> std::optional<std::string_view> {
        const auto* v = b.if_contains("id");
        return v != nullptr && v->is_string() ? std::optional<std::string_view>(v->get_string()) : std::nullopt;
    }();
    const auto named = [](std::string_view what, std::string_view given, const auto& all) {
        std::string ids;
        for (const auto& one : all) {
            ids += (ids.empty() ? "" : ", ") + std::string(one.id);
        }
        return fmt::format("frame.background.id: \u201c{}\u201d is no {} (one of {}).",
                           kavro_core::utf8::quotable(given), what, ids);
    };
    if (kind == "color" && !b.contains("color")) {
        return std::string("frame.background.color: missing (a colour as #rrggbb for kind color).");
    }
    if (kind == "wallpaper" && !id) {
        return std::string("frame.background.id: missing (a wallpaper's id for kind wallpaper).");
    }
    // Reads *id unchecked, which holds only because the test above has already returned for a
    // wallpaper without one.
    if (kind == "wallpaper" && look::wallpaper(*id) == nullptr) {
        return named("wallpaper", *id, look::wallpapers());
    }
    // Unlike a wallpaper, a gradient may come without an id; only an id that names no known
    // gradient is refused.
    if (kind == "gradient" && id && look::gradient(*id) == nullptr) {
        return named("gradient", *id, look::gradients());
    }
    // Checks the shape alone, an object with a string id; whether such a picture exists isn't
    // looked up here.
    if (kind == "image") {
        const auto* image = b.if_contains("image");
        const auto* image_id = image != nullptr && image->is_object() ? image->get_object().if_contains("id") : nullptr;
        if (image_id == nullptr || !image_id->is_string()) {
            return std::string("frame.background.image: the picture as get_recordings gives it, with its id.");
        }
    }
    return std::nullopt;
}

// A background colour is read without the blanks around it, as the other colours are.
void trim_colour(bj::object& written) {
    // Runs on the merged look, so any missing level (no frame, no background, no colour) simply
    // leaves it untouched.
    auto* frame = written.if_contains("frame");
    auto* background = frame != nullptr && frame->is_object() ? frame->as_object().if_contains("background") : nullptr;
    auto* colour =
        background != nullptr && background->is_object() ? background->as_object().if_contains("color") : nullptr;
    if (colour != nullptr && colour->is_string()) {
        // A view into the very string that is replaced below, so the trimmed part is copied into a
        // new string before it is assigned. " #A0B1C2 " becomes "#A0B1C2"; a string of blanks
        // becomes empty.
        std::string_view c = colour->get_string();
        while (!c.empty() && std::isspace(static_cast<unsigned char>(c.front())) != 0) c.remove_prefix(1);
        while (!c.empty() && std::isspace(static_cast<unsigned char>(c.back())) != 0) c.remove_suffix(1);
        *colour = std::string(c);
    }
}

std::optional<Wait> set_recording(KavroApp& app, Context&, Call call) {
    if (auto why = record_refused(app, false)) {
        return now(call, fail(*why));
    }
    if (const auto why = look_refused(call)) {
        return now(call, fail(*why));
    }
    auto& ed = *app.editor();
    const auto piece = recording_piece(ed, call);
    if (!piece) {
        return now(call, fail(NO_PIECE));
    }
    const auto extra = ed.target_extra(*piece);
    const auto was = editor::screen_look::look_of(ed, *piece);
    if (!extra || !was) {
        return now(call, fail("That piece isn't a polished screen recording."));
    }
    // The present look is written out as JSON, the call's entries are laid over it, and the result
    // is read back as a look. Whatever the call doesn't name therefore keeps its present value.
    bj::object written = look::look_json(*was);
    for (const std::string_view key : {"pointer", "keys", "frame"}) {
        merge_into(written, call, key);
    }
    trim_colour(written);
    // Zooms are taken as a whole list, not merged one by one: a call with one zoom replaces all
    // the present ones, and an empty array is written as an empty list.
    if (const auto* zooms = arg(call, "zooms"); zooms != nullptr && zooms->is_array()) {
        written["zooms"] = *zooms;
    }
    // look_of reads a piece's extra, so the look is wrapped under "screen" as it is stored there.
    // If it can't be read back, the old look stands in for it.
    const auto read_back = look::look_of(bj::object{{"screen", std::move(written)}});
    const look::ScreenLook wanted = read_back.value_or(*was);
    // A look that comes out as it was is no failure: there is simply nothing to change.
    if (wanted != *was && !editor::screen_look::put_look(ed, *piece, "Recording's look", std::nullopt, wanted)) {
        return now(call, fail("The look couldn't be changed (the project may be read only)."));
    }
    // The editor offers a toggle while the call names a state, so it is toggled only when the two
    // differ; asking for true when the sounds are on leaves them on. This comes after put_look, so
    // a refused look leaves the sounds alone too.
    const auto ticks = bool_arg(call, "click_sounds");
    const bool tick = ticks && *ticks != editor::screen_look::has_click_sounds(ed, *piece);
    if (tick) {
        editor::screen_look::toggle_click_sounds(ed, *piece);
    }
    if (wanted == *was && !tick) {
        return after_frames(std::move(call), Reply::text("The recording's look is as asked already; nothing changed."));
    }
    return after_frames(std::move(call), Reply::text("The recording's look is changed."));
}

std::optional<Wait> auto_zoom(KavroApp& app, Context&, Call call) {
    if (auto why = record_refused(app, false)) {
        return now(call, fail(*why));
    }
    auto& ed = *app.editor();
    const auto piece = recording_piece(ed, call);
    if (!piece) {
        return now(call, fail(NO_PIECE));
    }
    // Counted before the run, so that newest_or can be told where this run's messages begin.
    const std::size_t notes = ed.messages.size();
    switch (editor::screen_look::auto_zoom_again(ed, *piece)) {
        case editor::screen_look::Rezoomed::Changed:
            return now(call, Reply::text("Zooms made again from the clicks."));
        case editor::screen_look::Rezoomed::AsPlanned:
            return now(call, Reply::text("The zooms are made from the clicks already; nothing changed."));
        // Both leave the switch for the failure answer below; AsPlanned, which changes nothing
        // either, counts as a success.
        case editor::screen_look::Rezoomed::NoClicks:
        case editor::screen_look::Rezoomed::Refused:
            break;
    }
    return now(call, fail(newest_or(ed, notes, "No zooms could be made.")));
}

constexpr Tool RECORD_TOOLS[] = {
    {"list_screens", list_screens},
    {"start_screen_recording", start_recording},
    {"stop_screen_recording", stop_recording},
    {"get_recordings", get_recordings},
    {"set_recording", set_recording},
    {"auto_zoom", auto_zoom},
};

}  // namespace

// A named cut is looked at before a named layer, and a name that fits no recording gives none
// instead of falling through to the search below, so a mistyped index can't restyle another
// recording.
std::optional<Target> recording_piece(const editor::EditorState& ed, const Call& call) {
    if (const auto cut = whole_arg(call, "cut")) {
        if (*cut < ed.doc.project.items.size() && holds_screen(ed, Cut{*cut})) {
            return Target{Cut{*cut}};
        }
        return std::nullopt;
    }
    if (const auto layer = text_arg(call, "layer")) {
        for (const auto& o : ed.doc.overlays) {
            if (o.id == *layer && holds_screen(ed, Layer{o.id})) {
                return Target{Layer{o.id}};
            }
        }
        return std::nullopt;
    }
    // The recording that starts last; at an equal start the later candidate wins, so a layer beats a cut.
    std::optional<Target> best;
    double best_start = 0;
    const auto consider = [&](Target t, double start) {
        if (!holds_screen(ed, t)) {
            return;
        }
        // strong_order ranks every double, NaN included, where a plain < would be false for NaN
        // either way. With cuts starting at 0 and 12 and a layer at 12, the cut at 12 replaces the
        // first and the layer then replaces it.
        if (!best || std::strong_order(start, best_start) != std::strong_ordering::less) {
            best = std::move(t);
            best_start = start;
        }
    };
    const auto& items = ed.doc.project.items;
    for (std::size_t i = 0; i < items.size(); ++i) {
        consider(Cut{i}, items[i].start);
    }
    for (const auto& o : ed.doc.overlays) {
        consider(Layer{o.id}, o.start);
    }
    return best;
}

// Uses the keys of get_recordings, so the object can be given back to name the same piece. A
// target must hold a Cut or a Layer, as std::get throws otherwise.
bj::object piece_json(const Target& t) {
    if (const auto* c = std::get_if<Cut>(&t)) {
        return bj::object{{"cut", c->index}};
    }
    return bj::object{{"layer", std::get<Layer>(t).id}};
}

// The check every recording tool makes first; the start and the stop make two more before it.
std::optional<std::string> record_refused(KavroApp& app, bool records) {
    if (records) {
        if (const auto why = input_refused(app)) {
            return std::string(*why);
        }
    }
    // Callers dereference app.editor() on the strength of this test.
    if (app.editor() == nullptr) {
        return std::string(NO_PROJECT);
    }
    return std::nullopt;
}

// The span points into a table with static storage, so it stays valid after the call.
std::span<const Tool> record_tools() { return RECORD_TOOLS; }

// The account is asked about before the settings, so its refusal wins when both apply; having no
// account object counts as not signed in.
std::optional<std::string_view> input_refused(KavroApp& app) {
    const auto* account = app.account_ui();
    if (account == nullptr || !account->local_use()) {
        return NOT_SIGNED_IN;
    }
    if (app.sheets().settings_page().has_value()) {
        return SETTINGS_OPEN;
    }
    return std::nullopt;
}

}  // namespace kavro_editor::app::mcp_tools::kit
