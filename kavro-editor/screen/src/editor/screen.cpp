#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <iterator>
#include <utility>
#include <variant>

#include "kavro_core/bin_folders.h"
#include "kavro_core/frames.h"
#include "kavro_core/fsx.h"
#include "kavro_core/media_views.h"
#include "kavro_editor/chrome.h"
#include "kavro_editor/editor/all_media.h"
#include "kavro_editor/editor/attr_dialog.h"
#include "kavro_editor/editor/audio_tab.h"
#include "kavro_editor/editor/bin_panel.h"
#include "kavro_editor/editor/captions/tab.h"
#include "kavro_editor/editor/clip_tools.h"
#include "kavro_editor/editor/colour/adjustment_tab.h"
#include "kavro_editor/editor/colour/filters_tab.h"
#include "kavro_editor/editor/cover.h"
#include "kavro_editor/editor/demos.h"
#include "kavro_editor/editor/details.h"
#include "kavro_editor/editor/details/canvas_card.h"
#include "kavro_editor/editor/details/parts.h"
#include "kavro_editor/editor/details/screen_page.h"
#include "kavro_editor/editor/details/sound_page.h"
#include "kavro_editor/editor/dialogs.h"
#include "kavro_editor/editor/effects/drag.h"
#include "kavro_editor/editor/effects/tab.h"
#include "kavro_editor/editor/export_window.h"
#include "kavro_editor/editor/handles.h"
#include "kavro_editor/editor/layout_menu.h"
#include "kavro_editor/editor/library_shelves.h"
#include "kavro_editor/editor/player_paint.h"
#include "kavro_editor/editor/player_row.h"
#include "kavro_editor/editor/player_tools.h"
#include "kavro_editor/editor/project_settings.h"
#include "kavro_editor/editor/record_screen.h"
#include "kavro_editor/editor/scope_panel.h"
#include "kavro_editor/editor/services.h"
#include "kavro_editor/editor/shortcuts.h"
#include "kavro_editor/editor/side_nav.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/editor/stickers/tab.h"
#include "kavro_editor/editor/text/font_import.h"
#include "kavro_editor/editor/text/tab.h"
#include "kavro_editor/editor/text/tiles.h"
#include "kavro_editor/editor/timeline/widget.h"
#include "kavro_editor/editor/timelines.h"
#include "kavro_editor/editor/tracks_view.h"
#include "kavro_editor/editor/transition_drag.h"
#include "kavro_editor/editor/transitions_tab.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/editor/yours.h"
#include "kavro_editor/file_count.h"
#include "kavro_editor/flavor.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/library/chips.h"
#include "kavro_editor/prefs.h"
#include "kavro_editor/services.h"

