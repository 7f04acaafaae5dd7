#include "kavro_editor/editor/text/tab.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <optional>

#include "kavro_core/edits/live_text.h"
#include "kavro_core/library_uses.h"
#include "kavro_core/preferences.h"
#include "kavro_core/title_recipe.h"
#include "kavro_editor/editor/charts/edits.h"
#include "kavro_editor/editor/demos.h"
#include "kavro_editor/editor/effect_clips.h"
#include "kavro_editor/editor/panels.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/side_nav.h"
#include "kavro_editor/editor/text/find_bar.h"
#include "kavro_editor/editor/text/shelves.h"
#include "kavro_editor/editor/titles.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/library/chips.h"
#include "kavro_editor/widgets.h"
#include "kavro_text/cards.h"
#include "kavro_text/edits.h"
#include "kavro_text/live.h"
#include "kavro_text/model.h"
#include "kavro_text/registry.h"

namespace kavro_editor::editor::text {
namespace {

namespace json = kavro_core::json;
namespace cards = kavro_text::cards;
namespace reg = kavro_text::registry;
namespace uses = kavro_core::library_uses;
namespace live = kavro_text::live;
using kavro_text::edits::TextPatch;
using shelves::Shelf;

using Scene = std::function<cards::CardScene()>;

// What the pointer did on a tile this frame.
struct TileHit {
    bool clicked = false;  // the tile itself
    bool plus = false;     // its "+"
    bool corner = false;   // its star or delete button
    bool drag = false;     // a drag started on it
};

// The extras a tile carries.
struct TileParts {
    bool selected = false;
    bool plus = false;
    enum class Corner : std::uint8_t { None, Star, Delete } corner = Corner::None;
    bool starred = false;
    /// A library item not on this computer: its own picture and the download mark stand for the card.
    const live::Waiting* waiting = nullptr;
    std::string_view kind{};  ///< its library kind
};

// An item of the library `kind` was used: it goes first among the recent ones and counts as a use here (a look put
// on a title is counted by the edit itself).
void used_item(TextUi& tab, LibraryHub& library, std::string_view kind, const std::string& id) {
    note_recent(tab.prefs, id);
    if (kind != "text") library::chips::record_use(library, kind, id);
}

// The picked title layer, if one.
const kavro_core::overlays::Overlay* picked_title(const Session& state) {
    const auto& pick = state.editing.pick.overlay;
    if (!pick) return nullptr;
    for (const auto& o : state.doc.overlays) {
        if (o.id == *pick) return kavro_core::edits::live_text::title_recipe(o) != nullptr ? &o : nullptr;
    }
    return nullptr;
}

// The library look the picked title wears, if any.
std::optional<std::string> picked_look(const Session& state) {
    const auto* layer = picked_title(state);
    if (layer == nullptr) return std::nullopt;
    const auto item = kavro_text::model::glyphworks_graphic_of(*kavro_core::edits::live_text::title_recipe(*layer));
    return item ? item->look_id : std::nullopt;
}

json::Value with_patch(const Session& state, const TextPatch& patch) {
    return kavro_text::edits::patched_lab(titles::fresh_default(state), patch);
}

TextPatch look_patch(const reg::LookPreset& l) {
    TextPatch patch;
    patch.look_entry =
        kavro_text::edits::LookEntry{l.id, l.look, l.typography ? *l.typography : json::Value(json::Object{})};
    return patch;
}

// The picked title takes `patch` as one step "Changed a text"; with no title picked a new title in that style is
// added at the playhead.
void apply_or_add(Session& state, TextUi& tab, const TextPatch& patch) {
    if (const auto* layer = picked_title(state)) {
        (void)titles::change_text(state, layer->id, patch);
    } else {
        (void)titles::add_text(state, with_patch(state, patch), tab.layer_counter);
    }
}

// The "+" badge of a tile's picture `square`.
std::optional<ui::Response> plus_hit(const ui::Ui& ui, const ui::Rect& square, std::string_view key,
                                     std::string_view name) {
    return view::plus_hit(ui, square, ui.id_of("ed-text-add", key), fmt::format("Add {}", name));
}
using view::paint_plus;

// One frame of the Text tab's shelf: a tile grid under optional search, chips and headings. Clicks are collected
// while the shelf is drawn and carried out once after it, so the lists drawn are never changed while drawn.
class ShelfFrame {
  public:
    ShelfFrame(const ui::Scroll& scroll, const tokens::Ed& ed, float width, Session& session, const TabParts& parts)
        : ui_(scroll.ui),
          ed_(ed),
          state_(session),
          parts_(parts),
          t_(parts.tab),
          width_(width),
          left_(scroll.left + 10),
          y_(scroll.top + 10),
          top_(scroll.top),
          grid_(shelves::grid_of(scroll.left, width)) {}

