#include "kavro_editor/editor/text/tab.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <functional>

#include "kavro_core/preferences.h"
#include "kavro_core/title_recipe.h"
#include "kavro_editor/editor/demos.h"
#include "kavro_editor/editor/details/kit.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/editor/titles.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/inspector/tabs.h"
#include "kavro_editor/widgets.h"
#include "kavro_text/build.h"
#include "kavro_text/cards.h"
#include "kavro_text/edits.h"
#include "kavro_text/live.h"
#include "kavro_text/registry.h"

namespace kavro_editor::editor::text {
namespace {

namespace json = kavro_core::json;
namespace cards = kavro_text::cards;
using kavro_text::edits::TextPatch;

constexpr std::array<std::string_view, 4> SECTIONS = {"Styles", "Looks", "Templates", "Motions"};
constexpr float TILE_GAP = 8;
constexpr float LABEL_ROW = 18;

// What a tile does when it is clicked or dragged.
struct TileUse {
    std::function<json::Value()> recipe;  // a new title in this style; empty for tiles that add no title
    std::function<void()> click;          // what a click does instead
    // With no title picked, a click plays the new title in the player first and the tile's "+" adds it.
    bool tries = false;
    std::function<void()> add{};     // what the tile's "+" does, for tiles whose click plays what they add
    std::function<void()> remove{};  // what the tile's delete button does, for the user's own styles
};

// The library look `id`, for the motion tiles' sample text.
cards::FindLook find_look(std::shared_ptr<const kavro_text::live::TextCatalogue> catalogue) {
    return [catalogue = std::move(catalogue)](std::string_view id) -> std::optional<kavro_text::registry::LookPreset> {
        for (const auto& l : catalogue->looks) {
            if (l.id == id) return l;
        }
        return std::nullopt;
    };
}

// One tile: its picture (or a plain card until it is drawn), its name under it, and what using it does.
void tile(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, std::string_view key, std::string_view name,
          const std::function<cards::CardScene()>& scene, const TileUse& use, EditorState& state) {
    const ui::Rect picture{rect.min_x, rect.min_y, rect.max_x, rect.max_y - LABEL_ROW};
    const bool tries = use.tries && use.recipe && !state.editing.pick.overlay;
    const bool plus_shown = tries || use.add;
    const auto at = ui::pointer();
    // The "+" lies over the tile, so it claims the pointer before the tile does.
    const ui::Rect plus{picture.max_x - 24, picture.max_y - 24, picture.max_x - 4, picture.max_y - 4};
    std::optional<ui::Response> add;
    if (plus_shown && at && rect.contains(at->first, at->second)) {
        add = widgets::hit(ui, plus, ui.id_of("text-add", key), fmt::format("Add {}", name), widgets::Sense::Click);
    }
    // An own style's delete button sits in the tile's top right corner, over the tile.
    const ui::Rect corner{picture.max_x - 22, picture.min_y + 4, picture.max_x - 4, picture.min_y + 22};
    const bool removed =
        use.remove &&
        view::icon_btn(ui, ed, corner, "x", fmt::format("Delete preset {}", name), ed.text, 11, true).clicked;
    const auto r = widgets::hit(ui, rect, ui.id_of("text-tile", key), name, widgets::Sense::Click);
    ui::fill_rect(ui, picture, r.hovered ? ed.control_hover : ed.field, 6);
    if (const auto texture = state.text_ui.tiles->tile(key, scene)) {
        ui::image(ui, *texture, picture, 0, 0, 1, 1, ui::Color{255, 255, 255, 255}, 6);
    }
    const bool playing = state.text_ui.demo && state.text_ui.demo->key == key;
    if (r.hovered || playing) ui::stroke_rect(ui, picture, ed.accent, 6, playing ? 2.0f : 1.5f);
    if (add) {
        ui::fill_rect(ui, plus, add->hovered ? widgets::lift(ed.accent) : ed.accent, 10);
        icons::paint(ui, {plus.min_x + 5, plus.min_y + 5, plus.max_x - 5, plus.max_y - 5}, "plus", ui::WHITE, 11);
    }
    view::text(ui, widgets::LEFT_CENTER, view::short_text(name, 22), 400, ed.text, rect.min_x + 2,
               rect.max_y - LABEL_ROW / 2, 11);
    if (removed) {
        use.remove();
    } else if (r.drag_started && use.recipe) {
        if (auto visual = titles::new_title_visual(use.recipe(), state.text_ui.layer_counter)) {
            state.media_drag = MediaDrag{std::move(*visual), {}, std::nullopt};
        } else if (!kavro_text::live::world()) {
            state.say(titles::FONTS_LOADING);
        }
    } else if (add && add->clicked) {
        state.text_ui.demo.reset();
        if (use.add) {
            use.add();
        } else {
            (void)titles::add_text(state, use.recipe(), state.text_ui.layer_counter);
        }
    } else if (r.clicked) {
        if (tries) {
            text::demo::play(state, key, name, use.recipe());
        } else if (use.recipe) {
            state.text_ui.demo.reset();
            (void)titles::add_text(state, use.recipe(), state.text_ui.layer_counter);
        } else if (use.click) {
            use.click();
        }
    }
}

// A grid of tiles from (x, y), `width` wide; the height used.
struct TileSpec {
    std::string key;
    std::string name;
    std::function<cards::CardScene()> scene;
    TileUse use;
};
float grid(const ui::Ui& ui, const tokens::Ed& ed, float x, float y, float width, const std::vector<TileSpec>& specs,
           EditorState& state) {
    const std::size_t columns = width >= 560 ? 5 : width >= 300 ? 3 : 2;
    const float w = (width - TILE_GAP * static_cast<float>(columns - 1)) / static_cast<float>(columns);
    const float h = w * 9 / 16 + LABEL_ROW;
    for (std::size_t i = 0; i < specs.size(); ++i) {
        const float tx = x + static_cast<float>(i % columns) * (w + TILE_GAP);
        const float ty = y + static_cast<float>(i / columns) * (h + TILE_GAP);
        const ui::Rect rect{tx, ty, tx + w, ty + h};
        // Tiles out of sight are neither drawn nor asked for.
        const ui::Rect seen = ui::visible_rect();
        if (rect.max_y < seen.min_y || rect.min_y > seen.max_y) continue;
        tile(ui, ed, rect, specs[i].key, specs[i].name, specs[i].scene, specs[i].use, state);
    }
    const std::size_t rows = (specs.size() + columns - 1) / columns;
    return static_cast<float>(rows) * (h + TILE_GAP);
}

float heading(const ui::Ui& ui, const tokens::Ed& ed, std::string_view words, float x, float y) {
    view::text(ui, widgets::LEFT_CENTER, words, 590, ed.text_strong, x, y + 9, 12);
    return 26;
}

json::Value with_patch(const EditorState& state, const TextPatch& patch) {
    return kavro_text::edits::patched_lab(titles::fresh_default(state), patch);
}

std::vector<TileSpec> style_tiles(EditorState& state) {
    std::vector<TileSpec> specs;
    for (const auto& p : kavro_text::build::preset_styles()) {
        TextPatch patch;
        patch.preset_look = p.look;
        specs.push_back(
            {fmt::format("style:{}", p.id),
             std::string(p.label),
             [look = p.look, id = std::string(p.id)] { return cards::sample_card(look, nullptr, std::nullopt, id); },
             {[&state, patch] { return with_patch(state, patch); }, {}, true}});
    }
    return specs;
}

std::vector<TileSpec> saved_tiles(EditorState& state) {
    std::vector<TileSpec> specs;
    for (const auto& s : saved_styles(state.text_ui)) {
        TextPatch patch;
        patch.saved_style = s.style;
        const auto parts = kavro_core::title_recipe::parts_of(s.style);
        specs.push_back(
            {s.id.empty() ? fmt::format("saved:{}:{:x}", s.name, std::hash<std::string>{}(json::to_text(s.style)))
                          : fmt::format("saved:{}", s.id),
             s.name,
             [look = parts.look != nullptr ? *parts.look : json::Value(json::Object{}),
              typo = parts.typography != nullptr ? std::optional(*parts.typography) : std::nullopt,
              name = s.name] { return cards::sample_card(look, typo ? &*typo : nullptr, std::nullopt, name); },
             {[&state, patch] { return with_patch(state, patch); },
              {},
              false,
              {},
              [&state, s] { delete_style(state.text_ui, s); }}});
    }
    return specs;
}

std::vector<TileSpec> look_tiles(EditorState& state, const kavro_text::live::TextCatalogue& catalogue) {
    std::vector<TileSpec> specs;
    for (const auto& l : catalogue.looks) {
        TextPatch patch;
        patch.look_entry =
            kavro_text::edits::LookEntry{l.id, l.look, l.typography ? *l.typography : json::Value(json::Object{})};
        specs.push_back({fmt::format("look:{}", l.id),
                         l.name,
                         [l] { return cards::look_card(l); },
                         {[&state, patch] { return with_patch(state, patch); }, {}, true}});
    }
    return specs;
}

// The template tiles of the chosen category; a click plays the template in the player, the "+" adds its layers at
// the playhead.
std::vector<TileSpec> template_tiles(EditorState& state, const kavro_text::live::TextCatalogue& catalogue) {
    std::vector<TileSpec> specs;
    for (const auto* t :
         kavro_text::registry::filter_templates(catalogue.templates, state.text_ui.template_category, "")) {
        specs.push_back(
            {fmt::format("template:{}", t->id),
             t->name,
             [scene = t->scene, preview = t->preview] { return cards::template_card(scene, preview); },
             {{},
              [&state, key = fmt::format("template:{}", t->id), entry = *t] {
                  text::demo::play_template(state, key, entry);
              },
              false,
              [&state, entry = *t] { (void)titles::add_text_template(state, entry, state.text_ui.layer_counter); }}});
    }
    return specs;
}

// The category chips over the template tiles (All, then each category that has templates); the height used.
float template_chips(const ui::Ui& ui, const tokens::Ed& ed, float x, float y, float width,
                     const kavro_text::live::TextCatalogue& catalogue, TextUi& t) {
    const auto categories = kavro_text::registry::template_categories(catalogue.templates);
    if (std::none_of(categories.begin(), categories.end(),
                     [&](const kavro_text::registry::Category& c) { return c.id == t.template_category; })) {
        t.template_category = "all";
    }
    float cx = x, cy = y;
    for (const auto& c : categories) {
        const std::string label = fmt::format("{} {}", c.label, c.count);
        const float w = 16 + widgets::text_width(ui, label, fonts::sf(510, 11.5f));
        if (cx > x && cx + w > x + width) {
            cx = x;
            cy += 30;
        }
        const ui::Rect r{cx, cy, cx + w, cy + 24};
        const bool on = c.id == t.template_category;
        const auto hit = widgets::hit(ui, r, ui.id_of("ed-text-tpl-cat", c.id), c.label, widgets::Sense::Click);
        ui::fill_rect(ui, r, on ? ed.accent_soft : hit.hovered ? ed.control_hover : ed.field, 12);
        view::text(ui, widgets::CENTER, label, 510, on ? ed.accent_text : ed.text, r.center_x(), r.center_y(), 11.5f);
        if (hit.clicked) t.template_category = c.id;
        cx += w + 6;
    }
    return cy + 30 + 6 - y;
}

std::vector<TileSpec> motion_tiles(EditorState& state, std::shared_ptr<const kavro_text::live::TextCatalogue> cat) {
    std::vector<TileSpec> specs;
    const auto looks = find_look(cat);
    for (const auto& m : cat->motions) {
        if (m.phase != "in" && m.phase != "loop") continue;
        const bool loop = m.phase == "loop";
        specs.push_back({fmt::format("motion:{}", m.id),
                         m.name,
                         [motion = m.motion, loop, looks] {
                             return loop ? cards::loop_card(motion, looks) : cards::phase_card(motion, looks);
                         },
                         {{}, [&state, motion = m.motion, loop, name = m.name] {
                              const auto& pick = state.editing.pick;
                              if (!pick.overlay) {
                                  state.say("Select a title first.");
                                  return;
                              }
                              TextPatch patch;
                              (loop ? patch.loop : patch.in) = loop ? kavro_text::build::loop_slot_for(motion)
                                                                    : kavro_text::build::phase_slot_for(motion);
                              (void)titles::change_title(
                                  state, *pick.overlay, patch,
                                  fmt::format(fmt::runtime(loop ? "Loop motion: {}" : "In motion: {}"), name));
                          }}});
    }
    return specs;
}

// The height of the find and replace bar at the foot of the tab, open or closed.
float find_height(const TextUi& t) { return t.find_open ? 80 : 40; }

// Selects the match's title or caption row and moves the playhead to it.
void go_to(EditorState& state, const titles::Match& m) {
    edit::Pick pick;
    if (m.kind == titles::Found::Kind::Title) {
        pick = edit::Pick::of_overlay(m.layer);
    } else if (m.track == state.captions_ui.track) {
        pick.caption_row = m.row;
    }
    state.editing.pick = std::move(pick);
    state.seek(m.time);
}

// The grey words in an empty box saying what it takes.
void hint(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& box, std::string_view words) {
    widgets::paint_wrapped(ui, fonts::sf(400, 12.5f), box.min_x + 8, box.center_y() - 7, ed.text_muted, words, 0);
}

// One of the bar's word buttons, enabled only while there are matches.
bool word_button(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& r, std::string_view label, bool enabled) {
    const auto hit =
        widgets::hit(ui, r, ui.id_of("ed-find", label), label, enabled ? widgets::Sense::Click : widgets::Sense::Hover);
    ui::fill_rect(ui, r, enabled && hit.hovered ? ed.control_hover : ed.control, 6);
    view::text(ui, widgets::CENTER, label, 400, enabled ? ed.text : ed.text_disabled, r.center_x(), r.center_y(), 12);
    return enabled && hit.clicked;
}

// The find and replace bar at the foot of the tab, from (x, y) to the right edge `right`: closed, one button that
// opens it; open, the find box with Match case, the count and the stepping buttons, then the replace box with
// Replace and Replace all.
void find_replace(const ui::Ui& ui, const tokens::Ed& ed, float x, float y, float right, EditorState& state) {
    TextUi& t = state.text_ui;
    if (!t.find_open) {
        if (view::btn(ui, ed, {x + 10, y + 6, right - 10, y + 34}, "Find and replace", "search", "text-find-open")
                .clicked) {
            t.find_open = true;
            t.find_focus = true;
        }
        return;
    }
    const auto match = t.find_case ? kavro_text::edits::MatchCase::Yes : kavro_text::edits::MatchCase::No;
    const ui::Rect find_box{x + 10, y + 6, right - 160, y + 34};
    ui::fill_rect(ui, find_box, ed.field, 6);
    const std::string before = t.find;
    const auto typed =
        widgets::text_edit(ui, ui::Rect{find_box.min_x + 8, find_box.min_y + 4, find_box.max_x - 8, find_box.max_y - 4},
                           ui.id_of("text-find"), t.find, fonts::sf(400, 12.5f), ed.text, "Find", t.find_focus);
    t.find_focus = false;
    if (t.find.empty() && !typed.focused) hint(ui, ed, find_box, "Find");
    if (t.find != before) t.find_at = 0;
    const bool on_case = t.find_case;
    if (view::icon_btn(ui, ed, {right - 156, y + 8, right - 132, y + 32}, "case-sensitive", "Match case",
                       on_case ? ed.accent : ed.text_muted, 14, true)
            .clicked) {
        t.find_case = !t.find_case;
        t.find_at = 0;
    }
    auto found = titles::find_matches(state, t.find, match);
    const std::size_t at = found.empty() ? 0 : std::min(t.find_at, found.size() - 1);
    const std::string count = t.find.empty()  ? std::string()
                              : found.empty() ? std::string("No matches")
                                              : fmt::format("{} of {}", at + 1, found.size());
    if (!count.empty()) view::text(ui, widgets::LEFT_CENTER, count, 400, ed.text_muted, right - 126, y + 20, 11);
    int step = 0;
    if (typed.lost_focus && !typed.escaped) {
        // Enter steps on, Shift+Enter back; a click elsewhere only leaves the box.
        const auto keys = ui.gui().window().pressed_keys();
        const auto held = [&](std::string_view k) { return std::find(keys.begin(), keys.end(), k) != keys.end(); };
        if (held("Shift+Enter")) {
            step = -1;
        } else if (held("Enter") || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false)) {
            step = ImGui::GetIO().KeyShift ? -1 : 1;
        }
    }
    const bool any = !found.empty();
    if (view::icon_btn(ui, ed, {right - 82, y + 8, right - 58, y + 32}, "chevron-left", "Previous match", ed.text, 14,
                       any)
            .clicked) {
        step = -1;
    }
    if (view::icon_btn(ui, ed, {right - 58, y + 8, right - 34, y + 32}, "chevron-right", "Next match", ed.text, 14, any)
            .clicked) {
        step = 1;
    }
    if (view::icon_btn(ui, ed, {right - 34, y + 8, right - 10, y + 32}, "x", "Close", ed.text, 14, true).clicked) {
        t.find_open = false;
    }

