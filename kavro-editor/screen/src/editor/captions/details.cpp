// The caption details panel: its tabs, the Text page (the templates), the All captions page and, in
// motion_page.cpp, the Motion page.
#include "kavro_editor/editor/captions/details.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>

#include "kavro_core/edit_rules.h"
#include "kavro_editor/editor/captions/actions.h"
#include "kavro_editor/editor/captions/panel.h"
#include "kavro_editor/editor/captions/presets.h"
#include "kavro_editor/editor/captions/tab.h"
#include "kavro_editor/editor/details/kit.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/inspector/fields.h"
#include "kavro_editor/inspector/tabs.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::captions::details {
namespace {

using view::btn;
using view::text;

// A list row fills 48 of these 52 units with its highlight, which leaves a gap of 4 before the
// next row; the badge and the words box must stay inside that height.
constexpr float ROW_STEP = 52;
// The height of the panel's foot.
constexpr float FOOT = 48;

// The whole pick is replaced, not just its caption field, so whatever else was picked is let go.
// Seeking to the caption's start puts the playhead inside the row's time.
void select_caption(Session& state, std::size_t row, double start) {
    Pick pick;
    pick.caption_row = row;
    state.editing.pick = std::move(pick);
    state.seek(start);
}

// The picked caption's own rows: its start and end, its colour and "Style's colour"; the height used.
float picked_rows(const ui::Ui& ui, const tokens::Ed& ed, Session& state, CaptionsUi& cui, TextUi& tui,
                  const TrackView& view, std::size_t picked, float x, float y, float width) {
    const std::size_t track = cui.track;
    // Kept so that the return value is a height and not a position; the callers add it to their
    // own y.
    const float top = y;
    // The caption's time: a new start keeps its last word's end, a new end its first word's start.
    const CaptionPage& page = view.rows[picked];
    // first and last are a half-open range of word indices, so the last word sits at last - 1 and
    // the page must hold at least one word. A caption with first 4 and last 7 covers words 4, 5
    // and 6.
    const double first = view.words.words[page.first].start;
    const double last = view.words.words[page.last - 1].end;
    const float half = (width - 8) / 2;
    // Both time fields are drawn before either result is used, so an edit to the start doesn't
    // drop the end field for a frame. Their ids carry the row number, which keeps the state of one
    // caption's field apart from another's.
    const auto s =
        time_field(ui, ed, {x, y, x + half, y + 34}, cui, fmt::format("start-{}", picked), "Start", page.start);
    const auto e =
        time_field(ui, ed, {x + half + 8, y, x + width, y + 34}, cui, fmt::format("end-{}", picked), "End", page.end);
    // One edit is applied per frame, the start first. The untouched side is passed as the word's
    // time, not as page.start or page.end.
    if (s) {
        (void)retime_row(state, track, picked, *s, last);
    } else if (e) {
        (void)retime_row(state, track, picked, first, *e);
    }
    y += 34;
    // The caption's own colour, else the track's; "Style's colour" gives it the track's colour again.
    const auto& look = page.first < view.words.looks.size() ? view.words.looks[page.first] : std::nullopt;
    // The first word's look stands for the whole caption. looks may be shorter than the word list,
    // and a word past its end counts as having no colour of its own.
    const std::optional<std::string> own = look ? look->color : std::nullopt;
    const std::string id = fmt::format("cap-own-{}", picked);
    if (const auto colour = colour_row(ui, ed, tui, "Text colour", id, own.value_or(track_text_colour(state, track)), x,
                                       y, width, StyleButton::No);
        colour && !colour->empty()) {
        (void)recolour_row(state, track, picked, *colour, id);
    }
    // The button appears just when there is an own colour to remove; passing nullopt to
    // recolour_row is what removes it.
    if (own) {
        // At the row's right end, or on a line of its own in a narrow panel.
        const bool beside = x + 96 + 110 + 8 + 110 <= x + width;
        // x cancels out of the test, so the button fits beside the swatch from a width of 324 on
        // (96 + 110 + 8 + 110). At a width of 300 it moves 34 down, and y grows by the same 34
        // below so that what follows doesn't overlap it.
        const float by = beside ? y + 4 : y + 34;
        if (btn(ui, ed, {x + width - std::min(width, 110.0F), by, x + width, by + 26}, "Style's colour", std::nullopt,
                "ed-cap-style-colour")
                .clicked) {
            (void)recolour_row(state, track, picked, std::nullopt);
        }
        y += beside ? 0 : 34;
    }
    y += 34;
    // The height is 68 in the plain case, and 102 when the colour button takes a line of its own.
    return y - top;
}

// The search box, the count and every caption found by the search, each with its number and words box; the
// height used.
float caption_rows(const ui::Ui& ui, const tokens::Ed& ed, Session& state, CaptionsUi& cui, const TrackView& view,
                   bool usable, std::size_t picked, float x, float y, float width) {
    // The search text lives in the panel's state and so survives between frames; the loop below
    // reads it after the box has been handled, so typing filters the list in the same frame.
    auto& dui = cui.details;
    const std::size_t track = cui.track;
    const float top = y;
    const ui::Rect field{x, y, x + width - 34, y + 28};
    ui::fill_rect(ui, field, ed.field, 6);
    const fonts::FontId font{12.5F, "sf400"};
    const ui::Rect inner{field.min_x + 10, field.min_y, field.max_x - 8, field.max_y};
    const auto typed = widgets::text_edit(ui, inner, ui.id_of("ed-cap-details-search"), dui.search, font, ed.text,
                                          "Search captions", false);
    // The placeholder gives way as soon as the box has focus, even while it is still empty.
    if (dui.search.empty() && !typed.focused) {
        widgets::paint_wrapped(ui, font, inner.min_x, inner.center_y() - 7, ed.text_muted, "Search captions", 0);
    }
    if (view::icon_btn(ui, ed, {x + width - 28, y + 3, x + width - 6, y + 25}, "rotate-ccw",
                       "Every caption back to its own words", ed.text_muted, 13,
                       captions::settings_of(state, track).edits.has_value())
            .clicked) {
        (void)reset_edits(state, track);
    }
    // The count covers the whole track, not the search result: with 10 captions and 3 found it
    // still reads "10 captions".
    const std::size_t n = view.rows.size();
    text(ui, widgets::LEFT_CENTER, n == 1 ? std::string("1 caption") : fmt::format("{} captions", n), 400,
         ed.text_muted, x, y + 42, 11.5F);
    y += 56;
    for (std::size_t k = 0; k < n; ++k) {
        const CaptionPage& row = view.rows[k];
        // A row that isn't found leaves y alone, so the found ones close up. k goes on counting,
        // so the number shown, the widget ids and the row handed to the edits remain the caption's
        // place in the track.
        if (!holds_every_term(row.text, dui.search)) {
            continue;
        }
        // Painted first so that it lies behind the badge and the words.
        if (usable && k == picked) {
            ui::fill_rect(ui, {x, y, x + width, y + ROW_STEP - 4}, ed.accent_soft, 6);
        }
        const ui::Rect badge{x + 4, y + 8, x + 30, y + 34};
        const auto r =
            widgets::hit(ui, badge, ui.id_of("ed-cap-row", k), fmt::format("Caption {}", k + 1), widgets::Sense::Click);
        // The end is exclusive, so captions that touch are never both marked: with rows at 1.0 to
        // 2.0 and 2.0 to 3.0, a playhead at 2.0 marks just the second.
        const bool playing = state.playhead >= row.start && state.playhead < row.end;
        ui::fill_rect(ui, badge, r.hovered ? ed.control_hover : ed.control, 6);
        text(ui, widgets::CENTER, fmt::format("{}", k + 1), 590, playing ? ed.accent : ed.text_strong, badge.center_x(),
             badge.center_y(), 12);
        words_box(ui, ed, {x + 36, y + 2, x + width, y + 46}, state, cui, k, row, fmt::format("row-{}", k),
                  fmt::format("Caption {} words", k + 1));
        // picked was passed in by value, so the highlight moves to the clicked row on the next
        // frame.
        if (r.clicked) {
            select_caption(state, k, row.start);
        }
        y += ROW_STEP;
    }
    return y - top;
}

// All captions: the picked caption's edits, then every caption with its number, found by the search.
float all_captions(const ui::Ui& ui, const tokens::Ed& ed, Session& state, CaptionsUi& cui, TextUi& tui,
                   std::size_t picked, float x, float y, float width) {
    const std::size_t track = cui.track;
    const TrackView& view = tab::rows_of(state, cui);
    // The pick can outlast the rows it was made on, or be absent, so the index is checked once
    // here and everything that reads view.rows[picked] depends on this flag.
    const bool usable = picked < view.rows.size();
    const float top = y;
    // Three equal buttons with two gaps of 8: a width of 316 gives 100 each.
    const float third = (width - 16) / 3;
    const std::array<std::pair<std::string_view, std::string_view>, 3> buttons = {
        {{"Split", "ed-cap-split"}, {"Merge", "ed-cap-merge"}, {"Delete", "ed-cap-delete"}}};
    // Merge needs a caption after the picked one.
    const std::array<bool, 3> enabled = {usable, usable && picked + 1 < view.rows.size(), usable};
    for (std::size_t k = 0; k < buttons.size(); ++k) {
        const float bx = x + static_cast<float>(k) * (third + 8);
        if (!tab::button(ui, ed, {bx, y, bx + third, y + 28}, buttons[k].first, buttons[k].second, false, enabled[k])
                 .clicked) {
            continue;
        }
        // The branches follow the order of the buttons array, with deletion as the last case; a
        // new or moved button needs its branch changed too.
        if (k == 0) {
            (void)split_row_at(state, track, picked, state.playhead);
        } else if (k == 1) {
            (void)merge_row(state, track, picked);
        } else if (delete_rows(state, track, {picked})) {
            // The pick is cleared only after a successful delete, since the same index would then
            // name the caption that moved up into its place.
            state.editing.pick.caption_row.reset();
        }
        // Leaving here, whether or not the edit succeeded, keeps the code below from using view
        // and picked against rows that may have changed. The height returned is that of the button
        // row alone, 36, for this one frame.
        return y + 36 - top;  // the rows changed: drawn afresh next frame
    }
    y += 36;
    // This must come after the button row's early return, because picked_rows indexes the rows
    // without a check of its own.
    if (usable) y += picked_rows(ui, ed, state, cui, tui, view, picked, x, y, width);
    // Where a caption goes when the clips move: the rules' one sentence.
    y += widgets::paragraph(ui, kavro_core::edit_rules::CAPTIONS_FOLLOW_SPEECH, fonts::FontId{11.5F, "sf400"},
                            ed.text_muted, x, y, width) +
         10;
    // Offered just while some page is pinned, so the space is taken up only when there is
    // something to undo.
    if (pages_pinned(view)) {
        if (btn(ui, ed, {x, y, x + std::min(width, 220.0F), y + 26}, "Captions as the style pages them", std::nullopt,
                "ed-cap-reset-pages")
                .clicked) {
            (void)reset_pages(state, track);
        }
        y += 34;
    }
    ui::fill_rect(ui, {x, y, x + width, y + 1}, ed.line, 0);
    y += 10;
    // With captions off, the list and its search are left out, while the buttons and the picked
    // caption's fields above have already been drawn.
    if (!view.on) {
        text(ui, widgets::LEFT_CENTER, "Captions are off.", 400, ed.text_muted, x, y + 10, 12);
        return y + 24 - top;
    }
    return y - top + caption_rows(ui, ed, state, cui, view, usable, picked, x, y, width);
}

}  // namespace