    // Draws the shelf and carries out what was clicked on it; the height of the content.
    float run(const kavro_text::live::TextCatalogue* catalogue) {
        switch (static_cast<Shelf>(t_.view)) {
            case Shelf::AddText:
                add_text_shelf();
                break;
            case Shelf::Templates:
                templates(*catalogue);
                break;
            case Shelf::Effects:
                looks(*catalogue, "effect");
                break;
            case Shelf::Styles:
                looks(*catalogue, "style");
                break;
            case Shelf::Yours:
                yours(catalogue);
                break;
            case Shelf::Charts:
                charts();
                break;
        }
        if (todo_) todo_();
        return y_ - top_ + 12;
    }

  private:
    // The first action asked for in this frame wins; later clicks of the same frame are dropped.
    void ask(std::function<void()> f) {
        if (!todo_) todo_ = std::move(f);
    }

    float right() const { return left_ + width_ - 28; }

    TileHit tile(std::size_t i, float top, std::string_view key, std::string_view name, const Scene& scene,
                 const TileParts& parts) {
        const auto [x, y] = grid_.at(i, top);
        const float t = grid_.tile;
        const ui::Rect rect{x, y, x + t, y + t + 20};
        // Tiles out of sight are neither drawn nor asked for.
        const ui::Rect seen = ui::visible_rect();
        if (rect.max_y < seen.min_y || rect.min_y > seen.max_y) return {};
        const ui::Rect square{x, y, x + t, y + t};
        TileHit out;
        const auto plus = parts.plus ? plus_hit(ui_, square, key, name) : std::nullopt;
        // The corner button is registered before the tile under it, so that it takes the pointer first, and
        // painted again over the tile's picture, which would hide it.
        const ui::Rect corner{square.max_x - 20, square.min_y + 2, square.max_x - 2, square.min_y + 20};
        std::optional<ui::Response> corner_hit;
        const std::string_view corner_icon = parts.corner == TileParts::Corner::Star ? "star" : "x";
        const ui::Color corner_colour =
            parts.corner == TileParts::Corner::Star && parts.starred ? ed_.accent : ed_.text;
        if (parts.corner == TileParts::Corner::Star) {
            corner_hit = view::icon_btn(
                ui_, ed_, corner, corner_icon,
                fmt::format(fmt::runtime(parts.starred ? "Remove {} from favourites" : "Add {} to favourites"), name),
                corner_colour, 11, true);
        } else if (parts.corner == TileParts::Corner::Delete) {
            corner_hit = view::icon_btn(ui_, ed_, corner, corner_icon, fmt::format("Delete preset {}", name),
                                        corner_colour, 11, true);
        }
        out.corner = corner_hit && corner_hit->clicked;
        const auto r = widgets::hit(ui_, rect, ui_.id_of("text-tile", key), name, widgets::Sense::Click);
        if (parts.waiting != nullptr) {
            library::tiles::waiting_square(ui_, ed_, *t_.waiting_pictures, square, key, parts.waiting->picture,
                                           r.hovered, t_.library, parts.kind, parts.waiting->id);
        } else {
            tiles::paint_square(ui_, ed_, *t_.tiles, square, key, scene, r.hovered);
        }
        if (parts.selected)
            ui::stroke_rect(ui_, square, ed_.accent, 6, 2.0f);
        else if (r.hovered)
            ui::stroke_rect(ui_, square, ed_.accent, 6, 1.0f);
        if (corner_hit) {
            if (corner_hit->hovered) ui::fill_rect(ui_, corner, ed_.control, 6);
            icons::paint(ui_, corner, corner_icon, corner_colour, 11);
        }
        if (plus) paint_plus(ui_, ed_, square, *plus);
        // The name is cut to the tile's width.
        widgets::text(ui_, widgets::LEFT_CENTER, name, fonts::sf(400, 11), ed_.text, x + 2, y + t + 10, t - 2);
        out.plus = plus && plus->clicked;
        out.clicked = !out.plus && !out.corner && r.clicked;
        out.drag = r.drag_started;
        return out;
    }

