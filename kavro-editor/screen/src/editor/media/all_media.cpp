/*
 * Draws the editor's media panel and carries out what is clicked in it. The panel function builds
 * the list for the chosen view, narrows it by search and kind, and draws it as tiles; clicks on a
 * tile's star or use button are noted in Asked and acted on once the grid is finished. What must
 * outlast a frame, such as the search text, the kind, the page size and a request to find a lost
 * file, lives in AllMediaUi. The serve function is the other half: it takes the drawn flag and the
 * relink request from that state, starts the file checks and opens the file dialog.
 */
#include "kavro_editor/editor/all_media.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "kavro_core/json.h"
#include "kavro_core/preferences.h"
#include "kavro_editor/editor/commands.h"
#include "kavro_editor/editor/dialogs.h"
#include "kavro_editor/editor/media.h"
#include "kavro_editor/editor/services.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/prefs.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::all_media {
namespace {

namespace json = kavro_core::json;
namespace media_views = kavro_core::media_views;
using kavro_core::model::Visual;
using media_views::KindFilter;

constexpr float PAD = 10;
constexpr float HEADER = 34;
// Used twice in the panel's height sums, once for the chips and once for the copy row. With HEADER
// at 34 the chips start 36 below the panel's top, the copy row 66 and the grid 106, so a change
// here moves everything under the search box.
constexpr float TOOLBAR = 34;
constexpr float GAP = 12;
// The least width a tile gets when the grid picks its column count. Tiles are then stretched to
// fill the row, so they are usually wider; a grid narrower than this still gets one column.
constexpr float MIN_TILE = 120;
constexpr float NAME_ROW = 20;
constexpr std::size_t NAME_CHARS = 22;

// The values are the numbers callers pass to panel as shown_view, which are cast straight to this
// type. A new view needs its own value here and a higher bound in panel's range check.
enum class View : std::uint8_t { All = 0, Favourites = 1, Made = 2 };

// The user's favourites as the preferences keep them (a list of visual records, newest first).
json::Array favourites_of(const prefs::Prefs& p) {
    // Text that does not parse, or whose top level is not an object, counts as having no
    // favourites, so damaged preferences leave the panel working.
    const auto kept = json::parse(p.kept);
    if (!kept || !kept->is_object()) {
        return {};
    }
    return kavro_core::preferences::favourites_of(kept->get_object());
}

void set_favourites(prefs::Prefs& p, json::Array list) {
    // The kept text is parsed again so that the other keys in the object survive; only the
    // favourites entry is replaced. If the text cannot be read as an object, a new one holding
    // just the favourites takes its place. This changes the preferences in memory only, and the
    // caller has to save them.
    auto kept = json::parse(p.kept);
    json::Object o = kept && kept->is_object() ? kept->get_object() : json::Object{};
    json::set(o, kavro_core::preferences::FAVOURITES, json::Value(std::move(list)));
    p.kept = json::to_text(o);
}

// What a click asked for, done after the tiles are drawn.
struct Asked {
    std::optional<Visual> use;
    std::optional<Visual> star;
};

// Both lists are needed because an empty result has two causes. When all is empty the view itself
// has nothing, and when only shown is empty the search or kind ruled everything out; empty_message
// words the two differently.
struct Lists {
    std::vector<Visual> all;    // the view's media before search and kind
    std::vector<Visual> shown;  // after them
};

Lists lists_of(const Session& state, View view, const std::vector<Visual>& favourites, const AllMediaUi& mui) {
    Lists out;
    if (view == View::Favourites) {
        out.all = favourites;
    } else {
        out.all = state.project_media();
        if (view == View::Made) {
            // Made media are a subset of the project's media, so they are narrowed here, before
            // the search. That way an empty list in this view means nothing was made, even if the
            // project holds other pictures.
            std::erase_if(out.all, [](const Visual& v) { return !media_views::is_made(v); });
        }
    }
    out.shown = media_views::filtered(out.all, mui.kind, mui.search);
    return out;
}

void header(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& area, AllMediaUi& mui) {
    const ui::Rect box{area.min_x + PAD, area.min_y + 6, area.max_x - PAD, area.min_y + HEADER - 4};
    ui::fill_rect(ui, box, ed.field, 8);
    icons::paint(ui, {box.min_x + 8, box.center_y() - 7, box.min_x + 22, box.center_y() + 7}, "search", ed.text_muted,
                 14);
    const ui::Rect field{box.min_x + 28, box.min_y, box.max_x - 8, box.max_y};
    const fonts::FontId font{12, "sf400"};
    const auto edit =
        widgets::text_edit(ui, field, ui.id_of("ed-media-search"), mui.search, font, ed.text, "Search media", false);
    // The hint is painted by hand over the empty field and goes away as soon as the field has
    // focus, before anything is typed.
    if (mui.search.empty() && !edit.focused) {
        widgets::paint_wrapped(ui, font, field.min_x, field.center_y() - 7, ed.text_muted, "Search media", 0);
    }
}

// The kind chips under the search box; a new kind starts the list from its first page again.
void kind_chips(const ui::Ui& ui, const tokens::Ed& ed, float x, float y, AllMediaUi& mui) {
    // A chip's position is its KindFilter value: the loop index is compared with mui.kind and cast
    // back to it on a click. Reordering these rows without the enum would make a chip filter by
    // the wrong kind.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 3> CHIPS = {{
        {"All", "layout-grid"},
        {"Photos", "image"},
        {"Clips", "film"},
    }};
    for (std::size_t k = 0; k < CHIPS.size(); ++k) {
        const auto& [label, icon] = CHIPS[k];
        const ui::Rect chip{x, y, x + 72, y + 24};
        const auto r = widgets::hit(ui, chip, ui.id_of("ed-media-kind", label), label, widgets::Sense::Click);
        const bool chosen = static_cast<std::size_t>(mui.kind) == k;
        ui::fill_rect(ui, chip, chosen ? ed.accent_soft : (r.hovered ? ed.control_hover : ed.control), 12);
        icons::paint(ui, {chip.min_x + 10, chip.center_y() - 6, chip.min_x + 22, chip.center_y() + 6}, icon,
                     chosen ? ed.accent_text : ed.text, 12);
        view::text(ui, widgets::LEFT_CENTER, label, 510, chosen ? ed.accent_text : ed.text, chip.min_x + 27,
                   chip.center_y(), 11.5F);
        if (r.clicked) {
            mui.kind = static_cast<KindFilter>(k);
            mui.shown = PAGE;
        }
        x = chip.max_x + 6;
    }
}

