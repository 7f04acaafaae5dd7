// The Audio tab: its shelves read the content library's folder once per kind, the project's bin for its own sounds,
// and add and preview through the session and the preview player.
#include "kavro_editor/editor/audio_tab.h"
#include "kavro_core/format.h"

#include "kavro_editor/applog.h"
#include "kavro_editor/editor/audio/waves.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "kavro_core/bin_folders.h"
#include "kavro_core/library_uses.h"
#include "kavro_core/media_files.h"
#include "kavro_core/music.h"
#include "kavro_core/utf8.h"
#include "kavro_core/weburl.h"
#include "kavro_editor/editor/bin_view.h"
#include "kavro_editor/editor/commands.h"
#include "kavro_editor/editor/dialogs.h"
#include "kavro_editor/editor/effect_clips.h"
#include "kavro_editor/editor/listen.h"
#include "kavro_editor/editor/network.h"
#include "kavro_editor/editor/panels.h"
#include "kavro_editor/editor/player_row.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/side_nav.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/library/chips.h"
#include "kavro_editor/widgets.h"
#include "kavro_media/audio.h"
#include "kavro_media/own_music.h"
#include "kavro_net/guard.h"
#include "kavro_net/stock.h"
#include "kavro_os/fs.h"
#include "vellumrig_audio_dsp/ducking.h"

