// The crop window: layout, the box and handle drags, the ratio chips and the buttons.
#include "kavro_editor/editor/details/crop_window.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "kavro_core/json.h"
#include "kavro_core/model.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::details {
namespace {

namespace model = kavro_core::model;
using kavro_render::crop_box::Handle;

// The card has a fixed size, and the offsets in crop_window are counted from its edges: a change
// here means checking the picture, chip and button positions too.
constexpr float WIDTH = 728;
constexpr float HEIGHT = 550;

struct HandleAt {
    Handle handle;
    std::string_view name;
    float fx;  ///< share of the box's width
    float fy;  ///< share of the box's height
};
constexpr std::array<HandleAt, 8> HANDLES = {{{Handle::Nw, "Nw", 0, 0},
                                              {Handle::N, "N", 0.5f, 0},
                                              {Handle::Ne, "Ne", 1, 0},
                                              {Handle::E, "E", 1, 0.5f},
                                              {Handle::Se, "Se", 1, 1},
                                              {Handle::S, "S", 0.5f, 1},
                                              {Handle::Sw, "Sw", 0, 1},
                                              {Handle::W, "W", 0, 0.5f}}};

// The visual a target shows; null for an effect, a gap or a clip gone.
const model::Visual* cropped_visual(const Session& session, const Target& target) {
    // The pointer returned leads into the session's document, so it holds only until the items or
    // overlays change; use it at once and don't store it.
    if (const auto* cut = std::get_if<Cut>(&target)) {
        const auto& items = session.doc.project.items;
        // The order of the tests matters: the index is checked before the item is read, and a gap
        // is ruled out before shot() is called on it.
        if (cut->index >= items.size() || model::is_gap(items[cut->index]) || !items[cut->index].shot().visual)
            return nullptr;
        return &*items[cut->index].shot().visual;
    }
    if (const auto* layer = std::get_if<Layer>(&target)) {
        for (const auto& o : session.doc.overlays) {
            if (o.id == layer->id) return &o.visual;
        }
    }
    return nullptr;
}

// The ratio chips; the key clicked.
std::optional<std::string_view> ratio_chips(const ui::Ui& ui, const tokens::Ed& ed, std::string_view chosen, float x,
                                            float y, float w) {
    // Eight slots: two fixed chips and room for six ratios, so CROP_RATIOS must not grow past six
    // without larger arrays and a new chip width below.
    std::array<std::string_view, 8> keys = {"free", "original"};
    std::array<std::string_view, 8> labels = {"Free", "Original"};
    for (std::size_t i = 0; i < std::size(clip_windows::CROP_RATIOS); ++i) {
        keys[i + 2] = clip_windows::CROP_RATIOS[i].first;
        labels[i + 2] = clip_windows::CROP_RATIOS[i].first;
    }
    // A chosen key that matches no chip lights the first one, Free, so one chip is lit whatever
    // the window remembers.
    const bool known = std::find(keys.begin(), keys.end(), chosen) != keys.end();
    // Eight chips with seven gaps of 4 share the width: at 680 each chip is (680 - 28) / 8 = 81.5
    // wide.
    const float cw = (w - 7 * 4) / 8;
    std::optional<std::string_view> clicked;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const float cx = x + static_cast<float>(i) * (cw + 4);
        const ui::Rect r{cx, y, cx + cw, y + 28};
        const std::string key = fmt::format("ed-crop-ratio-{}", keys[i]);
        const bool on = known ? keys[i] == chosen : i == 0;
        // The lit chip can still be clicked and returns its key as well; crop_window then fits the
        // box to that ratio afresh, which undoes later moves of the box.
        const auto pressed = on ? view::btn_primary_named(ui, ed, r, labels[i], labels[i], std::nullopt, key)
                                : view::btn(ui, ed, r, labels[i], std::nullopt, key);
        if (pressed.clicked) clicked = keys[i];
    }
    return clicked;
}

// The longest side of the still, in pixels.
constexpr std::uint32_t STILL_SIDE = 960;

// Starts the read on the first frame (so that it can wake the window) and uploads the picture once it arrived.
void take_still(const ui::Ui& ui, CropWin& win) {
    auto& window = ui.gui().window();
    // Made once per opened window: later frames find win.still set and only collect results.
    // Without a still_at nothing is read, and the picture area stays black.
    if (!win.still && win.still_at) {
        win.still = std::make_unique<clip_windows::StripThumbs>(win.still_at->file, win.still_at->video,
                                                                std::vector<double>{win.still_at->time}, STILL_SIDE,
                                                                window.waker());
    }
    if (!win.still) return;
    for (auto& still : win.still->take()) {
        // The picture is turned to the clip's facing before its size is read, so the texture, the
        // media size and the box all share the orientation shown on screen.
        kavro_media::picture::Picture shown = clip_windows::facing_picture(still.picture, win.facing);
        const int w = static_cast<int>(shown.width);
        const int h = static_cast<int>(shown.height);
        if (w <= 0 || h <= 0) continue;
        const auto id = window.load_texture("ed-crop-still", kavro_os::window::Image{w, h, std::move(shown.rgba)});
        if (!id) continue;
        // The old texture goes only after the new one has loaded; an empty picture or a failed
        // upload skips to the next and leaves the present one on screen.
        if (win.texture) window.free_texture(win.texture->id);
        win.texture = ui::Texture{*id, w, h};
        // The still's size serves only when open_crop found no stored size. A stored size is kept,
        // since the still is limited to STILL_SIDE and may be smaller than the media.
        if (!win.sized) {
            win.media_width = w;
            win.media_height = h;
        }
    }
}

