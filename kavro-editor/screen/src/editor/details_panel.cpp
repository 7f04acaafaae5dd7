// The right panel (gap card or project details) and the history panel of saved versions.
#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "kavro_core/format.h"
#include "kavro_editor/editor/details.h"
#include "kavro_editor/editor/details/chooser.h"
#include "kavro_editor/editor/details/parts.h"
#include "kavro_editor/editor/dialogs.h"
#include "kavro_editor/editor/services.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/os.h"

namespace kavro_editor::editor::details {
namespace {

namespace model = kavro_core::model;

// Shared by the header bar and the things placed under it, so changing it moves them together.
// `history_panel` is the exception: its list starts at a fixed 42, which is this height plus 6.
constexpr float HEADER = 36;

// The panel's header bar: `sidebar`, rounded on top, the title 12 points in.
void header(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& panel, std::string_view title) {
    const ui::Rect bar{panel.min_x, panel.min_y, panel.max_x, panel.min_y + HEADER};
    ui::fill_rect(ui, bar, ed.sidebar, 8);
    ui::fill_rect(ui, {bar.min_x, bar.min_y + 8, bar.max_x, bar.max_y}, ed.sidebar);  // square bottom corners
    view::text(ui, widgets::LEFT_CENTER, title, 510, ed.accent_text, panel.min_x + 12, bar.center_y(), 12);
}

// A flat button of the panels: `control_hover`, lighter while hovered.
bool flat_button(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& r, std::string_view key,
                 std::string_view label) {
    // The id is made from both the key and the label, so buttons may share a key, as the two gap
    // buttons do, as long as their labels differ.
    const auto hit = widgets::hit(ui, r, ui.id_of(key, label), label, widgets::Sense::Click);
    ui::fill_rect(ui, r, hit.hovered ? widgets::lift(ed.control_hover) : ed.control_hover, 6);
    view::text(ui, widgets::CENTER, label, 400, ed.text_strong, r.center_x(), r.center_y(), 12);
    return hit.clicked;
}

// An own-footage project with at least one cut showing a picture or clip can be kept as a template.
bool can_be_template(const Session& session) {
    const auto& items = session.doc.project.items;
    // A project without items fails, as `any_of` over nothing is false. A gap does not count even
    // when its shot holds a visual.
    return kavro_core::model::is_own(session.doc.project) &&
           std::any_of(items.begin(), items.end(), [](const kavro_core::model::Item& cut) {
               return cut.shot().visual.has_value() && !kavro_core::model::is_gap(cut);
           });
}

std::string resolution_words(std::string_view quality) {
    // The comparison is exact, and anything that is neither "4k" nor "720p", an empty text
    // included, is shown as 1080p.
    if (quality == "4k") {
        return "4K";
    }
    return quality == "720p" ? "720p" : "1080p";
}

std::string save_words(const Session& session) {
    // The error is tested first, so a failed save stays visible even while another one is pending.
    if (session.editing.save_error) {
        return "Not saved";
    }
    return session.save_pending() ? "Saving\u2026" : "Saved";
}

// The one picked cut when it is a gap: its index.
std::optional<std::size_t> picked_gap(const Session& session) {
    const auto& pick = session.editing.pick;
    // A filled `cut_set` means more than a single pick, so it does not count. The range check
    // covers an index that no longer fits the list and has to come before `items` is read below.
    if (!pick.cut || !pick.cut_set.empty() || *pick.cut >= session.doc.project.items.size()) {
        return std::nullopt;
    }
    const auto index = static_cast<std::size_t>(*pick.cut);
    return model::is_gap(session.doc.project.items[index]) ? std::optional<std::size_t>(index) : std::nullopt;
}

void gap_card(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& d, Session& session, std::size_t gap) {
    header(ui, ed, d, "Details");
    const auto& cut = session.doc.project.items[gap];
    // A start or end that is not finite would print as "inf" or "nan"; the gap then reads as 0.0
    // s.
    const double length = std::isfinite(cut.end - cut.start) ? cut.end - cut.start : 0.0;
    const float line = d.min_y + HEADER + 14;
    view::text(ui, widgets::LEFT_CENTER, fmt::format("Gap \u00B7 {:.1f} s", length), 590, ed.text_strong, d.min_x + 14,
               line, 13);
    const ui::Rect help{d.min_x + 14, line - 10, d.max_x - 14, line + 10};
    // The pointer is tested against the words' own rectangle, as `view::text` here only draws them
    // and gives back nothing to ask about hovering.
    if (const auto at = ui::pointer(); at && help.contains(at->first, at->second)) {
        ui::tooltip(ui,
                    "Black on screen \u2014 the voice goes on. Drop a picture or clip here to fill it, drag a cut "
                    "into it, or close it.");
    }
    const float top = line + 30;
    if (flat_button(ui, ed, {d.min_x + 14, top, d.min_x + 98, top + 28}, "ed-gap", "Close gap")) {
        // `cut` refers into the project's items, which closing the gap may change, so it must not
        // be read from here on. The button below uses only `session`.
        session.close_gap_at(gap);
    }
    if (flat_button(ui, ed, {d.min_x + 106, top, d.min_x + 210, top + 28}, "ed-gap", "Close all gaps")) {
        session.close_every_gap();
    }
}

}  // namespace

DetailsAsk project_details(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& area, const Session& session,
                           const AccountRow& account) {
    // The session is const here: clicks are only noted in `ask`, and `right_panel` acts on them
    // after the page is drawn.
    DetailsAsk ask;
    const auto scroll = ui::begin_scroll(ui, "ed-details-project", area);
    const ui::Ui& in = scroll.ui;
    const float x = scroll.left + 14;
    float y = scroll.top + 20.5f;
    view::row(in, ed, "Name", session.doc.project.name, x, y);

    // The folder, wrapped beside its caption, with the button that shows it in the file manager.
    y += 21;
    view::text(in, widgets::LEFT_CENTER, "Path", 400, ed.text_muted, x, y, 12);
    // Leaves room for the 124-point caption column and the button after the path. An area 300 wide
    // gives 88; below 292 the floor of 80 holds.
    const float wrap = std::max(area.width() - 212, 80.0f);
    const std::string path = session.doc.folder.string();
    // Wrapped whole: a folder cut short could name another.
    const auto font = fonts::sf(400, 11);
    // The real width of the wrapped text, which lets the button sit right after a short path
    // instead of at the column's end.
    const float path_w = widgets::wrapped_size(font, path, wrap).first;
    const float path_h = std::max(widgets::paragraph(in, path, font, ed.text, x + 124, y - 7, wrap), 14.0f);
    const float reveal_x = x + 124 + std::min(path_w, wrap) + 4;
    // Aligned with the bottom of the paragraph, so on a path of several lines the button stands
    // beside the last one. With one line of 14 points it runs from `y - 12` to `y + 10`.
    const ui::Rect reveal{reveal_x, y - 7 + path_h + 3 - 22, reveal_x + 22, y - 7 + path_h + 3};
    if (view::icon_btn(in, ed, reveal, "square-arrow-out-up-right", os::REVEAL_LABEL, ed.text_muted, 12, true)
            .clicked) {
        ask.show_folder = true;
    }

    // The rows below move down with the path: one line of 14 points counts as 18 and gives a step
    // of 33, while three lines would push them further.
    y += std::max(path_h, 18.0f) + 15;
    view::row(in, ed, "Saved", save_words(session), x, y);
    y += 28;
    view::row(in, ed, "Account", account.words, x, y);
    widgets::readable(in, {x, y - 8, x + 160, y + 8}, fmt::format("Account: {}", account.words));
    if (account.deleted_from_account) {
        // Deleted from the account by the person, so the backup leaves it off until they ask for it again.
        y += 26;
        if (flat_button(in, ed, {x + 124, y - 13, x + 124 + 110, y + 13}, "ed-details-backup", "Back up again")) {
            ask.back_up = true;
        }
    }
    y += 28;
    ui::line(in, area.min_x, y, area.max_x, y, ed.line, 1);

    y += 20;
    const auto& options = session.doc.project.options;
    view::row(in, ed, "Aspect ratio", session.doc.frame(), x, y);
    y += 27.5f;
    view::row(in, ed, "Resolution", resolution_words(options.quality), x, y);
    y += 27.5f;
    // A project without a frame rate of its own is shown with 30.
    view::row(in, ed, "Frame rate", fmt::format("{} fps", options.frame_rate.value_or(30.0)), x, y);
    // The height comes from where the last row ended, because the path and the backup button
    // change it from project to project.
    ui::end_scroll(std::max(y - scroll.top + 30.5f, 1.0f));
    return ask;
}

namespace {

// The room of the saving line at the list's top. It is kept whether or not the line shows, so that a save starting
// or ending (a revert starts one) never moves the rows under the pointer.
constexpr float SAVING_ROOM = 38;

// The pulsing line while the latest change is saved, in the room at `y`.
void saving_line(const ui::Ui& ui, const ui::Ui& in, const tokens::Ed& ed, float left, float y) {
    const double t = ImGui::GetTime();
    // The sine is first brought to 0 to 1, then to 0.4 to 1.0, so the dot dims but never goes out.
    // One pulse takes 2π / 3, about 2.1 seconds.
    const float pulse = static_cast<float>(0.4 + 0.6 * (0.5 + 0.5 * std::sin(3 * t)));
    ui::fill_rect(in, {left + 9, y + 13, left + 17, y + 21}, ed.accent.times(pulse), 4);
    view::text(in, widgets::LEFT_CENTER, "Saving your latest change\u2026", 400, ed.text_muted, left + 26, y + 17,
               11.5f);
    // Keeps the pulse moving without input. It is asked for only while the line is drawn, so the
    // repainting stops by itself once the save is done.
    ui.gui().window().repaint_after(std::chrono::milliseconds(60));
}

// A version row's Revert button at its right end, lit while the row is under the pointer; whether it was clicked.
bool revert_button(const ui::Ui& in, const tokens::Ed& ed, const edit::Version& v, std::string_view title,
                   const ui::Rect& row, bool row_hovered) {
    const float mid = row.center_y();
    const ui::Rect button{row.max_x - 10 - 66, mid - 13, row.max_x - 10, mid + 13};
    // The id uses the version's own id and not its place in the list, so the button keeps its
    // identity when a new version is put in above it.
    const auto b = widgets::hit(in, button, in.id_of("ed-history-revert", v.id), fmt::format("Revert to {}", title),
                                widgets::Sense::Click);
    if (b.hovered) {
        ui::fill_rect(in, button, ed.control_hover, 6);
    } else if (row_hovered) {
        ui::fill_rect(in, button, ed.control, 6);
    }
    const bool lit = b.hovered || row_hovered;
    // Only the unlit button gets an outline; a lit one is already marked by its fill.
    if (!lit) {
        ui::stroke_rect(in, button, ed.line, 6, 1);
    }
    const ui::Color c = lit ? ed.text_strong : ed.text_muted;
    icons::paint(in, {button.min_x + 8, mid - 6, button.min_x + 20, mid + 6}, "rotate-ccw", c, 12);
    view::text(in, widgets::LEFT_CENTER, "Revert", 510, c, button.min_x + 24, mid, 11.5f);
    return b.clicked;
}

// One version's row at `y`: its step on the time line, its words and facts, then Current or Revert. Whether Revert
// was clicked.
bool version_row(const ui::Ui& in, const tokens::Ed& ed, const edit::Version& v, bool first, bool last, bool is_current,
                 bool later, float left, float y, float width) {
    // A row is 52 high and `history_list` steps by 56, which leaves a gap of 4 between rows.
    const ui::Rect row{left, y, left + width, y + 52};
    const float mid = row.center_y();
    const auto [icon, title] = view::step_words(v.labels);
    const auto hit = widgets::hit(in, row, in.id_of("ed-history-row", v.id), title, widgets::Sense::Hover);
    if (is_current) {
        ui::fill_rect(in, row, ed.accent_soft, 8);
    } else if (hit.hovered) {
        ui::fill_rect(in, row, ed.control.times(0.7f), 8);
    }
    const float cx = left + 13;
    // Reaches 4 points past the row at both ends, so the lines of neighbouring rows join across
    // the gap. The first row starts at its middle and the last one ends there; a lone version gets
    // a line of no length.
    ui::line(in, cx, first ? mid : y - 4, cx, last ? mid : y + 56, ed.line, 1.5f);
    // Drawn after the line so that it covers it. A radius of 11 on a 22-point square makes a
    // circle.
    ui::fill_rect(in, {cx - 11, mid - 11, cx + 11, mid + 11}, is_current ? ed.accent : ed.card, 11);
    ui::stroke_rect(in, {cx - 11, mid - 11, cx + 11, mid + 11}, is_current ? ed.accent : ed.line, 11, 1);
    // `later` is true for the current row and those below it, as the caller passes `i >= current`.
    // The rows above, which a revert stepped back from, get the fainter ink.
    const ui::Color ink = is_current ? ui::WHITE : later ? ed.text : ed.tone_17;
    icons::paint(in, {cx - 6, mid - 6, cx + 6, mid + 6}, icon, ink, 12);

    const float tx = cx + 22;
    // The 82 points at the right hold the button: 66 wide, 10 from the edge and 6 before it. A row
    // 300 wide leaves 300 - 35 - 82 = 183 for the title.
    const float room = std::max(row.max_x - 82 - tx, 40.0f);
    // A step's words may hold an emoji (a sticker's name): the kit draws it as a picture.
    const auto font = fonts::sf(590, 12.5f);
    (void)widgets::text(in, widgets::LEFT_CENTER, title, font, later ? ed.text_strong : ed.text_muted, tx, mid - 8,
                        room);
    // The row has room for one line: a long step's words are cut there, and a version of many steps names only
    // the first. The whole of them is the row's hover text.
    if (hit.hovered) {
        const std::string whole = view::step_list(v.labels);
        // The hover text appears only when it adds something: a line break means several steps,
        // and a title wider than `room` was cut.
        if (whole.find('\n') != std::string::npos || widgets::text_width(in, title, font) > room) {
            ui::tooltip_by(in, row, whole);
        }
    }
    // Left out entirely at zero, so a version without layers has no dangling dot at the end of its
    // facts.
    const std::string layers =
        v.layers > 0 ? fmt::format(" \u00B7 {} layer{}", v.layers, v.layers == 1 ? "" : "s") : std::string();
    const std::string sub = fmt::format("{} \u00B7 {} clip{} \u00B7 {}{}", view::time_words(v.at), v.clips,
                                        v.clips == 1 ? "" : "s", kavro_core::format::length_text(v.duration), layers);
    view::text(in, widgets::LEFT_CENTER, sub, 400, ed.text_muted, tx, mid + 9, 11);
    // The current version returns further down without a Revert button, so it can't be chosen as
    // the one to go back to.
    if (!is_current) return revert_button(in, ed, v, title, row, hit.hovered);
    const ui::Rect badge{row.max_x - 10 - 58, mid - 10, row.max_x - 10, mid + 10};
    ui::fill_rect(in, badge, ed.accent.times(0.18f), 10);
    view::text(in, widgets::CENTER, "Current", 590, ed.accent_text, badge.center_x(), mid, 10.5f);
    return false;
}

}  // namespace

std::optional<std::string> history_list(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& area, bool saving,
                                        std::span<const edit::Version> versions, std::size_t current) {
    std::optional<std::string> revert;
    const auto scroll = ui::begin_scroll(ui, "ed-history", area);
    const ui::Ui& in = scroll.ui;
    const float left = scroll.left + 12;
    const float width = area.width() - 24;
    float y = scroll.top;
    if (saving) saving_line(ui, in, ed, left, y);
    y += SAVING_ROOM;
    if (versions.empty()) {
        view::text(in, widgets::LEFT_TOP, "Nothing saved yet.", 400, ed.text_muted, left, y + 10, 11.5f);
        // The scroll area is closed on this early path too, to match the `begin_scroll` above.
        ui::end_scroll(std::max(y + 34 - scroll.top, 1.0f));
        return revert;
    }
    std::string last_day;
    for (std::size_t i = 0; i < versions.size(); ++i) {
        const edit::Version& v = versions[i];
        // A heading is drawn when the day differs from that of the row before. This relies on
        // versions of one day standing together; if they were out of order, a day would be headed
        // more than once.
        if (const std::string day = view::day_words(v.at); day != last_day) {
            y += i == 0 ? 9 : 15;
            std::string upper = day;
            // Taken as `unsigned char` because `toupper` is undefined for negative values, which
            // the bytes of non-ASCII text can be where `char` is signed.
            std::transform(upper.begin(), upper.end(), upper.begin(),
                           [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
            view::text(in, widgets::LEFT_TOP, upper, 590, ed.tone_17, left, y, 10);
            y += 22;
            last_day = day;
        }
        // Newest first: the rows above the current one are the versions a revert stepped back from.
        if (version_row(in, ed, v, i == 0, i + 1 == versions.size(), !saving && i == current, i >= current, left, y,
                        width)) {
            // The id is copied out and the loop goes on, so the rest of the list is still drawn in
            // the frame of the click.
            revert = v.id;
        }
        y += 56;
    }
    ui::end_scroll(std::max(y - scroll.top, 1.0f));
    return revert;
}

void right_panel(const Services& host, const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& d, Session& session,
                 const Parts& parts) {
    ui::fill_rect(ui, d, ed.card, 8);
    // The panel shows one of three things, tried in order: a picked gap, then whatever `details`
    // draws for the session, and the project's page only when neither applies.
    if (const auto gap = picked_gap(session)) {
        gap_card(ui, ed, d, session, *gap);
        return;
    }
    if (details(ui, ed, d, session, parts)) {
        return;
    }
    header(ui, ed, d, "Details");
    // There may be no status for this project, so it is tested before its kind is read; without
    // one the "Back up again" button stays hidden.
    const auto status = host.cloud.status(session.id);
    const AccountRow account{services::account_words(host.cloud, host.net.server_set, session.id),
                             status && status->kind == kavro_net::cloud::Kind::Removed};
    // The page ends 45 points above the panel's bottom, where the line and the two buttons are
    // drawn outside the scroll area and so stay in place.
    const auto ask = project_details(ui, ed, {d.min_x, d.min_y + HEADER, d.max_x, d.max_y - 45}, session, account);
    if (ask.back_up) host.cloud.back_up(session.id);
    ui::line(ui, d.min_x, d.max_y - 45, d.max_x, d.max_y - 45, ed.line, 1);
    const float top = d.max_y - 45 + 9;
    if (flat_button(ui, ed, {d.max_x - 12 - 60.8f, top, d.max_x - 12, top + 28}, "ed-details-foot", "Modify")) {
        parts.settings = session.settings_draft();
    }
    if (can_be_template(session)) {
        // Worked out from the right: the same 12 and 60.8 as Modify, then a gap of 6.5. A change
        // to the width of Modify has to be made here as well.
        const float right = d.max_x - 12 - 60.8f - 6.5f;
        const ui::Rect r{right - 118.5f, top, right, top + 28};
        // The click is kept and acted on after the tooltip, so the drawing of this button is
        // finished before the save is started.
        const bool clicked = flat_button(ui, ed, r, "ed-details-foot", "Save as template");
        if (const auto at = ui::pointer(); at && r.contains(at->first, at->second)) {
            ui::tooltip(ui,
                        "Keeps this video's cuts, texts, effects and library music to fill later with new files "
                        "(on this computer)");
        }
        if (clicked) {
            host.project.save_as_template();
        }
    }
    if (ask.show_folder) {
        // Acted on at the very end, after the whole panel is drawn.
        host.dialogs.reveal(session.doc.folder);
    }
}

void history_panel(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& l, Session& session) {
    header(ui, ed, l, "History");
    const auto& versions = session.editing.versions;
    view::text(ui, {widgets::HAlign::Right, widgets::VAlign::Center},
               fmt::format("{} version{}", versions.size(), versions.size() == 1 ? "" : "s"), 400, ed.text_muted,
               l.max_x - 12, l.min_y + HEADER / 2, 11);
    const ui::Rect head{l.min_x, l.min_y, l.max_x, l.min_y + HEADER};
    if (const auto at = ui::pointer(); at && head.contains(at->first, at->second)) {
        ui::tooltip(
            ui, "Saved as you work. Revert takes the video back to a version \u2014 Undo brings you forward again.");
    }
    std::size_t current = 0;
    // Without a version set by the session, the first in the list, which is the newest, counts as
    // current. With no versions either there is no id, and `current` stays 0.
    const std::optional<std::string> id =
        session.editing.current_version
            ? session.editing.current_version
            : (versions.empty() ? std::nullopt : std::optional<std::string>(versions[0].id));
    if (id) {
        const auto it =
            std::find_if(versions.begin(), versions.end(), [&](const edit::Version& v) { return v.id == *id; });
        // An id that is not in the list falls back to the newest version, so `current` stays a
        // usable index whenever there are versions.
        current = it == versions.end() ? 0 : static_cast<std::size_t>(it - versions.begin());
    }
    // The list is drawn from a copy, and the chosen id is a string of its own, so `revert_to` may
    // change the session's versions without pulling anything away from what is in use here.
    const std::vector<edit::Version> copy = versions;
    if (const auto chosen = history_list(ui, ed, {l.min_x, l.min_y + 42, l.max_x, l.max_y - 6}, session.save_pending(),
                                         copy, current)) {
        session.revert_to(*chosen);
    }
}

}  // namespace kavro_editor::editor::details