namespace kavro_editor::editor {
namespace {

// The panel's steps marked [[gnu::noinline]] stay functions of their own: called from one place each, the compiler
// would fold them all into their caller, and one huge function costs clang's optimiser and the sanitizer
// instrumentation more than its parts apart. They run once a frame, so the call costs nothing.

namespace json = kavro_core::json;
namespace lib = audio::library;
namespace waves = audio::waves;
using audio::AudioError;
using audio::AudioUi;
using audio::Shelf;
using audio::Taken;

constexpr float ROW_H = 54;
constexpr float ROW_STEP = 58;

std::size_t kind_index(lib::Kind kind) { return kind == lib::Kind::Music ? 0 : 1; }

// Text over a row that takes drags: painted and recorded for assistive tools like any readable text, but leaving the
// pointer to the row, so that a press on a row's name starts its drag. `top` is the text's top edge; a text wider
// than `width` is cut.
void row_text(const ui::Ui& ui, std::string_view text, const fonts::FontId& font, ui::Color colour, float x, float top,
              float width, bool right_aligned = false) {
    const auto laid = widgets::layout(widgets::job(text, font, colour, width, 0));
    const float left = right_aligned ? x - laid.width : x;
    widgets::paint_wrapped(ui, font, left, top, colour, laid.shown, 0);
    ui.gui().a11y().add({ui.id_of("row-text", laid.shown, static_cast<int>(left), static_cast<int>(top)),
                         ui::a11y::Role::Label, laid.shown, ui::Rect::xywh(left, top, laid.width, laid.height), true,
                         std::nullopt});
}

// What the pointer asked of the library list this frame; a later ask replaces an earlier one.
struct Todo {
    enum class Kind { None, Listen, Add, Star, Drag };
    Kind what = Kind::None;
    std::size_t row = 0;
};

// The tab's waveform strips, made when first asked for.
waves::Waves& strips(const audio::Parts& parts) {
    auto& w = parts.tab.waves;
    if (!w) w = std::make_shared<waves::Waves>();
    return *w;
}

// A round button of radius 12 centred on (cx, cy) with an icon; its click area is 26 × 26. `hover_fill` fills it
// while the pointer is over it and it can be pressed.
ui::Response round_button(const ui::Ui& ui, float cx, float cy, std::uint32_t id, std::string_view label,
                          ui::Color fill, std::string_view icon, ui::Color tint, bool enabled = true,
                          std::optional<ui::Color> hover_fill = std::nullopt) {
    const ui::Rect area{cx - 13, cy - 13, cx + 13, cy + 13};
    auto hit = widgets::hit(ui, area, id, label, widgets::Sense::Click);
    if (!enabled) hit.clicked = false;
    const bool lit = hover_fill && enabled && hit.hovered;
    ui::fill_rect(ui, {cx - 12, cy - 12, cx + 12, cy + 12}, lit ? *hover_fill : fill, 12);
    if (icon == "plus") {
        // The stroked drawing thins to a dot at this size; the add sign is drawn as bars.
        icons::paint_plus_mark(ui, {cx - 10, cy - 10, cx + 10, cy + 10}, tint);
    } else {
        icons::paint(ui, {cx - 5.5f, cy - 5.5f, cx + 5.5f, cy + 5.5f}, icon, tint, 11);
    }
    return hit;
}

// A row's waveform strip in `box` once it is made (queued on the strips' job until then), tinted light grey.
void wave_strip(const ui::Ui& ui, waves::Waves& strips, std::string_view key, const waves::WaveOf& of,
                const ui::Rect& box) {
    if (const auto texture = strips.tile(key, of)) {
        ui::image(ui, *texture, box, 0, 0, 1, 1, ui::Color{204, 204, 204, 204}, 0);
    }
}

// The strip of a sound of the bin (its entry), drawn from its file in the project.
void sound_wave(const ui::Ui& ui, Session& state, const audio::Parts& parts, std::string_view key,
                const json::Object& entry, const ui::Rect& box) {
    const auto url = kavro_core::bin_folders::sound_facts_of(entry).url;
    if (const auto file = kavro_core::media_files::music_file(state.doc.folder, "file", url)) {
        wave_strip(ui, strips(parts), key, {*file, waves::WaveOf::From::Sound}, box);
    }
}

// A library row's buttons: listen, favourite and add.
[[gnu::noinline]] void lib_row_buttons(const ui::Ui& ui, const tokens::Ed& ed, const audio::Parts& parts,
                                       const lib::LibRow& row, bool favourite, bool over, float left, float right,
                                       float m, std::size_t index, Todo& todo) {
    const std::string key = row.preview_key();
    const bool playing = parts.listen.playing(key);
    const bool fetching = parts.tab.previewing == key;
    const auto play = round_button(ui, left + 16, m, ui.id_of("ed-audio-lib-play", row.id),
                                   playing || fetching ? std::string("Stop") : fmt::format("Listen to {}", row.name),
                                   ed.control, fetching ? "loader-circle" : (playing ? "pause" : "play"),
                                   ed.text_strong, true, widgets::lift(ed.control_hover));
    if (play.clicked) todo = {Todo::Kind::Listen, index};

    const ui::Rect star{right - 56, m - 10, right - 36, m + 10};
    const auto star_hit =
        widgets::hit(ui, star, ui.id_of("ed-audio-lib-star", row.id),
                     fmt::format("{} {}", favourite ? "Unfavourite" : "Favourite", row.name), widgets::Sense::Click);
    if (favourite || over) {
        icons::paint(ui, {star.min_x + 3, star.min_y + 3, star.max_x - 3, star.max_y - 3}, "star",
                     favourite ? ed.accent : ed.text_disabled, 14);
    }
    if (star_hit.clicked) todo = {Todo::Kind::Star, index};

    const bool adding = parts.tab.adding.has_value();
    const bool this_adding = adding && *parts.tab.adding == key;
    const auto add =
        round_button(ui, right - 16, m, ui.id_of("ed-audio-lib-add", row.id),
                     fmt::format("Add {} at the playhead", row.name), ed.accent, this_adding ? "loader-circle" : "plus",
                     ui::Color{255, 255, 255, 255}, !adding, widgets::lift(ed.accent));
    if (add.clicked) todo = {Todo::Kind::Add, index};
}

// A library row's waveform, from its picture or from its file.
void lib_row_wave(const ui::Ui& ui, waves::Waves& strips, const lib::LibRow& row, float left, float y, float width) {
    std::optional<waves::WaveOf> wave;
    if (row.picture) {
        wave = waves::WaveOf{*row.picture, waves::WaveOf::From::Picture};
    } else if (row.file) {
        wave = waves::WaveOf{*row.file, waves::WaveOf::From::Sound};
    }
    if (wave) {
        const float wave_w = std::min(width - 112, 160.0f);
        wave_strip(ui, strips, row.preview_key(), *wave, {left + 36, y + 38, left + 36 + wave_w, y + 50});
    }
}

// The item's download badge left of the star: the library service's mark of it, and what the add does.
void lib_row_badge(const ui::Ui& ui, const tokens::Ed& ed, const audio::Parts& parts, lib::Kind kind,
                   const lib::LibRow& row, bool over, float right, float m) {
    const auto reach = library::tiles::reach(parts.library, lib::kind_name(kind), row.key);
    const bool online = reach.service && reach.online;
    const ui::Rect square{right - 78, m - 30, right - 54, m + 12};
    library::tiles::mark(ui, ed, square, reach.mark, over, online, ImGui::GetTime());
    const std::string_view said = reach.mark == library::tiles::Mark::Waiting  ? "Downloading\u2026"
                                  : reach.mark == library::tiles::Mark::Failed ? lib::DOWNLOAD_AGAIN
                                  : online                                     ? "Download"
                                                                               : "Needs internet";
    const ui::Rect badge{right - 74, m - 8, right - 58, m + 8};
    ui.gui().a11y().add(
        {ui.id_of("ed-audio-lib-mark", row.id), ui::a11y::Role::Label, std::string(said), badge, true, std::nullopt});
}

// One library row with its top at `y`.
[[gnu::noinline]] void library_row(const ui::Ui& ui, const tokens::Ed& ed, const audio::Parts& parts,
                                   waves::Waves& strips, lib::Kind kind, const lib::LibRow& row, bool favourite,
                                   float left, float y, float width, std::size_t index, Todo& todo) {
    const float right = left + width;
    const float m = y + ROW_H / 2;
    const ui::Rect whole{left, y, right, y + ROW_H};
    const auto at = ui::pointer();
    const bool over = at && whole.contains(at->first, at->second);
    if (over) ui::fill_rect(ui, whole, ed.control_hover, 6);

    // The buttons claim the pointer before the row under them, which takes drags onto the timeline.
    lib_row_buttons(ui, ed, parts, row, favourite, over, left, right, m, index, todo);
    const auto body = widgets::hit(ui, whole, ui.id_of("ed-audio-lib-row", row.id), row.name, widgets::Sense::Click);
    if (body.drag_started) todo = {Todo::Kind::Drag, index};
    const float text_w = std::max(width - 112, 20.0f);
    row_text(ui, row.name, fonts::sf(590, 12.5f), ed.text, left + 36, y + 5, text_w);
    row_text(ui, row.sub(), fonts::sf(400, 11), ed.text_muted, left + 36, y + 22, text_w);
    lib_row_wave(ui, strips, row, left, y, width);
    if (!row.kept()) lib_row_badge(ui, ed, parts, kind, row, over, right, m);
}

// The group chips of a kind's rows; the y below them.
[[gnu::noinline]] float group_chips(const ui::Ui& ui, const tokens::Ed& ed, lib::Kind kind,
                                    const std::vector<std::string>& groups, std::optional<std::string>& chosen,
                                    float left, float y, float width) {
    std::vector<std::pair<std::optional<std::string>, std::string>> chips{{std::nullopt, "All"}};
    for (const auto& g : groups) chips.emplace_back(g, lib::group_name(kind, g));
    const auto font = fonts::sf(510, 11.5f);
    float x = left;
    float top = y;
    for (const auto& [group, name] : chips) {
        const float w = widgets::text_width(ui, name, font) + 18;
        if (x > left && x + w > left + width) {
            x = left;
            top += 28;
        }
        const ui::Rect r{x, top, x + w, top + 22};
        const bool on = chosen == group;
        const auto hit = widgets::hit(ui, r, ui.id_of("ed-audio-lib-group", kind_index(kind), group.value_or("")), name,
                                      widgets::Sense::Click);
        ui::fill_rect(ui, r, on ? ed.accent_soft : ed.field, 11);
        widgets::text(ui, widgets::CENTER, name, font, on ? ed.accent_text : ed.text, r.center_x(), r.center_y(), w);
        if (hit.clicked) chosen = group;
        x += w + 6;
    }
    return top + 30;
}

// The kind's library rows, read again whenever the service publishes a new index or the kept library changed, so a
// downloaded row gets its file and a newly listed one its row.
const std::vector<lib::LibRow>& lib_rows_of(const Services& host, AudioUi& a, lib::Kind kind) {
    const std::size_t k = kind_index(kind);
    const auto& live = host.net.library.live();
    const AudioUi::RowsFrom from{live ? live->generation() : 0, host.net.library.index()};
    if (!a.rows[k] || from.generation != a.rows_from[k].generation || from.index != a.rows_from[k].index) {
        a.rows_from[k] = from;
        a.rows[k] = audio::library::catalogue(&host.net.library, host.project.data_folder(), kind);
    }
    return *a.rows[k];
}

// The library's title and its search field.
void lib_search_field(const ui::Ui& ui, const tokens::Ed& ed, AudioUi& a, std::size_t k, float left, float top,
                      float width) {
    const float right = left + width;
    widgets::text(ui, widgets::LEFT_CENTER, "Kavro library", fonts::sf(590, 12.5f), ed.text_strong, left, top + 8,
                  width);
    const ui::Rect box{left, top + 22, right, top + 50};
    ui::fill_rect(ui, box, ed.field, 6);
    icons::paint(ui, {left + 7.5f, top + 29.5f, left + 20.5f, top + 42.5f}, "search", ed.text_muted, 13);
    const ui::Rect field{left + 26, top + 26, right, top + 46};
    const fonts::FontId font{12.5f, "sf400"};
    const auto edit = widgets::text_edit(ui, field, ui.id_of("ed-audio-lib-search", k), a.library_text[k], font,
                                         ed.text, "Search the Kavro library", false);
    if (a.library_text[k].empty() && !edit.focused) {
        widgets::paint_wrapped(ui, font, field.min_x, field.center_y() - 7, ed.text_muted, "Search the Kavro library",
                               0);
    }
}

// Runs what the pointer asked of the library list this frame.
void lib_run_todo(const Services& host, Session& state, const audio::Parts& parts, LibraryPrefs& prefs,
                  const std::vector<lib::LibRow>& rows, lib::Kind kind, const Todo& todo) {
    switch (todo.what) {
        case Todo::Kind::Listen:
            audio::listen_library(host, state, parts, rows[todo.row]);
            break;
        case Todo::Kind::Add:
            audio::add_library_row(state, parts, rows[todo.row], kind);
            break;
        case Todo::Kind::Star:
            toggle_favourite(prefs, rows[todo.row].key);
            break;
        case Todo::Kind::Drag: {
            const auto& row = rows[todo.row];
            json::Object named{{"track", json::Object{{"title", row.name}}}};
            parts.drag = SoundDrag{std::move(named), std::nullopt, std::pair{row, kind}};
            break;
        }
        case Todo::Kind::None:
            break;
    }
}

// The content library's list of one kind; the y below it.
[[gnu::noinline]] float library_section(const Services& host, const ui::Ui& ui, const tokens::Ed& ed, Session& state,
                                        const audio::Parts& parts, lib::Kind kind, float left, float top, float width) {
    AudioUi& a = parts.tab;
    const std::size_t k = kind_index(kind);
    const std::vector<lib::LibRow>& rows = lib_rows_of(host, a, kind);
    if (rows.empty()) return top;
    lib_search_field(ui, ed, a, k, left, top, width);
    // The usage chips.
    float y = top + 58;
    library::chips::row(ui, ed, a.library_chip[k], fmt::format("ed-audio-lib-chip-{}", k), left, y, width);
    y += library::chips::ROW_HEIGHT + 8;
    const auto chip = static_cast<lib::Chip>(std::min<std::size_t>(a.library_chip[k], 5));
    const auto groups = lib::groups(rows);
    if (chip == lib::Chip::All && groups.size() >= 2) {
        y = group_chips(ui, ed, kind, groups, a.library_group[k], left, y, width);
    }
    LibraryPrefs& prefs = a.prefs(kind);
    const auto favourites = editor::favourites(prefs);
    const auto recent = editor::recent(prefs);
    const lib::Filter filter{a.library_text[k], chip, chip == lib::Chip::All ? a.library_group[k] : std::nullopt};
    const auto shown =
        chip == lib::Chip::All
            ? lib::shown(rows, filter, {})
            : lib::shown(rows, filter, library::chips::input(parts.library, lib::kind_name(kind), favourites, recent));
    // Only the rows in sight are drawn: a library of a thousand rows costs a screenful.
    const ui::Rect sight = ui::visible_rect();
    Todo todo;
    bool file_gone = false;
    for (const std::size_t i : shown) {
        if (y + ROW_H >= sight.min_y && y <= sight.max_y) {
            const bool favourite = std::find(favourites.begin(), favourites.end(), rows[i].key) != favourites.end();
            library_row(ui, ed, parts, strips(parts), kind, rows[i], favourite, left, y, width, i, todo);
            file_gone = file_gone || (rows[i].file && !rows[i].kept());
        }
        y += ROW_STEP;
    }
    if (shown.empty()) {
        widgets::text(ui, widgets::LEFT_TOP,
                      chip == lib::Chip::All ? std::string_view("Nothing here yet.")
                                             : kavro_core::library_uses::empty_line(a.library_chip[k]),
                      fonts::sf(400, 12), ed.text_muted, left, y + 8, width);
        y += 24;
    }
    lib_run_todo(host, state, parts, prefs, rows, kind, todo);
    // A file removed from the data folder by hand moves no generation: the rows are read again for it.
    if (file_gone) a.rows[k].reset();
    return y + 10;
}

// The search of the free services: the kind's field, for music the genre button (its box is put in `genre_button`)
// and the chosen genre's chip, then the answer in the results' place.
// What a row of the found tracks asked for in this frame: its preview, or its add.
struct TrackAsk {
    json::Object track;
    bool add = false;
};

// The found tracks: one row each (play, title, author · length · licence, add), then the licence footer.
[[gnu::noinline]] float track_rows(const ui::Ui& ui, const tokens::Ed& ed, const audio::Parts& parts, std::size_t k,
                                   const std::vector<json::Object>& tracks, float x, float y, float w,
                                   std::optional<TrackAsk>& asked) {
    const AudioUi& a = parts.tab;
    if (tracks.empty()) {
        widgets::text(ui, widgets::LEFT_TOP, "Nothing found. Try other words.", fonts::sf(400, 12), ed.text_muted, x, y,
                      w);
        return y + 28;
    }
    for (const json::Object& t : tracks) {
        const std::string url(json::str_of(t, "url").value_or(""));
        const std::string title(json::str_of(t, "title").value_or(""));
        const ui::Rect row{x, y, x + w, y + 48};
        const auto hover = widgets::hit_below(ui, row, ui.id_of("ed-audio-row", k, url), title);
        if (hover.hovered) ui::fill_rect(ui, row, ed.control_hover, 6);
        const bool loading = a.previewing == url;
        const bool playing = parts.listen.playing(url);
        const ui::Rect play{x + 5, y + 13, x + 27, y + 35};
        const auto p =
            widgets::hit(ui, play, ui.id_of("ed-audio-play", url),
                         fmt::format("{} {}", loading || playing ? "Stop" : "Play", title), widgets::Sense::Click);
        ui::fill_rect(ui, play, ed.control, 11);
        icons::paint(ui, {play.min_x + 6, play.min_y + 6, play.max_x - 6, play.max_y - 6},
                     loading ? "loader-circle" : (playing ? "pause" : "play"), ed.text, 10);
        if (p.clicked) asked = TrackAsk{t, false};
        widgets::text(ui, widgets::LEFT_TOP, title, fonts::FontId{12.5f, "sf590"}, ed.text_strong, x + 36, y + 8,
                      w - 80);
        std::vector<std::string> meta;
        if (auto author = json::str_of(t, "author"); author && !author->empty()) meta.emplace_back(*author);
        meta.push_back(kavro_core::format::length_text(json::num_of(t, "duration").value_or(0)));
        if (const auto* l = t.if_contains("license"); l && l->is_object()) {
            if (auto name = json::str_of(l->get_object(), "name")) meta.emplace_back(*name);
        }
        std::string line;
        for (const auto& m : meta) line += (line.empty() ? "" : " \u00b7 ") + m;
        widgets::text(ui, widgets::LEFT_TOP, line, fonts::sf(400, 11), ed.text_muted, x + 36, y + 27, w - 80);
        const ui::Rect add{x + w - 32, y + 12, x + w - 8, y + 36};
        const bool can_add = !a.adding;
        const auto plus =
            widgets::hit(ui, add, ui.id_of("ed-audio-add", url), fmt::format("Add {} at the playhead", title),
                         can_add ? widgets::Sense::Click : widgets::Sense::Hover);
        ui::fill_rect(ui, add, plus.hovered ? widgets::lift(ed.accent) : ed.accent, 12);
        if (a.adding == url) {
            icons::paint(ui, {add.min_x + 6, add.min_y + 6, add.max_x - 6, add.max_y - 6}, "loader-circle",
                         ui::Color{255, 255, 255, 255}, 12);
        } else {
            icons::paint_plus_mark(ui, {add.min_x + 2, add.min_y + 2, add.max_x - 2, add.max_y - 2},
                                   ui::Color{255, 255, 255, 255});
        }
        if (plus.clicked && can_add) asked = TrackAsk{t, true};
        y += 52;
    }
    widgets::text(ui, widgets::LEFT_TOP, "CC0 and CC BY only; every track used is in the credits.", fonts::sf(400, 11),
                  ed.text_muted, x + 8, y, w);
    return y + 24;
}

[[gnu::noinline]] float search_section(const ui::Ui& ui, const tokens::Ed& ed, const audio::Parts& parts,
                                       lib::Kind kind, float x, float y, float w, std::optional<ui::Rect>& genre_button,
                                       std::optional<TrackAsk>& asked) {
    AudioUi& a = parts.tab;
    const std::size_t k = kind_index(kind);
    const bool music = kind == lib::Kind::Music;
    const float top = y;
    const float box_w = music ? std::max(w - 34, 40.0f) : w;
    ui::fill_rect(ui, {x, y, x + box_w, y + 28}, ed.field, 6);
    icons::paint(ui, {x + 7.5f, y + 7.5f, x + 20.5f, y + 20.5f}, "search", ed.text_muted, 13);
    const std::string_view hint = music ? "Search music" : "Search sound effects";
    const fonts::FontId font{12.5f, "sf400"};
    const ui::Rect field{x + 26, y + 4, x + box_w, y + 24};
    const auto edit =
        widgets::text_edit(ui, field, ui.id_of("ed-audio-search", k), a.text[k], font, ed.text, hint, false);
    if (a.text[k].empty() && !edit.focused) {
        widgets::paint_wrapped(ui, font, field.min_x, field.center_y() - 7, ed.text_muted, hint, 0);
    }
    if (edit.lost_focus && !edit.escaped && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter))) a.forget();
    if (music) {
        const ui::Rect button{x + box_w + 6, y, x + box_w + 34, y + 28};
        genre_button = button;
        const auto hit =
            widgets::hit(ui, button, ui.id_of("ed-genre-filter"), "Filter by genre", widgets::Sense::Click);
        if (hit.hovered) ui::tooltip(ui, "Filter by genre");
        if (hit.hovered || a.genre_menu) ui::fill_rect(ui, button, ed.control_hover, 6);
        if (hit.clicked) a.genre_menu = !a.genre_menu;
        icons::paint(ui, {button.min_x + 7, button.min_y + 7, button.max_x - 7, button.max_y - 7}, "sliders-horizontal",
                     a.genre || a.genre_menu ? ed.accent : ed.text_disabled, 14);
    }
    if (music && a.genre && *a.genre < audio::GENRES.size()) {
        const auto label = audio::GENRES[*a.genre].label;
        const auto chip_font = fonts::sf(510, 11.5f);
        const ui::Rect chip{x, top + 34, x + widgets::text_width(ui, label, chip_font) + 38, top + 58};
        ui::fill_rect(ui, chip, ed.accent_soft, 12);
        ui::stroke_rect(ui, chip, ed.accent, 12, 1);
        widgets::text(ui, widgets::LEFT_CENTER, label, chip_font, ed.accent_text, chip.min_x + 10, chip.center_y(),
                      chip.width() - 30);
        const ui::Rect off{chip.max_x - 22, chip.min_y + 4, chip.max_x - 6, chip.max_y - 4};
        const auto remove =
            widgets::hit(ui, off, ui.id_of("ed-genre-off"), fmt::format("Remove {}", label), widgets::Sense::Click);
        icons::paint(ui, {off.min_x + 2.5f, off.min_y + 2.5f, off.max_x - 2.5f, off.max_y - 2.5f}, "x", ed.accent_text,
                     11);
        if (remove.clicked) a.genre.reset();
        y += 30;
    }
    y += 36;
    if (!a.found[k] && !a.results[k]) {
        widgets::text(ui, widgets::LEFT_TOP, "Searching\u2026", fonts::sf(400, 12), ed.text_muted, x, y, w);
        return y + 28;
    }
    if (a.found[k]) {
        y = track_rows(ui, ed, parts, k, *a.found[k], x, y, w, asked);
    } else {
        y += widgets::paragraph(ui, *a.results[k], fonts::sf(400, 12), ed.text_muted, x, y, w) + 12;
    }
    // What the search could not ask or left out, so that a short list or none is explained.
    for (const auto& note : a.notes[k])
        y += widgets::paragraph(ui, note, fonts::sf(400, 11), ed.text_muted, x, y, w) + 8;
    return y;
}

