// The Transcript page of the Captions tab: the shown track's words as running text, where deleting words, the
// fillers or the long pauses cuts them out of the video (one undo step each, through the session's transcript
// cuts).
#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "kavro_editor/editor/captions/panel.h"
#include "kavro_editor/editor/captions/tab.h"
#include "kavro_editor/editor/captions/transcript.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::captions::tab {
namespace {

namespace tr = transcript;
using view::btn;
using view::text;

constexpr float T_PAD = 10;
constexpr float WORD_ROW = 22;
constexpr float WORD_GAP = 5;

// Rounds to whole tenths before splitting, so a carry reaches the minutes: 59.96 becomes 600
// tenths and reads 1:00.0, not 0:60.0. Likewise 75.34 becomes 753 tenths and reads 1:15.3. A
// negative time reads 0:00.0.
std::string length_of(double t) {
    const auto tenths = static_cast<long long>(std::llround(std::max(t, 0.0) * 10));
    return fmt::format("{}:{:02}.{}", tenths / 600, (tenths / 10) % 60, tenths % 10);
}

// A press on word `k`: alone without Shift (the playhead to it), the run from the anchor with it.
void press_word(Session& state, CaptionsUi& cui, std::size_t k, double start, bool extend) {
    if (extend) {
        // With no anchor yet, the pressed word becomes it. The anchor then stays put while the run
        // is extended, so the run can turn round it: with the anchor at 5, word 2 gives 2 to 5 and
        // word 8 then gives 5 to 8. The pair is kept smallest first, which the range tests and the
        // word count rely on.
        const std::size_t anchor = cui.transcript_anchor.value_or(k);
        cui.transcript_anchor = anchor;
        cui.transcript_pick = std::pair{std::min(anchor, k), std::max(anchor, k)};
        return;
    }
    cui.transcript_anchor = k;
    cui.transcript_pick = std::pair{k, k};
    // Extending a run has returned before this, so it leaves the playhead where it is.
    state.seek(start);
}

// Both go together: an anchor left behind would make the next Shift press run from a word that no
// longer looks picked.
void clear_pick(CaptionsUi& cui) {
    cui.transcript_pick.reset();
    cui.transcript_anchor.reset();
}

// The words as running text in a scroll area; its presses pick words.
void words_area(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& area, Session& state, CaptionsUi& cui,
                const std::vector<tr::TimedWord>& words) {
    const auto scroll = ui::begin_scroll(ui, "ed-transcript-scroll", area);
    const fonts::FontId word_font{13, "sf400"};
    const fonts::FontId chip_font{10.5F, "sf400"};
    const float left = scroll.left + T_PAD;
    const float right = scroll.left + area.width() - T_PAD;
    float x = left;
    float y = scroll.top + 4;
    bool row_empty = true;
    // Hands out the next box in the flow and moves x and y past it, so it must be called once per
    // box, in reading order. A box that would cross the right edge starts a new row. row_empty
    // holds only until the first box is placed, so a first box wider than the area doesn't leave a
    // blank row above it.
    const auto place = [&](float w) {
        if (!row_empty && x + w > right) {
            x = left;
            y += WORD_ROW;
        }
        const ui::Rect r{x, y, x + w, y + WORD_ROW};
        x += w + WORD_GAP;
        row_empty = false;
        return r;
    };
    const bool shift = ImGui::GetIO().KeyShift;
    for (std::size_t k = 0; k < words.size(); ++k) {
        const auto& w = words[k];
        // The pause chip takes its place in the flow before the word that follows the silence. It
        // is only painted and has no hit area, so it can't be picked.
        if (k > 0 && w.start - words[k - 1].end > tr::PAUSE_OVER) {
            const std::string gap = fmt::format("{:.1f}s", w.start - words[k - 1].end);
            const ui::Rect r = place(widgets::text_width(scroll.ui, gap, chip_font) + 10);
            const ui::Rect chip{r.min_x, r.min_y + 3, r.max_x, r.min_y + 19};
            ui::fill_rect(scroll.ui, chip, ed.control, 8);
            text(scroll.ui, widgets::CENTER, gap, 400, ed.text_muted, chip.center_x(), chip.center_y(), 10.5F);
        }
        const ui::Rect box = place(widgets::text_width(scroll.ui, w.text, word_font) + 6);
        // Widened by half the gap on both sides, 2.5 each, so neighbouring words on a row meet and
        // a drag across them finds no dead strip between.
        const ui::Rect hit_box{box.min_x - WORD_GAP / 2, box.min_y, box.max_x + WORD_GAP / 2, box.max_y};
        const auto r =
            widgets::hit(scroll.ui, hit_box, scroll.ui.id_of("ed-transcript-word", k), w.text, widgets::Sense::Click);
        const bool picked = cui.transcript_pick && k >= cui.transcript_pick->first && k <= cui.transcript_pick->second;
        if (picked) {
            ui::Color tint = ed.accent;
            // 89 of 255 is about 35% opacity, which keeps the word readable when it is drawn over
            // the tint.
            tint.a = 89;
            ui::fill_rect(scroll.ui, box, tint, 4);
        }
        // A word counts as spoken until the next one starts, so the highlight stays on it through
        // a pause. The last word has no successor and stops at its own end.
        const double next = k + 1 < words.size() ? words[k + 1].start : w.end;
        const bool spoken = state.playhead >= w.start && state.playhead < next;
        const ui::Color colour = spoken ? ed.accent : (tr::is_filler(w.text) ? ed.text_muted : ed.text);
        text(scroll.ui, widgets::LEFT_CENTER, w.text, 400, colour, box.min_x + 3, box.center_y(), 13);
        // A press picks; holding the button over later words runs the pick on from the anchor.
        if (r.hovered && ImGui::IsMouseClicked(0)) {
            press_word(state, cui, k, w.start, shift);
        } else if (r.hovered && ImGui::IsMouseDown(0) && cui.transcript_anchor &&
                   !(cui.transcript_pick && k >= cui.transcript_pick->first && k <= cui.transcript_pick->second &&
                     (k == cui.transcript_pick->first || k == cui.transcript_pick->second))) {
            // Passing true extends from the anchor whether or not Shift is down. With the anchor
            // at 3 and 3 to 7 picked, moving back to word 5 shrinks the run to 3 to 5. The
            // condition above skips the call while the pointer rests on a word that is already an
            // end of the run.
            press_word(state, cui, k, w.start, true);
        }
    }
    // The content height is measured from the scrolled top: y is the top of the last row, so one
    // row height is added, plus 8 of space below.
    ui::end_scroll(y + WORD_ROW - scroll.top + 8);
}

// The page before any speech is heard: what it will show, and the way to hear it.
void no_transcript(const ui::Ui& ui, const tokens::Ed& ed, CaptionsUi& cui, float x, float y, float right) {
    text(ui, widgets::LEFT_CENTER, "No transcript yet", 590, ed.text_strong, x, y + 8, 12.5F);
    y += 22;
    // The paragraph returns the height it took after wrapping, so the button lands below it at any
    // panel width.
    y += widgets::paragraph(ui,
                            "Kavro hears the speech on this computer first (Auto captions), then its words show "
                            "here \u2014 delete words to cut them out of the video.",
                            fonts::FontId{11.5F, "sf400"}, ed.text_muted, x, y, right - x) +
         8;
    if (btn(ui, ed, {x, y, std::min(right, x + 150), y + 28}, "Hear the speech", std::nullopt, "ed-transcript-hear")
            .clicked) {
        // The button only switches the tab to page 0; the hearing itself is not started from here.
        cui.page = 0;
    }
}

// Remove fillers and Shorten pauses, each with its count; the y below them.
float clean_up_buttons(const ui::Ui& ui, const tokens::Ed& ed, Session& state, CaptionsUi& cui,
                       const std::vector<tr::TimedWord>& words, float x, float y, float right) {
    // Both span lists are worked out from the same words on every call, so the counts on the
    // buttons match what a click would cut.
    const auto fillers = tr::filler_spans(words);
    const auto pauses = tr::pause_spans(words);
    const float half = (right - x - 8) / 2;
    const auto fill = btn(ui, ed, {x, y, x + half, y + 28}, fmt::format("Remove fillers ({})", fillers.size()),
                          std::nullopt, "ed-transcript-fillers");
    if (fill.hovered) {
        ui::tooltip(ui, "Every \u201cum\u201d, \u201cuh\u201d, \u201cerm\u201d \u2026 taken out of the video.");
    }
    // An empty list is never sent on as a cut. The pick is dropped only once the cut reports
    // success, because it holds word indices and these shift when words go; after a failed cut
    // they still fit.
    if (fill.clicked && !fillers.empty() && tr::cut_out_spans(state, "Removed filler words", fillers)) {
        clear_pick(cui);
    }
    const auto pause = btn(ui, ed, {x + half + 8, y, right, y + 28}, fmt::format("Shorten pauses ({})", pauses.size()),
                           std::nullopt, "ed-transcript-pauses");
    if (pause.hovered) {
        ui::tooltip(ui, "Every silence over a second between words cut to 0.3 s.");
    }
    if (pause.clicked && !pauses.empty() && tr::cut_out_spans(state, "Shortened pauses", pauses)) {
        clear_pick(cui);
    }
    // 28 for the buttons and 6 of space below.
    return y + 34;
}

// Delete and Clear for the picked words, while words are picked; the y below them.
float picked_words_bar(const ui::Ui& ui, const tokens::Ed& ed, Session& state, CaptionsUi& cui,
                       const std::vector<tr::TimedWord>& words, float x, float y, float right) {
    // Returning y unchanged gives the bar's room to the words area while nothing is picked.
    if (!cui.transcript_pick) return y;
    const float half = (right - x - 8) / 2;
    const auto [first, last] = *cui.transcript_pick;
    // Both ends are included, so a pick of 4 to 6 is three words.
    const std::size_t n = last - first + 1;
    const auto span = tr::word_span(words, first, last);
    const auto del = btn(ui, ed, {x, y, x + half, y + 28},
                         fmt::format("Delete {} word{} \u00b7 {:.1f} s", n, n > 1 ? "s" : "", span.end - span.start),
                         "trash-2", "ed-transcript-delete");
    if (del.hovered) {
        ui::tooltip(ui, "\u232b / Delete");
    }
    // The pick is passed as word indices, not times, and must be cleared after a successful delete
    // for the same reason as in the clean-up buttons.
    if (del.clicked && tr::delete_words(state, cui.track, *cui.transcript_pick)) {
        clear_pick(cui);
    }
    if (btn(ui, ed, {x + half + 8, y, right, y + 28}, "Clear", std::nullopt, "ed-transcript-clear").clicked) {
        clear_pick(cui);
    }
    return y + 34;
}

}  // namespace

