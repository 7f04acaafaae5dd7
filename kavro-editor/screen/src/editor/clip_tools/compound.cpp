// Compound clips: the pick grouped under one mark, taken apart, renamed, opened and closed, and the details
// panel's section for a picked compound clip.
#include "kavro_editor/editor/compound_clips.h"

#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <vector>

#include "kavro_core/text.h"
#include "kavro_core/utf8.h"
#include "kavro_editor/editor/session_core.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::clip_tools {
namespace {

namespace cc = kavro_core::compound;

// The limit counts UTF-8 characters rather than bytes. The name field is cut to it while typing,
// and rename_compound cuts again before the step.
constexpr std::size_t NAME_CHARS = 80;
constexpr std::string_view REFUSED =
    "Pick two or more clips next to each other on the main track (no gap, not in a compound clip already)";

// One counter for the whole process, mixed into each id so that two ids made at the same clock
// reading still get different inputs.
std::atomic<std::uint64_t> IDS{0};

// A clock set before 1970 gives 0, because a negative count cast to unsigned would wrap to a huge
// number.
std::uint64_t now_ns() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return since.count() > 0
               ? static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(since).count())
               : 0;
}

// compound_picked takes front() and back() as the lowest and highest cut, so the indexes have to
// come out in ascending order.
std::vector<std::size_t> picked(const SessionCore& state) {
    const auto cuts = state.editing.pick.cuts();
    return {cuts.begin(), cuts.end()};
}

}  // namespace

// Mixes clock and counter by multiplying, where unsigned overflow simply wraps, and keeps 32 bits
// as eight padded digits. With now 1 and counter 0 the product is 0x58476D1CE4E5B9, which gives
// "58476d1c"; the same inputs give the same text.
std::string hex8(std::uint64_t now, std::uint64_t counter) {
    const std::uint64_t x = (now ^ (counter * 0x3779B97F4A7C15ULL)) * 0x58476D1CE4E5B9ULL;
    // The lowest bits of a product depend only on the lowest bits of its factors, so bits 24 to 55
    // are taken instead.
    return fmt::format("{:08x}", (x >> 24) & 0xFFFFFFFFULL);
}

std::string fresh_hex8() { return hex8(now_ns(), IDS.fetch_add(1)); }

// Replaces the whole pick with the cuts from first to last, both included. A run 3 to 5 puts 3 in
// `cut` and 4 and 5 in `cut_set`; a run of one cut leaves the set empty.
void pick_run(SessionCore& state, std::size_t first, std::size_t last) {
    Pick pick;
    pick.cut = first;
    for (std::size_t i = first + 1; i <= last; ++i) pick.cut_set.insert(i);
    state.editing.pick = std::move(pick);
}

// The result tells whether the pick held any cuts, not whether they were grouped: a refused pick
// shows its message and still returns true.
bool make_compound_from_pick(SessionCore& state) {
    const auto cuts = picked(state);
    if (cuts.empty()) return false;
    const std::string id = "cc-" + fresh_hex8();
    // A trial on the current track, made before the step because it shows a refusal early and
    // supplies the automatic name that the step's label needs.
    const auto grouped = cc::make_compound(state.doc.project.items, cuts, id, std::nullopt);
    if (!grouped) {
        state.say(REFUSED);
        return true;
    }
    const auto mark = cc::compound_of((*grouped)[cuts.front()]);
    const std::string name = mark ? std::string(mark->name) : std::string();
    // Grouped again on the step's own copy of the track: its cuts carry the marks by which the layers over them
    // keep their places. Over cuts grouped before the step, which lack those marks, the layers would go as over cuts
    // taken out.
    const bool applied = state.edit({.label = fmt::format("Made {}", name)}, [&](Snapshot next) {
        if (auto made = cc::make_compound(next.items, cuts, id, name)) next.items = std::move(*made);
        return next;
    });
    if (applied) {
        // The run is read again from the edited document, and all of it becomes the pick.
        if (const auto run = cc::compound_at(state.doc.project.items, cuts.front()))
            pick_run(state, run->first, run->last);
    }
    return true;
}

// The first picked cut that lies in a compound clip decides which one is taken apart; others in
// the same pick stay grouped.
bool ungroup_picked_compound(SessionCore& state, OpenCompound& open) {
    std::optional<cc::CompoundRun> run;
    for (const std::size_t i : picked(state)) {
        if ((run = cc::compound_at(state.doc.project.items, i))) break;
    }
    if (!run) return false;
    // Closed before its marks go, so that `open` does not keep the id of a clip that is no longer
    // grouped.
    if (open == run->id) open.reset();
    const std::string id = run->id;
    return state.edit({.label = fmt::format("Took {} apart", run->name)}, [&id](Snapshot next) {
        next.items = cc::ungroup_compound(next.items, id);
        return next;
    });
}

// Trims first and then cuts to the limit, so leading spaces do not use up characters. A blank name
// returns false and makes no step.
bool rename_compound(SessionCore& state, std::string_view id, std::string_view name) {
    const std::string trimmed(kavro_core::utf8::first(kavro_core::text::trim(name), NAME_CHARS));
    if (trimmed.empty()) return false;
    const std::string key(id);
    return state.edit({.label = fmt::format("Renamed {}", trimmed)}, [&key, &trimmed](Snapshot next) {
        next.items = cc::rename_compound(next.items, key, trimmed);
        return next;
    });
}

