#include "kavro_editor/editor/transitions_tab.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "kavro_core/edits/transitions.h"
#include "kavro_core/library_uses.h"
#include "kavro_core/media_views.h"
#include "kavro_core/transitions.h"
#include "kavro_editor/editor/demos.h"
#include "kavro_editor/editor/media.h"
#include "kavro_editor/editor/panels.h"
#include "kavro_editor/editor/playback.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/side_nav.h"
#include "kavro_editor/editor/transition_previews.h"
#include "kavro_editor/editor/transitions.h"
#include "kavro_editor/editor/transitions_ui.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/library/chips.h"
#include "kavro_editor/textures.h"
#include "kavro_editor/widgets.h"
#include "kavro_render/lab/library.h"

namespace kavro_editor::editor {
namespace {

// The panel's steps marked [[gnu::noinline]] stay functions of their own: called from one place each, the compiler
// would fold them all into their caller, and one huge function costs clang's optimiser and the sanitizer
// instrumentation more than its parts apart. They run once a frame, so the call costs nothing.

namespace tiles = transitions;
namespace preview = transitions::preview;
using Clock = std::chrono::steady_clock;

constexpr float PAD = 12;
constexpr float HEADER = 44;
constexpr float TILE_GAP = 8;
constexpr float EDGE = 10;  // between the tab's edges and its tiles

constexpr std::array<std::string_view, 13> GROUPS = {"trending", "basic",      "camera", "overlay", "light",
                                                     "split",    "distortion", "glitch", "blur",    "social",
                                                     "slide",    "mg",         "mask"};

std::vector<std::pair<std::string, std::string>> side_items() {
    std::vector<std::pair<std::string, std::string>> out{{"all", "All"}};
    for (const std::string_view g : GROUPS) {
        out.emplace_back(std::string(g), std::string(kavro_core::transitions::group_name(g)));
    }
    return out;
}

// One stretch of the grid: a group's heading (none in chip mode) over its tiles.
struct Section {
    std::optional<std::string_view> heading;
    std::vector<tiles::TransitionTile> tiles;
};

// The sections the tab shows: under a chip other than All the chip's tiles in its order, whatever the group;
// otherwise each group of the side list in turn ("trending" only when picked), tiles matching the search.
std::vector<Section> shown_sections(LibraryHub& hub, const TransitionsUi& tui,
                                    const std::vector<tiles::TransitionTile>& all) {
    std::vector<std::string> ids;
    for (const auto& t : all) ids.push_back(t.id);
    if (const auto order = library::chips::order(hub, "transition", tui.chip, std::move(ids), favourites(tui.prefs),
                                                 recent(tui.prefs))) {
        Section only;
        for (const std::string& id : *order) {
            const auto it = std::find_if(all.begin(), all.end(), [&](const auto& t) { return t.id == id; });
            if (it != all.end() && tiles::shows(*it, "all", tui.search)) only.tiles.push_back(*it);
        }
        return {std::move(only)};
    }
    std::vector<Section> out;
    for (const std::string_view g : GROUPS) {
        if (tui.group == "all" ? g == "trending" : g != tui.group) continue;
        Section section{kavro_core::transitions::group_name(g), {}};
        for (const auto& t : all)
            if (tiles::shows(t, g, tui.search)) section.tiles.push_back(t);
        if (!section.tiles.empty()) out.push_back(std::move(section));
    }
    return out;
}

// The line shown instead of tiles: none while some tile shows.
std::optional<std::string_view> empty_line(const TransitionsUi& tui, const std::vector<tiles::TransitionTile>& all,
                                           const std::vector<Section>& sections) {
    if (all.empty()) return "The library's transitions show here once it is on this computer.";
    const bool none = std::all_of(sections.begin(), sections.end(), [](const auto& s) { return s.tiles.empty(); });
    if (!none) return std::nullopt;
    if (tui.chip > 0 && tui.chip <= 5) return kavro_core::library_uses::empty_line(tui.chip);
    return "No transition is called that.";
}

[[gnu::noinline]] void search_box(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& area, TransitionsUi& tui) {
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

std::uint32_t preview_pixels(const ui::Ui& ui, float points) {
    const double pixels = std::round(static_cast<double>(points) * ui.gui().window().pixels_per_point());
    return static_cast<std::uint32_t>(std::max(16.0, pixels));
}

[[gnu::noinline]] bool paint_transition(const ui::Ui& ui, preview::Previews& previews, const TransitionPicture& what,
                                        const ui::Rect& r) {
    const auto sized = [&](preview::Shot shot) {
        shot.width = what.width;
        shot.height = what.height;
        return shot;
    };
    std::optional<ui::Texture> texture;
    if (what.playing_s) {
        const auto moment = preview::moment_at(*what.playing_s, what.length);
        // The pictures a loop needs are asked for at once, so the job draws them in a few batches.
        for (const auto way : {preview::Way::AToB, preview::Way::BToA}) {
            for (std::size_t k = 0; k < preview::PREVIEW_FRAMES; ++k) {
                const auto shown = previews.shot(preview::frame_key(what.owner, k, way),
                                                 sized(preview::frame_shot(what.id, what.sides, k, way, what.params)));
                if (k == moment.k && way == moment.way) texture = shown;
            }
        }
        ui.gui().window().repaint_after(std::chrono::milliseconds(static_cast<int>(1000 / preview::PREVIEW_FPS)));
    }
    if (!texture) {
        texture = previews.shot(what.still, sized(preview::still_shot(what.id, what.sides, what.params)),
                                tile_shelf::Stale::Keep);
    }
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

// What a tile shows around its picture: the transition at the current cut and the one tried in the player.
struct Marks {
    std::optional<std::string> in_use;
    std::optional<std::string> demo;
    preview::Sides sides;  // the pictures either side of the current cut point
};

// A tile's name and length under its square, the name cut to the room the length leaves.
void tile_label(const ui::Ui& ui, const tokens::Ed& ed, const tiles::TransitionTile& tile, const ui::Rect& square) {
    const fonts::FontId name_font = fonts::sf(510, 10.5f), length_font = fonts::sf(400, 10.5f);
    const std::string length = fmt::format(" {:.1f} s", tile.length);
    const float length_w = widgets::text_width(ui, length, length_font);
    const float room = std::max(20.0f, square.width() - length_w);
    const float y = square.max_y + 9;
    const auto name = widgets::text(ui, widgets::LEFT_CENTER, tile.name, name_font, ed.text, square.min_x, y, room);
    widgets::text(ui, widgets::LEFT_CENTER, length, length_font, ed.text_muted, square.min_x + name.width, y, 0);
}

// The "In use" badge at the top left of a tile's square.
void in_use_badge(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& square) {
    const fonts::FontId font = fonts::sf(590, 9.5f);
    const float w = widgets::text_width(ui, "In use", font) + 10;
    const ui::Rect badge{square.min_x + 4, square.min_y + 4, square.min_x + 4 + w, square.min_y + 20};
    ui::fill_rect(ui, badge, ed.accent, 4);
    widgets::text(ui, widgets::CENTER, "In use", font, ui::WHITE, badge.center_x(), badge.center_y(), 0);
}

// One tile over `square`: its picture, marks, star and "+", and what the pointer asked of it.
[[gnu::noinline]] void tile_at(const ui::Ui& ui, const tokens::Ed& ed, TransitionsUi& tui,
                               const tiles::TransitionTile& tile, const ui::Rect& square, const Marks& marks,
                               bool favourite, bool& over_any, Asked& asked) {
    const auto at = ui::pointer();
    const bool over = at && square.contains(at->first, at->second);
    // The star lies over the tile, so it claims the pointer before the tile does.
    std::optional<ui::Rect> star;
    bool star_clicked = false;
    if (favourite || over) {
        star = ui::Rect{square.max_x - 20, square.min_y + 2, square.max_x - 2, square.min_y + 20};
        const std::string words = fmt::format("{} {}", favourite ? "Unfavourite" : "Favourite", tile.name);
        star_clicked = widgets::hit(ui, *star, ui.id_of("ed-tr-star", tile.id), words, widgets::Sense::Click).clicked;
    }
    // The "+" lies over the tile too: it uses the transition, where a click on the tile tries it.
    const ui::Rect plus{square.max_x - 24, square.max_y - 24, square.max_x - 4, square.max_y - 4};
    std::optional<ui::Response> add;
    if (over) {
        add = widgets::hit(ui, plus, ui.id_of("ed-tr-use", tile.id), fmt::format("Use {}", tile.name),
                           widgets::Sense::Click);
    }
    const std::string label = fmt::format("{}, {:.1f} s", tile.name, tile.length);
    const auto hit = widgets::hit(ui, square, ui.id_of("ed-tr-tile", tile.id), label, widgets::Sense::Click);
    std::optional<double> playing;
    if (over) {
        over_any = true;
        if (!tui.hovered || tui.hovered->first != tile.id) tui.hovered = std::pair{tile.id, Clock::now()};
        playing = std::chrono::duration<double>(Clock::now() - tui.hovered->second).count();
    }
    // A tile's pictures are squares of the pixels it covers.
    TransitionPicture picture{"tile", preview::still_key(tile.id), tile.id, marks.sides, playing, tile.length};
    picture.width = picture.height = preview_pixels(ui, square.width());
    if (!paint_transition(ui, *tui.previews, picture, square)) placeholder(ui, ed, square);
    const bool current = marks.in_use == tile.id, tried = marks.demo == tile.id;
    if (current || tried) {
        ui::stroke_rect(ui, square, ed.accent, 6, 2);
    } else if (over) {
        ui::stroke_rect(ui, square, ed.line, 6, 1);
    }
    if (current) in_use_badge(ui, ed, square);
    if (star) {
        icons::paint(ui, {star->min_x + 3, star->min_y + 3, star->max_x - 3, star->max_y - 3}, "star",
                     favourite ? ed.accent : ed.text_muted, 12);
    }
    if (add) {
        ui::fill_rect(ui, plus, add->hovered ? widgets::lift(ed.accent) : ed.accent, 10);
        icons::paint_plus_mark(ui, plus, ui::WHITE);
    }
    tile_label(ui, ed, tile, square);
    if (add && add->clicked) {
        asked.use = tile.id;
    } else if (star_clicked) {
        asked.star = tile.id;
    } else if (hit.drag_started) {
        asked.drag = tile.id;
    } else if (hit.clicked) {
        asked.demo = tile;
    }
}

// The tiles of one section from (x, y) over the width `w`, those out of sight left undrawn; the height used.
[[gnu::noinline]] float tile_grid(const ui::Ui& ui, const tokens::Ed& ed, TransitionsUi& tui,
                                  const std::vector<tiles::TransitionTile>& shown, float x, float y, float w,
                                  const Marks& marks, bool& over_any, Asked& asked) {
    const auto favs = favourites(tui.prefs);
    const TileGrid grid = tile_grid_of(w + 2 * EDGE);
    const ui::Rect visible = ui::visible_rect();
    const auto columns = static_cast<std::size_t>(grid.columns);
    for (std::size_t k = 0; k < shown.size(); ++k) {
        const auto& tile = shown[k];
        const float tx = x + static_cast<float>(k % columns) * (grid.side + TILE_GAP);
        const float ty = y + static_cast<float>(k / columns) * (grid.side + 26);
        if (ty + grid.side + 26 < visible.min_y || ty > visible.max_y) continue;
        const bool favourite = std::find(favs.begin(), favs.end(), tile.id) != favs.end();
        tile_at(ui, ed, tui, tile, {tx, ty, tx + grid.side, ty + grid.side}, marks, favourite, over_any, asked);
    }
    const auto rows = (shown.size() + columns - 1) / columns;
    return static_cast<float>(rows) * (grid.side + 26);
}

// Carries out what the tab was asked this frame.
[[gnu::noinline]] void act(Session& session, const TransitionsTabParts& parts, const Asked& asked) {
    TransitionsUi& tui = parts.ui;
    if (asked.star) {
        toggle_favourite(tui.prefs, *asked.star);
    } else if (asked.drag) {
        parts.drag = TransitionDrag{*asked.drag};
    } else if (asked.demo) {
        transitions::demo_tile(session, parts.demos, asked.demo->id, asked.demo->name, asked.demo->length);
    } else if (asked.use) {
        tui.demo.reset();
        if (const auto target = session.transition_target()) {
            (void)session.apply_transition_tile(*target, *asked.use);
            note_recent(tui.prefs, *asked.use);
            parts.demos.playback.play_around(*target);
        } else {
            session.say("A transition goes between two clips \u2014 add another clip to the timeline first.");
        }
    }
}

}  // namespace

void say_failed_shaders(Session& session) {
    for (const std::string& program : kavro_render::lab::take_failed_programs()) {
        // A program's id carries its library version after an "@".
        const std::string_view id = std::string_view(program).substr(0, program.find('@'));
        session.say(fmt::format("“{}” couldn’t be drawn: its shader didn’t compile, so it shows as a dissolve.",
                                transitions::name_of(id)));
    }
}

TileGrid tile_grid_of(float width) {
    const int columns = std::max(2, static_cast<int>(std::floor((width - 2 * EDGE + TILE_GAP) / 84)));
    const float side = (width - 2 * EDGE - static_cast<float>(columns - 1) * TILE_GAP) / static_cast<float>(columns);
    return {columns, side};
}

void transitions_tab(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, Session& session,
                     const TransitionsTabParts& parts) {
    TransitionsUi& tui = parts.ui;
    tui.previews->pump(ui.gui());
    const auto groups = side_items();
    const auto nav = side_nav::simple(ui, ed, rect, groups, tui.group, "ed-tr-group");
    if (nav.clicked) {
        tui.group = *nav.clicked;
    }
    const ui::Rect area{nav.nav.max_x, rect.min_y, rect.max_x, rect.max_y};
    search_box(ui, ed, area, tui);

    const std::vector<tiles::TransitionTile> all = tiles::tiles();
    const std::vector<Section> sections = shown_sections(parts.library, tui, all);
    Marks marks;
    const auto target = session.transition_target();
    if (target) {
        if (const auto now = kavro_core::edits::transitions::CutTransition::of(session.doc.project.items[*target]))
            marks.in_use = now->type;
    }
    // With no current cut point, cuts 0 and 1 are the sides.
    marks.sides = preview_sides(session, parts.media, target.value_or(1));
    if (tui.demo) marks.demo = tui.demo->id;

    const ui::Rect list{area.min_x, area.min_y + HEADER, area.max_x, area.max_y};
    const auto scroll = ui::begin_scroll(ui, fmt::format("ed-transitions-{}", tui.group), list);
    Asked asked;
    const float x = scroll.left + EDGE;
    // The scroll bar keeps 8 points at the right.
    const float w = list.width() - 2 * EDGE - 8;
    float y = scroll.top;
    y += library::chips::row(scroll.ui, ed, tui.chip, "ed-tr-chip", x, y, w) + 10;
    bool over_any = false;
    if (const auto line = empty_line(tui, all, sections)) {
        view::text(scroll.ui, widgets::LEFT_CENTER, *line, 400, ed.text_muted, x, y + 8, 12);
        y += 32;
    } else {
        for (const Section& section : sections) {
            if (section.tiles.empty()) continue;
            if (section.heading) {
                view::text(scroll.ui, widgets::LEFT_CENTER, *section.heading, 590, ed.text_strong, x, y + 12, 12.5f);
                y += 24;
            }
            y += tile_grid(scroll.ui, ed, tui, section.tiles, x, y, w, marks, over_any, asked);
            if (section.heading) y += 6;
        }
    }
    if (!over_any) tui.hovered.reset();
    ui::end_scroll(y - scroll.top + 12);
    // One action a frame, after the tab is drawn.
    act(session, parts, asked);
}

}  // namespace kavro_editor::editor