// A caption matches when each term occurs somewhere in it, in any order, also within a word: "wor
// hel" finds "Hello World". An empty or blank search has no terms and matches everything, which is
// how the unfiltered list is shown.
bool holds_every_term(std::string_view text, std::string_view search) {
    const auto lower = [](std::string_view s) {
        std::string out(s);
        // Letters are folded byte by byte. The unsigned char parameter matters, as std::tolower is
        // undefined for the negative values that a plain char can hold in UTF-8 text.
        std::transform(out.begin(), out.end(), out.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return out;
    };
    const std::string hay = lower(text);
    const std::string terms = lower(search);
    std::size_t at = 0;
    while (at < terms.size()) {
        // With no separator left, find_first_of gives npos and min turns it into the end of the
        // string, which makes the last term end there.
        const std::size_t end = std::min(terms.find_first_of(" \t", at), terms.size());
        // The end > at test skips the empty terms between doubled spaces. For "wor  hel" the terms
        // start at 0, 4 and 5; the one at 4 is empty and is passed over.
        if (end > at && hay.find(terms.substr(at, end - at)) == std::string::npos) {
            return false;
        }
        at = end + 1;
    }
    return true;
}

// rect is the whole panel, and the foot draws itself in its lowest FOOT units; caption_panel takes
// the same amount off the area for the pages, so the two must change together.
void foot(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, Session& state, CaptionsUi& cui,
          bool show_reset) {
    namespace cp = captions::presets;
    const std::size_t track = cui.track;
    ui::fill_rect(ui, {rect.min_x, rect.max_y - FOOT, rect.max_x, rect.max_y - FOOT + 1}, ed.line, 0);
    const ui::Rect save{rect.max_x - 134, rect.max_y - 40, rect.max_x - 14, rect.max_y - 12};
    if (view::btn_primary_named(ui, ed, save, "Save as preset", "Save as preset", std::nullopt, "ed-cap-save")
            .clicked) {
        auto& stored = cui.presets;
        // The stored presets are unpacked into a list, the new one is added there, and the list is
        // written back only if save returned a preset. Otherwise the stored value stays as it was
        // and no message is shown.
        std::vector<cp::CaptionPreset> list = cp::presets_of(stored.lists);
        const auto now =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        if (const auto made = cp::save(list, captions::settings_of(state, track), now)) {
            stored = {cp::list_value(list), true};
            state.say(fmt::format("Saved as {}", made->name));
        }
    }
    // Saving is offered on all pages, the reset just where the caller asks for it.
    if (!show_reset) {
        return;
    }
    const ui::Rect reset{rect.min_x + 14, rect.max_y - 40, rect.min_x + 94, rect.max_y - 12};
    const auto r = btn(ui, ed, reset, "Reset", std::nullopt, "ed-cap-reset");
    if (r.hovered) {
        ui::tooltip(ui, "The style's own look again \u2014 the font and the edited words stay.");
    }
    if (r.clicked) {
        const auto current = captions::settings_of(state, track);
        // The reset starts from default settings and carries over the five fields below, so
        // anything not copied here falls back to its default. A new field in CaptionSettings is
        // therefore reset unless a line is added for it.
        kavro_text::captions::settings::CaptionSettings fresh;
        fresh.on = current.on;
        fresh.template_id = current.template_id;
        fresh.font = current.font;
        fresh.edits = current.edits;
        fresh.heard = current.heard;
        (void)change_settings(state, track, fresh, "Caption style reset");
    }
}

namespace {

// The Basic and Templates parts of the Text page.
void cap_text_parts(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& content, CaptionDetailsUi& dui) {
    const std::array<std::string_view, 2> parts = {"Basic", "Templates"};
    // Two halves within margins of 14: a content width of 328 gives 150 each, less 2 at either
    // side of a button.
    const float pw = (content.width() - 28) / 2;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const float px = content.min_x + 14 + static_cast<float>(k) * pw;
        const ui::Rect r{px + 2, content.min_y + 8, px + pw - 2, content.min_y + 34};
        const auto hit = widgets::hit(ui, r, ui.id_of("ed-cap-text-part", k), parts[k], widgets::Sense::Click);
        // A text_page above 1 counts as Templates, which agrees with caption_panel, where anything
        // but 0 draws the templates.
        const bool chosen = std::min<std::size_t>(dui.text_page, 1) == k;
        ui::fill_rect(ui, r, chosen ? ed.accent_soft : (hit.hovered ? ed.control_hover : ed.control), 6);
        text(ui, widgets::CENTER, parts[k], 510, chosen ? ed.accent_text : ed.text, r.center_x(), r.center_y(), 12);
        // caption_panel reads text_page after this call, so the chosen part's body is drawn in the
        // same frame as the click.
        if (hit.clicked) dui.text_page = static_cast<std::uint8_t>(k);
    }
}

// The Text page's Basic part, scrolled under the parts' buttons.
void cap_basic_body(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& content, Session& state, CaptionsUi& cui,
                    TextUi& tui, std::uint32_t shift_step, std::size_t picked) {
    const ui::Rect body{content.min_x, content.min_y + 40, content.max_x, content.max_y};
    const auto scroll = ui::begin_scroll(ui, "ed-cap-page-basic", body);
    // The look is the whole track's, never one caption's; a language's track says so by its chip instead.
    const float hint = cui.track == 0 ? 20 : 0;
    if (cui.track == 0) {
        text(scroll.ui, widgets::LEFT_CENTER, "\u2713 Apply to all main captions", 400, ed.text_muted, scroll.left + 14,
             scroll.top + 14, 11.5F);
    }
    const float used = basic_page(scroll.ui, ed, state, cui, tui, shift_step, picked, scroll.left + 14,
                                  scroll.top + 8 + hint, body.width() - 28);
    // The 24 is the 8 left above the page plus 16 of room below it. A page 300 high on track 0
    // scrolls over 344.
    ui::end_scroll(used + hint + 24);
}

// The Text page's Templates part: the shelves as pills, since the panel has no side navigation of its own, over the
// chosen shelf's templates.
void cap_templates_body(const ui::Ui& ui, const tokens::Ed& ed, ui::Rect content, Session& state, CaptionsUi& cui) {
    // content is a copy, so skipping the parts' buttons here doesn't shift the caller's rectangle.
    content.min_y += 40;
    text(ui, widgets::LEFT_CENTER, "The look of the shown captions", 400, ed.text_muted, content.min_x + 14,
         content.min_y + 10, 11.5F);
    const auto listed = tab::listed_shelves(state, cui);
    std::vector<inspector::Pill> pills;
    for (const auto& shelf : listed) pills.push_back({shelf.id, shelf.label});
    const ui::Ui inner = ui.child("ed-cap-details");
    if (const auto picked =
            inspector::pill_row(inner, editor::details::kit_colours(ed),
                                {content.min_x + 14, content.min_y + 22, content.max_x - 14, content.min_y + 46}, pills,
                                cui.shelf, ed.card, "ed-cap-shelves")) {
        // Stored before the templates are drawn, so they get the new shelf in this same frame.
        cui.shelf = *picked;
    }
    tab::templates(inner, ed, {content.min_x, content.min_y + 52, content.max_x, content.max_y}, state, cui);
}

}  // namespace