// The open genre menu, anchored to the genre button `anchor`: "Any genre" and the twelve genres, the current one
// ticked. Choosing the genre already set searches again; any choice, or a press outside, closes it.
[[gnu::noinline]] void genre_menu(const ui::Ui& ui, const tokens::Ed& ed, AudioUi& a, const ui::Rect& anchor) {
    using player_row::Entry;
    std::vector<Entry> entries{Entry::header("Genre"), Entry::item("Any genre", "", !a.genre)};
    for (std::size_t i = 0; i < audio::GENRES.size(); ++i) {
        entries.push_back(Entry::item(std::string(audio::GENRES[i].label), "", a.genre == i));
    }
    const auto choice = player_row::menu(ui, ed, "ed-genre-menu", anchor, false, false, entries);
    if (choice.chosen && choice.row >= 1) {
        if (choice.row == 1) {
            a.genre.reset();
        } else {
            const std::size_t genre = choice.row - 2;
            if (a.genre == genre) a.forget();
            a.genre = genre;
        }
    }
    if (choice.chosen || choice.close) a.genre_menu = false;
}

// The "Yours" shelf: an own music file added at the playhead, then the sounds of the bin.
float yours(const ui::Ui& ui, const tokens::Ed& ed, Session& state, const audio::Parts& parts, bool& pick, float x,
            float y, float w) {
    const bool lyric = state.doc.project.kind == kavro_core::model::Kind::Lyric;
    const bool usable = !lyric && !parts.tab.adding;
    const std::string_view label = "Add a music file\u2026";
    const auto face = fonts::sf(510, 12);
    const ui::Rect button{x, y, x + std::min(widgets::text_width(ui, label, face) + 40, w), y + 28};
    // Unusable, the button still answers the pointer, with the reason instead of the formats.
    const auto file = widgets::hit(ui, button, ui.id_of("ed-btn", "ed-audio-file"), label,
                                   usable ? widgets::Sense::Click : widgets::Sense::Hover);
    ui::fill_rect(ui, button, usable && file.hovered ? ed.control_hover : ed.control, 6);
    const ui::Color ink = usable ? ed.text : ed.text_disabled;
    icons::paint(ui, ui::Rect::xywh(x + 10, button.center_y() - 7, 14, 14), "file-audio", ink, 14);
    widgets::text(ui, widgets::LEFT_CENTER, label, face, ink, x + 30, button.center_y(), 0);
    if (file.hovered) {
        ui::tooltip(ui, lyric              ? audio::YOURS_LYRIC
                        : parts.tab.adding ? audio::YOURS_ADDING
                                           : "mp3, m4a or wav, up to 200 MB \u2014 added at the playhead and kept in "
                                             "the project.");
    }
    if (file.clicked && usable) pick = true;
    y += 40;
    widgets::text(ui, widgets::LEFT_CENTER, "Your music", fonts::sf(590, 12.5f), ed.text_strong, x, y + 9, w);
    y += 26;
    std::size_t shown = 0;
    // Every sound of the bin, whatever folder and filter the bin has open.
    for (const auto& item : bin_view::bin_sounds(state.doc.project.extra, state.bin)) {
        const auto* sound = std::get_if<json::Object>(&item.source);
        if (sound == nullptr) continue;
        ++shown;
        const bool playing = parts.listen.playing(item.id);
        if (round_button(ui, x + 13, y + 14, ui.id_of("ed-yours-play", item.id),
                         playing ? std::string("Stop") : fmt::format("Play {}", item.title), ed.control,
                         playing ? "pause" : "audio-lines", ed.text_strong)
                .clicked) {
            audio::listen_sound(state, parts, item.id, *sound);
        }
        widgets::text(ui, widgets::LEFT_CENTER, item.title, fonts::sf(510, 12), ed.text, x + 32, y + 8, w - 162);
        sound_wave(ui, state, parts, item.id, *sound, {x + 32, y + 18, x + 32 + std::min(w - 162, 160.0f), y + 28});
        widgets::text(ui, widgets::LEFT_CENTER, kavro_core::format::length_text(item.duration), fonts::sf(400, 11.5f),
                      ed.text_muted, x + w - 120, y + 14, 40);
        if (view::btn(ui, ed, {x + w - 70, y, x + w, y + 28}, "Add", "plus", fmt::format("audio-add-{}", item.id))
                .clicked) {
            (void)state.add_sound(*sound, std::nullopt, state.playhead_frame_start());
        }
        y += 34;
    }
    if (shown == 0) {
        y += widgets::paragraph(ui, "Songs and sounds you import show here, ready to add at the playhead.",
                                fonts::sf(400, 11.5f), ed.text_muted, x, y, w);
    }
    return y;
}

