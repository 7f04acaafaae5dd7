/*
 * Draws the page that lists the projects as a grid of picture tiles, and turns presses on it into
 * navigation, dialogs or commands. The page function runs once per drawn frame: it updates the
 * shared chat state first, then lays out the header, the tiles and whatever dialog or pick card
 * lies on top. Nothing is kept here between frames; presses write to the shared state (the chat to
 * open, the refresh flag) or call the app, and later frames show the result. The column count and
 * the backup words are separate functions outside the unnamed namespaces, so other code can use
 * them too.
 */
#include "kavro_editor/chat/all_projects.h"
#include "kavro_core/format.h"

#include <fmt/format.h>

#include <algorithm>

#include "kavro_editor/chat/app_side.h"
#include "kavro_editor/chat/demo.h"
#include "kavro_editor/chat/dialogs.h"
#include "kavro_editor/chat/pick_card.h"
#include "kavro_editor/chat/screens.h"
#include "kavro_editor/chat/welcome.h"
#include "kavro_editor/cloud/dialog.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/services.h"
#include "kavro_editor/textures.h"
#include "kavro_editor/widgets.h"
#include "kavro_net/account.h"

namespace kavro_editor::chat::all_projects {

using ui::Rect;
using widgets::LEFT_CENTER;
using widgets::RIGHT_CENTER;

namespace {

// The views point at string literals in the static button table, so they stay valid for the whole
// run. The label is also the key by which a press is told apart.
struct HeaderButton {
    std::string_view label, icon;
    widgets::ButtonKind kind;
};

}  // namespace

std::string cloud_line(const services::Cloud& cloud, std::string_view id) {
    // Empty means there is nothing to say; the tile then leaves the backup words out instead of
    // drawing a blank.
    if (!cloud.running()) return {};
    return services::status_words(cloud.status(id));
}

// Takes the width inside the margins, not the page's. A page 867 wide has 819 of content and gets
// 2 columns; at 868 the content is 820 and it gets 3.
int columns(float content_width) { return content_width < 820 ? 2 : 3; }

namespace {

// What a header button does.
void press_header(AppSide& app, screens::ChatUi& state, std::string_view label) {
    // The comparison is by the visible label, so a label changed in the button table must be
    // changed here as well. A label that matches none of the first three ends up in the last
    // branch and sets the refresh flag.
    if (label == "New chat") {
        screens::new_chat(state);
        app.go(app::Page{app::page::Home{}});
    } else if (label == "Import project") {
        // A project package (.kavro), made by either edition, comes in as a new project and opens.
        app.open_kavro_file();
    } else if (label == "From my account") {
        // The account's projects are the backup's own dialog; it needs a signed-in account.
        if (app.cloud().running()) {
            // The dialog opens only while the cloud service runs; otherwise a toast tells apart
            // having no account server at all from not being signed in.
            app.open_cloud_dialog();
        } else {
            app.toast(app.no_account_server() ? kavro_net::account::NO_SERVER_WORDS : SIGN_IN_FIRST, false);
        }
    } else {
        state.refresh = true;
    }
}

// The title, its line and the header buttons, from the right edge leftwards.
void header(AppSide& app, screens::ChatUi& state, const ui::Ui& ui, const theme::Palette& p, float L, float T,
            float C) {
    widgets::heading(ui, widgets::LEFT_TOP, "All projects", 700, p.text, L, T, 24, 0);
    widgets::readable(ui, Rect{L, T, L + 200, T + 30}, "All projects");
    widgets::text(ui, LEFT_CENTER,
                  state.sample ? "Samples to look at \u2014 your own videos appear here once you start."
                               : "Every video, newest first. A project opens its latest chat.",
                  fonts::sf(400, 13.5f), p.muted, L, T + 44, 0);
    // Listed from right to left: the first entry lands at the right edge, the last one furthest
    // left.
    static constexpr HeaderButton BUTTONS[] = {
        {"New chat", "message-square-plus", widgets::ButtonKind::Primary},
        {"Import project", "upload", widgets::ButtonKind::Plain},
        {"From my account", "cloud-download", widgets::ButtonKind::Plain},
        {"Refresh", "refresh-cw", widgets::ButtonKind::Plain},
    };
    float right = L + C;
    for (const auto& b : BUTTONS) {
        // The sample projects are not read from anywhere: nothing to refresh.
        if (state.sample && b.label == "Refresh") continue;
        const float w = widgets::text_width(ui, b.label, fonts::jk(700, 12)) + 48;
        const Rect r{right - w, T + 12, right, T + 44};
        // Moves the right edge for the next button past this one and a gap of 8. A button 120 wide
        // ending at 1000 starts at 880, and the next one ends at 872.
        right -= w + 8;
        if (widgets::button(ui, p, r, b.label, b.icon, b.kind, true, true).clicked) press_header(app, state, b.label);
    }
}

// One project's tile in `c`: its picture (`ph` high), name, length, the day it last changed and how its backup
// stands. A press opens its latest chat, or begins one.
void project_tile(AppSide& app, screens::ChatUi& state, const ui::Ui& ui, const theme::Palette& p, std::size_t i,
                  const Rect& c, float ph) {
    const auto& project = state.data.projects[i];
    const float w = c.width();
    // The hit area is taken before anything is painted because the border colour needs its hover
    // state; the click is acted on only at the end, after the tile is drawn.
    const auto r = widgets::hit(ui, c, ui.id_of("all-projects", i, project.id), project.name, widgets::Sense::Click);
    ui::fill_rect(ui, c, p.card, 16);
    const Rect area{c.min_x, c.min_y, c.max_x, c.min_y + ph};
    const std::optional<ui::Texture> picture = screens::picture(app, state, ui.gui(), i, project);
    if (picture) {
        // Keeps the cover inside the picture area, so that it can't spill over the name and the
        // line below.
        ui::push_clip(ui, area);
        textures::paint_cover(ui, *picture, area, 0, 1);
        ui::pop_clip(ui);
    } else {
        welcome::thumb_box(ui, p, area, project.name);
    }
    ui::stroke_rect(ui, c, r.hovered ? p.accent_fill.times(0.5f) : p.line, 16, 1);
    widgets::text(ui, LEFT_CENTER, project.name, fonts::jk(600, 13.5f), p.text, c.min_x + 12, c.min_y + ph + 20,
                  w - 24);
    const auto length =
        project.seconds > 0 ? kavro_core::format::length_text(project.seconds) : std::string("No video yet");
    const float line_y = c.min_y + ph + 40;
    const auto len = widgets::text(ui, RIGHT_CENTER, length, fonts::sf(510, 11), p.muted, c.max_x - 12, line_y, 0);
    // The day it last changed, then how its backup stands.
    const auto day = cloud::dialog::day(project.updated_at);
    const auto when = widgets::text(ui, LEFT_CENTER, day, fonts::sf(400, 11), p.muted, c.min_x + 12, line_y, 0);
    // Words already stored with the project win over the live status, which is looked up only when
    // they are empty.
    if (const auto saved = project.cloud.empty() ? cloud_line(app.cloud(), project.id) : project.cloud;
        !saved.empty()) {
        const bool warn = saved == "Account full" || saved == "Not saved";
        // What is left between the day and the length, with 8 kept free on both sides. On a tile
        // 324 wide with a day of 70 and a length of 40, that is 300 - 70 - 16 - 40 = 174. Both
        // texts are drawn first since their widths are needed here.
        const float room = (w - 24) - when.width - 16 - len.width;
        if (room > 0) {
            widgets::text(ui, LEFT_CENTER, fmt::format("\u00b7 {}", saved), fonts::sf(400, 11),
                          warn ? ui::Color{217, 119, 6, 255} : p.muted, c.min_x + 12 + when.width + 8, line_y, room);
        }
    }
    if (!r.clicked) return;
    if (!project.chats.empty()) {
        // The chat must be named before going to the home page, which is where it is shown.
        state.open = project.chats.front().id;
        app.go(app::Page{app::page::Home{}});
    } else {
        // A project without a chat begins one: the first message is filed in it.
        if (const auto begun = app.run_command(fmt::format("projectNewChat:{}", project.id)); !begun) {
            app.toast(begun.error().sentence, true);
        }
    }
}

}  // namespace

void page(AppSide& app, screens::ChatUi& state, const ui::Ui& ui, const Rect& rect) {
    // Has to come before the projects are read below, so that the whole frame is drawn from one
    // updated state.
    screens::update(app, state, ui.gui().window());
    const theme::Palette p = app.palette();
    ui::fill_rect(ui, rect, p.bg);
    const float cx = rect.center_x();
    // At least 24 stays free on either side, and past 1072 of page width the content stops growing
    // at 1024 and is centred.
    const float C = std::min(rect.width() - 48, 1024.0f);
    const float L = cx - C / 2, T = rect.min_y + 28;
    header(app, state, ui, p, L, T, C);

    const float G = T + 84;
    const auto& projects = state.data.projects;
    if (projects.empty()) {
        constexpr std::string_view EMPTY = "No projects yet. A chat makes one when its video is made.";
        state.faces.paint(ui, "no-projects", true, faces::Feel::Dizzy, false, cx, G + 70, 64);
        widgets::text(ui, widgets::CENTER, EMPTY, fonts::sf(400, 13.5f), p.muted, cx, G + 132, 0);
        widgets::readable(ui, Rect{cx - 200, G + 122, cx + 200, G + 142}, EMPTY);
    } else {
        const int n = columns(C);
        // The gaps of 12 come off before dividing. With 1024 and 3 columns: (1024 - 24) / 3 =
        // 333.3 per tile, a 16:9 picture 187.5 high and a tile 245.5 high.
        const float w = (C - 12.0f * static_cast<float>(n - 1)) / static_cast<float>(n);
        const float ph = w * 9 / 16, h = ph + 58;
        for (std::size_t i = 0; i < projects.size(); ++i) {
            // Integer division and remainder place the tile: with 3 columns, index 4 goes to row
            // 1, column 1.
            const auto row = static_cast<float>(i / static_cast<std::size_t>(n));
            const auto col = static_cast<float>(i % static_cast<std::size_t>(n));
            const Rect c = Rect::xywh(L + col * (w + 12), G + row * (h + 12), w, h);
            // Tiles are placed top to bottom, so once one starts below the page all later ones do
            // too and the loop can end.
            if (c.min_y > rect.max_y) break;
            project_tile(app, state, ui, p, i, c, ph);
        }
    }
    // Drawn last so that they lie over the grid.
    dialogs::draw(app, state, ui);
    pick_card::draw(app, state);
}

}  // namespace kavro_editor::chat::all_projects