    const ui::Rect with_box{x + 10, y + 42, right - 186, y + 70};
    ui::fill_rect(ui, with_box, ed.field, 6);
    const auto with =
        widgets::text_edit(ui, ui::Rect{with_box.min_x + 8, with_box.min_y + 4, with_box.max_x - 8, with_box.max_y - 4},
                           ui.id_of("text-replace"), t.replace, fonts::sf(400, 12.5f), ed.text, "Replace with", false);
    if (t.replace.empty() && !with.focused) hint(ui, ed, with_box, "Replace with");
    const bool one = word_button(ui, ed, {right - 180, y + 42, right - 110, y + 70}, "Replace", any);
    const bool all = word_button(ui, ed, {right - 104, y + 42, right - 10, y + 70}, "Replace all", any);

    if (step != 0 && any) {
        const auto n = static_cast<long long>(found.size());
        t.find_at = static_cast<std::size_t>(((static_cast<long long>(at) + step) % n + n) % n);
        go_to(state, found[t.find_at]);
    }
    if (one && any) {
        // The same place then shows the match after it, the replaced one having left the list.
        (void)titles::replace_words(state, t.find, t.replace, match, &found[at]);
    } else if (all && any) {
        if (const auto n = titles::replace_words(state, t.find, t.replace, match)) {
            state.say(fmt::format("Replaced {}", n));
        }
    }
}

}  // namespace