// Copying linked media in: the button while some media are linked, the share copied and a stop while it runs.
void copy_row(const ui::Ui& ui, const tokens::Ed& ed, float x, float y, float right, Session& state,
              const commands::Table& commands) {
    // A running copy is looked at before the linked count, so the progress and the Stop button
    // stay up even if the count drops to zero during the copy.
    const bool copying = state.media_work.copying();
    if (!copying && state.linked_count() == 0) {
        return;
    }
    if (copying) {
        // Progress is taken as a fraction and rounded to the nearest whole percent, so 0.426 shows
        // as 43%.
        const auto percent = static_cast<int>(std::lround(state.media_work.copy_progress() * 100));
        view::text(ui, widgets::LEFT_CENTER, fmt::format("Copying media into the project\u2026 {}%", percent), 400,
                   ed.text, x, y + 12, 11.5F);
        if (view::btn(ui, ed, {right - 64, y, right, y + 24}, "Stop", "x", "ed-media-copy-stop").clicked) {
            (void)commands.run(state, "stopCopyMediaIn");
        }
        // Asks for another frame soon, so the percentage keeps moving while the user does nothing.
        ui.gui().window().repaint_after(std::chrono::milliseconds(100));
        return;
    }
    if (view::btn(ui, ed, {x, y, std::min(right, x + 210), y + 24}, "Copy media into the project",
                  "hard-drive-download", "ed-media-copy-in")
            .clicked) {
        (void)commands.run(state, "copyMediaIn");
    }
}

void empty_message(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& area, View view, bool view_empty) {
    std::string_view words = "No picture or clip matches.";
    if (view_empty) {
        words = view == View::All          ? "No pictures."
                : view == View::Favourites ? "No favourites yet. Hover a picture or clip and click its star."
                                           : "Clips you reverse, merge or render, and sounds you separate or record, "
                                             "show here.";
    }
    widgets::paragraph(ui, words, fonts::FontId{12, "sf400"}, ed.text_muted, area.min_x + 20, area.min_y + 40,
                       area.width() - 40);
}