    void heading(std::string_view words) {
        view::text(ui_, widgets::LEFT_CENTER, words, 590, ed_.text_strong, left_, y_ + 8 + 6, 12);
        y_ += 24 + 8;
    }
    void dim_line(std::string_view words) {
        view::text(ui_, widgets::LEFT_CENTER, words, 400, ed_.text_muted, left_, y_ + 10, 12);
        y_ += 30;
    }
    bool playing(std::string_view key) const { return t_.demo && t_.demo->key == key; }

    // The ids a library chip shows of the library `kind` ("template", "text"), or none for All (the shelf's own
    // order); Used by me orders this computer's uses.
    std::optional<std::vector<std::string>> chip_order(std::string_view kind, std::size_t chip,
                                                       std::vector<std::string> ids,
                                                       std::vector<std::string> favourites) const {
        return library::chips::order(parts_.library, kind, chip, std::move(ids), std::move(favourites),
                                     recent(t_.prefs));
    }
    void used(std::string_view kind, const std::string& id) { used_item(t_, parts_.library, kind, id); }
    // The line of a shelf that shows nothing; true when the shelf is empty.
    bool empty_shelf(const std::optional<std::vector<std::string>>& order, std::size_t items, std::size_t chip,
                     std::string_view search) {
        if ((!order && items == 0) || (order && order->empty() && !search.empty())) {
            dim_line("Nothing matches");
            return true;
        }
        if (order && order->empty()) {
            dim_line(uses::empty_line(chip));
            return true;
        }
        return false;
    }
    // The grid place of item `i` with id `id`, or none when the chip's order leaves it out.
    static std::optional<std::size_t> place(const std::optional<std::vector<std::string>>& order, std::size_t i,
                                            std::string_view id) {
        if (!order) return i;
        const auto at = std::find(order->begin(), order->end(), id);
        if (at == order->end()) return std::nullopt;
        return static_cast<std::size_t>(at - order->begin());
    }

    void add_text_shelf() {
        const ui::Rect box{left_, y_, left_ + std::min(width_ - 28, 240.0f), y_ + 64};
        const auto plus = plus_hit(ui_, box, "default", "Default text");
        const auto hit = widgets::hit(ui_, box, ui_.id_of("ed-text-default"), "Default text", widgets::Sense::Click);
        ui::fill_rect(ui_, box, hit.hovered ? ed_.control_hover : ed_.field, 8);
        if (playing("default")) ui::stroke_rect(ui_, box, ed_.accent, 8, 1.5f);
        view::text(ui_, widgets::CENTER, "Default text", 590, ed_.text_strong, box.center_x(), box.center_y(), 15);
        if (plus) paint_plus(ui_, ed_, box, *plus);
        if (plus && plus->clicked) {
            ask([this] {
                t_.demo.reset();
                (void)titles::add_text(state_, fresh_text(state_, t_), t_.layer_counter);
            });
        } else {
            // Under the box, where it leaves the box's name and its "+" in sight.
            if (hit.hovered) ui::tooltip_by(ui_, box, "Click to preview \u00b7 + to add at the playhead");
            if (hit.clicked)
                ask([this] { demo::play(state_, parts_.demos, "default", "Default text", fresh_text(state_, t_)); });
            if (hit.drag_started) drag_title(fresh_text(state_, t_), "Default text");
        }
        y_ += 76;
    }

    // Dragging a tile carries a new title to where it is dropped on the timeline.
    void drag_title(const json::Value& recipe, std::string_view name) {
        if (auto visual = titles::new_title_visual(recipe, t_.layer_counter)) {
            parts_.drag = MediaDrag{std::move(*visual), {}, std::nullopt, {}, std::string(name)};
        } else if (!kavro_text::live::world()) {
            state_.say(titles::FONTS_LOADING);
        }
    }

    // Dragging a template tile carries its layers to where it is dropped on the timeline, made as its "+" makes
    // them at the playhead.
    void drag_template(const reg::TemplateEntry& entry) {
        t_.demo.reset();
        parts_.drag = tile_drag(
            entry.name, [entry, tab = &t_, hub = &parts_.library](Session& s, const media_actions::DropTarget& target) {
                if (!titles::add_text_template(s, entry, tab->layer_counter, s.layer_spot(target))) return false;
                used_item(*tab, *hub, "template", entry.id);
                return true;
            });
    }