constexpr std::string_view EXTRACT_TIP = "Take a video file\u2019s sound into the project";

// The shelf's box while nothing is extracted yet: the extract button as a drop box with a line of what shows here.
float extract_box(const ui::Ui& ui, const tokens::Ed& ed, std::string_view label, bool usable, bool& pick, float x,
                  float y, float w) {
    const ui::Rect box{x, y, x + w, y + 96};
    const auto hit = widgets::hit(ui, box, ui.id_of("ed-extract"), label, widgets::Sense::Click);
    ui::fill_rect(ui, box, hit.hovered && usable ? ed.control_hover : ed.field, 8);
    ui::stroke_rect(ui, box, ed.line, 8, 1);
    // The icon and the label side by side, centred as a group.
    const auto label_font = fonts::sf(590, 12.5f);
    const float group_w = std::min(widgets::text_width(ui, label, label_font) + 20, w - 20);
    const float gx = box.center_x() - group_w / 2;
    const ui::Color ink = usable ? ed.text : ed.text_disabled;
    icons::paint(ui, {gx, box.center_y() - 17, gx + 14, box.center_y() - 3}, "file-video", ink, 14);
    widgets::text(ui, widgets::LEFT_CENTER, label, label_font, ink, gx + 20, box.center_y() - 10, group_w - 20);
    widgets::text(ui, widgets::CENTER, "Sound taken from your videos shows here", fonts::sf(400, 11.5f), ed.text_muted,
                  box.center_x(), box.center_y() + 14, w - 20);
    if (hit.hovered) ui::tooltip(ui, EXTRACT_TIP);
    if (hit.clicked && usable) pick = true;
    return y + 104;
}