// The sounds the editor made, under the made media: a click picks the clip and moves the playhead to its start.
void processed_sounds(const ui::Ui& ui, const tokens::Ed& ed, const std::vector<media_views::ProcessedSound>& rows,
                      float x, float y, float width, Session& state) {
    view::text(ui, widgets::LEFT_TOP, "Sounds", 590, ed.text_strong, x, y, 12);
    y += 22;
    for (const auto& row : rows) {
        const ui::Rect r{x, y, x + width, y + 40};
        const auto hit = widgets::hit(ui, r, ui.id_of("ed-processed-sound", row.id), row.title, widgets::Sense::Click);
        const bool picked = state.editing.pick.music == row.id;
        ui::fill_rect(ui, r, picked ? ed.accent_soft : (hit.hovered ? ed.control_hover : ed.control), 6);
        icons::paint(ui, {r.min_x + 10, r.center_y() - 7, r.min_x + 24, r.center_y() + 7}, "audio-lines", ed.text, 14);
        view::text(ui, widgets::LEFT_CENTER, view::short_text(row.title, 34), 510, ed.text_strong, r.min_x + 32,
                   r.min_y + 13, 12);
        view::text(ui, widgets::LEFT_CENTER, row.kind, 400, ed.text_muted, r.min_x + 32, r.min_y + 28, 10.5F);
        // Rounded to whole seconds before it is split, so the two parts agree: 59.6 becomes 60 and
        // shows as 01:00, never 00:60.
        const auto seconds = static_cast<long long>(std::llround(row.length));
        view::text(ui, {widgets::HAlign::Right, widgets::VAlign::Center},
                   fmt::format("{:02}:{:02}", seconds / 60, seconds % 60), 400, ed.text, r.max_x - 10, r.center_y(),
                   11);
        if (hit.clicked) {
            state.editing.pick = edit::Pick::of_music(row.id);
            // The start is held inside the video, so a sound that begins at 12 seconds in a 10
            // second video moves the playhead to 10.
            state.seek(std::clamp(row.start, 0.0, state.length()));
        }
        y += 46;
    }
}

struct TileFacts {
    bool used = false;
    bool missing = false;
    bool favourite = false;
};

// The relink card over a tile whose file went missing: a mark and "Find file…".
void missing_card(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& thumb, const Visual& v, AllMediaUi& mui) {
    ui::fill_rect(ui, thumb, ed.base.times(0.8F), 5);
    icons::paint(ui, {thumb.min_x + 8, thumb.min_y + 8, thumb.min_x + 22, thumb.min_y + 22}, "triangle-alert", ed.amber,
                 14);
    view::text(ui, widgets::LEFT_CENTER, "File missing", 510, ed.amber, thumb.min_x + 26, thumb.min_y + 15, 11);
    const ui::Rect button{thumb.center_x() - 52, thumb.max_y - 34, thumb.center_x() + 52, thumb.max_y - 6};
    if (view::btn(ui, ed, button, "Find file\u2026", "file-search", fmt::format("relink-{}", v.id)).clicked) {
        // Only notes which visual is wanted. The file dialog is opened later by serve, which also
        // clears the request.
        mui.relink_target = v.id;
    }
}

}  // namespace

// Draws the notice and its button for one visual and returns the height they took, so the caller
// can move its next row down by that much. A visual that is not missing draws nothing and returns
// 0. The request goes out through relink_target, which is left untouched unless the button is
// clicked.
float relink_section(const ui::Ui& ui, const tokens::Ed& ed, const Session& state,
                     std::optional<std::string>& relink_target, const Visual& visual, float x, float y, float width) {
    if (!kavro_core::media_views::is_missing(state.doc.folder, visual)) return 0;
    constexpr std::string_view WORDS = "This visual could not be loaded. Pick another one below, or use your own file.";
    const fonts::FontId font = fonts::sf(400, 12);
    // The text starts 20 right of x, so its width is the section's less 22; the floor of 40 keeps
    // the wrap width positive in a very narrow section.
    const float wrap = std::max(width - 22, 40.0F);
    icons::paint(ui, {x, y, x + 14, y + 14}, "triangle-alert", ed.amber, 14);
    // Measured with the same font and wrap width as the painting below, so the button clears the
    // text however many lines it takes.
    const float text_h = widgets::wrapped_size(font, WORDS, wrap).second;
    widgets::readable(ui, {x + 20, y, x + 20 + wrap, y + text_h}, WORDS);
    widgets::paint_wrapped(ui, font, x + 20, y, ed.amber, WORDS, wrap);
    const ui::Rect button{x, y + text_h + 8, x + 104, y + text_h + 36};
    if (view::btn(ui, ed, button, "Find file\u2026", "file-search", fmt::format("relink-{}", visual.id)).clicked) {
        relink_target = visual.id;
    }
    // The text, a gap of 8, the button's 28 and 12 of space after it. For text 30 high the button
    // spans 38 to 66 and the result is 78. It has to change together with the button's rectangle.
    return text_h + 8 + 28 + 12;
}

