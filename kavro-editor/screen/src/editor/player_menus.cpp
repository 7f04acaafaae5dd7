// The player's menus: the "Player menu" (cut points, loop, guides, zoom, rulers, scopes, meters, another screen and
// the playback speeds), the preview quality menu and the ratio menu.
#include "kavro_editor/editor/player_row.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "editor/player_row_parts.h"
#include "kavro_core/format.h"
#include "kavro_core/frame_grid.h"
#include "kavro_core/frames.h"
#include "kavro_core/guides.h"
#include "kavro_core/lines.h"
#include "kavro_core/model.h"
#include "kavro_editor/editor/commands.h"
#include "kavro_editor/editor/demos.h"
#include "kavro_editor/editor/edit/rules.h"
#include "kavro_editor/editor/panels.h"
#include "kavro_editor/editor/player.h"
#include "kavro_editor/editor/player_frames.h"
#include "kavro_editor/editor/player_tools.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::player_row {

namespace {

// The shapes the ratio menu offers, and its background choices.
constexpr std::array<std::string_view, 10> SHAPES = {"16:9", "4:3", "2.35:1",   "2:1", "1.85:1",
                                                     "9:16", "3:4", "5.8-inch", "1:1", "4:5"};
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> BACKGROUNDS = {
    {{"Black", "black"}, {"Blur", "blur"}, {"Fill", "fill"}}};

// The playback speeds the player menu offers.
constexpr std::array<double, 4> PLAY_SPEEDS = {0.5, 1, 1.5, 2};

// What a row of the player menu does with the cell or chip chosen in it (0 for an item): a command of the table,
// or a change of the player's own view state.
using Act = std::function<void(const Parts&, std::size_t)>;

struct MenuRows {
    std::vector<Entry> entries;
    std::vector<Act> acts;  // one per entry; empty for separators and headers
};

void run(const Parts& parts, std::string_view command) { (void)parts.commands.run(parts.session, command); }

// The key a command of the table is bound to first, as the menu shows it.
std::string key_of(std::string_view command) {
    const auto keys = commands::key_labels(command);
    return keys.empty() ? std::string() : keys.front();
}

MenuRows player_menu_rows(const Parts& parts) {
    const ToolsUi& tools = parts.tools;
    MenuRows rows;
    const auto add = [&](Entry entry, Act act) {
        rows.entries.push_back(std::move(entry));
        rows.acts.push_back(std::move(act));
    };
    const auto separator = [&] { add(Entry::separator(), {}); };
    const auto toggle = [&](std::string label, bool on, bool ToolsUi::*flag) {
        add(Entry::item(std::move(label), "", on),
            [flag](const Parts& s, std::size_t) { s.tools.*flag = !(s.tools.*flag); });
    };
    // A row that runs a command of the table shows the command's key.
    const auto command = [&](std::string label, std::string_view id, bool ticked) {
        add(Entry::item(std::move(label), key_of(id), ticked), [id](const Parts& s, std::size_t) { run(s, id); });
    };
    command("Previous cut point", "prevCutPoint", false);
    command("Next cut point", "nextCutPoint", false);
    separator();
    command("Loop", "loop", parts.looping);
    separator();
    toggle("Guides", tools.guides_on, &ToolsUi::guides_on);
    if (tools.guides_on) {
        // The platforms' zones only apply to an upright 9:16 frame; elsewhere their rows are greyed and the
        // margins count as the kind shown.
        const bool upright = parts.session.doc.frame() == "9:16";
        const auto shown = upright ? tools.guide_kind : kavro_core::guides::GuideKind::Margins;
        for (std::size_t i = 0; i < GUIDE_NAMES.size(); ++i) {
            const auto kind = static_cast<kavro_core::guides::GuideKind>(i);
            add(Entry::item(std::string(GUIDE_NAMES[i]), "", shown == kind, i == 0 || upright),
                [kind](const Parts& s, std::size_t) { s.tools.guide_kind = kind; });
        }
    }
    separator();
    add(Entry::chip_row("Zoom", {{"\u2212", "Zoom out"},
                                 {fmt::format("{}%", std::lround(tools.player_zoom * 100)), "Fit"},
                                 {"+", "Zoom in"}}),
        [](const Parts& s, std::size_t chip) {
            constexpr std::array<std::string_view, 3> ZOOMS = {"playerZoomOut", "playerFit", "playerZoomIn"};
            if (chip < ZOOMS.size()) run(s, ZOOMS[chip]);
        });
    command("Rulers", "rulers", tools.rulers_on);
    command("Ruler guides", "rulerGuides", tools.ruler_guides_on);
    if (!tools.guides_x.empty() || !tools.guides_y.empty()) {
        add(Entry::item("Clear ruler guides", "", false),
            [](const Parts& s, std::size_t) { s.services.clear_ruler_guides(); });
    }
    separator();
    add(Entry::header("Scopes"), {});
    for (std::size_t i = 0; i < player_tools::SCOPE_LABELS.size(); ++i) {
        const auto kind = static_cast<player_tools::ScopeKind>(i);
        add(Entry::item(std::string(player_tools::SCOPE_LABELS[i]), "", tools.scope == kind),
            [kind](const Parts& s, std::size_t) {
                // Choosing the shown scope hides it.
                s.tools.scope = s.tools.scope == kind ? std::nullopt : std::optional(kind);
            });
    }
    toggle("Sound meters", tools.meters_on, &ToolsUi::meters_on);
    toggle("Show on another screen", tools.second_screen_on, &ToolsUi::second_screen_on);
    separator();
    add(Entry::header("Playback speed"), {});
    std::vector<Entry::Cell> speeds;
    for (const double speed : PLAY_SPEEDS)
        speeds.push_back({fmt::format("{}×", speed), std::abs(tools.rate - speed) < 1e-9});
    add(Entry::grid(std::move(speeds), PLAY_SPEEDS.size()), [](const Parts& s, std::size_t cell) {
        if (cell < PLAY_SPEEDS.size()) s.services.set_rate(PLAY_SPEEDS[cell]);
    });
    return rows;
}

void player_menu(const ui::Ui& ui, const tokens::Ed& ed, const Parts& parts) {
    PlayerUi& p = parts.player;
    const MenuRows rows = player_menu_rows(parts);
    const Choice choice = menu(ui, ed, "ed-player-menu", p.player_menu_anchor, false, false, rows.entries);
    if (choice.chosen && choice.row < rows.acts.size()) {
        p.player_menu_open = false;
        if (rows.acts[choice.row]) rows.acts[choice.row](parts, choice.index);
    } else if (choice.close) {
        p.player_menu_open = false;
    }
}

void quality_menu(const ui::Ui& ui, const tokens::Ed& ed, const Parts& parts) {
    PlayerUi& p = parts.player;
    std::vector<Entry> rows;
    for (std::size_t i = 0; i < QUALITIES.size(); ++i) {
        rows.push_back(Entry::item(std::string(QUALITIES[i].name), std::string(QUALITIES[i].detail),
                                   static_cast<std::size_t>(parts.preview_quality) == i));
    }
    const Choice choice = menu(ui, ed, "ed-quality-menu", p.quality_menu_anchor, true, true, rows);
    if (choice.chosen && choice.row < QUALITIES.size()) {
        parts.preview_quality = static_cast<PreviewQuality>(choice.row);
        p.quality_menu_open = false;
    } else if (choice.close) {
        p.quality_menu_open = false;
    }
}

void ratio_menu(const ui::Ui& ui, const tokens::Ed& ed, const Parts& parts) {
    PlayerUi& p = parts.player;
    const std::string frame = parts.session.doc.frame();
    std::vector<Entry::Cell> shapes;
    for (const auto shape : SHAPES) shapes.push_back({std::string(shape), frame == shape});
    const auto background = parts.session.ratio_background();
    std::vector<Entry::Cell> backgrounds;
    for (const auto& [label, value] : BACKGROUNDS) backgrounds.push_back({std::string(label), background == value});
    const std::array<Entry, 5> rows = {Entry::header("Shape"), Entry::grid(std::move(shapes), 3), Entry::separator(),
                                       Entry::header("Background"), Entry::grid(std::move(backgrounds), 3)};
    const Choice choice = menu(ui, ed, "ed-ratio-menu", p.ratio_menu_anchor, true, true, rows);
    // A choice leaves the menu open, so that shape and background can be tried in turn.
    if (choice.chosen && choice.row == 1 && choice.index < SHAPES.size()) {
        parts.session.change_frame(std::string(SHAPES[choice.index]), parts.session.doc.project.options.canvas);
    } else if (choice.chosen && choice.row == 4 && choice.index < BACKGROUNDS.size()) {
        parts.session.set_ratio_background(BACKGROUNDS[choice.index].second);
    } else if (choice.close) {
        p.ratio_menu_open = false;
    }
}

}  // namespace

std::vector<Entry> player_menu_entries(const Parts& parts) { return player_menu_rows(parts).entries; }

void menus(const ui::Ui& ui, const tokens::Ed& ed, const Parts& parts) {
    if (parts.player.player_menu_open) player_menu(ui, ed, parts);
    if (parts.player.quality_menu_open) quality_menu(ui, ed, parts);
    if (parts.player.ratio_menu_open) ratio_menu(ui, ed, parts);
}

}  // namespace kavro_editor::editor::player_row