namespace kavro_editor::editor::view {
namespace {

using namespace std::chrono_literals;

// The player region: a header strip above the picture and the transport row under it, in points.
constexpr float PLAYER_HEADER = 33;
constexpr float TRANSPORT_ROW = 44;

constexpr std::array<Tab, TAB_COUNT> TABS = {{
    {"image", "Media"},
    {"music", "Audio"},
    {"type", "Text"},
    {"sticker", "Stickers"},
    {"sparkles", "Effects"},
    {"blend", "Transitions"},
    {"captions", "Captions"},
    {"palette", "Filters"},
    {"sliders-horizontal", "Adjustment"},
    {"history", "History"},
    {"layout-template", "Templates"},
}};

// The library's "Stock" shelf, drawn by the stock shelf panel.
constexpr std::uint8_t STOCK_SHELF = 1;
constexpr std::array<std::string_view, 5> SHELVES = {"Kavro library", "Stock", "Backgrounds", "Green screen",
                                                     "Intros & endings"};

// A panel's one-line notice, wrapped to the panel's width so a long one is never cut at its edges.
void notice(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& area, std::string_view words) {
    constexpr float PAD = 24;
    (void)widgets::paragraph(ui, words, fonts::sf(400, 12), ed.text_muted, area.min_x + PAD, area.center_y() - 16,
                             std::max(area.width() - 2 * PAD, 40.0f));
}

// An empty bin's start card, kept off the panel's right and bottom edges, and what its answer opens: the import
// dialog or folder import, the library, link, favourites or brand kit view, or the voiceover recorder.
void import_view(const Services& host, const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& area,
                 EditorState& state) {
    const ui::Rect card{area.min_x + 10, area.min_y + 10, area.max_x - 10, area.max_y - 10};
    const auto answer = bin_panel::empty_bin(ui, ed, card);
    if (!answer) return;
    using bin_panel::StartAnswer;
    switch (*answer) {
        case StartAnswer::DropZone:
            host.project.import_dialog();
            break;
        case StartAnswer::ImportFolder:
            host.project.import_folder();
            break;
        case StartAnswer::StockLibrary:
            state.media_view = 3;
            state.library_ui.library_shelf = STOCK_SHELF;
            break;
        case StartAnswer::FromLink:
            state.open_link({});
            break;
        case StartAnswer::RecordVoice:
            state.toggle_recorder();
            break;
        case StartAnswer::Favourites:
            state.media_view = 1;
            break;
        case StartAnswer::Yours:
            state.media_view = 4;
            break;
    }
}

// The media tab's views: their ids in the side bar and their numbers in `media_view`.
constexpr std::array<std::pair<std::string_view, std::uint8_t>, 6> MEDIA_VIEWS = {{
    {"import", 6},
    {"everything", 0},
    {"favourites", 1},
    {"processed", 2},
    {"yours", 4},
    {"library", 3},
}};

// The side bar's rows: Import, the views (the Library view with its shelves under it while it is shown), Link.
std::vector<side_nav::Item> media_nav_items(const EditorState& state) {
    std::vector<side_nav::Item> items;
    items.push_back({"import", "Import", "plus", side_nav::Chevron::None, false});
    for (const auto& [id, label] :
         {std::pair{"everything", "Everything"}, std::pair{"favourites", "Favourites"},
          std::pair{"processed", "Processed"}, std::pair{"yours", "Yours"}, std::pair{"library", "Library"}}) {
        items.push_back(side_nav::Item::view(id, label));
        if (std::string_view(id) == "library" && state.media_view == 3) {
            for (std::size_t n = 0; n < SHELVES.size(); ++n) {
                items.push_back({fmt::format("shelf:{}", n), std::string(SHELVES[n]), {}, {}, true});
            }
        }
    }
    items.push_back({"link", "Link", "link", side_nav::Chevron::None, false});
    return items;
}

void take_media_nav(EditorState& state, const std::string& id) {
    // Link opens the "Clip from a link" card over the editor and leaves the view as it is.
    if (id == "link") state.open_link({});
    for (const auto& [name, view] : MEDIA_VIEWS) {
        if (id == name) {
            state.media_view = view;
        }
    }
    for (std::uint8_t n = 0; n < SHELVES.size(); ++n) {
        if (id == fmt::format("shelf:{}", n)) {
            state.library_ui.library_shelf = n;
            state.library_ui.selected.reset();
        }
    }
}

ui::Rect media_tab(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& left, EditorState& state) {
    ui::Rect content = left;
    if (!(state.media_view == 6 && bin_panel::bin_is_empty(state))) {
        std::string current;
        for (const auto& [id, view] : MEDIA_VIEWS) {
            if (view == state.media_view) {
                current = id;
            }
        }
        const std::array<std::string, 2> selected = {current, fmt::format("shelf:{}", state.library_ui.library_shelf)};
        const auto got = side_nav::nav(ui, ed, left, media_nav_items(state), selected, "ed-media-view");
        content.min_x = got.nav.max_x;
        if (got.clicked) {
            take_media_nav(state, *got.clicked);
        }
    }
    // The Library view draws its backgrounds and intros shelves here. The searched shelves (stock, Kavro library,
    // green screens), the Import view (the media bin), the "Yours" view (the brand kit) and the
    // all-media views draw in `left_panel`.
    if (state.media_view == 3 && state.library_ui.library_shelf != STOCK_SHELF &&
        state.library_ui.library_shelf != library_shelves::KAVRO &&
        state.library_ui.library_shelf != library_shelves::GREEN_SCREEN) {
        library_shelves::shelf(ui, ed, content, state);
    }

    return content;
}

// The library tabs reach the application's library service through the editor's hub; actions waiting for a
// download run once it is kept.
void keep_library_going(const Services& host, const ui::Ui& ui, EditorState& state) {
    state.library.service = &host.net.library;
    // Each accepted edit counts the library items it newly used.
    if (!state.on_edit) state.on_edit = library::wanted::use_counter(host.net.library);
    library::tiles::run_pending(state.library, state);
    // What the project uses and this computer lacks is fetched while it is open.
    library::wanted::check_needs(state.library.needs, state.library.service, state, state.editing.edit_count);
    // The text tiles' shelf serves the Text tab and the details panels of titles, shapes and charts alike, so it is
    // pumped every frame whichever of them is shown.
    state.text_ui.tiles->pump(ui.gui());
}

// A press anywhere says whether the media tab's panel has the pointer.
void note_media_press(const ui::Rect& left, EditorState& state) {
    const ImGuiIO& io = ImGui::GetIO();
    if (ImGui::IsMouseClicked(ImGuiMouseButton_Left) || ImGui::IsMouseClicked(ImGuiMouseButton_Right) ||
        ImGui::IsMouseClicked(ImGuiMouseButton_Middle)) {
        const float x = io.MousePos.x;
        const float y = io.MousePos.y;
        state.over_media =
            state.left_tab == 0 && x >= left.min_x && x <= left.max_x && y >= left.min_y && y <= left.max_y;
    }
}

void leave_hidden_panels(EditorState& state) {
    // A search whose panel is not shown any more is stopped.
    if (state.left_tab != 0 || state.media_view != 3 || state.library_ui.library_shelf != STOCK_SHELF) {
        stock_shelf::leave(state.stock_shelf);
    }
    if (state.left_tab != 1) state.audio_ui.leave();
}

// The media tab's views: the bin (or the import view while it is empty), the library's searched shelves, the
// brand kit and the all-media views.
void media_tab_view(const Services& host, const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& left,
                    EditorState& state) {
    const ui::Rect content = media_tab(ui, ed, left, state);
    if (state.media_view == 6 && bin_panel::bin_is_empty(state)) {
        import_view(host, ui, ed, content, state);
    } else if (state.media_view == 6) {
        bin_panel::bin_panel(host, ui, ed, content, state, state.bin_parts());
    } else if (state.media_view == 5) {
        notice(ui, ed, content, "This view is not available in this build.");
    } else if (state.media_view == 3 && state.library_ui.library_shelf == STOCK_SHELF) {
        stock_shelf::panel(host, ui, ed, content, state, state.stock_shelf);
    } else if (state.media_view == 3 && state.library_ui.library_shelf == library_shelves::KAVRO) {
        library_search::kavro_shelf(host, ui, ed, content, state, state.library_search);
    } else if (state.media_view == 3 && state.library_ui.library_shelf == library_shelves::GREEN_SCREEN) {
        library_search::green_shelf(host, ui, ed, content, state, state.library_search);
    } else if (state.media_view == 4) {
        yours::yours_view(host, ui, ed, content, state, state.yours_ui,
                          {state.text_ui, state.captions_ui, state.looks});
    } else if (state.media_view != 3) {
        // The Library view's shelves are drawn by `media_tab`.
        all_media::panel(host, ui, ed, content, state, state.all_media_ui, state.media, state.command_table,
                         state.media_view);
    }
}

// The panels of the tabs other than media.
void other_tab_panel(const Services& host, const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& left,
                     EditorState& state) {
    if (state.left_tab == 1) {
        audio_tab(host, ui, ed, left, state, state.audio_parts());
    } else if (state.left_tab == 2) {
        text::text_tab(ui, ed, left, state, state.text_tab_parts());
    } else if (state.left_tab == 3) {
        stickers::stickers_tab(host, ui, ed, left, state, {state.stickers_ui, state.media_drag});
    } else if (state.left_tab == effects::EFFECTS_TAB) {
        effects::effects_tab(ui, ed, left, state, state.effects_tab_parts());
    } else if (state.left_tab == TRANSITIONS_TAB) {
        transitions_tab(ui, ed, left, state, state.transitions_tab_parts());
    } else if (state.left_tab == captions::tab::CAPTIONS_TAB) {
        captions::tab::captions_tab(host, ui, ed, left, state, state.captions_ui);
    } else if (state.left_tab == 7) {
        colour::filters_tab(ui, ed, left, state, state.filters_parts());
    } else if (state.left_tab == 8) {
        colour::adjustment_tab(ui, ed, left, state, state.colour_parts(), state.layer_drag);
    } else if (state.left_tab == 9) {
        details::history_panel(ui, ed, left, state);
    } else if (state.left_tab == 10) {
        // The assistant edition's home has no Templates entry: its page opens from the home's search.
        notice(ui, ed, left,
               flavor::FLAVOR.load() == 1
                   ? "Video templates open from the home screen's search: type \u201cTemplates\u201d there; text "
                     "templates are here under Text \u203a Text template."
                   : "Video templates are on the home screen, under Home \u203a Templates; text templates are here "
                     "under Text \u203a Text template.");
    } else if (state.left_tab < TABS.size()) {
        // A tab with no panel drawn yet says so rather than show a blank panel.
        notice(ui, ed, left, fmt::format("The {} panel is not available in this build.", TABS[state.left_tab].label));
    }
}

// The download of what the project uses shows along the panel's foot while it lasts.
void needs_strip(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& left, EditorState& state) {
    if (const auto line = library::wanted::needs_line(state.library.needs, state.library.service); !line.empty()) {
        const ui::Rect strip{left.min_x + 8, left.max_y - 32, left.max_x - 8, left.max_y - 8};
        ui::fill_rect(ui, strip, ed.card.times(0.85f), 8);
        text(ui, widgets::LEFT_CENTER, line, 400, ed.text_muted, strip.min_x + 10, strip.center_y(), 12);
        widgets::readable(ui, strip, line);
        ui.gui().window().repaint_after(250ms);
    }
}

void left_panel(const Services& host, const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& left,
                EditorState& state) {
    ui::fill_rect(ui, left, ed.card, 8);
    host.project.left_panel() = left;
    keep_library_going(host, ui, state);
    note_media_press(left, state);
    leave_hidden_panels(state);
    if (state.left_tab == 0) {
        media_tab_view(host, ui, ed, left, state);
    } else {
        other_tab_panel(host, ui, ed, left, state);
    }
    needs_strip(ui, ed, left, state);
}

enum class Axis { X, Y };

// One grab strip between panels: drag to resize within the limits, double-click to go back to the default.
void edge(const ui::Ui& ui, const ui::Rect& strip, std::string_view id, EdgeDrag::Edge which, Axis axis, float current,
          std::optional<float>& size, EditorState& state,
          const std::function<float(float start, float delta)>& resize) {
    const auto r = widgets::hit(ui, strip, ui.id_of(id), id, widgets::Sense::Click);
    const ImVec2 at = ImGui::GetIO().MousePos;
    const float pointer = axis == Axis::X ? at.x : at.y;
    if (r.hovered || state.edge_drag.edge == which) {
        ImGui::SetMouseCursor(axis == Axis::X ? ImGuiMouseCursor_ResizeEW : ImGuiMouseCursor_ResizeNS);
    }
    if (r.double_clicked) {
        size.reset();
        state.edge_drag = {};
        return;
    }
    if (r.drag_started) {
        state.edge_drag = {which, current, pointer};
    }
    if (r.dragged && state.edge_drag.edge == which) {
        size = resize(state.edge_drag.start_size, pointer - state.edge_drag.start_at);
    }
    if (r.drag_stopped && state.edge_drag.edge == which) {
        state.edge_drag = {};
    }
}

void edges(const ui::Ui& ui, const Regions& g, const ui::Rect& screen, EditorState& state) {
    // The player keeps at least 360 points; a side panel is never narrower than 300.
    const float player_w = g.player.width();
    edge(ui, {g.left.max_x - 1, g.left.min_y, g.player.min_x + 1, g.left.max_y}, "ed-side-left", EdgeDrag::Edge::Left,
         Axis::X, g.left.width(), state.left_width, state, [&](float start, float dx) {
             return std::clamp(start + dx, 300.0f, std::max(player_w + start - 360, 300.0f));
         });
    edge(ui, {g.player.max_x - 1, g.right.min_y, g.right.min_x + 1, g.right.max_y}, "ed-side-right",
         EdgeDrag::Edge::Right, Axis::X, g.right.width(), state.right_width, state, [&](float start, float dx) {
             return std::clamp(start - dx, 300.0f, std::max(player_w + start - 360, 300.0f));
         });
    const float tl_upper = std::max(screen.height() - 40 - 200, 220.0f);
    edge(ui, {g.timeline.min_x, g.timeline.min_y - 2, g.timeline.max_x, g.timeline.min_y + 4}, "ed-tl-edge",
         EdgeDrag::Edge::Timeline, Axis::Y, g.timeline.height(), state.timeline_height, state,
         [&](float start, float dy) { return std::clamp(start - dy, 220.0f, tl_upper); });
}

}  // namespace

const Tab& tab(std::size_t index) { return TABS[std::min(index, TAB_COUNT - 1)]; }

Regions frame(const ui::Rect& r, const EditorState& state) {
    const float w = r.width() - 8;
    const float h = r.height();
    const float left_w = state.left_width.value_or(std::max(w * 0.27f, 320.0f));
    const float right_w = state.right_width.value_or(std::clamp(w * 0.32f, 320.0f, 440.0f));
    // In double: 900 × 0.435 must come out as 391.5 and round (halves away from zero) to 392.
    const double grow = std::clamp((static_cast<double>(h) - 900) / 100, 0.0, 1.0);
    const float timeline_h = state.timeline_height.value_or(
        static_cast<float>(std::max(std::round(static_cast<double>(h) * (0.435 + 0.045 * grow)), 220.0)));

    const float panels_top = r.min_y + TOP_BAR + 4;
    const float right_edge = r.max_x - 4;
    const float bottom = r.max_y - 4;
    const float panels_bottom = std::max(bottom - timeline_h - 4, panels_top + 120);
    const float left_right = r.min_x + 70 + left_w;
    const float right_left = right_edge - right_w;

    Regions g;
    g.top = {r.min_x + 4, r.min_y, right_edge, r.min_y + TOP_BAR};
    g.rail = {r.min_x + 4, panels_top, r.min_x + 66, bottom};
    g.left = {r.min_x + 70, panels_top, left_right, panels_bottom};
    g.player = {left_right + 4, panels_top, right_left - 4, panels_bottom};
    g.right = {right_left, panels_top, right_edge, panels_bottom};
    g.timeline = {r.min_x + 70, panels_bottom + 4, right_edge, bottom};
    if (state.layout == "mediafirst") {
        g.left.max_y = bottom;
        g.timeline.min_x = g.player.min_x;
    } else if (state.layout == "adjust") {
        g.right.max_y = bottom;
        g.timeline.max_x = g.player.max_x;
    }
    return g;
}

// The player region: the picture fitted between the header and the transport row, then the row.
static void player_view(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& area, EditorState& state) {
    ui::fill_rect(ui, area, ed.card, 8);
    const player_row::Parts row_parts = state.player_row_parts();
    const ui::Rect picture_area{area.min_x + 12, area.min_y + PLAYER_HEADER, area.max_x - 12,
                                area.max_y - TRANSPORT_ROW};
    if (picture_area.width() > 1 && picture_area.height() > 1) {
        const auto ratio = kavro_core::frames::ratio(state.doc.frame());
        const double scale = std::min(picture_area.width() / ratio.width, picture_area.height() / ratio.height);
        const auto w = static_cast<float>(ratio.width * scale);
        const auto h = static_cast<float>(ratio.height * scale);
        const float x = picture_area.center_x() - w / 2;
        const float y = picture_area.center_y() - h / 2;
        const ui::Rect fit{x, y, x + w, y + h};
        state.tools_ui.fit_rect = fit;
        // Zoomed, the picture grows about its centre, moves by the pan and is cut to the player.
        const ui::Rect picture = player_tools::zoomed_rect(fit, state.tools_ui.player_zoom, state.tools_ui.player_pan);
        ui::push_clip(ui, picture_area);
        demos::upkeep(ui, state.demo_stage());
        player::paint(ui, picture, state.player_parts());
        // A bin item or a library preview covers the video; the layers under it are not edited through it.
        if (!bin_panel::preview_layer(ui, fit, state, state.bin_parts()) &&
            !demos::transition_layer(ui, picture, state.demo_stage()) && !demos::shown(state.demo_parts())) {
            handles::handles(ui, ed, picture, area, state.handles_parts());
        }
        player_row::guides(ui, picture, row_parts);
        ui::pop_clip(ui);
        // The rulers come before the guide lines so that a press on a ruler is the ruler's even where a guide
        // line runs under it; the lines stop at the rulers.
        player_tools::rulers(ui, ed, picture_area, picture, state.tools_ui, state);
        ui::push_clip(ui, player_tools::inside_rulers(picture_area, state.tools_ui));
        player_tools::guide_lines(ui, picture, state.tools_ui, state);
        ui::pop_clip(ui);
        player_tools::scope_panel(ui, picture_area, state.tools_ui, state.player, state.playing);
        player_tools::meters(ui, ed, picture_area, state.tools_ui, state.sound, state.playing, state.playhead);
        player_tools::pan_and_zoom(ui, picture_area, state.tools_ui,
                                   {state.handles_ui.drag.has_value(),
                                    state.details_ui.colour.pick.has_value() || state.mask_ui.drag.has_value()});
        clip_tools::cards(ui, ed, fit, state.clip_tool_parts());
        record::over_player(ui, state, state.record_prefs);
    } else {
        state.tools_ui.fit_rect.reset();
    }
    const ui::Rect header{area.min_x, area.min_y, area.max_x, area.min_y + PLAYER_HEADER};
    player_row::title(ui, ed, header, row_parts);
    player_row::head_buttons(ui, ed, header, row_parts);
    const ui::Rect row{area.min_x, area.max_y - TRANSPORT_ROW, area.max_x, area.max_y};
    player_row::transport(ui.child("player-row"), ed, row, row_parts);
}

namespace {

// The recording steps of a frame: while recording the editor is out of the picture and the recording bar takes its
// place (true then).
bool recording_frame(const ui::Ui& ui, const ui::Rect& screen, EditorState& state) {
    auto& window = ui.gui().window();
    if (const auto again = state.tick_screen()) window.repaint_after(*again);
    if (const auto again = state.tick_recorder()) window.repaint_after(*again);
    record_screen::follow_bar(window, state);
    record_screen::bubble(window, state);
    if (const auto& b = state.screen_ui.bubble_rect) {
        // The bubble is a window of its own: its label goes into this window's tree, where it lies on the desktop.
        const auto at = window.placement();
        const auto x = static_cast<float>(b->x - (at ? at->x : 0));
        const auto y = static_cast<float>(b->y - (at ? at->y : 0));
        widgets::readable(ui, {x, y, x + static_cast<float>(b->width), y + static_cast<float>(b->height)},
                          "Camera bubble \u2014 drag to move, drag its corner to size it");
    }
    return record_screen::bar(ui, screen, state);
}

// Advances play and asks for the next frames the jobs under way and the playing need.
void advance(const Services& host, kavro_os::window::Context& window, EditorState& state) {
    // Every panel counts its library uses through the application's library hub, whichever is drawn first.
    state.library.service = &host.net.library;
    // Advance play; the tool jobs that poll here come with their panels.
    state.tick();
    if (state.stab_job || state.reverse_job || state.upscale.job || state.isolate_ui.rx) {
        window.repaint_after(200ms);
    }
    if (state.playing || state.shuttle != 0) {
        window.repaint_after(0ms);
    }
    if (state.library_ui.pending || state.audio_ui.pending) {
        window.repaint_after(100ms);
    }
}

// The page's regions, the drop of outside files and the drags that started on a panel.
void panels(const Services& host, const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& screen, const Regions& g,
            EditorState& state) {
    rail(ui, ed, g.rail, state.left_tab);
    left_panel(host, ui, ed, g.left, state);
    // The player fills its region once it exists.
    player_view(ui, ed, g.player, state);
    details::right_panel(host, ui, ed, g.right, state, state.details_parts());
    timeline::timeline(ui.child("timeline"), ed, g.timeline, state.timeline_parts());
    edges(ui, g, screen, state);
    file_drop(host, ui, ed, screen, g);
    if (!transition_drag(ui, ed, screen, state, state, state.transition_drag, state.timeline_view,
                         state.transitions_ui.prefs) &&
        !effects::effect_drag(ui, ed, screen, state,
                              {state.layer_drag,
                               state.timeline_view,
                               state.zoom,
                               state.library,
                               {state.effects_ui, state.pin_ui, state.mask_ui}})) {
        media_drag(host, ui, ed, screen, state);
    }
}

// The menus, dialogs and windows drawn over the page.
void overlays(const Services& host, const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& screen,
              EditorState& state) {
    player_row::menus(ui, ed, state.player_row_parts());
    layouts::layout_menu(ui, host.prefs.prefs().night, state, state, screen.height() - TOP_BAR);
    project_settings::dialog(ui, ed, screen, state, state.ps_draft, state.text_ui);
    {
        RecordPrefs prefs = state.record_prefs;
        if (record_screen::panel(ui, ed, screen, state, prefs)) state.record_prefs = std::move(prefs);
    }
    {
        // Opened from the Media tab before the timeline was drawn, the panel sits at the window's lower right.
        const ui::Rect anchor = state.timeline_view.recorder_button.value_or(
            ui::Rect{screen.max_x - 40, screen.max_y - 40, screen.max_x - 12, screen.max_y - 12});
        RecordPrefs prefs = state.record_prefs;
        if (record::panel(ui, ed, screen, state, prefs, anchor)) state.record_prefs = std::move(prefs);
    }
    attr_dialog::window(ui, ed, screen, state);
    state.link_work = host.net.link;
    link::window::window(ui, ed, screen, state, false);
    details::crop_window(ui, ed, screen, state, state.details_ui.crop);
    details::trim_window(ui, ed, screen, state, state.details_ui.trim);
    cover::window(ui, ed, screen, state, state.cover);
    tracks_view::link_window(ui, ed, screen, state, state.timeline_view);
    tracks_view::delete_ask(ui, ed, screen, state, state.timeline_view, state.captions_ui.track, state.lane_sizes);
    timelines::delete_ask(ui, ed, screen, state, state.timelines_parts());
    captions::tab::remove_ask(ui, ed, screen, state, state.captions_ui);
    timelines::media_menu(ui, ed, state, state.timelines_parts(),
                          kavro_editor::prefs::edit_settings(host.prefs.prefs()).photo_seconds);
    if (shortcuts::window(ui, ed, screen, state.shortcuts_open)) {
        host.sheets.open_settings(account::SHORTCUTS_PAGE);
    }
}

// What the frame's drawing asked for, served after it.
void serve_after(const Services& host, const ui::Ui& ui, EditorState& state) {
    // Whatever moved the playhead after the player was painted (the timeline, a menu) has its frame asked for now.
    player::follow(ui, state.player_parts());
    project_settings::serve_picture(host, state, state.ps_draft);
    cover::serve_pick(host, state, state.cover);
    details::serve_canvas_picture(host, state, state.details_ui.canvas_picture);
    details::serve_backdrop_picture(host, state, state.details_ui.backdrop_picture);
    serve_requests(host);
    save_snapshot(host);
}

}  // namespace

void editor(const Services& host, const ui::Ui& ui, const ui::Rect& screen) {
    const tokens::Ed ed = tokens::Ed::of(host.prefs.prefs().night);
    ui::fill_rect(ui, screen, ed.base);
    EditorState* state = host.project.editor();
    if (state == nullptr || recording_frame(ui, screen, *state)) {
        return;
    }
    auto& window = ui.gui().window();
    advance(host, window, *state);
    // Before the full-screen player returns early, so the second window stays while the player fills the screen.
    player_tools::second_screen(ui, state->tools_ui, state->player, *state);
    if (player_row::full_screen(ui, screen, state->player_row_parts(), window,
                                [&](const ui::Rect& r) { player::paint(ui, r, state->player_parts()); })) {
        return;
    }
    const Regions g = frame(screen, *state);
    if (top_bar(host, ui, ed, g.top, state->top_bar_parts())) {
        return;
    }
    panels(host, ui, ed, screen, g, *state);
    overlays(host, ui, ed, screen, *state);
    export_window::window(host, ui, screen);
    if (host.project.editor() == nullptr) {
        return;
    }
    serve_after(host, ui, *state);
}

void serve_requests(const Services& host) {
    EditorState* state = host.project.editor();
    if (state == nullptr) {
        return;
    }
    // Taken before it is served, so that a dialog that fails leaves no request behind to ask again next frame.
    if (auto target = std::exchange(state->replace_request, std::nullopt)) {
        host.project.replace_clip(*target);
    }
    if (auto file = std::exchange(state->reveal_request, std::nullopt)) {
        host.dialogs.reveal(*file);
    }
    if (std::exchange(state->export_selection_request, false)) {
        export_window::open_selection(host);
    }
    yours::take_colour_add(host, *state, state->yours_ui);
    all_media::serve(host, *state, state->all_media_ui);
    text::serve_font_import(host, *state, state->text_ui);
    // A freeze frame read on its job becomes its step here, and what waited for it (Ctrl+Z pressed meanwhile) runs.
    if (!state->freezing.wake) {
        state->freezing.wake = host.gui.window().waker();
    }
    if (state->land_step()) {
        host.gui.window().repaint_after(std::chrono::milliseconds(0));
    }
    if (clip_tools::poll(state->clip_tool_parts())) {
        host.gui.window().repaint_after(std::chrono::milliseconds(0));
    }
    // A clip's sound job (separating it, matching it with the voice) becomes its step here, whatever page is open.
    bool sounding = false;
    if (details::poll_sound_work(*state, state->details_ui, sounding)) {
        host.gui.window().repaint_after(std::chrono::milliseconds(0));
    } else if (sounding) {
        host.gui.window().repaint_after(std::chrono::milliseconds(100));
    }
    say_failed_shaders(*state);
    colour::serve_lut_import(host, *state, state->filters_parts());
    colour::serve_look_work(host, *state, state->details_ui.colour);
    stickers::serve_add_file(host, *state, state->stickers_ui);
    (void)audio::serve(host, *state, state->audio_parts());
}

void save_snapshot(const Services& host) {
    EditorState* state = host.project.editor();
    if (state == nullptr || !state->player_ui.pending_snapshot) {
        return;
    }
    const FramePicture picture = std::move(*state->player_ui.pending_snapshot);
    state->player_ui.pending_snapshot.reset();
    const auto target = host.dialogs.save_png(picture.name);
    if (!target) {
        return;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(picture.png.data()), picture.png.size());
    if (!kavro_core::fsx::atomic_write(*target, bytes)) {
        state->say("The frame could not be saved as a picture.");
    }
}

}  // namespace kavro_editor::editor::view