// What the pointer asked of an extracted sound's row this frame.
enum class ExtractAsk { None, Play, Place, Remove, Drag };

// One extracted sound's row with its top at `y`: its play, add and remove buttons, then the row taking drags.
ExtractAsk extracted_row(const ui::Ui& ui, const tokens::Ed& ed, Session& state, const audio::Parts& parts,
                         const std::string& id, const json::Object& entry, float x, float y, float w) {
    ExtractAsk ask = ExtractAsk::None;
    const auto facts = kavro_core::bin_folders::sound_facts_of(entry);
    const ui::Rect whole{x, y, x + w, y + 36};
    const bool playing = parts.listen.playing(id);
    const auto at = ui::pointer();
    if ((at && whole.contains(at->first, at->second)) || playing) ui::fill_rect(ui, whole, ed.control_hover, 6);
    const auto play = round_button(ui, x + 13, y + 18, ui.id_of("ed-extracted-play", id),
                                   playing ? std::string("Stop") : fmt::format("Play {}", facts.title), ed.control,
                                   playing ? "pause" : "audio-lines", ed.text_strong);
    if (play.clicked) ask = ExtractAsk::Play;
    row_text(ui, facts.title, fonts::sf(510, 12), ed.text, x + 34, y + 4, std::max(w - 136, 20.0f));
    sound_wave(ui, state, parts, id, entry, {x + 34, y + 22, x + 34 + std::min(w - 136, 160.0f), y + 32});
    row_text(ui, kavro_core::format::length_text(facts.duration), fonts::sf(400, 11), ed.text_muted, x + w - 66, y + 11,
             60, true);
    const auto add = round_button(ui, x + w - 44, y + 18, ui.id_of("ed-extracted-add", id),
                                  fmt::format("Add {} at the playhead", facts.title), ed.control, "plus",
                                  ed.text_strong, state.doc.project.kind != kavro_core::model::Kind::Lyric);
    if (add.hovered) ui::tooltip(ui, fmt::format("Add {} at the playhead", facts.title));
    if (add.clicked) ask = ExtractAsk::Place;
    const auto remove =
        round_button(ui, x + w - 16, y + 18, ui.id_of("ed-extracted-remove", id),
                     fmt::format("Remove {} from the list", facts.title), ed.control, "x", ed.text_strong);
    if (remove.hovered) ui::tooltip(ui, fmt::format("Remove {} from the list", facts.title));
    if (remove.clicked) ask = ExtractAsk::Remove;
    // After its buttons, which claim the pointer first: the row takes drags onto the timeline.
    const auto body = widgets::hit(ui, whole, ui.id_of("ed-extracted-row", id), facts.title, widgets::Sense::Click);
    if (body.drag_started) ask = ExtractAsk::Drag;
    return ask;
}

