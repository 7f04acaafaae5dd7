// The Motion page: side chips, a search box, the library chips and category pills, the grid of animation tiles
// with their moving previews and stars, the part's duration or the loop's speed, and "Apply to all" for cuts.
#include "kavro_editor/editor/details/motion_page.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "kavro_core/anim_recipe.h"
#include "kavro_core/animation.h"
#include "kavro_core/media_views.h"
#include "kavro_editor/editor/animation_tab.h"
#include "kavro_editor/editor/details/kit.h"
#include "kavro_editor/editor/effect_clips.h"
#include "kavro_editor/editor/library_prefs.h"
#include "kavro_editor/editor/media.h"
#include "kavro_editor/editor/playback.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/inspector/slider.h"
#include "kavro_editor/inspector/tabs.h"
#include "kavro_editor/library/chips.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::details {
namespace {

// The panel's steps marked [[gnu::noinline]] stay functions of their own: called from one place each, the compiler
// would fold them all into their caller, and one huge function costs clang's optimiser and the sanitizer
// instrumentation more than its parts apart. They run once a frame, so the call costs nothing.

namespace anim = kavro_core::animation;
namespace mt = motion_tiles;
using animation_tab::AnimSide;
using Clock = std::chrono::steady_clock;

constexpr std::array<std::string_view, 4> SIDES = {"In", "Out", "Combo", "Loop"};
constexpr auto& CHIPS = mt::CHIP_PILLS;
constexpr float LABEL_BAND = 26;

// Plays the stretch a choice affects: from its start, stopping at its end.
void play_stretch(Session& state, Playback& playback, const animation_tab::Stretch& stretch) {
    const double total = state.length();
    if (playback.playing) playback.stop();
    const double from = std::clamp(stretch.first, 0.0, total);
    state.seek(std::abs(from - total) <= 0.001 ? 0 : from);
    playback.play();
    playback.stop_at = stretch.second;
}

// The id on `side` now; none when that side is empty.
std::optional<std::string> chosen_on(const std::optional<anim::ClipAnimation>& a, AnimSide side) {
    if (!a) return std::nullopt;
    switch (side) {
        case AnimSide::In:
            return a->in ? std::optional(a->in->id) : std::nullopt;
        case AnimSide::Out:
            return a->out ? std::optional(a->out->id) : std::nullopt;
        case AnimSide::Combo:
            return a->combo ? std::optional(a->combo->id) : std::nullopt;
        case AnimSide::Loop:
            return a->loop ? std::optional(a->loop->id) : std::nullopt;
    }
    return std::nullopt;
}

// The name an animation is known by: the built-in name, a library recipe's, else the id.
std::string display_name(std::string_view id) {
    if (const auto* e = anim::builtin_entry(id)) return std::string(e->name);
    if (const auto recipe = kavro_core::anim_recipe::recipe_entry(id); recipe && recipe->entry != nullptr) {
        return std::string(recipe->entry->name);
    }
    return std::string(id);
}

// A picked tile: the None tile takes the side off; a kept animation is noted as recent and put on the side; one
// not on this computer is downloaded first and put on once it is kept (the library says why when it cannot be).
void use_animation(Session& state, const MotionParts& parts, const Target& target, AnimSide side,
                   const std::optional<std::string>& id) {
    Playback& playback = parts.playback;
    LibraryPrefs& prefs = parts.prefs;
    if (id && !mt::kept(*id)) {
        const std::string name = display_name(*id);
        if (parts.library == nullptr) {
            state.say(effects::not_downloaded({}, name));
            return;
        }
        // The action outlives this frame: it holds the page's parts, which live as long as the editor.
        library::tiles::download_then(*parts.library, state, "animation", fmt::format("anim:clip:{}", *id), name,
                                      [parts, target, side, id, name](Session& s) {
                                          // Kept by the library but not readable here: said, never asked again.
                                          if (!mt::kept(*id)) return s.say(effects::not_downloaded({}, name));
                                          use_animation(s, parts, target, side, id);
                                      });
        return;
    }
    if (id) note_recent(prefs, *id);
    const auto stretch =
        animation_tab::choose_animation(state, target, side, id ? std::optional<std::string_view>(*id) : std::nullopt);
    if (stretch) play_stretch(state, playback, *stretch);
}

[[gnu::noinline]] float side_chips(const ui::Ui& ui, const tokens::Ed& ed, MotionUi& m, AnimSide side, float x, float y,
                                   float w) {
    const ui::Rect box{x, y, x + w, y + 30};
    ui::fill_rect(ui, box, ed.field, 7);
    const float cw = w / 4;
    for (std::size_t i = 0; i < SIDES.size(); ++i) {
        const float cx = x + static_cast<float>(i) * cw;
        const ui::Rect chip{cx + 3, y + 3, cx + cw - 3, y + 27};
        const bool on = static_cast<std::size_t>(side) == i;
        const auto hit = widgets::hit(ui, chip, ui.id_of("ed-anim-side", i), fmt::format("{} animations", SIDES[i]),
                                      widgets::Sense::Click);
        if (on) ui::fill_rect(ui, chip, ed.control, 5);
        view::text(ui, widgets::CENTER, SIDES[i], 510, on ? ed.text_strong : ed.text, chip.center_x(), chip.center_y(),
                   12);
        if (hit.clicked && !on) {
            m.side = static_cast<std::uint8_t>(i);
            m.search.clear();
            m.preview.reset();
        }
    }
    return 38;
}

[[gnu::noinline]] float search_box(const ui::Ui& ui, const tokens::Ed& ed, MotionUi& m, float x, float y, float w) {
    const ui::Rect box{x, y, x + w, y + 28};
    ui::fill_rect(ui, box, ed.field, 6);
    icons::paint(ui, {box.min_x + 7, box.center_y() - 6.5f, box.min_x + 20, box.center_y() + 6.5f}, "search", ed.text,
                 13);
    const ui::Rect field{box.min_x + 26, box.min_y + 4, box.max_x, box.max_y - 4};
    const fonts::FontId font{12.5f, "sf400"};
    const auto edit =
        widgets::text_edit(ui, field, ui.id_of("ed-anim-search"), m.search, font, ed.text, "Search animations", false);
    if (m.search.empty() && !edit.focused) {
        widgets::paint_wrapped(ui, font, field.min_x, field.center_y() - 7, ed.text_muted, "Search animations", 0);
    }
    return 36;
}

struct Asked {
    std::optional<std::optional<std::string>> use;  // a picked tile: an id, or none for the None tile
    std::optional<std::string> star;
};

// The picture of a tile: while hovered the frame its preview is at (all 60 asked for at once, so they come in a
// few batches), else its still; the still stands in while a hovered frame is being drawn.
[[gnu::noinline]] std::optional<ui::Texture> tile_picture(
    const ui::Ui& ui, MotionUi& m, AnimSide side, std::string_view id, bool hovered,
    const std::pair<std::string, std::shared_ptr<const kavro_media::picture::Picture>>& thumb) {
    auto shown = [&](std::int64_t frame) {
        return m.tiles->tile(mt::tile_key(side, id, frame, thumb.second ? thumb.first : std::string()), [&] {
            return mt::TileItem{side, std::string(id), frame, thumb.second};
        });
    };
    std::optional<ui::Texture> texture;
    if (hovered) {
        if (!m.preview || m.preview->first != id) m.preview = std::pair{std::string(id), Clock::now()};
        const double seconds = std::chrono::duration<double>(Clock::now() - m.preview->second).count();
        texture = shown(mt::hover_frame(seconds));
        for (std::int64_t f = 0; f < mt::PREVIEW_FRAMES; ++f) (void)shown(f);
        ui.gui().window().repaint_after(std::chrono::milliseconds(static_cast<int>(1000 / mt::PREVIEW_FPS)));
    }
    if (!texture) texture = shown(mt::still_frame(side));
    return texture;
}

// The clip's own thumbnail when its pixels are in memory; the sample landscape otherwise.
using ClipThumb = std::pair<std::string, std::shared_ptr<const kavro_media::picture::Picture>>;
ClipThumb clip_thumb_of(const Session& state, media::EditorMedia& media, const Target& target) {
    ClipThumb thumb;
    if (const auto* visual = state.visual_of(target)) {
        if (const auto source = kavro_core::media_views::thumbnail_of(*visual); source && !source->empty()) {
            thumb = {std::string(*source), media.thumb_pixels(*source)};
            if (thumb.second && (thumb.second->width == 0 || thumb.second->height == 0)) thumb.second.reset();
        }
    }
    return thumb;
}

// One animation tile in `box` with its star, its picture (a ban sign for None) and its download badge; a click on
// the star or the tile is put in `asked`.
void anim_grid_tile(const ui::Ui& ui, const tokens::Ed& ed, const LibraryHub* hub, MotionUi& m, AnimSide side,
                    const ClipThumb& thumb, const std::string& id, const std::string& label, bool none, bool favourite,
                    bool over, bool selected, float s, const ui::Rect& box, Asked& asked) {
    // The star lies over the tile, so it claims the pointer before the tile does.
    bool star_clicked = false;
    std::optional<ui::Rect> star;
    if (!none && (favourite || over)) {
        star = ui::Rect{box.max_x - 20, box.min_y + 2, box.max_x - 2, box.min_y + 20};
        star_clicked =
            widgets::hit(ui, *star, ui.id_of("ed-anim-star", id),
                         fmt::format("{} {}", favourite ? "Unfavourite" : "Favourite", label), widgets::Sense::Click)
                .clicked;
    }
    const auto hit = widgets::hit(ui, box, ui.id_of("ed-anim-tile", id), label, widgets::Sense::Click);
    ui::fill_rect(ui, box, ed.control, 6);
    if (none) {
        icons::paint(ui, {box.center_x() - 11, box.center_y() - 11, box.center_x() + 11, box.center_y() + 11}, "ban",
                     ed.text_muted, 22);
    } else {
        if (const auto texture = tile_picture(ui, m, side, id, over, thumb)) {
            ui::image(ui, *texture, {box.min_x + 1, box.min_y + 1, box.max_x - 1, box.max_y - 1}, 0, 0, 1, 1,
                      ui::Color{255, 255, 255, 255}, 5);
        }
        if (!mt::kept(id)) {
            if (hub != nullptr) {
                library::tiles::badge(ui, ed, *hub, box, "animation", fmt::format("anim:clip:{}", id), hit.hovered);
            } else {
                library::tiles::not_here(ui, ed, box, hit.hovered);
            }
        }
    }
    if (selected) {
        ui::stroke_rect(ui, box, ed.accent, 6, 2);
    } else if (hit.hovered) {
        ui::stroke_rect(ui, box, ed.text_soft, 6, 1);
    }
    if (star) {
        icons::paint(ui, {star->min_x + 3, star->min_y + 3, star->max_x - 3, star->max_y - 3}, "star",
                     favourite ? ed.accent : ed.text_muted, 12);
    }
    view::text(ui, widgets::CENTER, view::short_text(label, static_cast<std::size_t>(std::max(s / 6, 5.0f))), 510,
               selected ? ed.text_strong : ed.text_soft, box.center_x(), box.max_y + 9, 10.5f);
    if (star_clicked) {
        asked.star = id;
        asked.use.reset();
    } else if (hit.clicked && !asked.use && !asked.star) {
        asked.use = none ? std::optional<std::string>() : std::optional<std::string>(id);
    }
}

[[gnu::noinline]] float tile_grid(const ui::Ui& ui, const tokens::Ed& ed, const Session& state,
                                  const LibraryPrefs& prefs, media::EditorMedia& media, const LibraryHub* hub,
                                  MotionUi& m, const Target& target, AnimSide side, const mt::Tiles& shown,
                                  const std::optional<std::string>& chosen, float x, float y, float w, Asked& asked) {
    const auto [columns, s] = mt::grid(w + 28);
    const auto favs = favourites(prefs);
    const ClipThumb thumb = clip_thumb_of(state, media, target);
    const std::size_t count = shown.entries.size() + (shown.none ? 1 : 0);
    const auto rows = (count + columns - 1) / columns;
    const float height = static_cast<float>(rows) * (s + LABEL_BAND) + 12;
    const ui::Rect area{x - 14, y, x + w + 14, y + height};
    const auto at = ui::pointer();
    if (!at || !area.contains(at->first, at->second)) m.preview.reset();
    if (count == 0) {
        view::text(ui, widgets::LEFT_CENTER, mt::empty_line(m.chip, !m.search.empty()), 400, ed.text, x, y + 14, 12);
        return 32;
    }
    bool over_any = false;
    for (std::size_t k = 0; k < count; ++k) {
        const bool none = shown.none && k == 0;
        const anim::AnimEntry* entry = none ? nullptr : shown.entries[k - (shown.none ? 1 : 0)];
        const std::string id = none ? std::string("none") : std::string(entry->id);
        const std::string label = none ? std::string("None") : mt::tile_label(*entry, side);
        const float tx = x + static_cast<float>(k % columns) * (s + 8);
        const float ty = y + 4 + static_cast<float>(k / columns) * (s + LABEL_BAND);
        const ui::Rect box{tx, ty, tx + s, ty + s};
        const bool over = at && box.contains(at->first, at->second);
        const bool favourite = !none && std::find(favs.begin(), favs.end(), id) != favs.end();
        over_any |= !none && over;
        anim_grid_tile(ui, ed, hub, m, side, thumb, id, label, none, favourite, over, none ? !chosen : chosen == id, s,
                       box, asked);
    }
    if (!over_any) m.preview.reset();
    return height;
}

// The library chips and the side's categories as pills; their height.
float anim_filter_chips(const ui::Ui& ui, const tokens::Ed& ed, MotionUi& m, AnimSide side, float x, float y,
                        float width) {
    const float top = y;
    const inspector::Colours c = kit_colours(ed);
    if (const auto chip = inspector::pill_row(ui, c, {x, y, x + width, y + 24}, CHIPS,
                                              CHIPS[std::min<std::size_t>(m.chip, 5)].key, ed.card, "ed-anim-chip")) {
        m.chip = static_cast<std::uint8_t>(std::clamp((*chip)[0] - '0', 0, 5));
    }
    y += 32;
    const auto cats = mt::categories(side);
    if (std::none_of(cats.begin(), cats.end(), [&](const mt::Category& k) { return k.key == m.category; })) {
        m.category.clear();
    }
    std::vector<inspector::Pill> pills;
    for (const auto& k : cats) pills.push_back({k.key, k.label});
    if (const auto cat =
            inspector::pill_row(ui, c, {x, y, x + width, y + 24}, pills, m.category, ed.card, "ed-anim-cat")) {
        m.category = *cat;
    }
    y += 32;
    return y - top;
}

// The slider of the side's part and, for a cut, "Apply to all", under a line; their height.
float anim_part_rows(const ui::Ui& ui, const tokens::Ed& ed, Session& state, std::uint32_t shift_step,
                     const Target& target, AnimSide side, const std::optional<anim::ClipAnimation>& now, float x,
                     float y, float width) {
    const float top = y;
    const inspector::Colours c = kit_colours(ed);
    const anim::AnimPart* part = nullptr;
    if (now && side != AnimSide::Loop) {
        const auto& p = side == AnimSide::In ? now->in : side == AnimSide::Out ? now->out : now->combo;
        if (p) part = &*p;
    }
    const bool loop_row = side == AnimSide::Loop && now && now->loop;
    const auto* cut = std::get_if<Cut>(&target);
    if (part != nullptr || loop_row || cut != nullptr) {
        ui::fill_rect(ui, {x, y, x + width, y + 1}, ed.line);
        y += 4;
    }
    if (loop_row) {
        const auto spec = slider_spec(shift_step, "Speed", "×", 2, anim::MIN_LOOP_SPEED, anim::MAX_LOOP_SPEED, 0.05);
        if (const auto v = inspector::slider_with(ui, c, spec, x, y, width, now->loop->speed)) {
            (void)animation_tab::set_loop_speed(state, target, *v);
        }
        y += 34;
    } else if (part != nullptr) {
        const double room = animation_tab::animation_room(state, target, side);
        const auto spec = slider_spec(shift_step, "Duration", " s", 1, anim::MIN_PART_LENGTH,
                                      std::max(room, anim::MIN_PART_LENGTH + 0.1), 0.1);
        if (const auto v = inspector::slider_with(ui, c, spec, x, y, width, std::min(part->length, room))) {
            (void)animation_tab::set_animation_length(state, target, side, *v);
        }
        y += 34;
    }
    if (cut != nullptr) {
        const auto pressed =
            view::btn(ui, ed, {x, y + 4, x + 110, y + 32}, "Apply to all", "copy", "ed-anim-apply-all");
        if (pressed.hovered) ui::tooltip(ui, "Give this In and Out to every cut that has a picture");
        if (pressed.clicked && now) (void)animation_tab::apply_animation_to_all(state, cut->index);
        y += 38;
    }
    return y - top;
}

}  // namespace