void text_tab(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, EditorState& state) {
    TextUi& t = state.text_ui;
    t.tiles->pump(ui.gui());
    const std::array<std::string_view, 4> labels = SECTIONS;
    if (const auto picked =
            inspector::tabs(ui, details::kit_colours(ed), rect, labels, static_cast<std::size_t>(t.section))) {
        t.section = static_cast<TextSection>(*picked);
    }
    const float x = rect.min_x + 14;
    const float width = rect.width() - 28;
    float top = rect.min_y + 52;
    if (view::btn_primary_named(ui, ed, {x, top, x + width, top + 32}, "Add text", "Add text", "plus", "text-add")
            .clicked) {
        (void)titles::add_text(state, fresh_text(state, t), t.layer_counter);
    }
    top += 44;
    const float foot = find_height(t);
    const ui::Rect body{rect.min_x, top, rect.max_x, rect.max_y - foot - 4};
    const ui::Scroll scroll = ui::begin_scroll(ui, "text-tab", body);
    float y = scroll.top;
    const auto world = kavro_text::live::world();
    const auto catalogue = world ? world->catalogue : std::make_shared<const kavro_text::live::TextCatalogue>();
    const auto empty_words = [&](std::string_view words) {
        view::text(scroll.ui, widgets::LEFT_CENTER, words, 400, ed.text_muted, x, y + 10, 11.5f);
        y += 28;
    };
    if (!world) empty_words("The fonts are still loading.");
    switch (t.section) {
        case TextSection::Styles: {
            const auto saved = saved_tiles(state);
            if (!saved.empty()) {
                y += heading(scroll.ui, ed, "Yours", x, y);
                y += grid(scroll.ui, ed, x, y, width, saved, state);
            }
            y += heading(scroll.ui, ed, "Quick styles", x, y);
            y += grid(scroll.ui, ed, x, y, width, style_tiles(state), state);
            break;
        }
        case TextSection::Looks:
            if (catalogue->looks.empty()) empty_words("No text looks are in the library.");
            y += grid(scroll.ui, ed, x, y, width, look_tiles(state, *catalogue), state);
            break;
        case TextSection::Templates:
            if (catalogue->templates.empty()) {
                empty_words("No text templates are in the library.");
            } else {
                y += template_chips(scroll.ui, ed, x, y, width, *catalogue, t);
            }
            y += grid(scroll.ui, ed, x, y, width, template_tiles(state, *catalogue), state);
            break;
        case TextSection::Motions:
            if (catalogue->motions.empty()) empty_words("No text motions are in the library.");
            y += grid(scroll.ui, ed, x, y, width, motion_tiles(state, catalogue), state);
            break;
    }
    ui::end_scroll(y - scroll.top + 12);
    find_replace(ui, ed, rect.min_x, rect.max_y - foot, rect.max_x, state);
}

}  // namespace kavro_editor::editor::text
