// The cover window: the preview on the left (drawn on a job of its own whenever the cover or its picture source
// changes, never per frame), the picture source, moment, title, style and place on the right, and Remove, Cancel
// and Save along the bottom.
#include "kavro_editor/editor/cover.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "kavro_core/frames.h"
#include "kavro_core/work/job.h"
#include "kavro_editor/editor/details/kit.h"
#include "kavro_editor/editor/dialogs.h"
#include "kavro_editor/editor/picture_import.h"
#include "kavro_editor/editor/services.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/inspector/slider.h"
#include "kavro_editor/widgets.h"
#include "kavro_export/cover.h"
#include "kavro_render/frames.h"
#include "kavro_text/build.h"

namespace kavro_editor::editor::cover {

namespace frames = kavro_render::frames;
using kavro_core::cover::Cover;

// The drawing job is owned by the window and joined when the window goes, so no draw outlives what it uses. Each
// draw sends the key it drew and the picture, or none when it could not draw.
struct PreviewWork {
    using Drawn = std::optional<std::pair<std::string, kavro_media::picture::Picture>>;
    struct Shared {
        // Kept from draw to draw and made anew only when the preview size changes.
        std::unique_ptr<frames::FrameDrawer> drawer;  ///< used by the drawing job only
    };
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    // Also remembers a key whose draw failed, which keeps preview from trying it again on every
    // frame.
    std::optional<std::string> asked;  ///< UI thread only: the key of the last draw started
    kavro_core::work::Channel<Drawn> done;
    kavro_core::work::Job drawing;  ///< last: ends before what it sends to goes
};

namespace {

// Three rows of three pills; right_column leaves a fixed 102 for them, so a larger number would
// run into the Place row.
constexpr std::size_t STYLES_SHOWN = 9;
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> PLACES = {
    {{"Top", "top"}, {"Middle", "middle"}, {"Bottom", "bottom"}}};

// The cover a preview or a save takes: without its image while "From the video" is chosen.
Cover shown_cover(const CoverWin& win) {
    // Only the copy loses its image. The window keeps it, so going back to "Own picture" brings
    // the same picture up again.
    Cover c = win.cover;
    if (!win.own_picture) c.image.reset();
    return c;
}

// Names everything chosen in the window that affects the drawing. A new Cover field that shows in
// the picture has to join it, or changing that field would leave the old preview standing.
std::string key_of(const CoverWin& win) {
    const Cover& c = win.cover;
    return fmt::format("{}|{}|{}|{}|{}|{}", c.at, c.image.value_or(""), c.title, c.style, c.place, win.own_picture);
}

// The id is built from the label, so two pills with the same label would share one id; each label
// in the window must differ.
bool pill(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& r, std::string_view label, bool selected) {
    const auto hit = widgets::hit(ui, r, ui.id_of("ed-cover-pill", label), label, widgets::Sense::Click);
    ui::fill_rect(ui, r, selected ? ed.accent_soft : (hit.hovered ? ed.control_hover : ed.control), 6);
    view::text(ui, widgets::CENTER, label, selected ? 590 : 400, selected ? ed.accent_text : ed.text, r.center_x(),
               r.center_y(), 12);
    return hit.clicked;
}

// Takes a finished drawing and starts one for the window's cover when the shown preview is not of it.
void preview(const ui::Ui& ui, const Session& session, CoverWin& win) {
    auto& window = ui.gui().window();
    if (!win.work) win.work = std::make_shared<PreviewWork>();
    PreviewWork& work = *win.work;
    for (auto& drawn : work.done.drain()) {
        if (!drawn) continue;  // a failed draw keeps the earlier preview
        const int w = static_cast<int>(drawn->second.width);
        const int h = static_cast<int>(drawn->second.height);
        // The new texture is loaded before the old one is freed, and the key moves only on
        // success, so a failed load leaves the earlier picture and its key together.
        if (const auto id = window.load_texture("ed-cover", {w, h, std::move(drawn->second.rgba)})) {
            if (win.texture) window.free_texture(win.texture->id);
            win.texture = ui::Texture{*id, w, h};
            win.preview_key = drawn->first;
        }
    }
    const std::string key = key_of(win);
    // Nothing starts when the picture is already right, when this key was the last one asked for,
    // or while a draw is running. Changes made during a draw are not queued: a frame after it ends
    // compares again and draws only the newest state, so dragging the moment slider skips what
    // lies between.
    if (win.preview_key == key || work.asked == key || work.drawing.running()) return;
    work.asked = key;
    const auto [w, h] = preview_size(session.doc.frame());
    // The job gets copies of the document, the cover and the key, and shares only the drawer, so
    // the window may go on changing while it draws. The key travels with the picture because win
    // may hold another one by the time it arrives.
    work.drawing = kavro_core::work::start(
        work.done,
        [shared = work.shared, doc = session.doc, cover = shown_cover(win), key, w = w, h = h]() -> PreviewWork::Drawn {
            try {
                if (!shared->drawer || shared->drawer->width() != w || shared->drawer->height() != h) {
                    shared->drawer = std::make_unique<frames::FrameDrawer>(w, h);
                }
                if (auto picture = kavro_export::cover::render_cover(doc, cover, *shared->drawer)) {
                    return std::make_pair(key, std::move(*picture));
                }
            } catch (...) {
                // Without a GPU or a readable file the preview keeps its earlier picture.
            }
            // Sent like any result, and skipped when preview drains the channel.
            return std::nullopt;
        },
        window.waker());
}

enum class Outcome { None, Save, Remove, Close };

// Edits go straight into `win` and reach the project only through Save. The column itself ends
// with None; the outcome comes from the buttons, Escape or the backdrop.
Outcome right_column(const ui::Ui& ui, const tokens::Ed& ed, const Session& session, CoverWin& win, float x0,
                     float right, float y0) {
    const float width = right - x0;
    const auto label = [&](std::string_view text, float y) {
        view::text(ui, widgets::LEFT_CENTER, text, 400, ed.text_muted, x0, y, 12);
    };
    label("Picture", y0 + 13);
    if (pill(ui, ed, {x0 + 80, y0, x0 + 190, y0 + 26}, "From the video", !win.own_picture)) win.own_picture = false;
    if (pill(ui, ed, {x0 + 196, y0, x0 + 306, y0 + 26}, "Own picture", win.own_picture)) {
        win.own_picture = true;
        // With no picture yet, choosing "Own picture" asks for one at once. The flag is only a
        // request, which serve_pick carries out later.
        if (!win.cover.image) win.pick = true;
    }
    const float y1 = y0 + 38;
    if (!win.own_picture) {
        // Held at 0 or more because the clamp below needs its upper bound not to fall under its
        // lower one.
        const double length = std::max(session.length(), 0.0);
        const auto spec = inspector::slider_spec("Moment", " s", 1, 0, length, 0.1);
        if (const auto v = inspector::slider_with(ui, details::kit_colours(ed), spec, x0, y1, width, win.cover.at)) {
            win.cover.at = std::clamp(*v, 0.0, length);
        }
    } else if (view::btn(ui, ed, {x0, y1, x0 + 150, y1 + 28},
                         win.cover.image ? "Another picture…" : "Choose a picture…", "image-plus", "ed-cover-pick")
                   .clicked) {
        win.pick = true;
    }
    const float y2 = y0 + 76;
    label("Title", y2 + 7);
    const ui::Rect field{x0, y2 + 20, right, y2 + 50};
    ui::fill_rect(ui, field, ed.field, 6);
    const ui::Rect inner{field.min_x + 8, field.min_y + 7, field.max_x - 8, field.max_y - 7};
    (void)widgets::text_edit(ui, inner, ui.id_of("ed-cover-title"), win.cover.title, fonts::sf(400, 12.5f), ed.text,
                             "Cover title", false);
    // Cleaned on every frame right after typing, so the preview key, the drawing and the saved
    // cover all see the same title.
    win.cover.title = kavro_core::cover::clean_title(win.cover.title);
    if (win.cover.title.empty()) {
        // Only painted over the empty field; the hint never becomes part of the title.
        widgets::paint_wrapped(ui, fonts::sf(400, 12.5f), inner.min_x, inner.center_y() - 8, ed.text_muted,
                               "Type a title", 0);
    }
    const float y3 = field.min_y + 40;
    label("Style", y3 + 7);
    const auto styles = kavro_text::build::preset_styles();
    const float pill_w = (width - 16) / 3;
    const float grid_top = y3 + 22;
    for (std::size_t i = 0; i < std::min(styles.size(), STYLES_SHOWN); ++i) {
        const float x = x0 + static_cast<float>(i % 3) * (pill_w + 8);
        const float y = grid_top + static_cast<float>(i / 3) * 32;
        if (pill(ui, ed, {x, y, x + pill_w, y + 26}, styles[i].label, styles[i].id == win.cover.style)) {
            win.cover.style = std::string(styles[i].id);
        }
    }
    // Three rows at a pitch of 32 take 96, and 6 more separate them from the places.
    const float y4 = grid_top + 102;
    label("Place", y4 + 13);
    for (std::size_t i = 0; i < PLACES.size(); ++i) {
        const float x = x0 + 80 + 76 * static_cast<float>(i);
        if (pill(ui, ed, {x, y4, x + 70, y4 + 26}, PLACES[i].first, win.cover.place == PLACES[i].second)) {
            win.cover.place = std::string(PLACES[i].second);
        }
    }
    return Outcome::None;
}

}  // namespace

// The width is fixed at 640 and the height follows the ratio, rounded down to an even number of at
// least 2. 16:9 gives 360; 9:16 gives 1137.8, rounded to 1138, which is even already. The clamp
// keeps an infinite height from reaching the integer cast.
std::pair<std::uint32_t, std::uint32_t> preview_size(std::string_view frame) {
    const auto r = kavro_core::frames::ratio(frame);
    const double h = std::round(640 * r.height / r.width);
    const auto even = static_cast<std::uint32_t>(std::max(2.0, 2 * std::floor(std::clamp(h, 0.0, 1e6) / 2)));
    return {640, even};
}

// Starts from the project's stored cover, or else from a new one at the playhead. Calling it while
// a window is open replaces that window and drops its unsaved choices.
void open_cover(const Session& session, std::optional<CoverWin>& slot) {
    CoverWin win;
    if (const auto stored = kavro_core::cover::cover_of(session.doc.project.extra)) {
        win.cover = *stored;
    } else {
        win.cover.at = std::max(session.playhead, 0.0);
    }
    // The picture source isn't stored by itself: it follows from whether the cover has an image,
    // which fits with shown_cover dropping the image on save.
    win.own_picture = win.cover.image.has_value();
    if (slot) {
        // The window replaced hands its textures on to be freed by the next frame that draws.
        win.stale = std::move(slot->stale);
        // The list already waiting moves along as well, so a window replaced twice before any
        // frame draws still loses no texture.
        if (slot->texture) win.stale.push_back(*slot->texture);
    }
    slot = std::move(win);
}

// Serves both saving and removing: an empty cover clears the stored one, and the name of the undo
// step follows. touch comes last, when the cover and its step are both in place.
void save_cover(Session& session, const std::optional<Cover>& cover) {
    kavro_core::cover::set_cover(session.doc.project.extra.edit(), cover);
    session.editing.pending_steps.emplace_back(cover ? "Cover" : "Cover removed");
    session.touch();
}

namespace {

// The cover's picture, fitted into `box` on black.
void cover_picture(const ui::Ui& area, const CoverWin& win, const ui::Rect& box) {
    ui::fill_rect(area, box, ui::Color{0, 0, 0, 255}, 6);
    if (win.texture) {
        const auto [pw, ph] =
            std::pair{static_cast<float>(win.texture->width), static_cast<float>(win.texture->height)};
        // The smaller scale makes the whole picture fit: 640 by 360 in a box of 500 by 400 gives
        // 0.78, shown at 500 by 281, with black above and below.
        const float s = std::min(box.width() / pw, box.height() / ph);
        const ui::Rect shown{box.center_x() - pw * s / 2, box.center_y() - ph * s / 2, box.center_x() + pw * s / 2,
                             box.center_y() + ph * s / 2};
        ui::image(area, *win.texture, shown, 0, 0, 1, 1, ui::WHITE);
    }
    widgets::readable(area, box, "The cover");
}

// The card's foot: Remove cover (while one is stored), Cancel and Save; what was clicked, else `outcome`.
Outcome cover_buttons(const ui::Ui& area, const tokens::Ed& ed, const Session& session, const ui::Rect& card,
                      Outcome outcome) {
    const float by = card.max_y - 52;
    // Asks the project, not the window, so a cover that was only begun here offers nothing to
    // remove.
    const bool stored = kavro_core::cover::cover_of(session.doc.project.extra).has_value();
    if (stored && view::btn(area, ed, {card.min_x + 20, by, card.min_x + 140, by + 32}, "Remove cover", "trash-2",
                            "ed-cover-remove")
                      .clicked) {
        outcome = Outcome::Remove;
    }
    if (view::btn(area, ed, {card.max_x - 208, by, card.max_x - 128, by + 32}, "Cancel", std::nullopt,
                  "ed-cover-cancel")
            .clicked) {
        outcome = Outcome::Close;
    }
    if (view::btn_primary_named(area, ed, {card.max_x - 120, by, card.max_x - 20, by + 32}, "Save", "Save cover",
                                std::nullopt, "ed-cover-save")
            .clicked) {
        outcome = Outcome::Save;
    }
    return outcome;
}

}  // namespace

void window(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& screen, Session& session,
            std::optional<CoverWin>& slot) {
    auto& gui_window = ui.gui().window();
    if (!slot) return;
    // The state is moved out and the slot left empty for the whole frame. Only Outcome::None puts
    // it back, so each other outcome closes the window simply by not doing so.
    CoverWin win = std::move(*slot);
    slot.reset();
    // exchange leaves the list empty, so each handed-on texture is freed once.
    for (const auto& t : std::exchange(win.stale, {})) gui_window.free_texture(t.id);
    // Runs before anything is painted: it may free the old texture, and cover_picture then uses
    // the new one in this same frame.
    preview(ui, session, win);

    const float cw = std::min(980.0f, screen.width() - 40);
    const float ch = std::min(560.0f, screen.height() - 40);
    const ui::Rect card{screen.center_x() - cw / 2, screen.center_y() - ch / 2, screen.center_x() + cw / 2,
                        screen.center_y() + ch / 2};
    const ui::Ui area = ui::begin_floating(ui.gui(), "ed-cover-window", screen);
    const auto backdrop = widgets::modal_card(area, screen, card,
                                              {"ed-cover-scrim", "Close the cover", "ed-cover-card", "Cover", ed.card});
    view::text(area, widgets::LEFT_CENTER, "Cover", 590, ed.text_strong, card.min_x + 20, card.min_y + 24, 15);
    const ui::Rect box{card.min_x + 20, card.min_y + 48, card.min_x + 20 + 0.56f * card.width(), card.max_y - 72};
    cover_picture(area, win, box);
    Outcome outcome = right_column(area, ed, session, win, box.max_x + 24, card.max_x - 20, card.min_y + 52);
    outcome = cover_buttons(area, ed, session, card, outcome);
    ui::end_floating();

    const auto keys = gui_window.pressed_keys();
    const bool escape = std::any_of(keys.begin(), keys.end(), [](const std::string& k) { return k == "Escape"; });
    // Escape and a click on the backdrop count only when no button was clicked, so a Save in the
    // same frame is not turned into a close.
    if (outcome == Outcome::None && (escape || backdrop.clicked)) outcome = Outcome::Close;
    switch (outcome) {
        case Outcome::Save:
            save_cover(session, shown_cover(win));
            break;
        case Outcome::Remove:
            save_cover(session, std::nullopt);
            break;
        case Outcome::Close:
            break;
        case Outcome::None:
            slot = std::move(win);
            return;
    }
    // Reached only when the window closes; the None case has returned above, with its texture
    // still in use.
    if (win.texture) gui_window.free_texture(win.texture->id);
}

// Has to run outside window(), which keeps the slot empty while it draws and would hide the
// request.
void serve_pick(const Services& host, Session& session, std::optional<CoverWin>& slot) {
    if (!slot || !slot->pick) return;
    // Cleared before the picker opens, so one click opens it once, even if nothing is picked.
    slot->pick = false;
    const auto picture = picture_import::pick_picture(host, session);
    // The slot is tested again after the picker returns, before anything is written into it.
    if (!picture || !slot) return;
    auto visual = kavro_core::model::read_visual(kavro_core::json::Value(*picture));
    // Only a picture with a local path is taken. Otherwise the cover and the chosen source stay as
    // they were.
    if (const auto path = visual ? kavro_core::model::local_path(*visual) : std::nullopt) {
        slot->cover.image = std::string(*path);
        slot->own_picture = true;
    }
}

}  // namespace kavro_editor::editor::cover