    // The library items of a shelf that are not on this computer, after its own: those of `list` with the label
    // `label` (any label when none), as tiles keyed `{key}{id}`. They carry what the shelf's own tiles carry: a "+"
    // when `plus`, and a star when `stars` (the shelf's favourites) is given.
    struct WaitingTiles {
        const std::vector<live::Waiting>& list;
        std::optional<std::string_view> label;
        std::string_view key;
        bool plus = false;
        const std::vector<std::string>* stars = nullptr;
        std::string_view kind{};  ///< the items' library kind, as the service is asked for them
    };

    // A waiting tile: its star marks it as a favourite like any other tile; what would fetch it (a click, its "+" or
    // a drag) asks the library service for it (after which it is an ordinary tile), or says why it cannot.
    void waiting_tile(std::size_t at, float top, const WaitingTiles& from, const live::Waiting& w) {
        TileParts parts;
        parts.waiting = &w;
        parts.kind = from.kind;
        parts.plus = from.plus;
        if (from.stars != nullptr) {
            parts.corner = TileParts::Corner::Star;
            parts.starred = std::find(from.stars->begin(), from.stars->end(), w.id) != from.stars->end();
        }
        const auto hit = tile(at, top, fmt::format("{}{}", from.key, w.id), w.name, {}, parts);
        if (hit.corner) {
            ask([this, id = w.id] { star(id); });
        } else if (hit.clicked || hit.plus || hit.drag) {
            ask([this, kind = from.kind, id = w.id, name = w.name] {
                if (t_.library != nullptr) {
                    library::tiles::download_then(
                        *t_.library, state_, kind, id, name,
                        [tab = &t_, kind = std::string(kind), id](Session&) { tab->fetched.emplace_back(kind, id); });
                } else {
                    state_.say(effects::not_downloaded({}, name));
                }
            });
        }
    }

    // One library shelf: its search and category chips, the library chips, then each item the chip's order keeps
    // as a tile in its place, the waiting items after them, or the shelf's empty line. `filter` gives the items of a
    // category and search words; `draw` draws one item's tile at its grid place under the grid's top. `search_kind`
    // names the search box, `use_kind` the library kind whose uses and favourites (`favourites`) the chips order by.
    template <class Item, class Filter, class Draw>
    void library_shelf(std::string_view search_kind, std::string_view use_kind,
                       const std::vector<reg::Category>& categories, const Filter& filter,
                       std::vector<std::string> favourites, const Draw& draw, const WaitingTiles& waiting_tiles) {
        const std::size_t v = t_.view;
        y_ += search_and_chips(ui_, ed_, t_.search[v], categories, t_.cat[v], search_kind, left_, y_, right());
        const std::vector<const Item*> items = filter(t_.cat[v], t_.search[v]);
        const auto waiting = live::waiting_of(waiting_tiles.list, waiting_tiles.label, t_.cat[v], t_.search[v]);
        y_ +=
            library::chips::row(ui_, ed_, t_.order_chip[v], fmt::format("ed-text-chip-{}", v), left_, y_, width_ - 28) +
            10;
        std::vector<std::string> ids;
        for (const Item* item : items) ids.push_back(item->id);
        for (const auto* w : waiting) ids.push_back(w->id);
        const auto order = chip_order(use_kind, t_.order_chip[v], ids, std::move(favourites));
        if (empty_shelf(order, items.size() + waiting.size(), t_.order_chip[v], t_.search[v])) return;
        const float top = y_;
        std::size_t shown = 0;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            const auto at = place(order, i, ids[i]);
            if (!at) continue;
            ++shown;
            if (i < items.size()) {
                draw(*items[i], *at, top);
            } else {
                WaitingTiles of_kind = waiting_tiles;
                of_kind.kind = use_kind;
                waiting_tile(*at, top, of_kind, *waiting[i - items.size()]);
            }
        }
        y_ += grid_.height(order ? order->size() : shown);
    }

