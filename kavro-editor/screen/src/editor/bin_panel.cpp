// The media bin panel: header, crumbs, folder tiles, item tiles or rows, menus and drags. Every change to the bin
// goes through the session's bin actions; thumbnails come from the editor's media cache and never load here.
#include "kavro_editor/editor/bin_panel.h"

#include "kavro_core/edits/reverse.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <set>

#include "editor/bin_menus.h"
#include "kavro_core/bin_folders.h"
#include "kavro_core/media_views.h"
#include "kavro_core/music.h"
#include "kavro_editor/editor/audio_tab.h"
#include "kavro_editor/editor/listen.h"
#include "kavro_editor/editor/media.h"
#include "kavro_editor/editor/panels.h"
#include "kavro_editor/editor/playback.h"
#include "kavro_editor/editor/services.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/prefs.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::bin_panel {
namespace {

namespace bf = kavro_core::bin_folders;
namespace json = kavro_core::json;
using bin_view::BinItem;
using media_actions::BinFilter;
using view::text;

// Heights in the panel from the top down: the header strip, then the crumb strip, which takes
// space when the project has folders.
constexpr float HEADER = 40;
constexpr float CRUMBS = 30;
constexpr float GAP = 12;
// The strip under a tile that holds its name. It lies outside the rectangle Grid::cell returns, so
// step_y adds it to the distance between rows.
constexpr float CAPTION = 20;
// A list row is drawn 32 high, which leaves 4 between one row and the next.
constexpr float ROW_STEP = 36;

// Shown when the session refuses to make a folder; the limits themselves are not checked in the
// panel.
const std::string NO_NEW_FOLDER = "No new folder here: 10 levels deep and 200 folders at most.";
const std::string NO_FOLDER_MOVE = "A folder can\u2019t move into one of its own folders.";

// The shared grid of folder and item tiles.
struct Grid {
    float left = 0;
    float width = 0;
    // Stays at 1 or more, since cell and the row counts divide by it.
    std::size_t columns = 1;
    float tile_w = 0;
    float tile_h = 0;

