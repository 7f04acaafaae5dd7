#include "kavro_editor/editor/transitions_tab.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "kavro_core/transitions.h"
#include "kavro_editor/editor/demos.h"
#include "kavro_editor/editor/side_nav.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/editor/transition_previews.h"
#include "kavro_editor/editor/transitions.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/textures.h"
#include "kavro_editor/widgets.h"
#include "kavro_render/lab/library.h"

namespace kavro_editor::editor {
namespace {

namespace tiles = transitions;
namespace preview = transitions::preview;
using Clock = std::chrono::steady_clock;

constexpr float PAD = 12;
constexpr float HEADER = 44;
constexpr float TILE_GAP = 8;

constexpr std::array<std::string_view, 13> GROUPS = {"trending", "basic",      "camera", "overlay", "light",
                                                     "split",    "distortion", "glitch", "blur",    "social",
                                                     "slide",    "mg",         "mask"};

std::vector<std::pair<std::string, std::string>> side_items() {
    std::vector<std::pair<std::string, std::string>> out{
        {"all", "All"}, {"favourites", "Favourites"}, {"recent", "Recent"}};
    for (const std::string_view g : GROUPS) {
        out.emplace_back(std::string(g), std::string(kavro_core::transitions::group_name(g)));
    }
    return out;
}

// The tiles of the chosen group that match the search; favourites and recent ones in the order of their lists.
std::vector<tiles::TransitionTile> shown_tiles(const TransitionsUi& tui) {
    std::vector<tiles::TransitionTile> all = tiles::tiles();
    if (tui.group != "favourites" && tui.group != "recent") {
        std::erase_if(all, [&](const auto& t) { return !tiles::shows(t, tui.group, tui.search); });
        return all;
    }
    std::vector<tiles::TransitionTile> out;
    for (const std::string& id : tui.group == "favourites" ? favourites(tui.prefs) : recent(tui.prefs)) {
        const auto it = std::find_if(all.begin(), all.end(), [&](const auto& t) { return t.id == id; });
        if (it != all.end() && tiles::shows(*it, "all", tui.search)) out.push_back(*it);
    }
    return out;
}

std::string_view empty_line(std::string_view group, bool searching) {
    if (searching) return "No transition is called that.";
    if (group == "favourites") return "Star a transition to keep it here.";
    if (group == "recent") return "Transitions you use show here.";
    return "No transition is called that.";
}

void search_box(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& area, TransitionsUi& tui) {
    const ui::Rect box{area.min_x + PAD, area.min_y + 6, area.max_x - PAD, area.min_y + HEADER - 4};
    ui::fill_rect(ui, box, ed.field, 8);
    icons::paint(ui, {box.min_x + 8, box.center_y() - 7, box.min_x + 22, box.center_y() + 7}, "search", ed.text_muted,
                 14);
    const ui::Rect field{box.min_x + 28, box.min_y, box.max_x - 8, box.max_y};
    const fonts::FontId font{12, "sf400"};
    const auto edit =
        widgets::text_edit(ui, field, ui.id_of("ed-tr-search"), tui.search, font, ed.text, "Search transitions", false);
    if (tui.search.empty() && !edit.focused) {
        widgets::paint_wrapped(ui, font, field.min_x, field.center_y() - 7, ed.text_muted, "Search transitions", 0);
    }
}

// Until its picture is drawn a tile shows the outgoing side and the incoming side in two tones, parted where the
// tile's still is taken, so a row of tiles reads as "from this to that".
void placeholder(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& r) {
    const float split = r.min_x + r.width() * static_cast<float>(kavro_core::transitions::CLASSIC_THUMB);
    ui::fill_rect(ui, r, ed.control, 8);
    ui::fill_rect(ui, {split, r.min_y, r.max_x, r.max_y}, ed.accent_soft, 8);
    icons::paint(ui, {r.center_x() - 10, r.center_y() - 10, r.center_x() + 10, r.center_y() + 10}, "blend",
                 ed.text_muted, 20);
}

}  // namespace

bool paint_transition(const ui::Ui& ui, effects::FxShelf& shelf, std::string_view id, const ui::Rect& r,
                      std::optional<double> playing_s) {
    std::optional<ui::Texture> texture;
    if (playing_s) {
        texture = shelf.preview(preview::frame_key(id, preview::frame_at(*playing_s)));
        // The pictures a loop needs are asked for at once, so the job draws them in a few batches.
        for (std::size_t k = 0; k < preview::PREVIEW_FRAMES; ++k) (void)shelf.preview(preview::frame_key(id, k));
        ui.gui().window().repaint_after(std::chrono::milliseconds(static_cast<int>(1000 / preview::PREVIEW_FPS)));
    }
    if (!texture) texture = shelf.preview(preview::still_key(id));
    if (texture) textures::paint_cover(ui, *texture, r, 8, 1);
    return texture.has_value();
}

namespace {

struct Asked {
    std::optional<std::string> use;
    std::optional<tiles::TransitionTile> demo;
    std::optional<std::string> drag;
    std::optional<std::string> star;
};

float tile_grid(const ui::Ui& ui, const tokens::Ed& ed, TransitionsUi& tui,
                const std::vector<tiles::TransitionTile>& shown, float x, float y, float w, Asked& asked) {
    const auto favs = favourites(tui.prefs);
    const auto at = ui::pointer();
    bool over_any = false;
    const int columns = std::max(1, static_cast<int>((w + TILE_GAP) / (96 + TILE_GAP)));
    const float side = (w - TILE_GAP * static_cast<float>(columns - 1)) / static_cast<float>(columns);
    const float row_h = side + 22;
    for (std::size_t k = 0; k < shown.size(); ++k) {
        const auto& tile = shown[k];
        const float tx = x + static_cast<float>(k % static_cast<std::size_t>(columns)) * (side + TILE_GAP);
        const float ty = y + static_cast<float>(k / static_cast<std::size_t>(columns)) * (row_h + TILE_GAP);
        const ui::Rect picture{tx, ty, tx + side, ty + side};
        const std::string label = fmt::format("{}, {:.1f} s", tile.name, tile.length);
        const bool over = at && picture.contains(at->first, at->second);
        const bool favourite = std::find(favs.begin(), favs.end(), tile.id) != favs.end();
        // The star lies over the tile, so it claims the pointer before the tile does.
        std::optional<ui::Rect> star;
        bool star_clicked = false;
        if (favourite || over) {
            star = ui::Rect{picture.max_x - 20, picture.min_y + 2, picture.max_x - 2, picture.min_y + 20};
            const std::string words = fmt::format("{} {}", favourite ? "Unfavourite" : "Favourite", tile.name);
            star_clicked =
                widgets::hit(ui, *star, ui.id_of("ed-tr-star", tile.id), words, widgets::Sense::Click).clicked;
        }
        // The "+" lies over the tile too: it uses the transition, where a click on the tile tries it.
        const ui::Rect plus{picture.max_x - 24, picture.max_y - 24, picture.max_x - 4, picture.max_y - 4};
        std::optional<ui::Response> add;
        if (over) {
            add = widgets::hit(ui, plus, ui.id_of("ed-tr-use", tile.id), fmt::format("Add {}", tile.name),
                               widgets::Sense::Click);
        }
        const auto hit = widgets::hit(ui, picture, ui.id_of("ed-tr-tile", tile.id), label, widgets::Sense::Click);
        std::optional<double> playing;
        if (over) {
            over_any = true;
            if (!tui.hovered || tui.hovered->first != tile.id) tui.hovered = std::pair{tile.id, Clock::now()};
            playing = std::chrono::duration<double>(Clock::now() - tui.hovered->second).count();
        }
        if (!paint_transition(ui, *tui.previews, tile.id, picture, playing)) {
            placeholder(ui, ed, picture);
        }
        if (tui.demo && tui.demo->id == tile.id) {
            ui::stroke_rect(ui, picture, ed.accent, 8, 2);
        } else if (hit.hovered) {
            ui::stroke_rect(ui, picture, ed.accent_text, 8, 1.5f);
        }
        if (star) {
            icons::paint(ui, {star->min_x + 3, star->min_y + 3, star->max_x - 3, star->max_y - 3}, "star",
                         favourite ? ed.accent : ed.text_muted, 12);
        }
        if (add) {
            ui::fill_rect(ui, plus, add->hovered ? widgets::lift(ed.accent) : ed.accent, 10);
            icons::paint(ui, {plus.min_x + 5, plus.min_y + 5, plus.max_x - 5, plus.max_y - 5}, "plus", ui::WHITE, 11);
            if (add->clicked) {
                asked.use = tile.id;
                continue;
            }
        }
        if (star_clicked) {
            asked.star = tile.id;
            continue;
        }
        view::text(ui, widgets::LEFT_CENTER, view::short_text(tile.name, 16), 510, ed.text, tx, ty + side + 11, 11.5f);
        if (hit.drag_started) {
            asked.drag = tile.id;
        } else if (hit.clicked) {
            asked.demo = tile;
        }
    }
    if (!over_any) {
        tui.hovered.reset();
    }
    const auto rows = (shown.size() + static_cast<std::size_t>(columns) - 1) / static_cast<std::size_t>(columns);
    return static_cast<float>(rows) * (row_h + TILE_GAP);
}

}  // namespace

void say_failed_shaders(EditorState& state) {
    for (const std::string& program : kavro_render::lab::take_failed_programs()) {
        // A program's id carries its library version after an "@".
        const std::string_view id = std::string_view(program).substr(0, program.find('@'));
        state.say(fmt::format("“{}” couldn’t be drawn: its shader didn’t compile, so it shows as a dissolve.",
                              transitions::name_of(id)));
    }
}

void transitions_tab(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, EditorState& state) {
    TransitionsUi& tui = state.transitions_ui;
    tui.previews->pump(ui.gui());
    const auto groups = side_items();
    const auto nav = side_nav::simple(ui, ed, rect, groups, tui.group, "ed-tr-group");
    if (nav.clicked) {
        tui.group = *nav.clicked;
    }
    const ui::Rect area{nav.nav.max_x, rect.min_y, rect.max_x, rect.max_y};
    search_box(ui, ed, area, tui);

    const std::vector<tiles::TransitionTile> shown = shown_tiles(tui);
    const ui::Rect list{area.min_x, area.min_y + HEADER, area.max_x, area.max_y};
    const auto scroll = ui::begin_scroll(ui, fmt::format("ed-transitions-{}", tui.group), list);
    Asked asked;
    const float x = scroll.left + PAD;
    const float w = list.width() - 2 * PAD - 8;
    float h = 0;
    if (shown.empty()) {
        view::text(scroll.ui, widgets::LEFT_CENTER, empty_line(tui.group, !tui.search.empty()), 400, ed.text_muted, x,
                   scroll.top + 16, 12);
        h = 32;
        tui.hovered.reset();
    } else {
        h = tile_grid(scroll.ui, ed, tui, shown, x, scroll.top + 4, w, asked);
    }
    ui::end_scroll(h + 12);

    // One action a frame, after the tab is drawn.
    if (asked.star) {
        toggle_favourite(tui.prefs, *asked.star);
    } else if (asked.drag) {
        state.transition_drag = TransitionDrag{*asked.drag};
    } else if (asked.demo) {
        transitions::demo_tile(state, asked.demo->id, asked.demo->name, asked.demo->length);
    } else if (asked.use) {
        tui.demo.reset();
        if (const auto target = state.transition_target()) {
            (void)state.apply_transition_tile(*target, *asked.use);
            note_recent(tui.prefs, *asked.use);
            state.play_around(*target);
        } else {
            state.say("Add a second clip to put a transition between them.");
        }
    }
}

}  // namespace kavro_editor::editor