    void templates(const kavro_text::live::TextCatalogue& catalogue) {
        const auto filter = [&](std::string_view cat, std::string_view search) {
            return reg::filter_templates(catalogue.templates, cat, search);
        };
        const auto draw = [&](const reg::TemplateEntry& e, std::size_t at, float top) {
            const std::string key = fmt::format("tpl:{}", e.id);
            const auto hit =
                tile(at, top, key, e.name,
                     [scene = e.scene, preview = e.preview] { return cards::template_card(scene, preview); },
                     {playing(key), true});
            if (hit.plus) {
                ask([this, entry = e] {
                    t_.demo.reset();
                    if (titles::add_text_template(state_, entry, t_.layer_counter)) used("template", entry.id);
                });
            } else if (hit.clicked) {
                ask([this, key, entry = e] { demo::play_template(state_, parts_.demos, key, entry); });
            } else if (hit.drag) {
                drag_template(e);
            }
        };
        const auto waiting = live::groups_of(live::waiting_of(catalogue.waiting_templates, std::nullopt, {}, {}));
        library_shelf<reg::TemplateEntry>("templates", "template",
                                          reg::template_categories(catalogue.templates, waiting), filter, {}, draw,
                                          {catalogue.waiting_templates, std::nullopt, "tpl:", true});
    }

    void looks(const kavro_text::live::TextCatalogue& catalogue, std::string_view kind) {
        std::vector<reg::LookPreset> of_kind;
        for (const auto& l : catalogue.looks) {
            if (l.kind == kind) of_kind.push_back(l);
        }
        const auto current = picked_look(state_);
        const bool picked = picked_title(state_) != nullptr;
        const auto stars = favourites(t_.prefs);
        const auto filter = [&](std::string_view cat, std::string_view search) {
            return reg::filter_looks(of_kind, cat, search);
        };
        const auto draw = [&](const reg::LookPreset& l, std::size_t at, float top) {
            const std::string key = fmt::format("look:{}", l.id);
            const bool starred = std::find(stars.begin(), stars.end(), l.id) != stars.end();
            const auto hit = tile(at, top, key, l.name, [l] { return cards::look_card(l); },
                                  {playing(key) || current == l.id, !picked, TileParts::Corner::Star, starred});
            look_clicks(hit, l, key, picked);
        };
        const auto waiting = live::groups_of(live::waiting_of(catalogue.waiting_looks, kind, {}, {}));
        library_shelf<reg::LookPreset>(kind, "text", reg::look_categories(of_kind, waiting), filter, stars, draw,
                                       {catalogue.waiting_looks, kind, "look:", !picked, &stars});
    }

    // A star toggles the look's favourite mark; with a title picked a click restyles it, otherwise a click plays a
    // new title in the look and the "+" adds one.
    void look_clicks(const TileHit& hit, const reg::LookPreset& l, const std::string& key, bool picked) {
        if (hit.corner) {
            ask([this, id = l.id] { star(id); });
        } else if (hit.plus || (hit.clicked && picked)) {
            ask([this, l] {
                t_.demo.reset();
                apply_or_add(state_, t_, look_patch(l));
                used("text", l.id);
            });
        } else if (hit.clicked) {
            ask([this, key, l] { demo::play(state_, parts_.demos, key, l.name, with_patch(state_, look_patch(l))); });
        } else if (hit.drag) {
            drag_title(with_patch(state_, look_patch(l)), l.name);
        }
    }

    void star(const std::string& id) { toggle_favourite(t_.prefs, id, shelves::FAVOURITES_KEPT); }