    // Fits as many columns as leave each tile at least 120 wide, then stretches the tiles to fill
    // the width. An area 420 wide gives a width of 400, floor(412 / 132) = 3 columns, and tiles
    // (400 - 24) / 3 = 125.3 wide and about 83.5 high.
    static Grid of(const ui::Rect& area) {
        Grid g;
        g.left = area.min_x + 10;
        g.width = std::max(area.width() - 20, 40.0f);
        // GAP is added because n tiles have n - 1 gaps between them; 132 is a 120 tile with its
        // gap. In a very narrow panel the division gives 0, and the max brings it back to one
        // column.
        g.columns = std::max<std::size_t>(1, static_cast<std::size_t>(std::floor((g.width + GAP) / 132)));
        const auto n = static_cast<float>(g.columns);
        g.tile_w = (g.width - (n - 1) * GAP) / n;
        g.tile_h = g.tile_w * 85.7f / 128.6f;
        return g;
    }
    [[nodiscard]] float step_y() const { return tile_h + CAPTION + GAP; }
    // Cells fill row by row from the left: with 3 columns, k = 4 is column 1 of row 1. `top` is
    // the scrolled position of the first row, so the result is in screen coordinates.
    [[nodiscard]] ui::Rect cell(std::size_t k, float top) const {
        const auto col = static_cast<float>(k % columns);
        const auto row = static_cast<float>(k / columns);
        const float x = left + col * (tile_w + GAP);
        const float y = top + row * step_y();
        return {x, y, x + tile_w, y + tile_h};
    }
};

// A place something dragged in the bin can be dropped on: a crumb or a folder tile.
struct DropSpot {
    ui::Rect rect;
    // Empty means the top of the bin, which has no folder id of its own.
    std::optional<std::string> folder;
    std::string name;
};

// What the items asked for in this frame, done after every item is drawn.
struct Pending {
    // Each request holds its own copy of the item, so it outlives changes to the bin's list made
    // between drawing and `act`.
    std::optional<BinItem> use;
    std::optional<BinItem> remove;
    std::optional<BinItem> preview;
    std::optional<BinItem> listen;  ///< a sound clicked: played on the preview stream, or stopped
};

// All four edges count as inside.
bool inside(const ui::Rect& r, std::pair<float, float> p) {
    return p.first >= r.min_x && p.first <= r.max_x && p.second >= r.min_y && p.second <= r.max_y;
}

// Asking for the kind of menu that is already open closes it, so a header button works as a
// toggle. The menu's corner goes 4 below the anchor's left end; for a folder's menu the caller
// sets menu_folder as well.
void open_menu(const Parts& parts, BinUi::Menu menu, const ui::Rect& anchor) {
    auto& b = parts.bin;
    b.menu = b.menu == menu ? BinUi::Menu::None : menu;
    b.menu_x = anchor.min_x;
    b.menu_y = anchor.max_y + 4;
}

void header(const Services& host, const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& area, Session& state,
            const Parts& parts) {
    const float y = area.min_y + 8;
    // The button grows with its label; the extra 44 is room for the icon and the padding.
    // Everything to its right is placed from this width.
    const float import_w = widgets::text_width(ui, "Import", fonts::sf(590, 12.5f)) + 44;
    if (view::btn_primary_named(ui, ed, {area.min_x + 10, y, area.min_x + 10 + import_w, y + 28}, "Import",
                                "Import pictures and clips\u2026", "upload", "import")
            .clicked) {
        host.project.import_dialog();
    }
    float x = area.min_x + 10 + import_w + 4;
    const ui::Rect more{x, y + 2, x + 24, y + 26};
    if (view::icon_btn(ui, ed, more, "chevron-down", "More ways to import", ed.text_strong, 14, true).clicked) {
        open_menu(parts, BinUi::Menu::Import, more);
    }
    x = more.max_x + 6;
    const ui::Rect folder{x, y, x + 28, y + 28};
    if (view::icon_btn(ui, ed, folder, "folder-plus", "New folder", ed.text_strong, 15, true).clicked) {
        // The new folder goes inside the one that is open, or at the top of the bin when none is.
        // A refusal is told to the user and changes nothing else here.
        if (!state.bin_new_folder(state.bin.folder, "New folder")) {
            state.say(NO_NEW_FOLDER);
        }
    }
    // From the right edge leftwards: list or grid, sort, filter; the first two only when there is room.
    const float room = area.max_x - 20 - folder.max_x;
    float right = area.max_x - 10;
    // A button is 29 wide with a gap of 6, so three need 3 * 29 + 2 * 6 = 99 and two need 29 + 6 +
    // 29 = 64. As the panel narrows, the grid switch goes first, then sort.
    if (room >= 99) {
        const ui::Rect r{right - 29, y, right, y + 28};
        if (view::icon_btn(ui, ed, r, parts.list ? "layout-grid" : "list", parts.list ? "Show as grid" : "Show as list",
                           ed.text_strong, 15, true)
                .clicked) {
            parts.list = !parts.list;
        }
        right = r.min_x - 6;
    }
    if (room >= 64) {
        const ui::Rect r{right - 29, y, right, y + 28};
        const std::string label = fmt::format("Sort: {}", media_actions::sort_label(state.bin.sort));
        if (view::icon_btn(ui, ed, r, "arrow-up-down", label, ed.text_strong, 15, true).clicked) {
            open_menu(parts, BinUi::Menu::Sort, r);
        }
        right = r.min_x - 6;
    }
    // The filter button has no room test. When space runs out, the two max calls pin it 6 to the
    // right of the new-folder button at its full width of 29, even if that reaches past the
    // panel's edge.
    const ui::Rect r{std::max(right - 29, folder.max_x + 6), y, std::max(right, folder.max_x + 35), y + 28};
    const bool filtered = state.bin.filter != BinFilter::All;
    if (filtered) {
        ui::fill_rect(ui, r, ed.accent_soft, 6);
    }
    const auto label = fmt::format("Filter: {}", media_actions::filter_label(state.bin.filter));
    const auto hit = widgets::hit(ui, r, ui.id_of("ed-bin-filter"), label, widgets::Sense::Click);
    if (hit.hovered) {
        ui::tooltip(ui, fmt::format("Show: {}", media_actions::filter_label(state.bin.filter)));
    }
    icons::paint(ui, ui::Rect::xywh(r.center_x() - 6.5f, r.center_y() - 6.5f, 13, 13), "funnel",
                 filtered ? ed.accent : ed.text_strong, 13);
    if (hit.clicked) {
        open_menu(parts, BinUi::Menu::Filter, r);
    }
}

// The crumbs from the top of the bin to the open folder; each is a place to drop on.
float crumbs(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& area, float top, const bf::Folders& folders,
             Session& state, std::vector<DropSpot>& spots) {
    // The first crumb stands for the top of the bin, so it has no folder id. The rectangles stay
    // blank until the crumbs are laid out below.
    std::vector<DropSpot> path{{{}, std::nullopt, "Import"}};
    for (const auto& f : bf::folder_path(folders, state.bin.folder)) {
        path.push_back({{}, f.id, f.name});
    }
    // A path wider than the panel keeps the top and the deepest folders, the ones between shown as "…".
    const auto width_of = [&](const DropSpot& c, bool current) {
        // The 28 is what the drawing loop spends besides the text: 12 of padding in the crumb, 4
        // after it, and 12 for the arrow. Change these together, or the path is cut at the wrong
        // width.
        return widgets::text_width(ui, c.name, fonts::sf(current ? 590 : 400, 12)) + 28;
    };
    float total = 0;
    for (std::size_t k = 0; k < path.size(); ++k) {
        total += width_of(path[k], k + 1 == path.size());
    }
    bool cut = false;
    // Drops the crumb next to the top one until the rest fits: Import, A, B, C loses A, then B. It
    // stops at two crumbs, so the top and the open folder remain even if they are too wide. With
    // more than two left, path[1] is not the current crumb, hence the `false`.
    while (total > area.width() - 40 && path.size() > 2) {
        total -= width_of(path[1], false);
        path.erase(path.begin() + 1);
        cut = true;
    }
    float x = area.min_x + 10;
    // The outer optional says whether a crumb was clicked, the inner one which folder. A click on
    // the top crumb is a set outer value around an empty inner one, and a single optional could
    // not tell that from no click.
    std::optional<std::optional<std::string>> clicked;
    for (std::size_t k = 0; k < path.size(); ++k) {
        const bool current = k + 1 == path.size();
        const float w = widgets::text_width(ui, path[k].name, fonts::sf(current ? 590 : 400, 12)) + 12;
        const ui::Rect r{x, top + 4, x + w, top + CRUMBS - 4};
        const auto hit = widgets::hit(ui, r, ui.id_of("ed-bin-crumb", path[k].folder.value_or("")), path[k].name,
                                      widgets::Sense::Click);
        if (hit.hovered || current) {
            ui::fill_rect(ui, r, ed.control, 5);
        }
        text(ui, widgets::LEFT_CENTER, path[k].name, current ? 590 : 400, ed.text_strong, x + 6, r.center_y(), 12);
        if (hit.clicked) {
            clicked = path[k].folder;
        }
        // The rectangle has to be stored before the crumb is copied into `spots`, because `drop`
        // tests the pointer against that copy.
        path[k].rect = r;
        spots.push_back(path[k]);
        x = r.max_x + 4;
        if (!current) {
            text(ui, widgets::LEFT_CENTER, k == 0 && cut ? "\u203a \u2026 \u203a" : "\u203a", 400, ed.text_muted, x,
                 r.center_y(), 12);
            // The arrow with the ellipsis is wider, so the next crumb starts 30 further on instead
            // of 12.
            x += k == 0 && cut ? 30 : 12;
        }
    }
    // Applied after the loop, once the whole path has been drawn. The picks go too, since they
    // belong to the folder being left.
    if (clicked) {
        state.bin.folder = *clicked;
        state.bin.picked.clear();
    }
    return top + CRUMBS;
}

// A folder tile's name under it, or the field renaming it: Escape keeps the name, leaving the field renames.
void folder_caption(const ui::Ui& ui, const tokens::Ed& ed, Session& state, const Parts& parts, const bf::BinFolder& f,
                    const ui::Rect& r) {
    auto& renaming = parts.bin.renaming;
    const ui::Rect caption{r.min_x, r.max_y + 2, r.max_x, r.max_y + CAPTION};
    // `renaming` pairs a folder id with the text being typed, so at most one folder shows a field,
    // and text_edit works directly on the stored text.
    if (renaming && renaming->first == f.id) {
        const auto edit = widgets::text_edit(ui, caption, ui.id_of("ed-bin-rename", f.id), renaming->second,
                                             fonts::sf(400, 11), ed.text_strong, "Folder name", true);
        // Escape is tested first, so that a frame reporting both Escape and lost focus drops the
        // typed text and does not rename.
        if (edit.escaped) {
            renaming.reset();
        } else if (edit.lost_focus) {
            // The rename has to come before the reset, which destroys the typed text.
            state.bin_rename_folder(f.id, renaming->second);
            renaming.reset();
        }
    } else {
        text(ui, widgets::LEFT_CENTER, view::short_text(f.name, 22), 400, ed.text, r.min_x + 2, caption.center_y(), 11);
    }
}

// The sub-folders of the open folder as tiles; the rows they take, in grid rows.
std::size_t folder_tiles(const ui::Ui& ui, const tokens::Ed& ed, const Grid& grid, float top,
                         const bf::Folders& folders, Session& state, const Parts& parts, std::vector<DropSpot>& spots) {
    // Counts the sub-folders placed so far, not the position in `folders`, so tiles of other
    // parents leave no holes in the grid.
    std::size_t k = 0;
    // The folder to open is remembered and applied after the loop. The loop compares each parent
    // with state.bin.folder, so changing that midway would mix the children of two folders in one
    // frame.
    std::optional<std::string> open;
    const auto pointer = ui::pointer();
    for (const auto& f : folders) {
        if (f.parent != state.bin.folder) {
            continue;
        }
        const ui::Rect r = grid.cell(k++, top);
        // The pointer must also be within the visible part of the scroll area, or a tile scrolled
        // out of sight under the header would count as hovered.
        const bool over = pointer && inside(r, *pointer) && inside(ui::visible_rect(), *pointer);
        const bool target = parts.bin.drag && pointer && inside(r, *pointer);
        ui::fill_rect(ui, r, target ? ed.accent_soft : ed.field, 8);
        if (target) {
            ui::stroke_rect(ui, r, ed.accent, 8, 1.5f);
        }
        icons::paint(ui, ui::Rect::xywh(r.center_x() - 15, r.center_y() - 15, 30, 30), "folder", ed.text_muted, 30);
        text(ui, widgets::LEFT_CENTER, std::to_string(bin_view::folder_count(state.doc.project.extra, f.id)), 590,
             ed.text_muted, r.max_x - 18, r.min_y + 12, 10);
        folder_caption(ui, ed, state, parts, f, r);
        // The button also stays while this folder's menu is open, when the pointer has usually
        // left the tile for the menu.
        if (over || (parts.bin.menu == BinUi::Menu::Folder && parts.bin.menu_folder == f.id)) {
            const ui::Rect more{r.max_x - 26, r.min_y + 4, r.max_x - 4, r.min_y + 26};
            // Placed before the tile's own hit area, which covers the same spot: the button gets
            // the press first, and a click on it does not open the folder.
            if (view::icon_btn(ui, ed, more, "ellipsis", "Folder options: " + f.name, ed.text_strong, 12, true)
                    .clicked) {
                open_menu(parts, BinUi::Menu::Folder, more);
                parts.bin.menu_folder = f.id;
            }
        }
        const auto hit = widgets::hit(ui, r, ui.id_of("ed-bin-folder", f.id), "Open " + f.name, widgets::Sense::Click);
        if (hit.secondary_clicked && pointer) {
            parts.bin.menu = BinUi::Menu::Folder;
            parts.bin.menu_folder = f.id;
            parts.bin.menu_x = pointer->first;
            parts.bin.menu_y = pointer->second;
        }
        // A drag is tested before a click so that the press which starts a drag does not open the
        // folder too. The `true` marks the dragged id as a folder's, which `drop` needs to choose
        // between moving a folder and moving an item.
        if (hit.drag_started) {
            parts.bin.drag = BinUi::Drag{f.id, true};
        } else if (hit.clicked) {
            open = f.id;
        }
        spots.push_back({r, f.id, f.name});
    }
    if (open) {
        state.bin.folder = open;
        state.bin.picked.clear();
    }
    // Rounded up to whole rows: 7 folders in 3 columns give (7 + 2) / 3 = 3. The items start below
    // that many rows.
    return k == 0 ? 0 : (k + grid.columns - 1) / grid.columns;
}

// A click on an item: Ctrl toggles it, Shift picks the run from the last picked one, else it alone.
void pick(Session& state, const std::vector<BinItem>& items, std::size_t at) {
    // The order of the ids matters: the last one is where a Shift click starts its run.
    auto& picked = state.bin.picked;
    const ImGuiIO& io = ImGui::GetIO();
    const std::string& id = items[at].id;
    if (io.KeyCtrl || io.KeySuper) {
        // std::erase returns how many it removed, so 0 means the item was not picked and is to be
        // added.
        if (std::erase(picked, id) == 0) {
            picked.push_back(id);
        }
        return;
    }
    if (io.KeyShift && !picked.empty()) {
        const auto last =
            std::find_if(items.begin(), items.end(), [&](const BinItem& i) { return i.id == picked.back(); });
        // The last picked item may be absent from the list passed in; there is no run to measure
        // then, and the picks stay as they are.
        if (last == items.end()) {
            return;
        }
        const auto from = static_cast<std::size_t>(last - items.begin());
        // The run works in both directions and includes both ends. With the last pick at 5 and a
        // click at 2 it covers 2 to 5 and adds 2, 3 and 4; ids already picked are skipped, so none
        // appears twice, and picks outside the run stay.
        for (std::size_t k = std::min(from, at); k <= std::max(from, at); ++k) {
            if (std::find(picked.begin(), picked.end(), items[k].id) == picked.end()) {
                picked.push_back(items[k].id);
            }
        }
        return;
    }
    picked = {id};
}

// The drag of an item begins: a picture or clip (with the other picked ones) towards the timeline, a sound towards
// the music lanes; either may also land on a bin folder.
void start_drag(Session& state, const Parts& parts, const std::vector<BinItem>& items, const BinItem& item) {
    // An item the session reports as missing starts no drag at all; the user gets the session's
    // message instead.
    if (auto missing = state.bin_item_missing(item)) {
        state.say(*missing);
        return;
    }
    // Set besides the timeline's or the lanes' own drag below, so one press can end in either
    // place. `drop` clears the others when a bin folder takes the item.
    parts.bin.drag = BinUi::Drag{item.id, false};
    if (const auto* v = item.visual()) {
        MediaDrag drag{*v, {}, {}};
        const auto& picked = state.bin.picked;
        // The other picks come along when the grabbed item is itself one of them; dragging an
        // unpicked item takes that item alone. They follow in the order of the list, not of
        // picking, and sounds are left out because they have no visual.
        if (picked.size() >= 2 && std::find(picked.begin(), picked.end(), item.id) != picked.end()) {
            for (const auto& other : items) {
                if (other.id != item.id && other.visual() != nullptr &&
                    std::find(picked.begin(), picked.end(), other.id) != picked.end()) {
                    drag.more.push_back(*other.visual());
                }
            }
        }
        parts.media_drag = std::move(drag);
        return;
    }
    // std::get throws if the source holds another type, so an item without a visual must have a
    // JSON object as its source here.
    parts.audio.drag = SoundDrag{std::get<json::Object>(item.source), std::nullopt, std::nullopt};
}

void thumb(const ui::Ui& ui, const tokens::Ed& ed, const Parts& parts, const BinItem& item, const ui::Rect& r,
           float icon) {
    ui::fill_rect(ui, r, ed.field, 6);
    if (const auto* v = item.visual()) {
        if (const auto source = kavro_core::media_views::thumbnail_of(*v)) {
            // While the cache has no texture to give, the tile keeps its plain background and a
            // later frame tries again.
            if (const auto tex = parts.media.thumb(ui.gui(), *source)) {
                // Cropped to fill the tile, the visible part centred.
                const float sx = r.width() / static_cast<float>(std::max(tex->width, 1));
                const float sy = r.height() / static_cast<float>(std::max(tex->height, 1));
                // The larger scale makes the picture cover the tile. For a 1920 x 800 texture on a
                // 120 x 80 tile the scales are 0.0625 and 0.1; at 0.1 the picture is 192 wide, of
                // which 120 / 192 = 0.625 shows, so u runs from 0.1875 to 0.8125 and v from 0 to
                // 1.
                const float s = std::max(sx, sy);
                const float du = std::min(1.0f, r.width() / (static_cast<float>(tex->width) * s)) / 2;
                const float dv = std::min(1.0f, r.height() / (static_cast<float>(tex->height) * s)) / 2;
                ui::image(ui, *tex, r, 0.5f - du, 0.5f - dv, 0.5f + du, 0.5f + dv, ui::WHITE, 6);
            }
        }
        // Ends here with or without a texture, so a picture or clip does not get the sound icon.
        return;
    }
    // A sound: its icon, or a pause sign while it plays on the preview stream.
    const bool playing = parts.audio.listen.playing(item.id);
    icons::paint(ui, ui::Rect::xywh(r.center_x() - icon / 2, r.center_y() - icon / 2, icon, icon),
                 playing ? "pause" : "audio-lines", playing ? ed.accent : ed.text_muted, icon);
}

// The In/Out bar under the previewed clip's tile.
void range_bar(const ui::Ui& ui, const tokens::Ed& ed, Session& state, const BinItem& item, const ui::Rect& tile) {
    const auto range = state.bin_range_of(item.id);
    const double d = item.duration;
    // Clips of 0.1 seconds or less get no bar, since In and Out are kept 0.1 apart. Written as a
    // negated comparison, the test also turns away a NaN length, and the divisions by `d` below
    // rely on that.
    if (!range || !(d > 0.1)) {
        return;
    }
    // Starts 22 below the tile, just clear of the 20 high caption.
    const ui::Rect track{tile.min_x, tile.max_y + 22, tile.max_x, tile.max_y + 30};
    ui::fill_rect(ui, track, ed.well, 4);
    const auto x_of = [&](double t) { return track.min_x + static_cast<float>(t / d) * track.width(); };
    ui::fill_rect(ui, {x_of(range->in), track.min_y, x_of(range->out), track.max_y}, ed.accent, 4);
    // Rounds to tenths of a second: 3.27 becomes floor(33.2) / 10 = 3.3.
    const auto snap = [](double t) { return std::floor(t * 10 + 0.5) / 10; };
    for (const bool out : {false, true}) {
        const float cx = x_of(out ? range->out : range->in);
        const ui::Rect handle{cx - 5, track.center_y() - 8, cx + 5, track.center_y() + 8};
        const auto hit =
            widgets::hit(ui, handle, ui.id_of("ed-bin-range", item.id, out), out ? "Out" : "In", widgets::Sense::Click);
        ui::fill_rect(ui, handle, ed.text_strong, 3);
        if (const auto p = ui::pointer(); p && (hit.dragged || hit.drag_started)) {
            // The pointer's place along the track becomes a time, held between 0 and the clip's
            // length when the pointer runs past an end. On a track 200 wide for a 20 second clip,
            // 55 from the left is 5.5 seconds.
            const double t = snap(std::clamp(d * (p->first - track.min_x) / track.width(), 0.0, d));
            bin_view::Range next = *range;
            if (out) {
                // The dragged end stops a tenth short of the other, so the ends cannot cross: with
                // In at 2.0, pulling Out back to 1.4 gives 2.1.
                next.out = std::max(t, snap(range->in + 0.1));
            } else {
                next.in = std::min(t, snap(range->out - 0.1));
            }
            state.set_bin_range(item.id, next);
        }
    }
    const auto clock = [](double t) {
        // Minutes, then seconds padded to four characters with one decimal: 83.46 reads 1:23.5 and
        // 5 reads 0:05.0.
        const auto m = static_cast<long long>(t / 60);
        return fmt::format("{}:{:04.1f}", m, t - static_cast<double>(m) * 60);
    };
    text(ui, widgets::CENTER, fmt::format("{} \u2013 {}", clock(range->in), clock(range->out)), 400, ed.text_muted,
         track.center_x(), track.min_y + 18, 10.5f);
    const auto& list = bf::bin_lists(state.doc.project.extra).media;
    const auto entry =
        std::find_if(list.begin(), list.end(), [&](const json::Value& e) { return bf::id_of(e) == item.id; });
    // Looks at the range stored in the bin's own entry, not at the one drawn above, so the clear
    // button appears when there is a stored value to remove.
    if (entry != list.end() && bf::facts_of(*entry).range) {
        const ui::Rect clear{tile.max_x - 18, track.min_y + 10, tile.max_x - 2, track.min_y + 26};
        if (view::icon_btn(ui, ed, clear, "x", "Clear In / Out", ed.text_strong, 10, true).clicked) {
            state.set_bin_range(item.id, std::nullopt);
        }
    }
}

// The remove and use buttons of a hovered tile or row.
void tile_buttons(const ui::Ui& ui, const tokens::Ed& ed, const BinItem& item, const ui::Rect& remove,
                  const ui::Rect& use, Pending& pending) {
    ui::fill_rect(ui, remove, ui::Color{0, 0, 0, 150}, 10);
    icons::paint(ui, ui::Rect::xywh(remove.center_x() - 5.5f, remove.center_y() - 5.5f, 11, 11), "x", ui::WHITE, 11);
    if (widgets::hit(ui, remove, ui.id_of("ed-tile-remove", item.id), "Delete " + item.title, widgets::Sense::Click)
            .clicked) {
        // A removal asked for here ends in delete_media, like the item menu's last row, and not in
        // the milder removal from the bin alone.
        pending.remove = item;
    }
    const std::string use_label = item.is_sound() ? fmt::format("Add {} to the Music track at the playhead", item.title)
                                                  : fmt::format("Add {}", item.title);
    // The hit test comes before the fill, so the hover colour is right in the same frame.
    const auto hit = widgets::hit(ui, use, ui.id_of("ed-tile-use", item.id), use_label, widgets::Sense::Click);
    ui::fill_rect(ui, use, hit.hovered ? ed.accent_pressed : ed.accent, 11);
    icons::paint_plus_mark(ui, use, ui::WHITE);
    if (hit.clicked) {
        pending.use = item;
    }
}

// The item in the preview counts as picked too, so its tile is marked even when the list of picks
// does not hold it.
bool picked(const Session& state, const BinItem& item) {
    const auto& p = state.bin.picked;
    return std::find(p.begin(), p.end(), item.id) != p.end() ||
           (state.preview && item.visual() && state.preview->visual.id == item.id);
}

// An item's row in list form: its thumbnail, title, kind, length and size; `lit` while hovered or picked.
void item_row_face(const ui::Ui& ui, const tokens::Ed& ed, const Parts& parts, const BinItem& item, const ui::Rect& r,
                   bool lit) {
    if (lit) {
        ui::fill_rect(ui, r, ed.control, 6);
    }
    thumb(ui, ed, parts, item, {r.min_x + 4, r.min_y + 4, r.min_x + 40, r.min_y + 28}, 14);
    const float name_x = r.min_x + 50;
    // The same sum as in items_view, which places the column titles: 274 is kept back from the
    // row's width, and the name column is at least 60. A row 500 wide puts the kind 226 + 6 = 232
    // right of the name. Change both places together, as well as the offsets 48 and 92.
    const float kind_x = name_x + std::max(r.width() - 274, 60.0f) + 6;
    text(ui, widgets::LEFT_CENTER, view::short_text(item.title, 26), 400, ed.text_strong, name_x, r.center_y(), 12);
    // Any kind other than video or audio reads as a photo.
    const std::string kind = item.kind == "video" ? "Video" : (item.kind == "audio" ? "Audio" : "Photo");
    text(ui, widgets::LEFT_CENTER, kind, 400, ed.text_soft, kind_x, r.center_y(), 11);
    text(ui, widgets::LEFT_CENTER, item.duration > 0 ? clock_text(item.duration) : "\u2014", 400, ed.text_soft,
         kind_x + 48, r.center_y(), 11);
    text(ui, widgets::LEFT_CENTER, bin_view::size_text(item.bytes), 400, ed.text_soft, kind_x + 92, r.center_y(), 11);
}

// An item's tile in grid form: its thumbnail, the picked ring, the mark of one in use, its length and title.
void item_tile_face(const ui::Ui& ui, const tokens::Ed& ed, const Parts& parts, const BinItem& item, const ui::Rect& r,
                    bool selected, bool in_use) {
    thumb(ui, ed, parts, item, r, 20);
    if (selected) {
        ui::stroke_rect(ui, r, ed.accent, 6, 2);
    }
    // Sounds get no check mark: the set of used ids is gathered from visuals alone.
    if (item.visual() && in_use) {
        ui::fill_rect(ui, {r.min_x + 4, r.min_y + 4, r.min_x + 18, r.min_y + 18}, ed.accent, 7);
        icons::paint(ui, ui::Rect::xywh(r.min_x + 6.5f, r.min_y + 6.5f, 9, 9), "check", ui::WHITE, 9);
    }
    if (item.duration > 0) {
        text(ui, widgets::LEFT_CENTER, clock_text(item.duration), 590, ui::WHITE, r.min_x + 6, r.max_y - 10, 10);
    }
    text(ui, widgets::LEFT_CENTER, view::short_text(item.title, 22), 400, ed.text, r.min_x + 2,
         r.max_y + CAPTION / 2 + 1, 11);
}

// One item in grid or list form; `r` is its tile (grid) or row (list).
void item_view(const ui::Ui& ui, const tokens::Ed& ed, Session& state, const Parts& parts,
               const std::vector<BinItem>& items, std::size_t k, const ui::Rect& r, bool list,
               const std::set<std::string, std::less<>>& used, Pending& pending) {
    const BinItem& item = items[k];
    const ui::Ui tile_ui = ui.child(item.id);
    // The tile's buttons take the pointer before the tile does, so they are drawn (and hit) first.
    const auto pointer = ui::pointer();
    const bool over = pointer && inside(r, *pointer) && inside(ui::visible_rect(), *pointer);
    const bool selected = picked(state, item);
    if (list) {
        item_row_face(ui, ed, parts, item, r, over || selected);
    } else {
        item_tile_face(ui, ed, parts, item, r, selected, used.contains(item.id));
    }
    // An item being dragged keeps its buttons after the pointer has left its tile.
    const bool dragging = parts.bin.drag && parts.bin.drag->id == item.id;
    if (over || dragging) {
        if (list) {
            tile_buttons(tile_ui, ed, item, {r.max_x - 50, r.center_y() - 10, r.max_x - 30, r.center_y() + 10},
                         {r.max_x - 25, r.center_y() - 11, r.max_x - 3, r.center_y() + 11}, pending);
        } else {
            tile_buttons(tile_ui, ed, item, {r.max_x - 24, r.min_y + 4, r.max_x - 4, r.min_y + 24},
                         {r.max_x - 26, r.max_y - 26, r.max_x - 4, r.max_y - 4}, pending);
        }
    }
    // In the grid, the previewed video gets its In/Out bar. It lies below the tile and outside
    // `r`, so the tile's own hit area does not cover its handles.
    if (!list && state.preview && item.visual() && state.preview->visual.id == item.id && item.kind == "video") {
        range_bar(tile_ui, ed, state, item, r);
    }
    const auto hit = widgets::hit(ui, r, ui.id_of("ed-tile", item.id), item.title, widgets::Sense::Click);
    if (hit.secondary_clicked && pointer) {
        // A right click on an unpicked item makes it the only pick, while one on a picked item
        // leaves the picks alone. Either way the menu acts on menu_item, a single id.
        if (std::find(state.bin.picked.begin(), state.bin.picked.end(), item.id) == state.bin.picked.end()) {
            state.bin.picked = {item.id};
        }
        parts.bin.menu = BinUi::Menu::Item;
        parts.bin.menu_item = item.id;
        parts.bin.menu_x = pointer->first;
        parts.bin.menu_y = pointer->second;
    }
    if (hit.drag_started) {
        start_drag(state, parts, items, item);
    } else if (hit.clicked) {
        pick(state, items, k);
        const ImGuiIO& io = ImGui::GetIO();
        // With Ctrl or Shift held a click changes the picks and nothing else; a plain click also
        // previews a picture or clip, or plays a sound. Both are left to `act`, after the list has
        // been drawn.
        if (!io.KeyCtrl && !io.KeyShift) {
            if (item.visual()) {
                pending.preview = item;
            } else if (item.is_sound()) {
                pending.listen = item;
            }
        }
    }
}

// The items of the open folder from `top` down; the height they take.
float items_view(const ui::Ui& ui, const tokens::Ed& ed, const Grid& grid, float top, Session& state,
                 const Parts& parts, const std::vector<BinItem>& items, Pending& pending) {
    // A reversed or upscaled copy on the timeline uses the bin item it was made from.
    std::set<std::string, std::less<>> used;
    const auto use = [&](const kavro_core::model::Visual& visual) {
        used.insert(visual.id);
        for (auto& id : kavro_core::edits::made_from_ids(visual)) used.insert(std::move(id));
    };
    // Both the cuts of the main track and the overlays count as use. A cut may have no visual, in
    // which case it adds nothing.
    for (const auto& cut : state.doc.project.items) {
        if (cut.shot().visual) {
            use(*cut.shot().visual);
        }
    }
    for (const auto& o : state.doc.overlays) {
        use(o.visual);
    }
    const ui::Rect seen = ui::visible_rect();
    if (parts.list) {
        // The first 24 are the line of column titles; ten rows then give a height of 24 + 10 * 36
        // = 384.
        float y = top + 24;
        const float x0 = grid.left + 50;
        const float kind_x = x0 + std::max(grid.width - 274, 60.0f) + 6;
        for (const auto& [label, x] : std::array<std::pair<std::string_view, float>, 4>{
                 {{"Name", x0}, {"Kind", kind_x}, {"Length", kind_x + 48}, {"File size", kind_x + 92}}}) {
            text(ui, widgets::LEFT_CENTER, label, 400, ed.text_muted, x, top + 12, 10.5f);
        }
        for (std::size_t k = 0; k < items.size(); ++k, y += ROW_STEP) {
            const ui::Rect r{grid.left, y, grid.left + grid.width, y + 32};
            // Rows out of view are skipped, but `y` still moves on, so the height returned covers
            // every item and the scroll range stays right.
            if (r.max_y >= seen.min_y && r.min_y <= seen.max_y) {
                item_view(ui, ed, state, parts, items, k, r, true, used, pending);
            }
        }
        return y - top;
    }
    // The In/Out bar of a previewed clip needs room under its row.
    for (std::size_t k = 0; k < items.size(); ++k) {
        const ui::Rect r = grid.cell(k, top);
        // Only tiles in view are drawn: a bin of thousands scrolls at the cost of what shows.
        if (r.max_y + CAPTION + 40 >= seen.min_y && r.min_y <= seen.max_y) {
            item_view(ui, ed, state, parts, items, k, r, false, used, pending);
        }
    }
    const std::size_t rows = (items.size() + grid.columns - 1) / grid.columns;
    // Rows are rounded up, and the last 40 leaves space for the In/Out bar under the bottom row: 7
    // items in 3 columns with a step of 115.5 take 3 * 115.5 + 40 = 386.5.
    return static_cast<float>(rows) * grid.step_y() + 40;
}

// Runs after the tiles are drawn, since using or deleting an item can change the very list they
// are drawn from. The requests are independent, and each absent one is skipped.
void act(const Services& host, Session& state, const Parts& parts, Pending& pending) {
    const double photo = kavro_editor::prefs::edit_settings(host.prefs.prefs()).photo_seconds;
    if (pending.use) {
        state.use_bin_item(*pending.use, photo);
    }
    if (pending.remove) {
        // The id leaves the picks first, so no pick points at a deleted item, and it has to be
        // read before the item is moved away on the lines below.
        std::erase(state.bin.picked, pending.remove->id);
        std::vector<BinItem> one;
        one.push_back(std::move(*pending.remove));
        state.delete_media(std::move(one));
    }
    if (pending.listen) {
        // A source of another type plays nothing here, where start_drag would throw.
        if (const auto* entry = std::get_if<json::Object>(&pending.listen->source)) {
            audio::listen_sound(state, parts.audio, pending.listen->id, *entry);
        }
    }
    if (pending.preview) {
        // The clip's file joins the cache's map once, so its small frames can be made off this thread.
        parts.media.add_visual(*pending.preview->visual());
        state.preview_visual(*pending.preview->visual(), pending.preview->id);
    }
}

// A drag inside the bin ends on release: onto a crumb or a folder tile it moves what was dragged there.
void drop(Session& state, const Parts& parts, const std::vector<DropSpot>& spots) {
    auto& drag = parts.bin.drag;
    const ImGuiIO& io = ImGui::GetIO();
    // The drag also ends when the button is simply up, which covers a release that no frame of
    // this window reported.
    if (!drag || !(io.MouseReleased[0] || !io.MouseDown[0])) {
        return;
    }
    // Copied before the reset, which empties the optional that `drag` refers to. From here the
    // bin's drag is over, whether or not anything takes it.
    const BinUi::Drag what = *drag;
    drag.reset();
    const auto p = ui::pointer();
    if (!p) {
        return;
    }
    // The first match wins, and the crumbs are in the list before the folder tiles, so a crumb
    // beats a tile scrolled underneath it.
    const auto spot = std::find_if(spots.begin(), spots.end(), [&](const DropSpot& s) { return inside(s.rect, *p); });
    // Released away from any folder: the timeline's or the lanes' own drag is left untouched, so
    // they can still take the item.
    if (spot == spots.end()) {
        return;
    }
    if (what.folder) {
        // A folder let go on its own tile is passed over in silence; the message is for a move the
        // session refuses.
        if (spot->folder != what.id && !state.bin_move_folder(what.id, spot->folder)) {
            state.say(NO_FOLDER_MOVE);
        }
        return;
    }
    if (state.bin_move({what.id}, spot->folder)) {
        parts.media_drag.reset();  // the timeline does not take it as well
        parts.audio.drag.reset();
        state.say("Moved to " + spot->name);
    }
}

}  // namespace