void caption_panel(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& whole, Session& state, CaptionsUi& cui,
                   TextUi& tui, LibraryPrefs& anim_prefs, std::uint32_t shift_step, std::size_t picked) {
    auto& dui = cui.details;
    // Clamped so that a page number out of range lands on All captions; the numbers follow the
    // order of the tab labels below.
    const std::size_t page = std::min<std::size_t>(dui.page, 2);
    const std::array<std::string_view, 3> tabs = {"Text", "Motion", "All captions"};
    // The foot keeps the panel's last rows for saving the look as a preset.
    foot(ui, ed, whole, state, cui, page == 0 && dui.text_page == 1);
    const ui::Rect rect{whole.min_x, whole.min_y, whole.max_x, whole.max_y - FOOT};
    if (const auto clicked = inspector::tabs(ui, editor::details::kit_colours(ed), rect, tabs, page)) {
        // The click is written to dui, while the rest of this frame goes on with the page read
        // above; the new page shows on the next frame.
        dui.page = static_cast<std::uint8_t>(*clicked);
    }
    const ui::Rect content{rect.min_x, rect.min_y + 40, rect.max_x, rect.max_y};
    if (page == 0) {
        cap_text_parts(ui, ed, content, dui);
        if (dui.text_page == 0) {
            cap_basic_body(ui, ed, content, state, cui, tui, shift_step, picked);
        } else {
            cap_templates_body(ui, ed, content, state, cui);
        }
        // The Text page ends here because its Basic part opens a scroll area of its own, with the
        // parts' buttons fixed above it; the other two pages share the one below.
        return;
    }
    // The page number is part of the id, so Motion and All captions each keep their own scroll
    // position.
    const auto scroll = ui::begin_scroll(ui, fmt::format("ed-cap-page-{}", page), content);
    const float x = scroll.left + 14;
    const float width = content.width() - 28;
    float used = 0;
    if (page == 1) {
        used = motion_page(scroll.ui, ed, state, cui, anim_prefs, shift_step, x, scroll.top + 8, width);
    } else {
        used = all_captions(scroll.ui, ed, state, cui, tui, picked, x, scroll.top + 8, width);
    }
    ui::end_scroll(used + 24);
}

}  // namespace kavro_editor::editor::captions::details