void run_extract_ask(Session& state, const audio::Parts& parts, const std::string& id, const json::Object& entry,
                     ExtractAsk ask) {
    switch (ask) {
        case ExtractAsk::Play:
            audio::listen_sound(state, parts, id, entry);
            break;
        case ExtractAsk::Place:
            (void)state.add_sound(entry, std::nullopt, state.playhead_frame_start());
            break;
        case ExtractAsk::Remove:
            audio::remove_sound(state, parts, id);
            break;
        case ExtractAsk::Drag:
            parts.drag = SoundDrag{entry, std::nullopt, std::nullopt};
            break;
        case ExtractAsk::None:
            break;
    }
}

// The "Extracted" shelf: the sounds taken out of videos, each played, added at the playhead, dragged onto the
// timeline or removed; `pick` is set when a video is asked for.
float extracted_shelf(const ui::Ui& ui, const tokens::Ed& ed, Session& state, const audio::Parts& parts, bool& pick,
                      float x, float y, float w) {
    const bool usable = !parts.tab.extracting && state.doc.project.kind != kavro_core::model::Kind::Lyric;
    const std::string label = parts.tab.extracting ? "Taking the sound\u2026" : "Extract from a video\u2026";
    const auto rows = state.extracted();
    if (rows.empty()) return extract_box(ui, ed, label, usable, pick, x, y, w);
    const float bw = std::min(widgets::text_width(ui, label, fonts::sf(510, 12)) + 40, w);
    const auto extract = view::btn(ui, ed, {x, y, x + bw, y + 28}, label, "file-video", "ed-extract");
    if (extract.hovered) ui::tooltip(ui, EXTRACT_TIP);
    if (extract.clicked && usable) pick = true;
    y += 38;
    // A later row's ask replaces an earlier one's.
    ExtractAsk ask = ExtractAsk::None;
    std::size_t asked = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& [id, entry] = rows[i];
        if (const ExtractAsk row_ask = extracted_row(ui, ed, state, parts, id, entry, x, y, w);
            row_ask != ExtractAsk::None) {
            std::tie(ask, asked) = std::pair{row_ask, i};
        }
        y += 40;
    }
    if (ask != ExtractAsk::None) run_extract_ask(state, parts, rows[asked].first, rows[asked].second, ask);
    return y;
}

