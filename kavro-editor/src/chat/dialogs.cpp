#include "kavro_editor/chat/dialogs.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "kavro_core/restore_points.h"
#include "kavro_core/text.h"
#include "kavro_core/utc.h"
#include "kavro_editor/backdrop.h"
#include "kavro_editor/chat/app_side.h"
#include "kavro_editor/chat/demo.h"
#include "kavro_editor/chat/rows.h"
#include "kavro_editor/chat/screens.h"
#include "kavro_editor/chat/thread.h"
#include "kavro_editor/field_focus.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::chat::dialogs {

using ui::Rect;
using widgets::ButtonKind;
using widgets::LEFT_CENTER;

namespace {

bool escape_pressed(const ui::Ui& ui) {
    const auto keys = ui.gui().window().pressed_keys();
    return std::find(keys.begin(), keys.end(), "Escape") != keys.end();
}

// A button whose right edge is at `right`: its click and its left edge.
std::pair<bool, float> button(const ui::Ui& ui, const theme::Palette& p, std::string_view label,
                              std::optional<std::string_view> icon, ButtonKind kind, bool enabled, float right,
                              float top) {
    const float w = widgets::text_width(ui, label, fonts::jk(700, 12)) + 24 + (icon ? 24.0f : 0.0f);
    const Rect r{right - w, top, right, top + 30};
    return {widgets::button(ui, p, r, label, icon, kind, true, enabled).clicked, r.min_x};
}

float para(const ui::Ui& ui, std::string_view text, ui::Color color, float x, float y, float width, float size) {
    return thread::para(ui, text, fonts::sf(400, size), color, x, y, width);
}

std::string project_name(const screens::ChatUi& state, const std::string& id) {
    for (const auto& p : state.data.projects) {
        if (p.id == id) return p.name;
    }
    return id;
}

// Runs a row action of the command table; what it did, or why not, in a toast.
void run(AppSide& app, const std::string& command) {
    const auto done = app.run_command(command);
    if (!done) {
        app.toast(done.error().sentence, true);
    } else if (!done->said.empty()) {
        app.toast(done->said, false);
    }
}

// "New project": a name is asked for and the project is made; the next message begins its first chat.
bool new_project(AppSide& app, screens::ChatUi& state, const ui::Ui& ui, const theme::Palette& p, const Rect& screen,
                 screens::dialog::NewProject& next, std::optional<std::string>& toast) {
    const auto f = frame(ui, p, screen, 460, 250);
    if (f.backdrop_clicked) return true;
    const Rect& c = f.card;
    if (title(ui, p, c, "New project")) return true;
    widgets::text(ui, LEFT_CENTER, "Project name", fonts::sf(590, 12.5f), p.text, c.min_x + 20, c.min_y + 70, 0);
    const Rect box{c.min_x + 20, c.min_y + 84, c.max_x - 20, c.min_y + 124};
    ui::fill_rect(ui, box, p.field, 12);
    ui::stroke_rect(ui, box, p.line, 12, 1);
    // The name is typed at once: the field has the keyboard as the dialog opens.
    if (!std::exchange(next.focused, true)) widgets::focus_next_field(ui);
    (void)widgets::text_area(ui, Rect{box.min_x + 12, box.min_y + 10, box.max_x - 12, box.max_y - 10},
                             ui.id_of("ai-new-project"), state.dialog_text, fonts::sf(400, 13.5f), p.text, p.faint,
                             "Project name", "e.g. Honey and its 7 cures", widgets::AreaEnter::Leaves);
    const float ph = para(ui,
                          "A folder for one video and its chats. You start with a chat inside it; the video comes "
                          "when you send a script.",
                          p.muted, c.min_x + 20, box.max_y + 48 - 40, c.width() - 40, 12);
    const float top = box.max_y + 8 + ph + 18;
    const bool named = !kavro_core::text::trim(state.dialog_text).empty();
    const auto [create, left] =
        button(ui, p, "Create project", std::nullopt, ButtonKind::Primary, named, c.max_x - 20, top);
    if (create && named) {
        const auto made = rows::new_project(app, state, state.dialog_text);
        if (!made) {
            app.toast(made.error().message, true);
            return false;
        }
        return true;
    }
    (void)toast;
    return button(ui, p, "Cancel", std::nullopt, ButtonKind::Outline, true, left - 8, top).first;
}

// How finely a restore point's time is told: to the minute, unless another point shares that minute.
enum class Finely : std::uint8_t { Minute, Second, Millisecond };

// A restore point's time as the owner reads it: "Today 18:02", "Yesterday 21:12", "3 Jan 21:12"; finer,
// "Today 18:02:41" or "Today 18:02:41.120", where minutes don't tell two points apart.
std::string point_time(std::string_view at, Finely finely) {
    const auto t = kavro_core::utc::parse_rfc3339(at);
    if (!t) return std::string(at);
    const std::time_t when = std::chrono::system_clock::to_time_t(*t);
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm w{}, n{};
    if (::localtime_r(&when, &w) == nullptr || ::localtime_r(&now, &n) == nullptr) return std::string(at);
    const auto day = [](std::tm tm) {
        tm.tm_hour = 12;
        tm.tm_min = tm.tm_sec = 0;
        return std::mktime(&tm) / 86400;
    };
    const auto days = day(n) - day(w);
    std::string clock = fmt::format("{:02}:{:02}", w.tm_hour, w.tm_min);
    if (finely != Finely::Minute) clock += fmt::format(":{:02}", w.tm_sec);
    if (finely == Finely::Millisecond) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t->time_since_epoch()).count() % 1000;
        clock += fmt::format(".{:03}", ms < 0 ? ms + 1000 : ms);
    }
    static constexpr std::string_view MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (days == 0) return "Today " + clock;
    if (days == 1) return "Yesterday " + clock;
    return fmt::format("{} {} {}", w.tm_mday, MONTHS[static_cast<std::size_t>(w.tm_mon) % 12], clock);
}

