// The Captions tab: its side navigation, the pages that make captions (typed lines, caption files), the template
// list, caption files out and the find and replace bar; the rows list is in rows.cpp.
#include "kavro_editor/editor/captions/tab.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <utility>

#include "kavro_core/fsx.h"
#include "kavro_editor/editor/captions/actions.h"
#include "kavro_editor/editor/captions/panel.h"
#include "kavro_editor/editor/captions/presets.h"
#include "kavro_editor/editor/captions/shelves.h"
#include "kavro_editor/editor/captions/tiles.h"
#include "kavro_editor/editor/dialogs.h"
#include "kavro_editor/editor/effect_clips.h"
#include "kavro_editor/editor/services.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/side_nav.h"
#include "kavro_editor/editor/timeline/paint.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/widgets.h"
#include "kavro_text/captions/languages.h"
#include "kavro_text/captions/settings.h"
#include "kavro_text/captions/templates.h"
#include "kavro_text/live.h"

namespace kavro_editor::editor::captions::tab {
namespace {

namespace fs = std::filesystem;
using view::btn;
using view::text;

constexpr float TAB_PAD = 10;

// The caption file formats offered for export: extension, label, what it is for.
struct Format {
    std::string_view ext;
    std::string_view label;
    std::string_view about;
};
constexpr std::array<Format, 7> FORMATS = {{
    {"srt", "SRT", "With times \u2014 for players and YouTube"},
    {"vtt", "WebVTT", "For the web, YouTube and Vimeo"},
    {"ttml", "TTML (IMSC1)", "For Netflix, Amazon and broadcast"},
    {"scc", "SCC (CEA-608)", "US TV closed captions, 29.97 fps"},
    {"stl", "EBU STL", "European TV subtitles"},
    {"dfxp", "DFXP", "Older TTML, for Flash-era and some broadcasters"},
    {"txt", "TXT", "Just the words, a caption a line"},
}};

// Every extension the caption readers take.
const std::vector<std::string> READ_EXTENSIONS = {"srt", "vtt", "ttml", "xml", "dfxp", "scc",
                                                  "mcc", "stl", "lrc",  "ass", "ssa"};

// Asks for a caption file and reads it on a job: a large file is parsed off the UI thread.
void start_read(const Services& host, CaptionsUi& cui) {
    kavro_os::dialogs::Request request;
    request.kind = kavro_os::dialogs::Kind::Open;
    request.title = "Import captions";
    request.filters = {{"Captions", READ_EXTENSIONS}};
    const std::vector<fs::path> picked = host.dialogs.ask(request);
    if (auto problem = host.dialogs.take_problem()) {
        host.toasts.toast(*problem, false);
        return;
    }
    if (picked.empty()) {
        return;
    }
    auto done = std::make_shared<kavro_core::work::Channel<tl::expected<CaptionRead, commands::CommandError>>>();
    const fs::path file = picked.front();
    auto& ui = cui;
    ui.reading.reset();
    ui.reading.emplace();
    ui.reading->track = ui.track;
    ui.reading->done = done;
    ui.reading->job = kavro_core::work::Job(
        [file, done] {
            std::error_code ec;
            if (!fs::is_regular_file(file, ec)) {
                done->send(tl::make_unexpected(commands::CommandError{"That caption file can't be opened."}));
                return;
            }
            if (fs::file_size(file, ec) > MAX_CAPTION_FILE_BYTES) {
                done->send(
                    tl::make_unexpected(commands::CommandError{"That caption file is too large (64 MB at most)."}));
                return;
            }
            const auto bytes = kavro_core::fsx::read_file(file, MAX_CAPTION_FILE_BYTES);
            if (!bytes) {
                done->send(tl::make_unexpected(commands::CommandError{"That caption file can't be opened."}));
                return;
            }
            done->send(read_cues(*bytes, file.filename().string()));
        },
        host.gui.window().waker());
}

// Takes the file read on the job, when it is done: its cues go into the track it was asked for.
void take_read(Session& state, CaptionsUi& cui) {
    auto& reading = cui.reading;
    if (!reading) {
        return;
    }
    auto got = reading->done->try_receive();
    if (!got) {
        return;
    }
    const std::size_t track = reading->track;
    reading.reset();
    if (!*got) {
        state.say(got->error().sentence);
        return;
    }
    (void)import_cues(state, track, (*got)->cues, (*got)->left_out);
}

void export_now(const Services& host, Session& state, const CaptionsUi& cui, std::string_view ext) {
    auto out = export_text(state, cui.track, ext);
    if (!out) {
        state.say(out.error().sentence);
        return;
    }
    const auto where = host.dialogs.save_captions(out->name, ext);
    if (auto problem = host.dialogs.take_problem()) {
        host.toasts.toast(*problem, false);
        return;
    }
    if (!where) {
        return;
    }
    if (auto written = kavro_core::fsx::atomic_write(*where, out->bytes); !written) {
        state.say(fmt::format("The captions couldn't be saved: {}", written.error().text));
        return;
    }
    state.say(out->unheld.empty() ? fmt::format("Saved {}.", where->filename().string())
                                  : fmt::format("Saved {}. {}", where->filename().string(), out->unheld));
}

// The room the controls leave the rows list when the page is short (its count line and three rows, and the
// picked row's edit bar): they scroll within the rest, never less than 120 points.
constexpr float ROWS_ROOM = ROWS_HEAD + 3 * ROW_STEP + 8;
// The width a scroll bar takes at the right of a scrolling section.
constexpr float SCROLL_BAR = 12;

// Local captions: the shown track out in each format, and a caption file in. In a short panel the controls scroll
// within their section and the rows keep room for three.
float local_page(const Services& host, const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& area, Session& state,
                 CaptionsUi& cui) {
    // The title, the export buttons two a row (rows 36 points apart), the import button 8 points under the last
    // row, a margin.
    constexpr float CONTENT = 38 + static_cast<float>((FORMATS.size() + 1) / 2) * 36 + 28 + 10;
    const float rows_room = ROWS_ROOM + (state.editing.pick.caption_row ? EDIT_BAR + EDIT_GAP : 0);
    // Never past the page's bottom: the language row's forms can take most of the panel.
    const float height =
        std::min({CONTENT, std::max(area.height(), 0.0F), std::max(area.height() - rows_room, 120.0F)});
    if (height < 28) {
        return area.min_y + height;
    }
    const auto scroll = ui::begin_scroll(ui, "ed-cap-local", {area.min_x, area.min_y, area.max_x, area.min_y + height});
    const ui::Ui& in = scroll.ui;
    const float x = scroll.left + TAB_PAD;
    const float right = scroll.left + area.width() - TAB_PAD - (CONTENT > height ? SCROLL_BAR : 0);
    const float top = scroll.top;
    text(in, widgets::LEFT_CENTER, "Caption file", 590, ed.text_strong, x, top + 19, 12.5F);
    const bool on = rows_of(state, cui).on;
    const float half = (right - x - 8) / 2;
    float y = top + 38;
    for (std::size_t k = 0; k < FORMATS.size(); ++k) {
        const Format& f = FORMATS[k];
        const float left = k % 2 == 0 ? x : x + half + 8;
        const auto r = button(in, ed, {left, y, left + half, y + 28}, fmt::format("Export {}", f.label),
                              fmt::format("ed-{}-export", f.ext), false, on);
        if (r.hovered) {
            ui::tooltip(in, f.about);
        }
        if (r.clicked) {
            export_now(host, state, cui, f.ext);
        }
        if (k % 2 == 1 || k + 1 == FORMATS.size()) {
            y += 36;
        }
    }
    const bool busy = cui.reading.has_value();
    const auto import = button(in, ed, {x, y, x + 120, y + 28}, busy ? "Reading\u2026" : "Import file\u2026",
                               "ed-srt-import", false, true);
    if (import.hovered) {
        ui::tooltip(in, std::string(IMPORT_HINT));
    }
    if (import.clicked && !busy) {
        start_read(host, cui);
    }
    ui::end_scroll(CONTENT);
    return area.min_y + height;
}

// Enter manually: each typed line becomes a caption from the frame shown at the playhead on.
float manual_page(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& area, Session& state, CaptionsUi& cui) {
    const float x = area.min_x + TAB_PAD;
    const float right = area.max_x - TAB_PAD;
    float y = area.min_y + 8;
    text(ui, widgets::LEFT_CENTER, "Enter captions", 590, ed.text_strong, x, y + 8, 12.5F);
    y += 24;
    // The box takes the room down to the button's row, within bounds.
    const float height = std::clamp(area.max_y - 56 - y, 80.0F, 220.0F);
    const ui::Rect box{x, y, right, y + height};
    ui::fill_rect(ui, box, ed.field, 6);
    (void)widgets::text_area(ui, {box.min_x + 6, box.min_y + 6, box.max_x - 6, box.max_y - 6}, ui.id_of("ed-cap-typed"),
                             cui.typed, fonts::FontId{12.5F, "sf400"}, ed.text, ed.text_muted, "Enter captions",
                             "One caption a line\u2026");
    if (const auto at = ui::pointer(); at && box.contains(at->first, at->second)) {
        ui::tooltip(ui, "Each line becomes a caption from the playhead on; captions already there give way.");
    }
    y = box.max_y + 8;
    const bool blank = cui.typed.find_first_not_of(" \t\r\n") == std::string::npos;
    if (button(ui, ed, {right - 110, y, right, y + 28}, "Add captions", "ed-cap-manual-add", true, !blank).clicked) {
        if (add_manual_captions(state, cui.track, cui.typed, state.playhead_frame_start())) {
            cui.typed.clear();
        }
    }
    return y + 40;
}

}  // namespace

namespace {

namespace sh = shelves;

// Place `k` of a shelf's grid from (x, y), tiles `w` wide.
ui::Rect cell(float x, float y, float w, std::size_t columns, std::size_t k) {
    const float tx = x + (w + 8) * static_cast<float>(k % columns);
    const float ty = y + (w + 26) * static_cast<float>(k / columns);
    return {tx, ty, tx + w, ty + w + 20};
}

// A tile's ground, its picture (its letters until the picture is drawn; nothing for a look that cannot be read),
// its name under it and, when chosen, its outline.
void tile_face(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& tile, bool hovered, bool chosen,
               const std::optional<std::optional<ui::Texture>>& picture, std::string_view name) {
    ui::fill_rect(ui, tile, hovered ? ed.control_hover : ed.control, 8);
    if (chosen) {
        ui::stroke_rect(ui, tile, ed.accent, 8, 2);
    }
    if (picture && !paint_tile(ui, *picture, {tile.min_x + 4, tile.min_y + 4, tile.max_x - 4, tile.max_y - 22})) {
        text(ui, widgets::CENTER, "Aa", 700, ed.text_strong, tile.center_x(), tile.min_y + (tile.height() - 20) / 2,
             15);
    }
    text(ui, widgets::CENTER, view::short_text(name, 14), 400, ed.text_muted, tile.center_x(), tile.max_y - 11, 10.5F);
}

// The user's caption presets, newest first: a click gives the track the preset's look, its "x" removes it. The
// bottom of the grid.
float yours(const ui::Ui& ui, const tokens::Ed& ed, Session& state, CaptionsUi& cui, CaptionTiles& shelf, float x,
            float y, float w, std::size_t columns) {
    namespace cp = captions::presets;
    auto& stored = cui.presets;
    std::vector<cp::CaptionPreset> list = cp::presets_of(stored.lists);
    float bottom = y;
    for (std::size_t k = 0; k < list.size(); ++k) {
        const cp::CaptionPreset& p = list[k];
        const ui::Rect tile = cell(x, y, w, columns, k);
        bottom = tile.max_y;
        // The tile lies under its remove button, which takes the pointer from it.
        const auto r = widgets::hit_below(ui, tile, ui.id_of("ed-cap-preset", p.id), p.name);
        const auto look = cp::settings_of(p);
        // A preset whose look cannot be read keeps its cell, empty.
        std::optional<std::optional<ui::Texture>> picture;
        if (look) {
            picture = shelf.tile(fmt::format("yours:{}", p.id), TileOf{*look, std::nullopt, 0.45});
        }
        tile_face(ui, ed, tile, r.hovered, false, picture, p.name);
        const ui::Rect cross{tile.max_x - 18, tile.min_y + 2, tile.max_x - 2, tile.min_y + 18};
        const auto remove =
            view::icon_btn(ui, ed, cross, "x", fmt::format("Remove {}", p.name), ed.text_muted, 12, true);
        if (remove.clicked) {
            cp::remove(list, p.id);
            stored = {cp::list_value(list), true};
            return bottom;
        }
        if (r.clicked && look) {
            const std::size_t track = cui.track;
            if (const auto applied = cp::apply(captions::settings_of(state, track), p)) {
                (void)change_settings(state, track, *applied, fmt::format("Caption style: {}", p.name));
            }
        }
    }
    return bottom;
}

// The text looks the captions can be drawn in, after "The style's own look"; the bottom of the grid.
float looks(const ui::Ui& ui, const tokens::Ed& ed, Session& state, CaptionsUi& cui, CaptionTiles& shelf,
            const kavro_text::live::TextWorld& world, float x, float y, float width, float w, std::size_t columns) {
    const auto settings = captions::settings_of(state, cui.track);
    if (button(ui, ed, {x, y, x + std::min(width, 200.0F), y + 28}, "The style's own look", "ed-cap-look-none",
               !settings.text_look, true)
            .clicked) {
        (void)set_text_look(state, cui.track, std::nullopt);
    }
    y += 38;
    float bottom = y;
    const auto& all = world.catalogue->looks;
    for (std::size_t k = 0; k < all.size(); ++k) {
        const auto& look = all[k];
        const ui::Rect tile = cell(x, y, w, columns, k);
        bottom = tile.max_y;
        const auto r = widgets::hit(ui, tile, ui.id_of("ed-cap-look", look.id), look.name, widgets::Sense::Click);
        auto drawn = settings;
        drawn.on = true;
        drawn.text_look = look.id;
        tile_face(ui, ed, tile, r.hovered, settings.text_look == look.id,
                  shelf.tile(fmt::format("look:{}", look.id), TileOf{drawn, std::nullopt, 0.45}), look.name);
        if (r.clicked) {
            (void)set_text_look(state, cui.track, look.id);
        }
    }
    return bottom;
}

}  // namespace

std::vector<shelves::Shelf> listed_shelves(Session& state, CaptionsUi& cui) {
    const auto listed = sh::template_shelves(!captions::presets::presets_of(cui.presets.lists).empty());
    // The track's settings (with all its words) are read only when the open shelf has to be repaired.
    if (std::none_of(listed.begin(), listed.end(), [&](const sh::Shelf& s) { return s.id == cui.shelf; })) {
        std::optional<std::string_view> group;
        const auto world = kavro_text::live::world();
        const auto settings = captions::settings_of(state, cui.track);
        if (world) {
            group = sh::group_of(*world->captions->find(settings.template_id));
        }
        cui.shelf = sh::repaired(cui.shelf, listed, group);
    }
    return listed;
}

namespace {

// The library's templates of this shelf not on this computer; one without a group is filed as a template without one
// is.
std::vector<const kavro_text::live::Waiting*> waiting_on_shelf(const kavro_text::live::TextWorld& world,
                                                               std::string_view shelf) {
    std::vector<const kavro_text::live::Waiting*> waiting;
    if (world.catalogue) {
        for (const auto& item : world.catalogue->waiting_captions) {
            if ((item.group.empty() ? sh::KAVRO : std::string_view(item.group)) == shelf) {
                waiting.push_back(&item);
            }
        }
    }
    return waiting;
}

// A template shelf's tiles: the kept templates, then the waiting ones, whose click fetches one and the track takes it
// once it is here. The bottom of the last tile.
float template_shelf_tiles(const ui::Ui& ui, const ui::Ui& in, const tokens::Ed& ed, Session& state, CaptionsUi& cui,
                           CaptionTiles& shelf, const kavro_text::live::TextWorld& world, float x, float grid_top,
                           float w, std::size_t columns) {
    namespace templates = kavro_text::captions::templates;
    std::vector<templates::TemplatePtr> all = {templates::plain_template()};
    for (const auto& t : world.captions->templates()) {
        all.push_back(t);
    }
    const auto settings = captions::settings_of(state, cui.track);
    const std::string current = settings.on ? settings.template_id : std::string();
    const auto kept = sh::on_shelf(all, cui.shelf);
    const auto waiting = waiting_on_shelf(world, cui.shelf);
    float bottom = grid_top;
    if (kept.empty() && waiting.empty()) {
        text(in, widgets::LEFT_CENTER, "None kept on this computer yet", 400, ed.text_muted, x, grid_top + 17, 12);
        grid_top += 30;
        bottom = grid_top;
    }
    for (std::size_t k = 0; k < kept.size(); ++k) {
        const auto& t = *kept[k];
        const ui::Rect tile = cell(x, grid_top, w, columns, k);
        bottom = tile.max_y;
        const std::string name = t.name.empty() ? t.id : t.name;
        const auto r = widgets::hit(in, tile, in.id_of("ed-cap-template", t.id), name, widgets::Sense::Click);
        tile_face(in, ed, tile, r.hovered, t.id == current,
                  shelf.tile(fmt::format("style:{}", t.id), TileOf{t.id, std::nullopt, 0.45}), name);
        if (r.hovered && !t.about.empty()) {
            ui::tooltip(in, t.about);
        }
        if (r.clicked) {
            (void)pick_style(state, cui.track, t.id, name);
        }
    }
    cui.waiting_pictures->pump(ui.gui());
    for (std::size_t k = 0; k < waiting.size(); ++k) {
        const auto& item = *waiting[k];
        const ui::Rect tile = cell(x, grid_top, w, columns, kept.size() + k);
        bottom = tile.max_y;
        if (waiting_tile(in, ed, *cui.waiting_pictures, tile, fmt::format("style:{}", item.id), item, cui.library,
                         "caption")) {
            fetch_waiting(cui.library, state, "caption", item,
                          [track = cui.track, id = item.id, name = item.name](Session& s) {
                              (void)pick_style(s, track, id, name);
                          });
        }
    }
    return bottom;
}

}  // namespace

void templates(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& area, Session& state, CaptionsUi& cui) {
    const auto listed = listed_shelves(state, cui);
    const auto open = std::find_if(listed.begin(), listed.end(), [&](const sh::Shelf& s) { return s.id == cui.shelf; });
    const auto scroll = ui::begin_scroll(ui, fmt::format("ed-cap-shelf:{}", cui.shelf), area);
    const float x = scroll.left + TAB_PAD;
    const float width = area.width() - 2 * TAB_PAD;
    text(scroll.ui, widgets::LEFT_CENTER, open != listed.end() ? open->title : std::string_view(), 590, ed.text_strong,
         x, scroll.top + 12 + 7, 12.5F);
    const float grid_top = scroll.top + 28;
    const auto world = kavro_text::live::world();
    if (!world) {
        text(scroll.ui, widgets::LEFT_CENTER, "Reading the library\u2026", 400, ed.text_muted, x, grid_top + 17, 12);
        ui::end_scroll(grid_top + 40 - scroll.top);
        return;
    }
    const auto [columns, w] = sh::grid(width);
    CaptionTiles& shelf = tiles_of(ui, cui.tiles);
    float bottom = grid_top;
    if (cui.shelf == sh::YOURS) {
        bottom = yours(scroll.ui, ed, state, cui, shelf, x, grid_top, w, columns);
    } else if (cui.shelf == sh::LOOKS) {
        bottom = looks(scroll.ui, ed, state, cui, shelf, *world, x, grid_top, width, w, columns);
    } else {
        bottom = template_shelf_tiles(ui, scroll.ui, ed, state, cui, shelf, *world, x, grid_top, w, columns);
    }
    ui::end_scroll(bottom - scroll.top + 10);
}

namespace {

// The find and replace bar over the rows; its height.
float find_bar(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& area, Session& state, CaptionsUi& cui) {
    const float x = area.min_x + TAB_PAD;
    const float right = area.max_x - TAB_PAD;
    const float y = area.min_y + 6;
    const fonts::FontId font{12, "sf400"};
    const float half = (right - x - 8) / 2;
    const std::array<std::tuple<ui::Rect, std::string*, std::string_view, std::string_view>, 2> boxes = {{
        {{x, y, x + half, y + 26}, &cui.find, "Find", "ed-cap-find"},
        {{x + half + 8, y, right, y + 26}, &cui.replace, "Replace with", "ed-cap-replace"},
    }};
    for (const auto& [box, value, label, id] : boxes) {
        ui::fill_rect(ui, box, ed.field, 8);
        const ui::Rect field{box.min_x + 8, box.min_y, box.max_x - 8, box.max_y};
        const auto edit = widgets::text_edit(ui, field, ui.id_of(id), *value, font, ed.text, label, false);
        if (value->empty() && !edit.focused) {
            widgets::paint_wrapped(ui, font, field.min_x, field.center_y() - 7, ed.text_muted, label, 0);
        }
    }
    const TrackView& view = rows_of(state, cui);
    const std::size_t found = cui.find.empty() ? 0 : find_rows(view.rows, cui.find).size();
    const float y2 = y + 34;
    text(ui, widgets::LEFT_CENTER,
         cui.find.empty() ? std::string("Type words to find")
                          : (found == 1 ? std::string("1 caption") : fmt::format("{} captions", found)),
         400, ed.text_muted, x, y2 + 12, 11.5F);
    if (btn(ui, ed, {right - 110, y2, right, y2 + 24}, "Replace all", std::nullopt, "ed-cap-replace-all").clicked) {
        if (cui.find.empty()) {
            state.say("Type the words to find first.");
        } else if (replace_in(state, cui.track, cui.find, cui.replace) == 0) {
            state.say("Nothing to replace.");
        }
    }
    return y2 + 32 - area.min_y;
}

}  // namespace

ui::Response button(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, std::string_view label,
                    std::string_view id, bool primary, bool enabled) {
    ui::Response r = widgets::hit(ui, rect, ui.id_of("ed-cap-btn", id), label,
                                  enabled ? widgets::Sense::Click : widgets::Sense::Hover);
    ui::Color fill = primary ? ed.accent : ed.control;
    if (!enabled) {
        // A disabled button is its colour dimmed in every channel, alpha too.
        fill = fill.times(primary ? 0.45F : 0.6F);
    } else if (r.hovered) {
        fill = primary ? ed.accent_pressed : ed.control_hover;
    }
    ui::fill_rect(ui, rect, fill, 6);
    const ui::Color ink = primary ? ui::WHITE : (enabled ? ed.text_strong : ed.text_disabled);
    // A label wider than the button is drawn a little smaller, and only past that ends in "…" (the whole label
    // stays the button's name).
    const float room = rect.width() - 12;
    fonts::FontId font{12.5F, primary ? "sf510" : "sf400"};
    if (const float whole = widgets::text_width(ui, label, font); whole > room) {
        font.size = std::max(11.0F, font.size * room / whole * 0.99F);
    }
    text(ui, widgets::CENTER, timeline::paint::fit_text(font, label, room), primary ? 510 : 400, ink, rect.center_x(),
         rect.center_y(), font.size);
    r.clicked = r.clicked && enabled;
    return r;
}

const TrackView& rows_of(Session& state, CaptionsUi& cui) {
    auto& cache = cui.rows;
    // The rows are paged by the track's template, so templates that arrive after the project opened page them anew.
    // The view a row edit made of what it stored is taken as it is, not read again from the words.
    if (!cache.view || cache.edit_count != state.editing.edit_count || cache.track != cui.track ||
        cache.view->library != kavro_text::captions::installed_templates()) {
        cache.view = shown_view(state, cui.track);
        cache.edit_count = state.editing.edit_count;
        cache.track = cui.track;
        cache.spans.reset();
        if (cache.view->on && !cache.view->rows.empty()) {
            auto spans = std::make_shared<std::vector<kavro_core::timeline::scene::CaptionSpan>>();
            spans->reserve(cache.view->rows.size());
            for (const auto& row : cache.view->rows) {
                spans->push_back({row.text, row.start, row.end});
            }
            cache.spans = std::move(spans);
        }
    }
    return *cache.view;
}

std::shared_ptr<const std::vector<kavro_core::timeline::scene::CaptionSpan>> caption_spans(Session& state,
                                                                                           CaptionsUi& cui) {
    // A track with its captions off shows no spans: its rows are paged only when the panel asks for them, so a long
    // script whose captions are off costs the timeline nothing.
    if (!kavro_text::captions::captions_on(kavro_text::captions::track_shell(state.doc.project, cui.track))) {
        return nullptr;
    }
    (void)rows_of(state, cui);
    return cui.rows.spans;
}

namespace {

// The tab's side navigation, the Templates page's shelves following it as its sub-items; the x where it ends.
float caption_nav(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& area, Session& state, CaptionsUi& cui) {
    std::vector<side_nav::Item> items = {
        side_nav::Item::view("0", "Auto captions"),
        side_nav::Item::view("1", "Enter manually"),
        side_nav::Item::view("2", "Templates"),
        side_nav::Item::view("3", "Local captions"),
        side_nav::Item::view("4", "Transcript"),
        {"find", "Find and replace", "text-search", side_nav::Chevron::None, false},
    };
    std::vector<std::string> selected = {std::to_string(cui.page)};
    const auto listed = listed_shelves(state, cui);
    if (cui.page == TEMPLATES) {
        auto at = items.begin() + TEMPLATES + 1;
        for (const auto& shelf : listed) {
            at = items.insert(
                     at,
                     {fmt::format("shelf:{}", shelf.id), std::string(shelf.label), {}, side_nav::Chevron::None, true}) +
                 1;
        }
        selected.push_back(fmt::format("shelf:{}", cui.shelf));
    }
    if (cui.find_open) {
        selected.emplace_back("find");
    }
    const auto nav = side_nav::nav(ui, ed, area, items, selected, "ed-cap-view");
    if (nav.clicked) {
        if (*nav.clicked == "find") {
            cui.find_open = !cui.find_open;
        } else if (nav.clicked->starts_with("shelf:")) {
            cui.shelf = nav.clicked->substr(6);
        } else {
            cui.page = static_cast<std::uint8_t>(std::stoi(*nav.clicked));
        }
    }
    return nav.nav.max_x;
}

// The open page in `content`; the pages of one job keep the caption rows under them.
void caption_page(const Services& host, const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& content, Session& state,
                  CaptionsUi& cui) {
    if (cui.page == TEMPLATES) {
        templates(ui, ed, content, state, cui);
        return;
    }
    if (cui.page == TRANSCRIPT) {
        transcript_page(ui, ed, content, state, cui);
        return;
    }
    float used = 0;
    if (cui.page == AUTO) {
        used = auto_page(host, ui, ed, content, state, cui);
    } else if (cui.page == MANUAL) {
        used = manual_page(ui, ed, content, state, cui);
    } else {
        used = local_page(host, ui, ed, content, state, cui);
    }
    rows_list(ui, ed, {content.min_x, used, content.max_x, content.max_y}, state, cui);
}

}  // namespace

void captions_tab(const Services& host, const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& area, Session& state,
                  CaptionsUi& cui) {
    take_read(state, cui);
    collect_heard(ui, state, cui);
    if (cui.reading) {
        ui.gui().window().repaint_after(std::chrono::milliseconds(100));
    }
    if (cui.page > TRANSCRIPT) {
        cui.page = LOCAL;
    }
    ui::Rect content = area;
    content.min_x = caption_nav(ui, ed, area, state, cui);
    content.min_y += language_row(ui, ed, content, state, cui);
    if (std::exchange(cui.languages.import_asked, false) && !cui.reading) {
        start_read(host, cui);
    }
    if (cui.find_open && !cui.languages.adding && !cui.languages.renaming) {
        content.min_y += find_bar(ui, ed, content, state, cui);
    }
    caption_page(host, ui, ed, content, state, cui);
}

}  // namespace kavro_editor::editor::captions::tab
