#include "kavro_editor/editor/text/find_bar.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>

#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/text/panel.h"
#include "kavro_editor/editor/titles.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/widgets.h"
#include "kavro_text/edits.h"

namespace kavro_editor::editor::text::find {
namespace {

// Selects the match's title or caption row and moves the playhead to it.
void go_to(Session& state, std::size_t caption_track, const titles::Match& m) {
    edit::Pick pick;
    if (m.kind == titles::Found::Kind::Title) {
        pick = edit::Pick::of_overlay(m.layer);
    } else if (m.track == caption_track) {
        pick.caption_row = m.row;
    }
    state.editing.pick = std::move(pick);
    state.seek(m.time);
}

// The grey words in an empty box saying what it takes.
void hint(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& box, std::string_view words) {
    widgets::paint_wrapped(ui, fonts::sf(400, 12.5f), box.min_x + 8, box.center_y() - 7, ed.text_muted, words, 0);
}

// One of the bar's word buttons, enabled only while there are matches.
bool word_button(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& r, std::string_view label, bool enabled) {
    const auto hit =
        widgets::hit(ui, r, ui.id_of("ed-find", label), label, enabled ? widgets::Sense::Click : widgets::Sense::Hover);
    // Disabled, the button is dimmed (as other panels' buttons are) so that its grey label still reads.
    ui::fill_rect(ui, r, !enabled ? ed.control.times(0.6F) : hit.hovered ? ed.control_hover : ed.control, 6);
    view::text(ui, widgets::CENTER, label, 400, enabled ? ed.text : ed.text_disabled, r.center_x(), r.center_y(), 12);
    return enabled && hit.clicked;
}

// The find box and the match-case button; a changed search starts again from the first match.
widgets::Edit find_field(const ui::Ui& ui, const tokens::Ed& ed, float x, float y, float right, TextUi& t) {
    const ui::Rect find_box{x + 10, y + 6, right - 160, y + 34};
    ui::fill_rect(ui, find_box, ed.field, 6);
    const std::string before = t.find;
    const auto typed =
        widgets::text_edit(ui, ui::Rect{find_box.min_x + 8, find_box.min_y + 4, find_box.max_x - 8, find_box.max_y - 4},
                           ui.id_of("text-find"), t.find, fonts::sf(400, 12.5f), ed.text, "Find", t.find_focus);
    t.find_focus = false;
    if (t.find.empty() && !typed.focused) hint(ui, ed, find_box, "Find");
    if (t.find != before) t.find_at = 0;
    const bool on_case = t.find_case;
    if (view::icon_btn(ui, ed, {right - 156, y + 8, right - 132, y + 32}, "case-sensitive", "Match case",
                       on_case ? ed.accent : ed.text_muted, 14, true)
            .clicked) {
        t.find_case = !t.find_case;
        t.find_at = 0;
    }
    return typed;
}

// Enter steps on, Shift+Enter back; a click elsewhere only leaves the box.
int enter_step(const ui::Ui& ui, const widgets::Edit& typed) {
    if (!typed.lost_focus || typed.escaped) return 0;
    const auto keys = ui.gui().window().pressed_keys();
    const auto held = [&](std::string_view k) { return std::find(keys.begin(), keys.end(), k) != keys.end(); };
    if (held("Shift+Enter")) return -1;
    if (held("Enter") || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false)) {
        return ImGui::GetIO().KeyShift ? -1 : 1;
    }
    return 0;
}

// Previous and next match (the step they ask for, 0 for none), and the button that closes the bar.
int match_buttons(const ui::Ui& ui, const tokens::Ed& ed, float y, float right, bool any, TextUi& t) {
    int step = 0;
    if (view::icon_btn(ui, ed, {right - 82, y + 8, right - 58, y + 32}, "chevron-left", "Previous match", ed.text, 14,
                       any)
            .clicked) {
        step = -1;
    }
    if (view::icon_btn(ui, ed, {right - 58, y + 8, right - 34, y + 32}, "chevron-right", "Next match", ed.text, 14, any)
            .clicked) {
        step = 1;
    }
    if (view::icon_btn(ui, ed, {right - 34, y + 8, right - 10, y + 32}, "x", "Close", ed.text, 14, true).clicked) {
        t.find_open = false;
    }
    return step;
}

struct ReplaceAsked {
    bool one = false, all = false;
};

// The replacement's box and its two buttons.
ReplaceAsked replace_row(const ui::Ui& ui, const tokens::Ed& ed, float x, float y, float right, bool any, TextUi& t) {
    const ui::Rect with_box{x + 10, y + 42, right - 186, y + 70};
    ui::fill_rect(ui, with_box, ed.field, 6);
    const auto with =
        widgets::text_edit(ui, ui::Rect{with_box.min_x + 8, with_box.min_y + 4, with_box.max_x - 8, with_box.max_y - 4},
                           ui.id_of("text-replace"), t.replace, fonts::sf(400, 12.5f), ed.text, "Replace with", false);
    if (t.replace.empty() && !with.focused) hint(ui, ed, with_box, "Replace with");
    const bool one = word_button(ui, ed, {right - 180, y + 42, right - 110, y + 70}, "Replace", any);
    const bool all = word_button(ui, ed, {right - 104, y + 42, right - 10, y + 70}, "Replace all", any);
    return {one, all};
}

}  // namespace

float bar(const ui::Ui& ui, const tokens::Ed& ed, float x, float y, float right, Session& state, TextUi& t,
          std::size_t caption_track) {
    if (!t.find_open) return 0;
    const auto match = t.find_case ? kavro_text::edits::MatchCase::Yes : kavro_text::edits::MatchCase::No;
    const auto typed = find_field(ui, ed, x, y, right, t);
    auto found = titles::find_matches(state, t.find, match);
    const std::size_t at = found.empty() ? 0 : std::min(t.find_at, found.size() - 1);
    const std::string count = t.find.empty()  ? std::string()
                              : found.empty() ? std::string("No matches")
                                              : fmt::format("{} of {}", at + 1, found.size());
    if (!count.empty()) view::text(ui, widgets::LEFT_CENTER, count, 400, ed.text_muted, right - 126, y + 20, 11);
    const bool any = !found.empty();
    int step = enter_step(ui, typed);
    if (const int pressed = match_buttons(ui, ed, y, right, any, t); pressed != 0) step = pressed;
    const ReplaceAsked asked = replace_row(ui, ed, x, y, right, any, t);

    if (step != 0 && any) {
        const auto n = static_cast<long long>(found.size());
        t.find_at = static_cast<std::size_t>(((static_cast<long long>(at) + step) % n + n) % n);
        go_to(state, caption_track, found[t.find_at]);
    }
    if (asked.one && any) {
        // The same place then shows the match after it, the replaced one having left the list.
        (void)titles::replace_words(state, t.find, t.replace, match, &found[at]);
    } else if (asked.all && any) {
        if (const auto n = titles::replace_words(state, t.find, t.replace, match)) {
            state.say(fmt::format("Replaced {}", n));
        }
    }
    return OPEN_HEIGHT;
}

}  // namespace kavro_editor::editor::text::find