// Each point's time, told as finely as it takes to set it apart from the others.
std::vector<std::string> point_times(const std::vector<kavro_core::restore_points::Point>& points) {
    std::vector<std::string> out;
    for (const auto& point : points) out.push_back(point_time(point.at, Finely::Minute));
    for (const Finely finer : {Finely::Second, Finely::Millisecond}) {
        std::vector<std::string> next = out;
        for (std::size_t i = 0; i < out.size(); ++i) {
            if (std::count(out.begin(), out.end(), out[i]) > 1) next[i] = point_time(points[i].at, finer);
        }
        out = std::move(next);
    }
    return out;
}

// "44 cuts · 1:02": a version's figures.
std::string figures(std::uint64_t clips, double duration) {
    return fmt::format("{} cut{} \u00b7 {}", clips, clips == 1 ? "" : "s", demo::clock(duration));
}

// Whether a point can be restored: only a readable one with a video, and not over itself.
bool restorable(const kavro_core::restore_points::Point& point, bool open_now) {
    return point.readable && point.duration > 0 && !open_now;
}

// What a restore point was kept for and what it holds, and why it can't be restored where it can't: "Before a
// restore · 44 cuts · 1:02 · open now", "Before the video was made · no video to restore". A point none of whose
// voiceover is kept (kept before points kept theirs, or its file removed) says, before anyone restores it, that it
// plays without one.
std::string point_words(const kavro_core::restore_points::Point& point, bool open_now, bool voice_now) {
    namespace rp = kavro_core::restore_points;
    std::string words = point.kept_for;
    const auto add = [&](std::string_view part) {
        if (part.empty() || part == words) return;
        words += words.empty() ? std::string(part) : fmt::format(" \u00b7 {}", part);
    };
    if (!point.readable) {
        add("Can\u2019t be read, so it can\u2019t be restored");
    } else if (point.duration > 0) {
        add(figures(point.clips, point.duration));
        if (voice_now && !point.voice_kept) add("no voiceover kept: it plays without one");
    } else {
        add(rp::BEFORE_THE_VIDEO);
        add("no video to restore");
    }
    if (open_now) add("open now");
    return words;
}