// The Music or Effects shelf: the content library's list, then the free services' search and what it found.
float audio_library_shelf(const Services& host, const ui::Ui& ui, const ui::Ui& in, const tokens::Ed& ed,
                          Session& state, const audio::Parts& parts, float x, float y, float w,
                          std::optional<ui::Rect>& genre_button) {
    AudioUi& a = parts.tab;
    std::optional<TrackAsk> track_ask;
    const auto kind = a.view == Shelf::Music ? lib::Kind::Music : lib::Kind::Sound;
    y = library_section(host, in, ed, state, parts, kind, x, y, w);
    a.collect();
    audio::collect_previews(state, parts);
    audio::AudioSources sources{host.net.stock, host.net.keys, ui.gui().window().waker()};
    if (host.net.library_api) sources.api.emplace(host.net.library_api);
    sources.no_server = !host.net.server_set;
    a.ask(sources);
    y = search_section(in, ed, parts, kind, x, y, w, genre_button, track_ask);
    if (track_ask) audio::use_found_track(host, state, parts, track_ask->track, kind, track_ask->add);
    return y;
}

// After the shelf: the genre menu over it, and the waveform strips made this frame.
void audio_tab_overlays(const ui::Ui& ui, const tokens::Ed& ed, AudioUi& a,
                        const std::optional<ui::Rect>& genre_button) {
    if (a.genre_menu && genre_button) {
        genre_menu(ui, ed, a, *genre_button);
    } else {
        a.genre_menu = false;
    }
    if (a.waves) {
        a.waves->pump(ui.gui());
        if (a.waves->pending() > 0) ui.gui().window().repaint_after(std::chrono::milliseconds(50));
    }
}

