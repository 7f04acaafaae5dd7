// The direct editing tools over the open project's tracks and the left panel: open a tab, close the main track's
// gaps, cut stretches of time out of every track or keep only some. Each runs a row of the command table where the
// editor has one, else one session edit, so each change is one undo step.
#include <fmt/format.h>

#include <boost/json.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <utility>
#include <vector>

#include "kavro_core/model.h"
#include "kavro_core/utf8.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/captions/transcript.h"
#include "kavro_editor/editor/lifecycle.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/mcp/watch.h"
#include "mcp_kit.h"

namespace kavro_editor::app::mcp_tools::kit {

namespace bj = boost::json;
using kavro_os::window::Context;
using mcp::Call;
using mcp::Reply;

std::string took_said(const editor::EditorState& ed) {
    const std::string said = editor::edit::took_sentence(ed.newest_took());
    return said.empty() ? said : " " + said;
}

namespace track_edits {
namespace {

// The left panel's tabs in their order, each with its row of the command table (Alt+1 … Alt+9).
struct Tab {
    std::string_view name;
    std::string_view command;
};
constexpr std::array<Tab, 9> TABS = {{{"Media", "tabMedia"},
                                      {"Audio", "tabAudio"},
                                      {"Text", "tabText"},
                                      {"Stickers", "tabStickers"},
                                      {"Effects", "tabEffects"},
                                      {"Transitions", "tabTransitions"},
                                      {"Captions", "tabCaptions"},
                                      {"Filters", "tabFilters"},
                                      {"Adjustment", "tabAdjustment"}}};

std::optional<Wait> open_tab(KavroApp& app, Context&, Call call) {
    if (app.editor() == nullptr) {
        return now(call, fail(NO_PROJECT));
    }
    const std::string wanted = word_arg(call, "tab").value_or("");
    const auto tab = std::find_if(TABS.begin(), TABS.end(), [&](const Tab& t) { return t.name == wanted; });
    if (tab == TABS.end()) {
        std::string names;
        for (const auto& t : TABS) {
            names += names.empty() ? std::string(t.name) : fmt::format(", {}", t.name);
        }
        return now(call, fail(fmt::format("No tab \u201c{}\u201d \u2014 one of {}.", kavro_core::utf8::quotable(wanted),
                                          names)));
    }
    return run_command(app, std::move(call), tab->command, {}, fmt::format("{} is open.", tab->name));
}

std::size_t gap_count(const editor::EditorState& ed) {
    const auto& items = ed.doc.project.items;
    return static_cast<std::size_t>(std::count_if(items.begin(), items.end(), kavro_core::model::is_gap));
}

bool ends_in_gap(const editor::EditorState& ed) {
    const auto& items = ed.doc.project.items;
    return !items.empty() && kavro_core::model::is_gap(items[items.size() - 1]);
}

// The gaps before the last picture of the main track.
std::size_t inner_gap_count(const editor::EditorState& ed) {
    const auto& items = ed.doc.project.items;
    std::size_t end = items.size();
    while (end > 0 && kavro_core::model::is_gap(items[end - 1])) {
        --end;
    }
    return static_cast<std::size_t>(
        std::count_if(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(end), kavro_core::model::is_gap));
}

std::optional<Wait> close_gaps(KavroApp& app, Context&, Call call) {
    auto* ed = app.editor();
    if (ed == nullptr) {
        return now(call, fail(NO_PROJECT));
    }
    const std::size_t before = gap_count(*ed);
    if (before == 0) {
        return after_frames(std::move(call), Reply::text("There's no gap on the main track."));
    }
    // The rows the timeline's gap menu and its keys run; the gap at the end closes as the others do.
    const bool ended_in_gap = ends_in_gap(*ed);
    const std::size_t inner_before = inner_gap_count(*ed);
    const auto index = whole_arg(call, "index");
    const std::string tail = index ? fmt::format("{}", *index) : std::string();
    editor::commands::Args args;
    args.tail = tail;
    const std::uint64_t said = ed->said.count;
    const auto done = editor::lifecycle::commands(*ed).run(*ed, index ? "closeGap" : "closeAllGaps", args);
    if (!done) {
        const std::string why =
            done.error().sentence.empty() ? ed->said.since(said).value_or("") : done.error().sentence;
        return now(call, fail(why.empty() ? "That gap couldn't be closed." : why));
    }
    // The gaps inside closed while the room at the end stayed: what holds it, as the editor said it.
    const std::string held = ed->said.since(said).value_or("");
    const std::size_t left = gap_count(*ed);
    const bool end_closed = ended_in_gap && !ends_in_gap(*ed);
    // What follows the main track moved up with it; what does not (a song with Music off) stays whole where it
    // was, and may now reach past the pictures: the room kept under it is no gap that was closed (what the step
    // left past the pictures' end is named with what it took).
    const std::size_t closed = inner_before - std::min(inner_before, inner_gap_count(*ed)) + (end_closed ? 1 : 0);
    std::string end;
    if (end_closed) {
        end = fmt::format(
            " The gap at the end was closed: the video ends with its last picture now, at {}, and what ran past it "
            "ends there too.",
            mcp::watch::clock(ed->length()));
    }
    return after_frames(std::move(call),
                        Reply::text(fmt::format("Closed {} gap(s); {} left.{}{}{}", closed, left, end,
                                                held.empty() ? std::string() : " " + held, took_said(*ed))));
}

// The `spans` of a call, in its order: the check took only objects of numbers `start` and `end`; `spans_to_cut`
// holds each end to come after its start.
std::vector<std::pair<double, double>> spans_of(const Call& call) {
    std::vector<std::pair<double, double>> out;
    const auto* spans = arg(call, "spans");
    if (spans == nullptr || !spans->is_array()) {
        return out;
    }
    for (const auto& s : spans->get_array()) {
        const auto* o = s.if_object();
        const auto* a = o != nullptr ? o->if_contains("start") : nullptr;
        const auto* b = o != nullptr ? o->if_contains("end") : nullptr;
        if (a == nullptr || b == nullptr || !a->is_number() || !b->is_number()) {
            continue;
        }
        out.emplace_back(a->to_number<double>(), b->to_number<double>());
    }
    return out;
}

using mcp::direct::Take;

std::optional<Wait> cut_spans(KavroApp& app, Call call, Take how) {
    auto* ed = app.editor();
    if (ed == nullptr) {
        return now(call, fail(NO_PROJECT));
    }
    const auto spans = spans_of(call);
    if (spans.empty()) {
        return now(call, fail("spans: a list of { start, end } in seconds (end after start)."));
    }
    if (!kavro_core::model::is_own(ed->doc.project)) {
        return now(call, fail("Cutting stretches out works on own videos (made from your files)."));
    }
    const auto take = mcp::direct::spans_to_cut(spans, ed->length(), how, ed->doc.frame_rate());
    if (!take) {
        return now(call, fail(take.error().message));
    }
    std::vector<editor::captions::transcript::Span> out;
    for (const auto& [start, end] : take->cut) {
        out.push_back({start, end});
    }
    const std::string_view label = how == Take::Spans ? "Cut stretches out" : "Kept the chosen parts";
    const std::uint64_t said = ed->said.count;
    const double length_before = ed->length();
    if (!editor::captions::transcript::cut_out_spans(*ed, label, std::move(out))) {
        // What holds a stretch (a clip across its edge with too short a piece there), or a locked track, in the
        // editor's own words.
        return now(call, fail(ed->said.since(said).value_or(
                             "Nothing was cut (the stretches are outside the video, or it can't be edited here).")));
    }
    // What left the pictures, which every track lost with them: the stretches go to the frame grid, and an edge
    // within a frame of where two cuts meet goes there.
    const double taken = std::max(0.0, length_before - ed->length());
    return after_frames(std::move(call), Reply::text(fmt::format(
                                             "{}: {:.1f} s taken out; the video is {} now (one undo step).{}{}", label,
                                             taken, mcp::watch::clock(ed->length()), take->note, took_said(*ed))));
}

constexpr Tool TOOLS[] = {
    {"open_tab", open_tab},
    {"close_gaps", close_gaps},
    {"cut_out", [](KavroApp& app, Context&, Call call) { return cut_spans(app, std::move(call), Take::Spans); }},
    {"keep_only", [](KavroApp& app, Context&, Call call) { return cut_spans(app, std::move(call), Take::AllBut); }},
};

}  // namespace
}  // namespace track_edits

std::span<const Tool> edit_tools() { return track_edits::TOOLS; }

}  // namespace kavro_editor::app::mcp_tools::kit