// The question under the row `r` of a point asked to be restored: true for "Yes, restore"; "Cancel" folds it.
bool asks_restore(const ui::Ui& ui, const theme::Palette& p, const kavro_core::restore_points::Points& all,
                  const kavro_core::restore_points::Point& row, const Rect& r, screens::dialog::RestorePoints& next) {
    float ty = r.min_y + 48;
    if (all.now && row.clips * 2 < all.now->first) {
        widgets::text(
            ui, LEFT_CENTER,
            fmt::format("Far fewer cuts than the version open now ({}).", figures(all.now->first, all.now->second)),
            fonts::sf(590, 11.5f), p.danger, r.min_x + 12, ty + 6, r.width() - 24);
        ty += 18;
    }
    widgets::text(ui, LEFT_CENTER, "Restore this version? The one open now is kept as a restore point.",
                  fonts::sf(400, 11.5f), p.text, r.min_x + 12, ty + 8, r.width() - 24);
    const auto [cancel, left] =
        button(ui, p, "Cancel", std::nullopt, ButtonKind::Outline, true, r.max_x - 8, r.max_y - 40);
    if (cancel) next.open.reset();
    return button(ui, p, "Yes, restore", std::nullopt, ButtonKind::Primary, true, left - 6, r.max_y - 40).first;
}

constexpr float ROW = 44, OPEN_ROW = 128, ROW_GAP = 8;
// Where the rows begin below the card's top: under the title and the line that counts them.
constexpr float ROWS_TOP = 70;

// The rows of the points in a scroll area over `area`: every point the project keeps can be reached. True when
// a restore was asked for (and run).
bool point_rows(AppSide& app, const screens::dialog::RestorePoints& cur, const ui::Ui& ui, const theme::Palette& p,
                const Rect& area, screens::dialog::RestorePoints& next) {
    const auto& all = *cur.points;
    const auto& points = all.points;
    const auto times = point_times(points);
    auto scroll = ui::begin_scroll(ui, "ai-restore-points", area);
    float y = scroll.top;
    bool restored = false;
    // The font of a row's words, and the height of one line of them: a row is as much taller as its words wrap.
    const fonts::FontId words_font = fonts::sf(400, 11.5f);
    const float line = widgets::wrapped_size(words_font, "Ag", 1000).second;
    for (std::size_t i = 0; i < points.size() && !restored; ++i) {
        const auto& row = points[i];
        const bool open = cur.open == i;
        const bool is_current = all.open_now == row.id;
        const float bw = widgets::small_button_width(scroll.ui, "Restore");
        // What the point holds wraps beside the button, and the row grows to show all of it.
        const std::string words = point_words(row, is_current, all.voice_now);
        const float words_width = (area.width() - 40) - 32 - bw;
        const float taller = std::max(0.0f, widgets::wrapped_size(words_font, words, words_width).second - line);
        const float h = (open ? OPEN_ROW : ROW) + taller;
        const Rect r{area.min_x + 20, y, area.max_x - 20, y + h};
        const std::string& label = times[i];
        ui::fill_rect(scroll.ui, r, p.hover, 10);
        widgets::text(scroll.ui, LEFT_CENTER, label, fonts::sf(590, 13), p.text, r.min_x + 12, r.min_y + 14, 0);
        widgets::paragraph(scroll.ui, words, words_font, p.muted, r.min_x + 12, r.min_y + 31 - line / 2, words_width);
        const bool can = restorable(row, is_current);
        if (widgets::named_button(scroll.ui, p, Rect{r.max_x - 8 - bw, r.min_y + 7, r.max_x - 8, r.min_y + 37},
                                  "Restore", fmt::format("Restore {}", label), std::nullopt, ButtonKind::Plain, true,
                                  can)
                .clicked &&
            can) {
            next.open = i;
            next.reveal_open = true;
        }
        if (open && cur.reveal_open) {
            // The question opens under the row: once the list is as tall as the open row makes it, it moves so that
            // the question's buttons are in sight.
            const float shown_from = scroll.visible.min_y - scroll.top;
            const float needed = (y - scroll.top) + h - scroll.visible.height();
            if (needed > shown_from) {
                ui::set_scroll(needed);
                scroll.ui.gui().window().repaint_after(std::chrono::milliseconds(0));  // the move shows next frame
            }
            next.reveal_open = false;
        }
        if (open && asks_restore(scroll.ui, p, all, row, Rect{r.min_x, r.min_y + taller, r.max_x, r.max_y}, next)) {
            run(app, fmt::format("projectRestore:{}:{}", cur.project, row.id));
            restored = true;
        }
        y += h + ROW_GAP;
    }
    ui::end_scroll(y - scroll.top);
    return restored;
}