namespace {

// Draws one tile and reports its clicks through asked and mui, without changing the project or the
// preferences. Later layers cover earlier ones, so the order matters: thumbnail, used mark, length
// and name, then either the missing card or the star and use buttons.
void tile(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, const Visual& v, const TileFacts& facts,
          AllMediaUi& mui, media::EditorMedia& media, Asked& asked) {
    const std::string name = media_views::tile_name(v);
    const ui::Rect thumb{rect.min_x, rect.min_y, rect.max_x, rect.max_y - NAME_ROW};
    // Only the hover is read from this result, so a click on the body of the tile does nothing
    // here; the small buttons do the work.
    const auto r = widgets::hit_below(ui, rect, ui.id_of("ed-all-tile", v.id), name);
    // The star and the use button stand over the tile and take the pointer from it: whether they show follows
    // where the pointer is, not the tile's own hover.
    const auto at = ui::pointer();
    const bool over = r.hovered || (at && rect.contains(at->first, at->second));
    // This fill stays visible as the placeholder when there is no thumbnail source or no texture
    // for it yet.
    ui::fill_rect(ui, thumb, ed.field, 5);
    if (const auto source = media_views::thumbnail_of(v)) {
        if (const auto texture = media.thumb(ui.gui(), *source)) {
            ui::image(ui, *texture, thumb, 0, 0, 1, 1, ui::WHITE, 5);
        }
    }
    if (facts.used) {
        ui::fill_rect(ui, {thumb.min_x + 4, thumb.min_y + 4, thumb.min_x + 18, thumb.min_y + 18}, ed.accent, 7);
        icons::paint(ui, {thumb.min_x + 5, thumb.min_y + 5, thumb.min_x + 17, thumb.min_y + 17}, "check", ui::WHITE,
                     10);
    }
    if (const auto seconds = media_views::clip_seconds(v)) {
        // The fraction is cut off, so a clip of 75.9 seconds shows as 01:15.
        const auto whole = static_cast<long long>(*seconds);
        view::text(ui, {widgets::HAlign::Right, widgets::VAlign::Center},
                   fmt::format("{:02}:{:02}", whole / 60, whole % 60), 590, ui::WHITE, thumb.max_x - 6,
                   thumb.min_y + 11, 10);
    }
    // The name is shortened only for display. The full name is still the label of the tile and
    // part of the labels of its buttons.
    view::text(ui, widgets::LEFT_CENTER, view::short_text(name, NAME_CHARS), 400, ed.text, rect.min_x,
               thumb.max_y + NAME_ROW / 2, 11);
    if (facts.missing) {
        missing_card(ui, ed, thumb, v, mui);
        // Leaving here keeps a tile with a lost file from offering a star or a use button; finding
        // the file is its one action.
        return;
    }
    // A favourite keeps its star in view at all times, while other media show one only under the
    // pointer. Media that may not be starred get none, even when hovered.
    if (media_views::may_star(v) && (facts.favourite || over)) {
        const ui::Rect star{thumb.max_x - 24, thumb.max_y - 24, thumb.max_x - 4, thumb.max_y - 4};
        const std::string label =
            fmt::format("{}: {}", facts.favourite ? "Remove from favourites" : "Add to favourites", name);
        const auto s = widgets::hit(ui, star, ui.id_of("ed-tile-fav", v.id), label, widgets::Sense::Click);
        ui::fill_rect(ui, star, ed.base.times(0.8F), 10);
        icons::paint(ui, {star.min_x + 4, star.min_y + 4, star.max_x - 4, star.max_y - 4}, "star",
                     facts.favourite ? ed.yellow : ui::WHITE, 12);
        if (s.clicked) {
            asked.star = v;
        }
    }
    if (over) {
        const ui::Rect plus{thumb.max_x - 26, thumb.min_y + 4, thumb.max_x - 4, thumb.min_y + 26};
        const auto u =
            widgets::hit(ui, plus, ui.id_of("ed-all-use", v.id), fmt::format("Use {}", name), widgets::Sense::Click);
        ui::fill_rect(ui, plus, ed.accent, 11);
        icons::paint_plus_mark(ui, plus, ui::WHITE);
        if (u.clicked) {
            asked.use = v;
        }
    }
}

// Puts the media into the video: after the last cut of an own project, else onto the picked cut.
void use_visual(const Services& host, Session& state, Visual v) {
    const double photo = prefs::edit_settings(host.prefs.prefs()).photo_seconds;
    if (kavro_core::model::is_own(state.doc.project)) {
        std::vector<Visual> one;
        one.push_back(std::move(v));
        state.add_to_own_video(std::move(one), std::nullopt, photo);
        return;
    }
    if (!state.editing.pick.cut) {
        state.say("Select a cut first.");
        return;
    }
    state.apply_visual(*state.editing.pick.cut, std::move(v));
}

void toggle_star(const Services& host, Session& state, const Visual& v) {
    auto& p = host.prefs.prefs();
    // An empty result means the change was refused and nothing is stored. If the visual may be
    // starred, the refusal is put down to the limit and the user is told; otherwise it passes
    // silently.
    auto changed = media_views::toggle_favourite(favourites_of(p), v);
    if (!changed) {
        if (media_views::may_star(v)) {
            state.say(fmt::format("At most {} favourites.", media_views::MAX_FAVOURITES));
        }
        return;
    }
    set_favourites(p, std::move(*changed));
    // The list has only been changed in memory up to here, so the save must come after
    // set_favourites.
    host.prefs.save();
}

}  // namespace