    void yours(const kavro_text::live::TextCatalogue* catalogue) {
        const auto presets = saved_styles(t_);
        std::vector<reg::LookPreset> starred;
        for (const auto& id : favourites(t_.prefs)) {
            if (catalogue == nullptr) break;
            const auto l = std::find_if(catalogue->looks.begin(), catalogue->looks.end(),
                                        [&](const reg::LookPreset& p) { return p.id == id; });
            if (l != catalogue->looks.end()) starred.push_back(*l);
        }
        if (presets.empty() && starred.empty()) {
            dim_line("Saved presets and starred looks show here");
            return;
        }
        // With a title picked a click restyles it; otherwise a "+" adds a new title in the style, as a click does.
        const bool picked = picked_title(state_) != nullptr;
        if (!presets.empty()) {
            heading("Presets");
            const float top = y_;
            for (std::size_t i = 0; i < presets.size(); ++i) {
                const auto& s = presets[i];
                const auto parts = kavro_core::title_recipe::parts_of(s.style);
                const auto hit = tile(
                    i, top, fmt::format("yours:{}", s.id), s.name,
                    [look = parts.look != nullptr ? *parts.look : json::Value(json::Object{}),
                     typo = parts.typography != nullptr ? std::optional(*parts.typography) : std::nullopt,
                     name = s.name] { return cards::sample_card(look, typo ? &*typo : nullptr, std::nullopt, name); },
                    {false, !picked, TileParts::Corner::Delete});
                TextPatch patch;
                patch.saved_style = s.style;
                if (hit.corner) {
                    ask([this, s] { delete_style(t_, s); });
                } else if (hit.clicked || hit.plus) {
                    ask([this, patch] { apply_or_add(state_, t_, patch); });
                } else if (hit.drag) {
                    drag_title(with_patch(state_, patch), s.name);
                }
            }
            y_ += grid_.height(presets.size()) + 6;
        }
        if (!starred.empty()) {
            heading("Favourites");
            const float top = y_;
            for (std::size_t i = 0; i < starred.size(); ++i) {
                const auto& l = starred[i];
                const auto hit = tile(i, top, fmt::format("fav:{}", l.id), l.name, [l] { return cards::look_card(l); },
                                      {false, !picked, TileParts::Corner::Star, true});
                if (hit.corner) {
                    ask([this, id = l.id] { star(id); });
                } else if (hit.clicked || hit.plus) {
                    ask([this, l] {
                        apply_or_add(state_, t_, look_patch(l));
                        used("text", l.id);
                    });
                } else if (hit.drag) {
                    drag_title(with_patch(state_, look_patch(l)), l.name);
                }
            }
            y_ += grid_.height(starred.size());
        }
    }

    void charts() {
        const float top = y_;
        for (std::size_t i = 0; i < shelves::CHARTS.size(); ++i) {
            const auto& c = shelves::CHARTS[i];
            const std::string label = editor::charts::type_name(c.kind);
            const auto [x, y] = grid_.at(i, top);
            const ui::Rect square{x, y, x + grid_.tile, y + grid_.tile};
            const auto hit = widgets::hit(ui_, square, ui_.id_of("ed-chart-add", c.kind),
                                          fmt::format("Add {} at the playhead", label), widgets::Sense::Click);
            ui::fill_rect(ui_, square, hit.hovered ? ed_.control_hover : ed_.field, 6);
            icons::paint(
                ui_, {square.center_x() - 14, square.center_y() - 14, square.center_x() + 14, square.center_y() + 14},
                c.icon, ed_.text, 28);
            view::text(ui_, widgets::CENTER, label, 400, ed_.text, square.center_x(), square.max_y + 10, 11);
            if (hit.clicked) ask([this, kind = c.kind] { (void)editor::charts::add_chart(state_, kind); });
        }
        y_ += grid_.height(shelves::CHARTS.size());
    }

    const ui::Ui& ui_;
    const tokens::Ed& ed_;
    Session& state_;
    const TabParts& parts_;
    TextUi& t_;
    float width_;
    float left_;
    float y_;
    float top_;
    shelves::Grid grid_;
    std::function<void()> todo_;
};

// The side navigation: the six shelves and the find and replace bar's switch.
void side(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, TextUi& t) {
    std::vector<side_nav::Item> items;
    for (std::size_t i = 0; i < shelves::COUNT; ++i) {
        items.push_back(side_nav::Item::view(std::to_string(i), std::string(shelves::LABELS[i])));
    }
    items.push_back({std::string(shelves::FIND_KEY), "Find and replace", "text-search", {}, false});
    std::vector<std::string> selected{std::to_string(t.view)};
    if (t.find_open) selected.emplace_back(shelves::FIND_KEY);
    const auto got = side_nav::nav(ui, ed, rect, items, selected, "ed-text-view");
    if (!got.clicked) return;
    if (*got.clicked == shelves::FIND_KEY) {
        t.find_focus = !t.find_open;
        t.find_open = !t.find_open;
    } else if (const auto v = shelves::view_of_key(*got.clicked)) {
        t.view = *v;
    }
}

}  // namespace