// The restore points as they came in; until then, a line that they are being read.
bool restore_points(AppSide& app, screens::ChatUi& state, const ui::Ui& ui, const theme::Palette& p, const Rect& screen,
                    screens::dialog::RestorePoints& next) {
    const auto& cur = std::get<screens::dialog::RestorePoints>(*state.dialog);
    if (!cur.points && cur.reading) {
        if (auto got = cur.reading->try_receive()) {
            next.points = std::move(*got);
            next.reading.reset();
        }
    }
    const std::size_t count = cur.points ? cur.points->points.size() : 0;
    // As tall as its rows, within the screen: the rows scroll where they don't fit.
    float height = ROWS_TOP + 12 + (count == 0 ? 60.0f : 0.0f);
    for (std::size_t i = 0; i < count; ++i) height += (cur.open == i ? OPEN_ROW : ROW) + ROW_GAP;
    const auto f = frame(ui, p, screen, 460, height);
    if (f.backdrop_clicked) return true;
    const Rect& c = f.card;
    if (title(ui, p, c, fmt::format("Restore points \u00b7 {}", project_name(state, cur.project)))) return true;
    if (!cur.points) {
        (void)para(ui, "Reading this project\u2019s restore points\u2026", p.muted, c.min_x + 20, c.min_y + 62,
                   c.width() - 40, 12.5f);
        return false;
    }
    if (count == 0) {
        (void)para(ui, "This project has no restore points yet: one is kept each time its video or an edit is saved.",
                   p.muted, c.min_x + 20, c.min_y + 62, c.width() - 40, 12.5f);
        return false;
    }
    (void)para(ui, count == 1 ? std::string("1 restore point") : fmt::format("{} restore points, newest first", count),
               p.muted, c.min_x + 20, c.min_y + 48, c.width() - 40, 11.5f);
    return point_rows(app, cur, ui, p, Rect{c.min_x, c.min_y + ROWS_TOP, c.max_x, c.max_y - 12}, next);
}

std::string chat_title(const screens::ChatUi& state, std::string_view id) {
    for (const auto& c : state.data.chats) {
        if (c.id == id) return c.title;
    }
    for (const auto& p : state.data.projects) {
        for (const auto& c : p.chats) {
            if (c.id == id) return c.title;
        }
    }
    return std::string(id);
}

bool pinned(const screens::ChatUi& state, std::string_view id, bool project) {
    for (const auto& p : state.data.projects) {
        if (project && p.id == id) return p.pinned;
        for (const auto& c : p.chats) {
            if (!project && c.id == id) return c.pinned;
        }
    }
    for (const auto& c : state.data.chats) {
        if (!project && c.id == id) return c.pinned;
    }
    return false;
}

// A new name for a chat or a project, asked in one field that starts with the name it has.
bool rename(AppSide& app, screens::ChatUi& state, const ui::Ui& ui, const theme::Palette& p, const Rect& screen,
            screens::dialog::Rename& d) {
    const auto f = frame(ui, p, screen, 460, 178);
    if (f.backdrop_clicked) return true;
    const Rect& c = f.card;
    if (title(ui, p, c, d.project ? "Rename project" : "Rename chat")) return true;
    const Rect box{c.min_x + 20, c.min_y + 64, c.max_x - 20, c.min_y + 104};
    ui::fill_rect(ui, box, p.field, 12);
    ui::stroke_rect(ui, box, p.line, 12, 1);
    if (!std::exchange(d.focused, true)) widgets::focus_next_field(ui);
    const auto typed = widgets::text_area(ui, Rect{box.min_x + 12, box.min_y + 10, box.max_x - 12, box.max_y - 10},
                                          ui.id_of("ai-rename"), state.dialog_text, fonts::sf(400, 13.5f), p.text,
                                          p.faint, "New name", "", widgets::AreaEnter::Leaves);
    const bool named = !kavro_core::text::trim(state.dialog_text).empty();
    const float top = box.max_y + 24;
    const auto [done, left] = button(ui, p, "Rename", std::nullopt, ButtonKind::Primary, named, c.max_x - 20, top);
    (void)typed;
    if (done && named) {
        run(app, fmt::format("{}:{}:{}", d.project ? "projectRename" : "chatRename", d.id, state.dialog_text));
        return true;
    }
    return button(ui, p, "Cancel", std::nullopt, ButtonKind::Outline, true, left - 8, top).first;
}