// Reads the project's stored lists, not the items on show, so a filter that hides everything does
// not make the bin empty, while a lone folder with nothing in it makes it not empty.
bool bin_is_empty(const Session& state) {
    const auto& lists = bf::bin_lists(state.doc.project.extra);
    return lists.media.empty() && lists.sounds.empty() && lists.folders.empty();
}

// Returns true when it has covered the picture with the preview, and false when there is none to
// show.
bool preview_layer(const ui::Ui& ui, const ui::Rect& picture, Session& state, const Parts& parts) {
    if (!state.preview) {
        return false;
    }
    // The preview gives way as soon as the editor's pick differs from the one it was opened with,
    // or the timeline plays.
    if (state.preview->pick != state.editing.pick || parts.playback.playing) {
        state.preview.reset();
        return false;
    }
    const auto& preview = *state.preview;
    ui::fill_rect(ui, picture, ui::Color{0, 0, 0, 255}, 4);
    std::optional<ui::Texture> tex;
    // The time depends on the clip's In/Out range and on how long ago the preview began. No time
    // means no moving frames, and the thumbnail stands in.
    const auto t = bin_view::preview_time(preview, state.bin_range_of(preview.visual.id),
                                          std::chrono::steady_clock::now() - preview.started);
    if (t) {
        tex = parts.media.frame(ui.gui(), preview.visual.id, *t);
    }
    // The still also fills in while the cache has no frame for this moment, so the picture does
    // not go black in between.
    if (!tex) {
        if (const auto source = kavro_core::media_views::thumbnail_of(preview.visual)) {
            tex = parts.media.thumb(ui.gui(), *source);
        }
    }
    if (tex) {
        // The smaller scale fits the whole picture inside, unlike the cropped tiles: 1920 x 1080
        // in 640 x 480 is drawn 640 x 360, with 60 of the black fill above and below.
        const float s = std::min(picture.width() / static_cast<float>(std::max(tex->width, 1)),
                                 picture.height() / static_cast<float>(std::max(tex->height, 1)));
        const float w = static_cast<float>(tex->width) * s;
        const float h = static_cast<float>(tex->height) * s;
        ui::image(ui, *tex,
                  {picture.center_x() - w / 2, picture.center_y() - h / 2, picture.center_x() + w / 2,
                   picture.center_y() + h / 2},
                  0, 0, 1, 1, ui::WHITE, 4);
    }
    const std::string_view badge = "Not in the video yet";
    const float bw = widgets::text_width(ui, badge, fonts::sf(590, 11.5f)) + 18;
    ui::fill_rect(ui, {picture.min_x + 10, picture.min_y + 10, picture.min_x + 10 + bw, picture.min_y + 32},
                  ui::Color{0, 0, 0, 153}, 11);
    text(ui, widgets::LEFT_CENTER, badge, 590, ui::WHITE, picture.min_x + 19, picture.min_y + 21, 11.5f);
    if (t) {
        // Asks for another frame in 33 ms, about 30 a second, while the preview has a time; a
        // still picture asks for none.
        ui.gui().window().repaint_after(std::chrono::milliseconds(33));
    }
    return true;
}