// The file pickers the shelves asked for: own music to import, or a video to take the sound of.
void audio_tab_picks(const Services& host, Session& state, const audio::Parts& parts, bool pick, bool pick_video) {
    // The picked file is used; a problem the dialog had is said instead.
    const auto use_picked = [&](const auto& picked, const auto& use) {
        if (auto problem = host.dialogs.take_problem()) {
            state.say(*problem);
        } else if (picked) {
            use(*picked);
        }
    };
    if (pick) {
        use_picked(host.dialogs.pick_music(), [&](const auto& file) { audio::add_own_music(state, parts, file); });
    }
    if (pick_video) {
        use_picked(host.dialogs.pick_video(), [&](const auto& file) { audio::extract_audio(state, parts, file); });
    }
}

}  // namespace

void audio_tab(const Services& host, const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, Session& state,
               const audio::Parts& parts) {
    AudioUi& a = parts.tab;
    const std::vector<std::string> labels(audio::SHELF_LABELS.begin(), audio::SHELF_LABELS.end());
    const auto nav = side_nav::indexed(ui, ed, rect, labels, static_cast<std::size_t>(a.view), "ed-audio-view");
    if (nav.clicked && *nav.clicked < labels.size()) a.view = static_cast<Shelf>(*nav.clicked);

    const ui::Rect area{nav.nav.max_x, rect.min_y, rect.max_x, rect.max_y};
    const auto scroll = ui::begin_scroll(ui, fmt::format("ed-audio-{}", static_cast<int>(a.view)), area);
    const float x = scroll.left + 10;
    const float w = std::max(area.width() - 28, 40.0f);
    float y = scroll.top + 10;
    bool pick = false;
    bool pick_video = false;
    std::optional<ui::Rect> genre_button;
    switch (a.view) {
        case Shelf::Yours:
            a.leave();
            y = yours(scroll.ui, ed, state, parts, pick, x, y, w);
            break;
        case Shelf::Music:
        case Shelf::Effects:
            y = audio_library_shelf(host, ui, scroll.ui, ed, state, parts, x, y, w, genre_button);
            break;
        case Shelf::Extracted:
            a.leave();
            y = extracted_shelf(scroll.ui, ed, state, parts, pick_video, x, y, w);
            break;
    }
    ui::end_scroll(y - scroll.top + 12);
    audio_tab_overlays(ui, ed, a, genre_button);
    audio_tab_picks(host, state, parts, pick, pick_video);
}

}  // namespace kavro_editor::editor