float search_and_chips(const ui::Ui& ui, const tokens::Ed& ed, std::string& search,
                       const std::vector<reg::Category>& categories, std::string& cat, std::string_view kind,
                       float left, float top, float right) {
    if (std::none_of(categories.begin(), categories.end(), [&](const reg::Category& c) { return c.id == cat; })) {
        cat = "all";
    }
    const ui::Rect box{left, top, right, top + 28};
    ui::fill_rect(ui, box, ed.field, 6);
    icons::paint(ui, {left + 7.5f, top + 7.5f, left + 20.5f, top + 20.5f}, "search", ed.text_muted, 13);
    const auto font = fonts::sf(400, 12.5f);
    const auto edit =
        widgets::text_edit(ui, {left + 26, top + 4, right - 8, top + 24}, ui.id_of("ed-text-search", kind), search,
                           font, ed.text, fmt::format("Search {}", kind), false);
    if (search.empty() && !edit.focused) {
        widgets::paint_wrapped(ui, font, left + 26, top + 7, ed.text_muted, "Search", 0);
    }
    const auto chip_font = fonts::sf(510, 11.5f);
    std::vector<float> widths;
    for (const auto& c : categories) widths.push_back(widgets::text_width(ui, c.label, chip_font));
    const auto places = shelves::chip_places(widths, left, top, right);
    for (std::size_t i = 0; i < categories.size(); ++i) {
        const auto& c = categories[i];
        const ui::Rect r{places[i].x, places[i].y, places[i].x + places[i].width, places[i].y + 22};
        const bool on = c.id == cat;
        const auto hit = widgets::hit(ui, r, ui.id_of("ed-text-cat", fmt::format("{}|{}", kind, c.id)), c.label,
                                      widgets::Sense::Click);
        ui::fill_rect(ui, r, on ? ed.accent_soft : hit.hovered ? ed.control_hover : ed.control, 11);
        widgets::text(ui, widgets::CENTER, c.label, chip_font, on ? ed.text_strong : ed.text, r.center_x(),
                      r.center_y(), r.width());
        if (hit.clicked) cat = c.id;
    }
    return shelves::chips_height(places, top);
}

// Uses each fetched look or template the text world lists now, as a click on its kept tile would; the others wait
// for the world to be read again.
void use_fetched(Session& state, TextUi& t, const kavro_text::live::TextCatalogue& catalogue) {
    std::erase_if(t.fetched, [&](const std::pair<std::string, std::string>& item) {
        const auto& [kind, id] = item;
        if (kind == "template") {
            const auto e = std::find_if(catalogue.templates.begin(), catalogue.templates.end(),
                                        [&](const reg::TemplateEntry& x) { return x.id == id; });
            if (e == catalogue.templates.end()) return false;
            (void)titles::add_text_template(state, *e, t.layer_counter);
            note_recent(t.prefs, id);
            return true;
        }
        if (kind != "text") return false;  // a motion is put on by the Motion page
        const auto l = std::find_if(catalogue.looks.begin(), catalogue.looks.end(),
                                    [&](const reg::LookPreset& x) { return x.id == id; });
        if (l == catalogue.looks.end()) return false;
        t.demo.reset();
        apply_or_add(state, t, look_patch(*l));
        note_recent(t.prefs, id);
        return true;
    });
}

void text_tab(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, Session& state, const TabParts& parts) {
    TextUi& t = parts.tab;
    if (!t.fetched.empty()) {
        if (const auto world = kavro_text::live::world()) use_fetched(state, t, *world->catalogue);
    }
    if (t.view >= shelves::COUNT) t.view = 0;
    side(ui, ed, rect, t);
    const ui::Rect content{rect.min_x + side_nav::WIDTH, rect.min_y, rect.max_x, rect.max_y};
    const float bar = find::bar(ui, ed, content.min_x, content.min_y, content.max_x, state, t, parts.caption_track);
    const ui::Rect body{content.min_x, content.min_y + bar, content.max_x, content.max_y};
    const auto world = kavro_text::live::world();
    const auto* catalogue = world ? world->catalogue.get() : nullptr;
    const bool needs_library = t.view >= 1 && t.view <= 3;
    if (needs_library && catalogue == nullptr) {
        view::text(ui, widgets::LEFT_CENTER, "Reading the library\u2026", 400, ed.text_muted, body.min_x + 10,
                   body.min_y + 20, 12);
        return;
    }
    t.waiting_pictures->pump(ui.gui());
    const ui::Scroll scroll = ui::begin_scroll(ui, fmt::format("ed-text-tab{}", t.view), body);
    ShelfFrame frame(scroll, ed, body.width(), state, parts);
    ui::end_scroll(frame.run(catalogue));
}

void apply_text_preset(Session& state, TextUi& text, const SavedStyle& style) {
    TextPatch patch;
    patch.saved_style = style.style;
    apply_or_add(state, text, patch);
}

}  // namespace kavro_editor::editor::text