void transcript_page(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& area, Session& state, CaptionsUi& cui) {
    const std::vector<tr::TimedWord> words = tr::words(state, cui.track);
    // The pick outlives a single call while the words are read afresh, so the list may have become
    // shorter. The second index is the larger one, so checking it alone keeps both in range for
    // word_span. With no words left, a pick of any size is dropped here too.
    if (cui.transcript_pick && cui.transcript_pick->second >= words.size()) {
        clear_pick(cui);
    }
    const float x = area.min_x + T_PAD;
    const float right = area.max_x - T_PAD;
    float y = area.min_y + 8;
    if (words.empty()) {
        no_transcript(ui, ed, cui, x, y, right);
        // Leaving here also protects the words.back() below, which needs at least one word.
        return;
    }
    text(ui, widgets::LEFT_CENTER, fmt::format("{} words \u00b7 {}", words.size(), length_of(words.back().end)), 590,
         ed.text_strong, x, y + 8, 12.5F);
    // Each part returns the y where the next one starts, and the words area takes whatever height
    // is left.
    y = clean_up_buttons(ui, ed, state, cui, words, x, y + 24, right);
    y = picked_words_bar(ui, ed, state, cui, words, x, y, right);
    // words was read before the buttons ran, so a cut made by them shows in the text from the next
    // call.
    words_area(ui, ed, {area.min_x, y, area.max_x, area.max_y}, state, cui, words);
}

}  // namespace kavro_editor::editor::captions::tab