namespace {

using IdSet = std::set<std::string, std::less<>>;

// The shown media as tiles, a page at a time, with a button for the next page under them. Returns where the tiles
// end.
float tile_grid(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& grid, const std::vector<Visual>& shown,
                const Session& state, const IdSet& favourite_ids, AllMediaUi& mui, media::EditorMedia& media,
                Asked& asked) {
    const auto used = media_views::used_ids(state.doc.project.items, state.doc.overlays);
    // This is the set media_work already holds, so drawing the grid does not look at the files
    // itself. It can lag behind the disk until the next check that serve starts.
    const auto& missing = state.media_work.missing();
    const float w = grid.width();
    // Adding one GAP to the width makes up for the last column having none after it. At a width of
    // 300 this is 312 / 132, so 2 columns, each (300 - 12) / 2 = 144 wide. The minimum of 1
    // matters because columns is a divisor below.
    const std::size_t columns = std::max<std::size_t>(1, static_cast<std::size_t>((w + GAP) / (MIN_TILE + GAP)));
    const float tile_w = (w - static_cast<float>(columns - 1) * GAP) / static_cast<float>(columns);
    // Keeps the thumbnails at one fixed shape whatever the width; a tile 144 wide gets a thumbnail
    // about 96 high.
    const float thumb_h = tile_w * 85.7F / 128.6F;
    const float pitch = thumb_h + NAME_ROW + GAP;
    const std::size_t count = std::min(shown.size(), mui.shown);
    float bottom = grid.min_y;
    ui::push_clip(ui, grid);
    for (std::size_t k = 0; k < count; ++k) {
        const float top = grid.min_y + static_cast<float>(k / columns) * pitch;
        // Rows that start below the grid are skipped, along with all that follow. A row that
        // starts inside and runs past the end is still drawn and cut by the clip, so bottom
        // follows the last row drawn and may lie below the grid.
        if (top > grid.max_y) {
            break;
        }
        const float left = grid.min_x + static_cast<float>(k % columns) * (tile_w + GAP);
        const Visual& v = shown[k];
        const TileFacts facts{used.contains(v.id), missing.contains(v.id), favourite_ids.contains(v.id)};
        tile(ui, ed, {left, top, left + tile_w, top + thumb_h + NAME_ROW}, v, facts, mui, media, asked);
        bottom = top + pitch;
    }
    ui::pop_clip(ui);
    if (shown.size() > count && bottom + 28 <= grid.max_y + 28) {
        const float y = std::min(bottom, grid.max_y - 28);
        const std::string more = fmt::format("Show {} more", shown.size() - count);
        if (view::btn(ui, ed, {grid.center_x() - 70, y, grid.center_x() + 70, y + 28}, more, std::nullopt,
                      "ed-media-more")
                .clicked) {
            mui.shown += PAGE;
        }
    }
    return bottom;
}

}  // namespace