// The picture area with the box, its shade, lines and handles; drags change `win.box`.
void box_area(const ui::Ui& ui, const ui::Rect& area, CropWin& win) {
    ui::fill_rect(ui, area, ui::Color{0, 0, 0, 255});
    if (win.texture) ui::image(ui, *win.texture, area, 0, 0, 1, 1, ui::WHITE);
    const auto& b = win.box;
    const float aw = area.width();
    const float ah = area.height();
    // The box is held in shares of the picture, from 0 to 1, and becomes points only here. In an
    // area starting at 100 and 400 wide, x 0.25 and w 0.5 give edges at 200 and 400.
    const ui::Rect box{area.min_x + static_cast<float>(b.x) * aw, area.min_y + static_cast<float>(b.y) * ah,
                       area.min_x + static_cast<float>(b.x + b.w) * aw,
                       area.min_y + static_cast<float>(b.y + b.h) * ah};
    const ui::Color shade{0, 0, 0, 150};
    // The top and bottom strips span the full width and the side strips only the box's height, so
    // no spot is shaded twice and looks darker. A strip with no size, where the box touches the
    // edge, is skipped.
    for (const ui::Rect& r : {ui::Rect{area.min_x, area.min_y, area.max_x, box.min_y},
                              ui::Rect{area.min_x, box.max_y, area.max_x, area.max_y},
                              ui::Rect{area.min_x, box.min_y, box.min_x, box.max_y},
                              ui::Rect{box.max_x, box.min_y, area.max_x, box.max_y}}) {
        if (r.width() > 0 && r.height() > 0) ui::fill_rect(ui, r, shade);
    }
    ui::stroke_rect(ui, box, ui::WHITE, 0, 1.5f);
    const ui::Color third{90, 90, 90, 90};
    for (const float f : {1.0f / 3, 2.0f / 3}) {
        const float lx = box.min_x + box.width() * f;
        const float ly = box.min_y + box.height() * f;
        ui::line(ui, lx, box.min_y, lx, box.max_y, third, 1);
        ui::line(ui, box.min_x, ly, box.max_x, ly, third, 1);
    }
    // The handles straddle the box's edges: the box gives way to them where they overlap it.
    const auto body =
        widgets::hit_below(ui, box, ui.id_of("ed-crop-box"), "The kept part — drag it, or its sides and corners");
    std::optional<Handle> started;
    for (const HandleAt& h : HANDLES) {
        const float hx = box.min_x + box.width() * h.fx;
        const float hy = box.min_y + box.height() * h.fy;
        ui::fill_rect(ui, {hx - 6, hy - 6, hx + 6, hy + 6}, ui::WHITE, 2);
        // The area that takes the mouse is 20 points square, wider than the painted 12, which
        // makes the handle easier to catch.
        const auto r = widgets::hit(ui, {hx - 10, hy - 10, hx + 10, hy + 10}, ui.id_of("ed-crop-handle", h.name),
                                    fmt::format("Crop handle {}", h.name), widgets::Sense::Click);
        if (r.drag_started) started = h.handle;
    }
    // A handle wins over the body, so a drag that begins on an edge resizes the box instead of
    // moving it.
    if (!started && body.drag_started) started = Handle::Move;
    if (started) {
        // The point where the button went down, not where the pointer is now, so movement made
        // before the drag was reported still counts.
        const ImVec2 press = ImGui::GetIO().MouseClickedPos[0];
        win.drag = CropDrag{{press.x, press.y}, *started, win.box};
    }
    if (win.drag) {
        if (const auto at = ui::pointer()) {
            // Pointer travel becomes a share of the picture: 100 points across an area 400 wide is
            // 0.25. The lower bound of 1 avoids a division by zero in an empty area.
            const double dx = (at->first - win.drag->press.first) / std::max(aw, 1.0f);
            const double dy = (at->second - win.drag->press.second) / std::max(ah, 1.0f);
            // Worked out each frame from the box as it was at the press and the whole travel
            // since, so rounding and limits don't add up during a long drag.
            win.box = kavro_render::crop_box::drag_box(
                win.drag->start, win.drag->handle, clip_windows::lock_of(win.ratio, win.media_width, win.media_height),
                dx, dy, win.media_width, win.media_height);
        }
        // Tested after the move, so the frame of the release still applies its last position.
        if (!ImGui::IsMouseDown(0)) win.drag.reset();
    }
}

}  // namespace