float motion_page(const ui::Ui& ui, const tokens::Ed& ed, Session& state, const MotionParts& parts,
                  const Target& target, float x, float y, float width) {
    if (!animation_tab::on_screen(state, target)) return 0;
    MotionUi& m = parts.page;
    LibraryPrefs& prefs = parts.prefs;
    media::EditorMedia& media = parts.media;
    const std::uint32_t shift_step = parts.shift_step;
    m.tiles->pump(ui.gui());
    const float top = y;
    const auto side = static_cast<AnimSide>(std::min<std::uint8_t>(m.side, 3));
    y += side_chips(ui, ed, m, side, x, y, width);
    y += search_box(ui, ed, m, x, y, width);
    y += anim_filter_chips(ui, ed, m, side, x, y, width);

    const auto now = animation_tab::animation_of_target(state, target);
    const auto favs = favourites(prefs);
    const auto used = recent(prefs);
    const mt::Tiles shown = mt::tiles(side, {m.category, m.search, m.chip, &favs, &used});
    Asked asked;
    y += tile_grid(ui, ed, state, prefs, media, parts.library, m, target, side, shown, chosen_on(now, side), x, y,
                   width, asked);
    if (asked.star) toggle_favourite(prefs, *asked.star);
    if (asked.use) use_animation(state, parts, target, side, *asked.use);

    y += anim_part_rows(ui, ed, state, shift_step, target, side, now, x, y, width);
    return y - top;
}

}  // namespace kavro_editor::editor::details