void panel(const Services& host, const ui::Ui& root, const tokens::Ed& ed, const ui::Rect& rect, Session& state,
           AllMediaUi& mui, media::EditorMedia& media, const commands::Table& commands, std::uint8_t shown_view) {
    // Must come before the cast, and before drawn is set: a number that is not one of the views
    // draws nothing and does not make serve check files.
    if (shown_view > 2) {
        return;
    }
    const auto view = static_cast<View>(shown_view);
    mui.drawn = true;
    const ui::Ui ui = root.child("ed-all-media");
    const auto favourite_list = media_views::sanitize_favourites(favourites_of(host.prefs.prefs()));
    // Ids only, so that each tile can look up its star without walking the favourites list.
    std::set<std::string, std::less<>> favourite_ids;
    for (const auto& f : favourite_list) {
        favourite_ids.insert(f.id);
    }

    // The search box and the chips are drawn before the lists are built, so a chip clicked in this
    // frame already filters the tiles drawn below it.
    header(ui, ed, rect, mui);
    kind_chips(ui, ed, rect.min_x + PAD, rect.min_y + HEADER + 2, mui);
    copy_row(ui, ed, rect.min_x + PAD, rect.min_y + HEADER + TOOLBAR - 2, rect.max_x - PAD, state, commands);
    const ui::Rect grid{rect.min_x + PAD, rect.min_y + HEADER + 2 * TOOLBAR + 4, rect.max_x - PAD, rect.max_y - PAD};

    const Lists lists = lists_of(state, view, favourite_list, mui);
    // The sounds come straight from the project's music and ignore the search and the kind. In the
    // made view they are therefore listed even when no tile matches, and the empty message appears
    // only when there are no sounds either.
    const auto sounds = view == View::Made ? media_views::processed_sounds(state.doc.music)
                                           : std::vector<media_views::ProcessedSound>{};
    if (lists.shown.empty()) {
        if (sounds.empty()) {
            empty_message(ui, ed, grid, view, lists.all.empty());
        } else {
            processed_sounds(ui, ed, sounds, grid.min_x, grid.min_y, grid.width(), state);
        }
        return;
    }
    Asked asked;
    const float bottom = tile_grid(ui, ed, grid, lists.shown, state, favourite_ids, mui, media, asked);
    if (!sounds.empty()) {
        processed_sounds(ui, ed, sounds, grid.min_x, bottom + 8, grid.width(), state);
    }
    // Done after the grid, since these calls can change the project and the favourites that the
    // tiles were being drawn from.
    if (asked.use) {
        use_visual(host, state, std::move(*asked.use));
    }
    if (asked.star) {
        toggle_star(host, state, *asked.star);
    }
}

// Does the work that follows from drawing: collects finished jobs, starts file checks and handles
// a relink request. It relies on panel having set mui.drawn since the last call.
void serve(const Services& host, Session& state, AllMediaUi& mui) {
    auto& work = state.media_work;
    if (work.poll(state)) {
        host.gui.window().repaint_after(std::chrono::milliseconds(0));
    }
    // The files of a shown view are looked at again after each edit and every few seconds, on a job.
    const bool drawn = std::exchange(mui.drawn, false);
    const auto now = state.clock();
    // One check runs at a time. The edit count is stored as the check starts, so an edit made
    // meanwhile is not lost: if a check began at edit 7 and edit 8 comes during it, the counts
    // differ once it ends and another check starts.
    if (drawn && !work.checking() &&
        (mui.checked_edit != state.editing.edit_count || !mui.checked_at || now - *mui.checked_at >= RECHECK_EVERY)) {
        mui.checked_edit = state.editing.edit_count;
        mui.checked_at = now;
        work.check(state.doc.folder, state.project_media(), host.gui.window().waker());
    }
    if (drawn && (work.checking() || work.relinking())) {
        host.gui.window().repaint_after(std::chrono::milliseconds(100));
    }
    // The request is cleared before the dialog opens, so one click opens it once. Picking no file
    // drops the request, and the user has to click the button again.
    if (auto id = std::exchange(mui.relink_target, std::nullopt)) {
        const auto files = host.dialogs.pick_media();
        if (files.empty()) {
            return;
        }
        const media_work::MediaWork::Uses uses{state.doc.project.items, state.doc.overlays};
        // Only the first picked file is used. A false result means no relink was started; the user
        // is told so, and the request is not kept for later.
        if (!work.start_relink(state.doc.folder, std::move(*id), files.front(), uses, host.gui.window().waker())) {
            state.say("A file is being read already.");
        }
    }
}

}  // namespace kavro_editor::editor::all_media