// Each refusal comes before `crop` is touched, so a false return leaves a crop window that is
// already open as it was.
bool open_crop(const Session& session, CropUi& crop, const Target& target) {
    const model::Visual* visual = cropped_visual(session, target);
    if (visual == nullptr || model::graphic_kind(*visual)) return false;
    const auto box = clip_windows::box_of(session, target);
    if (!box) return false;
    CropWin win;
    win.target = target;
    win.box = *box;
    win.facing = clip_windows::facing_of(session, target);
    const auto [w, h] = kavro_core::model::stored_size(*visual);
    if (w && h && *w > 0 && *h > 0) {
        // The stored size is put through the facing first, to match the turned still and the box.
        std::tie(win.media_width, win.media_height) = kavro_render::crop_box::shown_size(*w, *h, win.facing);
        win.sized = true;
    }
    win.still_at = clip_windows::still_at_playhead(session, target);
    // There is no window here to free the replaced texture with, so it is queued and crop_window
    // frees it on its next call.
    if (crop.open && crop.open->texture) crop.stale.push_back(*crop.open->texture);
    crop.open = std::move(win);
    return true;
}

void crop_window(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& screen, Session& session, CropUi& crop) {
    auto& window = ui.gui().window();
    for (const auto& t : std::exchange(crop.stale, {})) window.free_texture(t.id);
    if (!crop.open) return;
    // The state is taken out for the frame and put back on the last line; an early return is how
    // the window closes. The reset is needed because an optional that was moved from still counts
    // as filled.
    CropWin win = std::move(*crop.open);
    crop.open.reset();
    // Must come before the layout, because the first still may set the media size that the scale
    // below divides by.
    take_still(ui, win);
    const ui::Rect card{screen.center_x() - WIDTH / 2, screen.center_y() - HEIGHT / 2, screen.center_x() + WIDTH / 2,
                        screen.center_y() + HEIGHT / 2};
    const ui::Ui area = ui::begin_floating(ui.gui(), "ed-crop-window", screen);
    (void)widgets::modal_card(area, screen, card, {"ed-crop-backdrop", "Close crop", "ed-crop-card", "Crop", ed.card});
    view::text(area, widgets::LEFT_CENTER, "Crop", 590, ed.text_strong, card.min_x + 24, card.min_y + 26, 15);
    // The largest scale that fits 680 by 400, for small media too: 1920 by 1080 gives min(0.354,
    // 0.370), so the picture is 680 by 382.5.
    const double s = std::min(680 / win.media_width, 400 / win.media_height);
    const auto pw = static_cast<float>(win.media_width * s);
    const auto ph = static_cast<float>(win.media_height * s);
    const ui::Rect picture{card.center_x() - pw / 2, card.min_y + 252 - ph / 2, card.center_x() + pw / 2,
                           card.min_y + 252 + ph / 2};
    box_area(area, picture, win);
    // The picture is centred 252 below the card's top and is at most 400 high, so it ends at 452
    // or above; the chips therefore keep to 464 whatever its shape.
    const float chips_y = std::max(picture.max_y, card.min_y + 452) + 12;
    if (const auto key = ratio_chips(area, ed, win.ratio, card.min_x + 24, chips_y, WIDTH - 48)) {
        win.ratio = std::string(*key);
        // Free only lifts the lock and keeps the box; another key replaces the box with one of
        // that ratio.
        if (*key != "free") win.box = clip_windows::ratio_box(*key, win.media_width, win.media_height);
    }
    const float by = card.max_y - 46;
    if (view::btn(area, ed, {card.min_x + 24, by, card.min_x + 96, by + 30}, "Reset", std::nullopt, "ed-crop-reset")
            .clicked) {
        win.ratio = "free";
        win.box = clip_windows::FULL;
    }
    const bool cancel =
        view::btn(area, ed, {card.max_x - 196, by, card.max_x - 116, by + 30}, "Cancel", std::nullopt, "ed-crop-cancel")
            .clicked;
    const bool confirm = view::btn_primary_named(area, ed, {card.max_x - 104, by, card.max_x - 24, by + 30}, "Confirm",
                                                 "Confirm", std::nullopt, "ed-crop-confirm")
                             .clicked;
    ui::end_floating();
    const auto keys = window.pressed_keys();
    const bool escape = std::any_of(keys.begin(), keys.end(), [](const std::string& k) { return k == "Escape"; });
    if (confirm || cancel || escape) {
        // The only place where the session is changed: drags, chips and Reset work on the window's
        // own box, so Cancel and Escape have nothing to undo. Confirm still commits if Escape
        // arrives in the same frame.
        if (confirm) (void)clip_windows::commit_crop(session, win.target, win.box);
        // The texture is held by id alone and must be freed by hand before `win` is dropped.
        if (win.texture) window.free_texture(win.texture->id);
        return;
    }
    crop.open = std::move(win);
}

}  // namespace kavro_editor::editor::details
