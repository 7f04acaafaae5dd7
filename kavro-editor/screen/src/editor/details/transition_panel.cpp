#include "kavro_editor/editor/details/transition_panel.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "kavro_core/edits/transitions.h"
#include "kavro_core/frame_grid.h"
#include "kavro_core/transitions.h"
#include "kavro_editor/editor/commands.h"
#include "kavro_editor/editor/details/kit.h"
#include "kavro_editor/editor/details/lab_controls.h"
#include "kavro_editor/editor/media.h"
#include "kavro_editor/editor/playback.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/transition_sides.h"
#include "kavro_editor/editor/transitions.h"
#include "kavro_editor/editor/transitions_tab.h"
#include "kavro_editor/editor/transitions_ui.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/inspector/drop_down.h"
#include "kavro_editor/inspector/slider.h"
#include "kavro_editor/inspector/tabs.h"
#include "kavro_render/lab/library.h"

namespace kavro_editor::editor::details {
namespace {

namespace tr = kavro_core::edits::transitions;

// The groups of the type chooser, in its order ("trending" is a shelf of the tab, not a kind).
constexpr std::array<std::string_view, 12> TYPE_GROUPS = {"basic",  "camera", "overlay", "light", "split", "distortion",
                                                          "glitch", "blur",   "social",  "slide", "mg",    "mask"};
constexpr float ROW = 34;

// What one frame of the page works from.
struct Page {
    std::size_t index = 0;
    bool lyric = false;  ///< a lyric video: nothing here changes the project
    float x = 0, w = 0;  ///< the inner left edge and width
};

void hover_tip(const ui::Ui& ui, const ui::Rect& rect, std::string_view text) {
    if (const auto at = ui::pointer(); at && rect.contains(at->first, at->second)) ui::tooltip(ui, text);
}

float label_width(const ui::Ui& ui, std::string_view label) {
    return widgets::text_width(ui, label, fonts::sf(400, 12));
}

// The reset icon at the right end of a heading; true when clicked while enabled.
bool reset_icon(const ui::Ui& ui, const tokens::Ed& ed, const Page& page, float y, std::string_view id,
                std::string_view label, bool enabled) {
    const ui::Rect r{page.x + page.w - 24, y - 2, page.x + page.w - 2, y + 20};
    const auto hit = widgets::hit(ui, r, ui.id_of(id), label, enabled ? widgets::Sense::Click : widgets::Sense::Hover);
    icons::paint(ui, {r.min_x + 4, r.min_y + 4, r.max_x - 4, r.max_y - 4}, "rotate-ccw",
                 enabled ? ed.text : ed.text_disabled, 13);
    return enabled && hit.clicked;
}

// The title, the cut point's time and, in a script video, whether a new line starts there.
void header(const ui::Ui& ui, const tokens::Ed& ed, const Session& state, const Page& page, float top) {
    const auto& items = state.doc.project.items;
    widgets::text(ui, widgets::LEFT_CENTER, fmt::format("Cut point {} \u2192 {}", page.index, page.index + 1),
                  fonts::sf(590, 14), ed.text_strong, page.x, top + 60, page.w - 90);
    const bool script = !state.doc.project.kind || *state.doc.project.kind == kavro_core::model::Kind::Lyric;
    const bool new_line = script && items[page.index].shot().phrase_index != items[page.index - 1].shot().phrase_index;
    const std::string pill = fmt::format("{:.2f} s{}", items[page.index].start, new_line ? " \u00b7 new line" : "");
    const fonts::FontId font = fonts::sf(510, 11);
    const float pw = widgets::text_width(ui, pill, font) + 14;
    const ui::Rect box{page.x + page.w - pw, top + 50, page.x + page.w, top + 70};
    ui::fill_rect(ui, box, ed.control, 10);
    widgets::text(ui, widgets::CENTER, pill, font, ed.text, box.center_x(), box.center_y(), 0);
}

// The type chooser: every transition by group, each group under its name.
void type_row(const ui::Ui& ui, const tokens::Ed& ed, Session& state, const Page& page, const tr::CutTransition& now,
              float y) {
    widgets::text(ui, widgets::LEFT_CENTER, "Name", fonts::sf(400, 12), ed.text_muted, page.x, y + 17, 92);
    const std::vector<transitions::TransitionTile> all = transitions::tiles();
    std::vector<inspector::Pill> choices;
    for (const std::string_view group : TYPE_GROUPS) {
        const std::size_t heading = choices.size();
        for (const auto& t : all)
            if (t.group == group) choices.push_back({t.id, t.name});
        if (choices.size() > heading)
            choices.insert(choices.begin() + static_cast<std::ptrdiff_t>(heading),
                           {"", kavro_core::transitions::group_name(group)});
    }
    // The face names the stored type even when the chooser does not list it (a library item not here).
    const std::string name = transitions::name_of(now.type);
    if (std::none_of(all.begin(), all.end(), [&](const auto& t) { return t.id == now.type; }))
        choices.push_back({now.type, name});
    const ui::Rect face{page.x + 96, y + 4, page.x + page.w, y + 30};
    const auto chosen = inspector::drop_down(ui, kit_colours(ed), face, choices, now.type, "Name",
                                             fmt::format("ed-tr-type-{}", page.index), 420);
    if (chosen && !page.lyric) (void)state.change_transition_type(page.index, *chosen);
}

// The length slider with its step buttons.
void duration_row(const ui::Ui& ui, const tokens::Ed& ed, Session& state, const TransitionParts& parts,
                  const Page& page, const tr::CutTransition& now, float y) {
    // The length shown is the one that plays: the frames the stored length comes to (0.5 s at 25 fps is 13
    // frames, 0.52 s), as the preview's caption gives it; a drag still moves the stored length in its steps.
    const double rate = state.doc.frame_rate();
    const double on_grid = static_cast<double>(kavro_core::frame_grid::frame_index(now.length, rate)) / rate;
    const auto spec = slider_spec(parts.shift_step, "Duration", " s", 2, tr::MIN_LENGTH, tr::MAX_LENGTH, 0.1);
    if (const auto v = inspector::slider_with(ui, kit_colours(ed), spec, page.x, y, page.w - 70, on_grid);
        v && !page.lyric) {
        (void)state.change_transition_length(*v, page.index, fmt::format("tr-length-{}", page.index));
    }
    const struct {
        const char* label;
        const char* icon;
        bool enabled;
        double to;
    } steps[] = {{"Longer", "chevron-up", now.length < tr::MAX_LENGTH - 1e-9, now.length + 0.1},
                 {"Shorter", "chevron-down", now.length > tr::MIN_LENGTH + 1e-9, now.length - 0.1}};
    for (std::size_t k = 0; k < 2; ++k) {
        const auto& s = steps[k];
        const bool enabled = s.enabled && !page.lyric;
        const float bx = page.x + page.w - 58 + static_cast<float>(k) * 30;
        const ui::Rect r{bx, y + 5, bx + 26, y + 29};
        const auto hit = widgets::hit(ui, r, ui.id_of("ed-tr-step", static_cast<int>(k)), s.label,
                                      enabled ? widgets::Sense::Click : widgets::Sense::Hover);
        ui::fill_rect(ui, r, hit.hovered && enabled ? ed.control_hover : ed.control, 5);
        icons::paint(ui, {r.min_x + 7, r.min_y + 6, r.max_x - 7, r.max_y - 6}, s.icon,
                     enabled ? ed.text : ed.text_disabled, 12);
        if (enabled && hit.clicked) (void)state.change_transition_length(std::round(s.to * 100) / 100, page.index);
    }
}

// A library transition's own settings over the values its library item presets; the height used.
float settings(const ui::Ui& ui, const tokens::Ed& ed, Session& state, const TransitionParts& parts, const Page& page,
               const tr::CutTransition& now, float y) {
    const auto installed = kavro_render::lab::library();
    const auto* kept = installed->kept(now.type);
    if (kept == nullptr || !kept->entry || !kept->entry->imp || kept->entry->imp->parameters.empty()) return 0;
    widgets::text(ui, widgets::LEFT_CENTER, "Settings", fonts::sf(400, 12), ed.text_strong, page.x, y + 9, 0);
    if (reset_icon(ui, ed, page, y, "ed-tr-params-reset", "Reset the settings", !page.lyric && now.params)) {
        (void)state.change_transition_params(page.index, std::nullopt, std::nullopt);
    }
    kavro_core::json::Object values = kept->entry->params;
    if (now.params) {
        for (const auto& [key, value] : *now.params) values[key] = value;
    }
    const auto write = [index = page.index](Session& s, std::string_view key, kavro_core::json::Value value,
                                            std::string_view id) {
        kavro_core::json::Object one;
        one[key] = std::move(value);
        (void)s.change_transition_params(index, one, id);
    };
    return 26 + lab_controls(ui, ed, state, parts.text, parts.shift_step, kept->entry->imp->parameters, values,
                             fmt::format("tr-{}", page.index), page.x, y + 26, page.w, write);
}

// The page's preview pictures: the pixels of its width at 16 : 9.
void size_for(const ui::Ui& ui, float width, TransitionPicture& picture) {
    picture.width = preview_pixels(ui, width);
    picture.height = static_cast<std::uint32_t>(std::max(16.0, std::round(picture.width * 9.0 / 16)));
}

// The body of a page whose cut point has a transition; its height.
float body(const ui::Ui& ui, const tokens::Ed& ed, Session& state, const TransitionParts& parts, const Page& page,
           const tr::CutTransition& now, float y0) {
    const auto& items = state.doc.project.items;
    const std::size_t a = page.index;
    widgets::text(ui, widgets::LEFT_CENTER, "Transition parameters", fonts::sf(590, 12.5f), ed.text_strong, page.x,
                  y0 + 9, 0);
    const double own = transitions::own_length(now.type);
    if (reset_icon(ui, ed, page, y0, "ed-tr-reset", fmt::format("Back to {:.1f} s", own),
                   !page.lyric && std::abs(now.length - own) > 1e-9)) {
        (void)state.change_transition_length(own, a);
    }
    const float y1 = y0 + 28;
    const float y2 = y1 + ROW;
    duration_row(ui, ed, state, parts, page, now, y2);
    float y = y2 + ROW;
    y += settings(ui, ed, state, parts, page, now, y);
    // What plays: the window the neighbouring cuts leave.
    const double rate = state.doc.frame_rate();
    const auto windows = kavro_core::transitions::transition_windows(items, rate, state.length());
    const auto window = std::find_if(windows.begin(), windows.end(), [&](const auto& w) { return w.cut == a; });
    const double played = window != windows.end() ? static_cast<double>(window->frames) / rate : 0;
    if (!kavro_core::transitions::is_transition_shape(now.type)) {
        // A type from a newer version or a damaged file: the cut is kept as it is and plays as a straight cut.
        const std::string note = fmt::format("“{}” isn’t a transition this version knows, so the cut plays without it.",
                                             transitions::name_of(now.type));
        y += 4 + widgets::paragraph(ui, note, fonts::sf(400, 11.5f), ed.text_muted, page.x, y + 4, page.w) + 12;
    } else if (window != windows.end() && window->frames < kavro_core::frame_grid::frame_index(now.length, rate)) {
        // Cut short only when fewer frames play than its length asks for: a length off the frame grid (0.6 s at
        // 24 fps asks for 14 frames, 0.58 s) plays whole as the frames it comes to.
        const double before = items[a - 1].end - items[a - 1].start, after = items[a].end - items[a].start;
        const std::string note = fmt::format("Plays for {:.2f} s here: the cut {} it is only {:.2f} s long.", played,
                                             before > after ? "after" : "before", std::min(before, after));
        y += 4 + widgets::paragraph(ui, note, fonts::sf(400, 11.5f), ed.text_muted, page.x, y + 4, page.w) + 12;
    }
    // The transition plays in a loop between the pictures of the cuts either side of the cut point.
    auto& shelf = *parts.transitions.previews;
    shelf.pump(ui.gui());
    const float pw = std::min(page.w, 240.0f);
    const ui::Rect picture{page.x, y + 8, page.x + pw, y + 8 + pw * 9 / 16};
    const std::string name = transitions::name_of(now.type);
    const double shown = played > 0 ? played : now.length;
    widgets::readable(ui, picture, fmt::format("Preview of {}", name));
    const double clock = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    TransitionPicture playing{"panel", "panel", now.type,  preview_sides(state, parts.media, a),
                              clock,   shown,   now.params};
    size_for(ui, pw, playing);
    if (!paint_transition(ui, shelf, playing, picture)) ui::fill_rect(ui, picture, ed.control, 6);
    y = picture.max_y;
    widgets::text(ui, widgets::LEFT_CENTER, fmt::format("{} \u00b7 {:.2f} s", name, shown), fonts::sf(590, 12.5f),
                  ed.text_strong, page.x, y + 18, page.w);
    hover_tip(ui, {page.x, y + 8, page.x + page.w, y + 28},
              "Half plays before the cut point and half after. No cut gets shorter; the video still ends with the "
              "voiceover.");
    const std::string_view play = "Play around this cut point";
    if (view::btn(ui, ed, {page.x, y + 30 + 8, page.x + label_width(ui, play) + 40, y + 30 + 38}, play, "play",
                  "ed-tr-play")
            .clicked) {
        parts.playback.play_around(a);
    }
    // The chooser is drawn last so that its open list lies over the rows under it.
    type_row(ui, ed, state, page, now, y1);
    return y + 30 + 38 + 10 - y0;
}

// The row of buttons at the foot of a page with a transition.
void foot(const ui::Ui& ui, const tokens::Ed& ed, Session& state, const TransitionParts& parts, const Page& page,
          float y) {
    const bool script = !state.doc.project.kind || *state.doc.project.kind == kavro_core::model::Kind::Lyric;
    const commands::Table& table = parts.commands;
    const std::string tail = fmt::format("{}", page.index);
    auto run = [&](std::string_view id) {
        if (!page.lyric) (void)table.run(state, id, {0, tail, nullptr});
    };
    const float remove_w = label_width(ui, "Remove") + 40;
    if (view::btn(ui, ed, {page.x, y, page.x + remove_w, y + 30}, "Remove", "trash-2", "ed-tr-remove").clicked) {
        run("removeTransition");
    }
    const float all_x = page.x + remove_w + 6;
    if (view::btn(ui, ed, {all_x, y, all_x + label_width(ui, "Remove all") + 20, y + 30}, "Remove all", std::nullopt,
                  "ed-tr-remove-all")
            .clicked) {
        run("removeAllTransitions");
    }
    const float apply_w = label_width(ui, "Apply to all") + 20;
    const float apply_x = page.x + page.w - apply_w;
    if (view::btn(ui, ed, {apply_x, y, apply_x + apply_w, y + 30}, "Apply to all", std::nullopt, "ed-tr-all").clicked) {
        run("applyAll");
    }
    if (script) {
        const float lines_w = label_width(ui, "Apply between lines") + 20;
        if (view::btn(ui, ed, {apply_x - 6 - lines_w, y, apply_x - 6, y + 30}, "Apply between lines", std::nullopt,
                      "ed-tr-lines")
                .clicked) {
            run("applyLines");
        }
    }
}

// A cut point without a transition: a still of the default transition and the button that adds it.
void empty(const ui::Ui& ui, const tokens::Ed& ed, Session& state, const TransitionParts& parts, const Page& page,
           const ui::Rect& picture) {
    auto& shelf = *parts.transitions.previews;
    shelf.pump(ui.gui());
    TransitionPicture still{
        "panel",      "panel", transitions::DEFAULT_TRANSITION, preview_sides(state, parts.media, page.index),
        std::nullopt, 0};
    size_for(ui, picture.width(), still);
    (void)paint_transition(ui, shelf, still, picture);
    hover_tip(ui, picture,
              "No transition here: one picture simply follows the other. Click a tile on the left, or drag one onto "
              "this cut point.");
    const std::string label = fmt::format("Add {}", transitions::name_of(transitions::DEFAULT_TRANSITION));
    const ui::Rect r{page.x, picture.max_y + 12, page.x + label_width(ui, label) + 40, picture.max_y + 42};
    if (view::btn_primary_named(ui, ed, r, label, label, "plus", "ed-tr-add-dissolve").clicked && !page.lyric) {
        (void)state.apply_transition_tile(page.index, transitions::DEFAULT_TRANSITION);
    }
}

}  // namespace

void transition_panel(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, Session& state,
                      const TransitionParts& parts, std::size_t index) {
    const auto& items = state.doc.project.items;
    if (index == 0 || index >= items.size()) return;
    const std::array<std::string_view, 1> tabs = {"Transition"};
    (void)inspector::tabs(ui, kit_colours(ed), {rect.min_x, rect.min_y, rect.max_x, rect.min_y + inspector::TAB_STRIP},
                          tabs, 0);
    const Page page{index, state.doc.project.kind == kavro_core::model::Kind::Lyric, rect.min_x + 14,
                    rect.width() - 28};
    header(ui, ed, state, page, rect.min_y);
    // The values shown are the ones before this frame's change.
    const auto now = tr::CutTransition::of(items[index]);
    if (!now) {
        const float pw = std::min(page.w, 240.0f);
        empty(ui, ed, state, parts, page, {page.x, rect.min_y + 84, page.x + pw, rect.min_y + 84 + pw * 9 / 16});
        return;
    }
    const auto scroll = ui::begin_scroll(ui, fmt::format("ed-tr-panel-{}", index),
                                         {rect.min_x, rect.min_y + 80, rect.max_x, rect.max_y - 54});
    const Page inner{index, page.lyric, scroll.left + 14, page.w};
    const float h = body(scroll.ui, ed, state, parts, inner, *now, scroll.top + 4);
    ui::end_scroll(h + 4);
    ui::line(ui, rect.min_x, rect.max_y - 50, rect.max_x, rect.max_y - 50, ed.line, 1);
    foot(ui, ed, state, parts, page, rect.max_y - 44);
}

}  // namespace kavro_editor::editor::details