std::string clock_text(double seconds) {
    // Fractions are cut off and negative values count as 0: 75.9 reads 01:15. There is no hours
    // part, so 3725 reads 62:05.
    const auto whole = static_cast<long long>(std::max(seconds, 0.0));
    return fmt::format("{:02}:{:02}", whole / 60, whole % 60);
}

void bin_panel(const Services& host, const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& area, Session& state,
               const Parts& parts) {
    // Each press decides anew whether the bin has the focus: inside the panel sets it, anywhere
    // else takes it away.
    if (const auto p = ui::pointer(); p && ui::pointer_pressed()) {
        state.bin.focused = inside(area, *p);
    }
    header(host, ui, ed, area, state, parts);
    // A copy: a rename or move below writes the list while its tiles are drawn.
    const bf::Folders folders = bf::bin_lists(state.doc.project.extra).folders;
    // The open folder may have been deleted since the last frame, by its menu for one. Going back
    // to the top has to happen before the crumbs and tiles are laid out from that id.
    if (state.bin.folder && std::none_of(folders.begin(), folders.end(),
                                         [&](const bf::BinFolder& f) { return f.id == *state.bin.folder; })) {
        state.bin.folder.reset();
    }
    std::vector<DropSpot> spots;
    float top = area.min_y + HEADER;
    // Without folders there is no path to show, and the tiles move up into the crumbs' place.
    if (!folders.empty()) {
        top = crumbs(ui, ed, area, top, folders, state, spots);
    }
    const ui::Rect body{area.min_x, top, area.max_x, area.max_y};
    const auto scroll = ui::begin_scroll(ui, "ed-bin-scroll", body);
    const Grid grid = Grid::of(body);
    const std::size_t folder_rows = folder_tiles(scroll.ui, ed, grid, scroll.top, folders, state, parts, spots);
    // The items share the folders' grid and begin on a new row below them; with no folders they
    // begin at the top.
    const float items_top = scroll.top + static_cast<float>(folder_rows) * grid.step_y();
    const auto& items = state.bin_items();
    Pending pending;
    float height = items_top - scroll.top;
    // The text needs both lists to be empty; in a folder with sub-folders and no items, the tiles
    // stand without it.
    if (items.empty() && folder_rows == 0) {
        text(scroll.ui, widgets::CENTER, "Nothing here yet.", 400, ed.text_muted, body.center_x(), items_top + 40, 12);
    } else {
        height += items_view(scroll.ui, ed, grid, items_top, state, parts, items, pending);
    }
    ui::end_scroll(height);
    // Has to follow the crumbs and the folder tiles, which fill `spots` for this frame. `items` is
    // not read from here on, so the calls below are free to change the bin.
    drop(state, parts, spots);
    act(host, state, parts, pending);
    // Drawn last, so an open menu lies over the tiles, and a right click handled above opens its
    // menu in the same frame.
    menus(host, ui, ed, state, parts);
}

}  // namespace kavro_editor::editor::bin_panel