// The own projects a chat can go into, and "No project".
bool move_chat(AppSide& app, screens::ChatUi& state, const ui::Ui& ui, const theme::Palette& p, const Rect& screen,
               const screens::dialog::MoveChat& d) {
    std::vector<std::pair<std::string, std::string>> places;  // (project id, shown name)
    const auto& listing = state.live.listing();
    if (listing) {
        for (const auto& row : listing->projects) {
            if (row.own) places.emplace_back(row.id, row.name);
        }
    }
    places.emplace_back("", "No project");
    const float rows = static_cast<float>(std::min<std::size_t>(places.size(), 8));
    const auto f = frame(ui, p, screen, 460, 62 + rows * 42 + 6 + 30 + 20);
    if (f.backdrop_clicked) return true;
    const Rect& c = f.card;
    if (title(ui, p, c, fmt::format("Move “{}” to…", chat_title(state, d.id)))) return true;
    float y = c.min_y + 62;
    for (std::size_t i = 0; i < places.size() && i < 8; ++i) {
        const Rect r{c.min_x + 20, y, c.max_x - 20, y + 36};
        const auto hit = widgets::hit(ui, r, ui.id_of("ai-move-to", i), fmt::format("Move to {}", places[i].second),
                                      widgets::Sense::Click);
        ui::fill_rect(ui, r, hit.hovered ? p.hover : p.control, 10);
        icons::paint(ui, Rect::xywh(r.min_x + 10, r.center_y() - 7.5f, 15, 15),
                     places[i].first.empty() ? "message-square" : "folder", p.muted, 15);
        widgets::text(ui, LEFT_CENTER, places[i].second, fonts::sf(510, 13), p.text, r.min_x + 34, r.center_y(),
                      r.width() - 44);
        if (hit.clicked) {
            run(app, fmt::format("chatMove:{}:{}", d.id, places[i].first));
            return true;
        }
        y += 42;
    }
    return button(ui, p, "Cancel", std::nullopt, ButtonKind::Outline, true, c.max_x - 20, y + 6).first;
}

// Deleting a chat is asked first: only its file goes.
bool delete_chat(AppSide& app, screens::ChatUi& state, const ui::Ui& ui, const theme::Palette& p, const Rect& screen,
                 const screens::dialog::DeleteChat& d) {
    const auto f = frame(ui, p, screen, 460, 164);
    if (f.backdrop_clicked) return true;
    const Rect& c = f.card;
    if (title(ui, p, c, "Delete this chat?")) return true;
    const float h = para(ui,
                         fmt::format("“{}” and its messages go from this computer. This can’t be "
                                     "undone; its project and video stay.",
                                     chat_title(state, d.id)),
                         p.muted, c.min_x + 20, c.min_y + 56, c.width() - 40, 12.5f);
    const float top = c.min_y + 56 + h + 22;
    const auto [yes, left] = button(ui, p, "Delete", std::nullopt, ButtonKind::Danger, true, c.max_x - 20, top);
    if (yes) {
        run(app, fmt::format("chatDelete:{}", d.id));
        return true;
    }
    return button(ui, p, "Cancel", std::nullopt, ButtonKind::Outline, true, left - 8, top).first;
}

}  // namespace

std::vector<MenuItem> menu_items(bool project, bool has_video, bool pinned) {
    const std::string_view pin = pinned ? "Unpin" : "Pin";
    if (!project) {
        return {{"pencil", "Rename"},
                {"pin", pin},
                {"folder-input", "Move to\u2026"},
                {"archive", "Archive"},
                {"trash-2", "Delete", true}};
    }
    std::vector<MenuItem> out;
    if (has_video) out.push_back({"clapperboard", "Open in editor"});
    out.insert(out.end(), {{"message-square-plus", "New chat in project"},
                           {"pencil", "Rename"},
                           {"pin", pin},
                           {"folder-kanban", "Show in All projects", true},
                           {"download", "Export project\u2026"},
                           {"history", "Restore points\u2026"}});
    return out;
}

Framed frame(const ui::Ui& ui, const theme::Palette& p, const Rect& screen, float width, float height) {
    const float w = std::min(width, screen.width() - 32), h = std::min(height, screen.height() - 32);
    const Rect card = Rect::xywh(screen.center_x() - w / 2, screen.center_y() - h / 2, w, h);
    const auto back = widgets::hit_below(ui, screen, ui.id_of("dialog-backdrop"), "Close");
    backdrop::scrim(ui, screen, p.scrim);
    ui::shadow(ui, card, p.shadow, 16, 0, 12, 32);
    ui::fill_rect(ui, card, p.card, 16);
    ui::stroke_rect(ui, card, p.line, 16, 1);
    (void)widgets::hit_below(ui, card, ui.id_of("dialog-card"), "");
    return {card, back.clicked};
}