// Opening changes only `open` and the pick, not the document. The pick shrinks to the one cut,
// since compound_picked no longer reports an open clip as a whole.
bool open_compound_at(SessionCore& state, OpenCompound& open, std::size_t cut) {
    const auto run = cc::compound_at(state.doc.project.items, cut);
    if (!run) return false;
    open = run->id;
    Pick pick;
    pick.cut = cut;
    state.editing.pick = std::move(pick);
    return true;
}

bool close_compound(SessionCore& state, OpenCompound& open) {
    const auto id = std::exchange(open, std::nullopt);
    if (!id) return false;
    std::optional<std::size_t> first, last;
    // If several runs carry the id, the pick reaches from the first one listed to the end of the
    // last: runs 2 to 3 and 6 to 7 give 2 to 7.
    for (const auto& run : cc::compound_runs(state.doc.project.items)) {
        if (run.id != *id) continue;
        if (!first) first = run.first;
        last = run.last;
    }
    // A clip whose marks went (an undo, a deletion) leaves nothing to pick.
    if (first) {
        pick_run(state, *first, *last);
    } else {
        state.editing.pick = Pick{};
    }
    return true;
}

// Gives the run only when the pick is exactly that run and it is closed; with a part of it, or
// more than it, there is none.
std::optional<cc::CompoundRun> compound_picked(const SessionCore& state, const OpenCompound& open) {
    const auto cuts = picked(state);
    if (cuts.empty()) return std::nullopt;
    const auto run = cc::compound_at(state.doc.project.items, cuts.front());
    // `last` is inclusive, hence the + 1: run 3 to 5 needs three picked cuts, the first being 3
    // and the last 5.
    if (!run || cuts.size() != run->last - run->first + 1 || cuts.front() != run->first || cuts.back() != run->last) {
        return std::nullopt;
    }
    if (open == run->id) return std::nullopt;
    return run;
}

// Widens a pick of one cut to its closed compound clip and moves the playhead to the run's start.
// False leaves pick and playhead as they were.
bool pick_compound_cut(SessionCore& state, const OpenCompound& open, std::size_t cut) {
    const auto run = cc::compound_at(state.doc.project.items, cut);
    if (!run || open == run->id) return false;
    pick_run(state, run->first, run->last);
    state.seek(state.doc.project.items[run->first].start);
    return true;
}

float compound_section(const ui::Ui& ui, const tokens::Ed& ed, SessionCore& state, OpenCompound& open,
                       std::optional<std::pair<std::string, std::string>>& edit, const cc::CompoundRun& run, float x,
                       float y, float width) {
    // `edit` holds the typed text between frames together with the id it belongs to; a run with
    // another id starts from its own name.
    if (!edit || edit->first != run.id) edit = std::pair{run.id, run.name};
    view::text(ui, widgets::LEFT_CENTER, "Compound clip", 590, ed.text_strong, x, y + 10, 13);
    view::text(ui, widgets::LEFT_CENTER, "Name", 400, ed.text, x, y + 42, 12);
    const ui::Rect field{x + 64, y + 30, x + width, y + 54};
    ui::fill_rect(ui, field, ed.field, 6);
    const auto typed =
        widgets::text_edit(ui, {field.min_x + 8, field.min_y + 2, field.max_x - 8, field.max_y - 2},
                           ui.id_of("ed-compound-name"), edit->second, fonts::sf(400, 12), ed.text, "Name", false);
    if (kavro_core::utf8::count(edit->second) > NAME_CHARS) {
        edit->second = std::string(kavro_core::utf8::first(edit->second, NAME_CHARS));
    }
    const auto& items = state.doc.project.items;
    const std::size_t count = run.last - run.first + 1;
    view::text(ui, widgets::LEFT_CENTER,
               fmt::format("{} {} \u00b7 {:.1f} s", count, count == 1 ? "clip" : "clips",
                           items[run.last].end - items[run.first].start),
               400, ed.text_muted, x, y + 72, 11.5f);
    // The name is stored when the field loses focus, so typing does not make a step per key.
    // Emptying `edit` makes the next frame read the name from the run again, which also brings the
    // old name back after a blank entry.
    if (typed.lost_focus) {
        const auto [id, text] = *std::exchange(edit, std::nullopt);
        if (kavro_core::text::trim(text) != run.name) (void)rename_compound(state, id, text);
    }
    const auto opened = view::btn(ui, ed, {x, y + 90, x + 72, y + 118}, "Open", std::nullopt, "ed-compound-open");
    if (opened.hovered) ui::tooltip(ui, "See and edit its clips one by one (double-click)");
    if (opened.clicked) (void)open_compound_at(state, open, run.first);
    // This acts on the pick and not on `run`, so the section must be shown for the compound clip
    // that is picked.
    if (view::btn(ui, ed, {x + 80, y + 90, x + 184, y + 118}, "Take apart", std::nullopt, "ed-compound-ungroup")
            .clicked) {
        (void)ungroup_picked_compound(state, open);
    }
    // The height used is fixed: the buttons end at 118, and 12 are left below them.
    return 130;
}

}  // namespace kavro_editor::editor::clip_tools