bool title(const ui::Ui& ui, const theme::Palette& p, const Rect& card, std::string_view text) {
    widgets::text(ui, LEFT_CENTER, text, fonts::jk(650, 15), p.text, card.min_x + 20, card.min_y + 22,
                  std::max(1.0f, card.width() - 80));
    return widgets::icon_button(ui, p, Rect::xywh(card.max_x - 44, card.min_y + 14, 32, 32), "x", "Close", false)
        .clicked;
}

namespace {

// A voice picked for the chat on screen is the one its card offers and its run speaks with, whichever service the
// chat's project spoke with until now (a card otherwise follows the project's service, so Try again keeps it).
void follow_voice_pick(AppSide& app, screens::ChatUi& state) {
    if (!state.held || !state.project_voice) return;
    const auto* o = state.held->doc.if_object();
    const auto* pid = o ? o->if_contains("projectId") : nullptr;
    if (pid == nullptr || !pid->is_string() || state.project_voice->first != pid->get_string()) return;
    state.project_voice->second = prefs::ai_voice(app.prefs()).service;
}

}  // namespace

void draw(AppSide& app, screens::ChatUi& state, const ui::Ui&) {
    if (!state.dialog) return;
    const theme::Palette p = app.palette();
    const Rect screen = ui::content_rect();
    const ui::Ui ui = ui::begin_floating(app.gui(), "ai-chat-dialog", screen);
    auto next = *state.dialog;
    std::optional<std::string> toast;
    bool close = escape_pressed(ui);
    if (auto* np = std::get_if<screens::dialog::NewProject>(&next)) {
        close = new_project(app, state, ui, p, screen, *np, toast) || close;
    } else if (auto* rp = std::get_if<screens::dialog::RestorePoints>(&next)) {
        close = restore_points(app, state, ui, p, screen, *rp) || close;
    } else if (std::holds_alternative<screens::dialog::VoicePicker>(*state.dialog)) {
        close = voice_picker::draw(app, state.voice_pick, ui, p, screen, toast) || close;
        if (toast) follow_voice_pick(app, state);
    } else if (auto* r = std::get_if<screens::dialog::Rename>(&next)) {
        close = rename(app, state, ui, p, screen, *r) || close;
    } else if (const auto* m = std::get_if<screens::dialog::MoveChat>(&*state.dialog)) {
        close = move_chat(app, state, ui, p, screen, *m) || close;
    } else if (const auto* d = std::get_if<screens::dialog::DeleteChat>(&*state.dialog)) {
        close = delete_chat(app, state, ui, p, screen, *d) || close;
    } else {
        // The account's projects come with the account step of Kavro AI.
        close = true;
        toast = "That comes with the next step of Kavro AI";
    }
    ui::end_floating();
    if (close) {
        state.dialog.reset();
        state.dialog_text.clear();
    } else if (!(next == *state.dialog)) {
        state.dialog = next;
    }
    if (toast) app.toast(*toast, false);
}

namespace {

// The menu's rows on card `m`, with separators; the label of the row clicked.
std::optional<std::string_view> menu_rows(const ui::Ui& ui, const theme::Palette& p, const std::vector<MenuItem>& items,
                                          const Rect& m) {
    float y = m.min_y + 6;
    std::optional<std::string_view> chosen;
    for (const auto& item : items) {
        if (item.separator) {
            ui::line(ui, m.min_x + 8, y + 4, m.max_x - 8, y + 4, p.line, 1);
            y += 9;
        }
        const Rect box = Rect::xywh(m.min_x + 6, y, 204, 34);
        const auto r = widgets::hit(ui, box, ui.id_of("row-menu", item.label), item.label, widgets::Sense::Click);
        if (r.hovered) ui::fill_rect(ui, box, p.hover, 8);
        const bool danger = item.label == "Delete";
        icons::paint(ui, Rect::xywh(box.min_x + 16 - 7.5f, box.center_y() - 7.5f, 15, 15), item.icon,
                     danger ? p.danger : p.muted, 15);
        widgets::text(ui, LEFT_CENTER, item.label, fonts::sf(510, 13), danger ? p.danger : p.text, box.min_x + 34,
                      box.center_y(), 0);
        if (r.clicked) chosen = item.label;
        y += 34;
    }
    return chosen;
}

// What the row `chosen` of the menu of project or chat `id` does.
void run_row_choice(AppSide& app, screens::ChatUi& state, const std::string& id, std::string_view chosen) {
    if (chosen == "Open in editor") {
        // The menu offers it only for a project with a video: the editor opens on it.
        if (state.sample) {
            app.toast(demo::SAMPLE_ONLY, false);
        } else {
            app.open(id);
        }
    } else if (chosen == "Show in All projects") {
        app.go(app::Page{app::page::Projects{}});
    } else if (chosen == "New chat in project") {
        // The welcome page's composer begins the chat, and its first message files it in the project.
        screens::new_chat(state);
        if (!state.sample) state.new_in_project = id;
        state.focus_composer = true;
        app.go(app::Page{app::page::Home{}});
    } else if (chosen == "Restore points\u2026") {
        if (state.sample) {
            app.toast(demo::SAMPLE_ONLY, false);
            return;
        }
        // The project's restore points, read on a job as the dialog opens: the store's kept copies are whole
        // project documents.
        auto reading = std::make_shared<kavro_core::work::Channel<kavro_core::restore_points::Points>>();
        app.jobs().start(app.gui().window().waker(),
                         [store = app.shared_store(), folder = app.folders().projects / id,
                          to = reading](const std::stop_token&) { (void)to->send(store->restore_points(folder)); });
        state.dialog = screens::dialog::RestorePoints{std::nullopt, id, std::nullopt, std::move(reading)};
    } else if (state.sample) {
        // The sample rows are no one's: their actions change nothing, though the same act works on the owner's.
        app.toast(demo::sample_row_act(chosen), false);
    } else if (chosen == "Rename") {
        state.dialog_text = state.menu_project ? project_name(state, id) : chat_title(state, id);
        state.dialog = screens::dialog::Rename{id, state.menu_project};
    } else if (chosen == "Pin" || chosen == "Unpin") {
        run(app, fmt::format("{}:{}", state.menu_project ? "projectPin" : "chatPin", id));
    } else if (chosen == "Move to\u2026") {
        state.dialog = screens::dialog::MoveChat{id};
    } else if (chosen == "Archive") {
        run(app, fmt::format("chatArchive:{}", id));
    } else if (chosen == "Delete") {
        state.dialog = screens::dialog::DeleteChat{id};
    } else if (chosen == "Export project\u2026") {
        run(app, fmt::format("projectExport:{}", id));
    }
}

}  // namespace

void row_menu(AppSide& app, screens::ChatUi& state, const ui::Ui&) {
    if (!state.menu_for) return;
    bool has_video = false;
    for (const auto& p : state.data.projects) {
        if (p.id == *state.menu_for) has_video = p.seconds > 0;
    }
    const auto items = menu_items(state.menu_project, has_video, pinned(state, *state.menu_for, state.menu_project));
    float height = 12;
    for (const auto& i : items) height += i.separator ? 43 : 34;
    const Rect screen = ui::content_rect();
    const Rect& at = state.menu_at;
    const float top = at.max_y + 4 + height > screen.max_y - 8 ? at.min_y - 4 - height : at.max_y + 4;
    const Rect m = Rect::xywh(at.min_x, top, 216, height);
    const theme::Palette p = app.palette();
    const ui::Ui ui = ui::begin_floating(app.gui(), "ai-row-menu", screen);
    const auto outside = widgets::hit_below(ui, screen, ui.id_of("row-menu-outside"), "Close the menu");
    ui::shadow(ui, m, p.shadow, 12, 0, 12, 32);
    ui::fill_rect(ui, m, p.card, 12);
    ui::stroke_rect(ui, m, p.line, 12, 1);
    (void)widgets::hit_below(ui, m, ui.id_of("row-menu-card"), "");
    const std::optional<std::string_view> chosen = menu_rows(ui, p, items, m);
    ui::end_floating();
    if (!chosen) {
        if (outside.clicked || escape_pressed(ui)) state.menu_for.reset();
        return;
    }
    const std::string id = *state.menu_for;
    state.menu_for.reset();
    run_row_choice(app, state, id, *chosen);
}

}  // namespace kavro_editor::chat::dialogs
