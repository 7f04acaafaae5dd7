// The Screen page's FRAME AND BACKGROUND section: the backdrop tile grids (wallpapers, gradients, a colour, a
// picture, blurred), then the device chips and the padding, corners and shadow sliders.
#include "editor/details/screen_page_rows.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include "kavro_core/frame_grid.h"
#include "kavro_core/style.h"
#include "kavro_editor/applog.h"
#include "kavro_editor/editor/details/details_ui.h"
#include "kavro_editor/editor/details/kit.h"
#include "kavro_editor/editor/picture_import.h"
#include "kavro_editor/editor/screen_look.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/text/colour.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/inspector/fields.h"
#include "kavro_editor/inspector/slider.h"
#include "kavro_editor/widgets.h"
#include "kavro_render/screen.h"

namespace kavro_editor::editor::details::screen_tab {

// The tile grids: six a row, two rows for each catalogue.
struct Tiles {
    float w = 0, h = 0;
};
// Six tiles and the five gaps of 8 between them (5 × 8 = 40) fill the content width. With a width
// of 280 a tile is (280 - 40) / 6 = 40 wide and round(24.8) = 25 high.
Tiles tile_size(const Page& p) {
    const float w = (p.cw() - 40) / 6;
    return {w, std::round(w * 0.62f)};
}

// The remainder gives the column and the whole-number division the row, so i / 6 must be worked
// out before the cast to float. With 40 × 25 tiles, i = 8 falls in column 2 of row 1, at 96 across
// and 33 down from the grid's corner.
ui::Rect tile_rect(const Page& p, const Tiles& t, float grid_top, std::size_t i) {
    const float left = p.cx() + static_cast<float>(i % 6) * (t.w + 8);
    const float top = grid_top + static_cast<float>(i / 6) * (t.h + 8);
    return {left, top, left + t.w, top + t.h};
}

// The ring around the current choice, or the outline of a hovered one.
void tile_ring(const Page& p, const ui::Rect& r, bool current, bool hovered, float radius) {
    // The current choice wins over hovering. Its ring lies 2 outside the tile, within the gap of
    // 8, and the radius grows by the same 2 so that the curves stay parallel.
    if (current) {
        ui::stroke_rect(p.ui, ui::Rect{r.min_x - 2, r.min_y - 2, r.max_x + 2, r.max_y + 2}, p.ed.accent, radius + 2, 2);
    } else if (hovered) {
        ui::stroke_rect(p.ui, r, ui::Color{120, 120, 120, 255}, radius, 1);
    }
}

// The 96 × 54 picture of a wallpaper as a texture, made once per wallpaper and kept.
std::optional<ui::Texture> wallpaper_tile(const Page& p, std::string_view id) {
    // The map is reached through p.parts, so its textures outlast the Page, which is built anew
    // for each draw.
    auto& kept = p.parts.ui.wallpaper_tiles;
    if (const auto it = kept.find(id); it != kept.end()) return it->second;
    kavro_os::window::Image image;
    if (auto drawn = kavro_render::screen::raster_backdrop({std::string(id)}, 96, 54)) {
        image.width = static_cast<int>(drawn->width);
        image.height = static_cast<int>(drawn->height);
        image.rgba = std::move(drawn->rgba);
    } else {
        // A wallpaper that cannot be drawn becomes a single black pixel. It is kept like a real
        // picture, so the drawing is not tried again on each draw.
        image.width = image.height = 1;
        image.rgba = {0, 0, 0, 255};
    }
    const auto texture = p.ui.gui().window().load_texture("ed-wallpaper-" + std::string(id), image);
    // A failed upload is not kept, so the next draw tries again. Until then wallpaper_grid leaves
    // out the picture, but the tile can still be clicked.
    if (!texture) return std::nullopt;
    const ui::Texture made{*texture, image.width, image.height};
    kept.emplace(std::string(id), made);
    return made;
}

// A corner's colour of a gradient tile: the linear gradient's value at that corner.
ui::Color gradient_corner(const rs::Gradient& g, const ui::Rect& r, float px, float py) {
    const double theta = g.angle * std::numbers::pi / 180;
    // Half the tile's extent along the gradient's direction, which puts the two furthest corners
    // at exactly 0 and 1. The lower bound of 1 keeps a tile with no size from dividing by zero.
    const double half =
        std::max((r.width() * std::abs(std::cos(theta)) + r.height() * std::abs(std::sin(theta))) / 2, 1.0);
    // Projects the corner's offset from the centre onto the direction. On a 40 × 25 tile at 90
    // degrees half is 12.5, so the top corners get 0 and the bottom ones 1. At 45 degrees half is
    // about 22.98 and the top right corner gets about 0.62.
    const double t = std::clamp(
        0.5 + 0.5 * ((px - r.center_x()) * std::cos(theta) + (py - r.center_y()) * std::sin(theta)) / half, 0.0, 1.0);
    // The difference is taken as an int, so a channel that falls towards the end colour works too:
    // from 200 to 100 at t = 0.25 gives 175.
    const auto mix = [&](std::uint8_t a, std::uint8_t b) {
        return static_cast<std::uint8_t>(std::min(std::round(a + t * (b - a)), 255.0));
    };
    return {mix(g.start.r, g.end.r), mix(g.start.g, g.end.g), mix(g.start.b, g.end.b), 255};
}

namespace {

// Sets the frame's background as one step.
void put_backdrop(Page& p, rs::Backdrop b) {
    // Starts from the whole look, so the padding, corners, shadow and device survive a change of
    // background. The background holds one kind at a time, and the new one replaces whatever was
    // there.
    ScreenLook copy = p.look;
    copy.frame.background = std::move(b);
    p.put("Frame background", std::nullopt, copy);
}

// A grid's heading, read by assistive tools.
void backdrop_words(Page& p, std::string_view text) {
    // Leaves p.y where it is; the grids add 20 themselves to start below these words.
    widgets::text(p.ui, widgets::LEFT_CENTER, text, fonts::sf(510, 11.5f), p.ed.text_muted, p.cx(), p.y + 8, 0);
    widgets::readable(p.ui, ui::Rect{p.cx(), p.y, p.right(), p.y + 16}, text);
}

void wallpaper_grid(Page& p, const Tiles& t) {
    backdrop_words(p, "Wallpapers");
    const float grid = p.y + 20;
    // Null when the background is of another kind, and then no wallpaper is marked as current.
    const auto* wall = std::get_if<rs::BackdropWallpaper>(&p.look.frame.background);
    for (std::size_t i = 0; i < rs::wallpapers().size(); ++i) {
        const auto& w = rs::wallpapers()[i];
        const ui::Rect r = tile_rect(p, t, grid, i);
        // The hit test comes before the drawing because the ring needs to know whether the tile is
        // hovered.
        const auto hit = widgets::hit(p.ui, r, p.ui.id_of("ed-wallpaper", i), w.name, widgets::Sense::Click);
        if (const auto tex = wallpaper_tile(p, w.id)) ui::image(p.ui, *tex, r, 0, 0, 1, 1, {255, 255, 255, 255}, 5);
        const bool now = wall && wall->id == w.id;
        tile_ring(p, r, now, hit.hovered, 5);
        // A click on the current wallpaper is ignored, so it adds no step that changes nothing.
        if (hit.clicked && !now) put_backdrop(p, rs::BackdropWallpaper{std::string(w.id)});
    }
    // Room is kept for two rows whatever the catalogue's length, which suits up to twelve tiles.
    // With tiles 25 high, that is 2 × 33 + 6 = 72 below the grid's top.
    p.y = grid + 2 * (t.h + 8) + 6;
}

void gradient_grid(Page& p, const Tiles& t) {
    backdrop_words(p, "Gradients");
    const float grid = p.y + 20;
    const auto* grad = std::get_if<rs::BackdropGradient>(&p.look.frame.background);
    for (std::size_t i = 0; i < rs::gradients().size(); ++i) {
        const auto& g = rs::gradients()[i];
        const ui::Rect r = tile_rect(p, t, grid, i);
        const auto hit = widgets::hit(p.ui, r, p.ui.id_of("ed-backdrop", i), g.name, widgets::Sense::Click);
        // The corners go clockwise from the top left, and each colour must be worked out for the
        // corner it is passed as. The tile is drawn from these four colours alone, so it needs no
        // texture.
        ui::gradient_rect(p.ui, r, gradient_corner(g, r, r.min_x, r.min_y), gradient_corner(g, r, r.max_x, r.min_y),
                          gradient_corner(g, r, r.max_x, r.max_y), gradient_corner(g, r, r.min_x, r.max_y));
        const bool now = grad && grad->id == g.id;
        tile_ring(p, r, now, hit.hovered, 5);
        if (hit.clicked && !now) put_backdrop(p, rs::BackdropGradient{std::string(g.id)});
    }
    p.y = grid + 2 * (t.h + 8) + 4;
}

// The row under the grids: a colour of one's own, a picture and the blurred recording.
void backdrop_cells(Page& p) {
    const auto& f = p.look.frame;
    const float cell = (p.cw() - 16) / 3;
    // Reads p.y at the moment of each call, so p.y must not move until the three cells have been
    // placed.
    const auto cell_rect = [&](int i) {
        const float left = p.cx() + static_cast<float>(i) * (cell + 8);
        return ui::Rect{left, p.y, left + cell, p.y + 30};
    };
    const auto* colour = std::get_if<rs::RGB>(&f.background);
    // With another kind of background the box shows a stand-by colour, which is only displayed and
    // does not enter the look unless it is picked.
    const std::string hex =
        colour ? fmt::format("#{:02X}{:02X}{:02X}", colour->r, colour->g, colour->b) : std::string("#1E1F22");
    const ui::Rect box = cell_rect(0);
    const auto pick =
        text::colour::colour_box(p.ui, p.ed, box, "screen-backdrop", "Background colour", hex, p.parts.text, true);
    // Only a finished pick is written, and only if its text can be read as a colour; other results
    // leave the background alone.
    if (pick.kind == text::colour::ColourPick::Kind::Done)
        if (const auto rgb = kavro_core::style::hex_rgb(pick.hex)) {
            // Scales a channel from 0 to 1 up to a byte, so 0.5 becomes 127.5 and rounds to 128.
            const auto byte = [](double c) { return static_cast<std::uint8_t>(std::min(std::round(c * 255), 255.0)); };
            const rs::RGB chosen{byte((*rgb)[0]), byte((*rgb)[1]), byte((*rgb)[2])};
            // Picking the colour already set writes nothing. When the background was of another
            // kind, any colour counts as a change.
            if (!colour || *colour != chosen) put_backdrop(p, chosen);
        }
    tile_ring(p, box, colour != nullptr, false, 6);
    const ui::Rect picture = cell_rect(1);
    // The click only notes the target, and the file is chosen outside the drawing, in the manner
    // of serve_backdrop_picture. Unlike the blurred cell, it does not test for the current kind,
    // so one picture can be swapped for another.
    if (view::btn(p.ui, p.ed, picture, "Picture\u2026", "image", "ed-backdrop-picture").clicked)
        p.parts.ui.backdrop_picture = p.target;
    tile_ring(p, picture, std::holds_alternative<rs::BackdropImage>(f.background), false, 6);
    const ui::Rect blurred = cell_rect(2);
    const bool is_blur = std::holds_alternative<rs::BackdropBlur>(f.background);
    if (view::btn(p.ui, p.ed, blurred, "Blurred", "aperture", "ed-backdrop-blur").clicked && !is_blur)
        put_backdrop(p, rs::BackdropBlur{});
    tile_ring(p, blurred, is_blur, false, 6);
    p.y += 40;
}

}  // namespace

// Both grids share one tile size. The order of the calls is the order on the page, since each part
// starts at the p.y left by the one before.
void backdrop_grids(Page& p) {
    const Tiles t = tile_size(p);
    wallpaper_grid(p, t);
    gradient_grid(p, t);
    backdrop_cells(p);
}

void frame_section(Page& p) {
    const auto& f = p.look.frame;
    const auto with = [&](auto&& edit) {
        ScreenLook copy = p.look;
        edit(copy.frame);
        return copy;
    };
    if (p.title("FRAME AND BACKGROUND", f.on)) p.put("Frame", std::nullopt, with([&](rs::Frame& e) { e.on = !f.on; }));
    // Turning the frame off changes only its flag, so the background, device and slider values
    // wait unseen in the look until it is turned on again.
    if (!f.on) {
        p.y += 36;
        return;
    }
    p.y += 36;
    backdrop_grids(p);
    p.rule();
    static constexpr std::array<std::string_view, 4> DEVICES{"", "browser", "window", "laptop"};
    static constexpr std::array<std::string_view, 4> DEVICE_WORDS{"None", "Browser", "Window", "Laptop"};
    // An unset device is looked up as the empty word, which is entry 0 and so marks None. index_of
    // returns a plain index, so nothing refers to the temporary string from value_or afterwards.
    if (const auto i = p.chips("Device", "ed-screen-device", DEVICE_WORDS, index_of(DEVICES, f.device.value_or(""))))
        p.put("Frame device", std::nullopt, with([&](rs::Frame& e) {
                  // None clears the optional instead of storing an empty word, so having no device
                  // is written in one form only.
                  if (*i == 0) {
                      e.device.reset();
                  } else {
                      e.device = std::string(DEVICES[*i]);
                  }
              }));
    if (const auto v = p.slider("Padding", "", 0, 0, 30, 1, f.padding))
        p.put("Frame padding", "screen-frame-padding", with([&](rs::Frame& e) { e.padding = *v; }));
    if (const auto v = p.slider("Corners", "", 0, 0, 100, 1, f.corners))
        p.put("Frame corners", "screen-frame-corners", with([&](rs::Frame& e) { e.corners = *v; }));
    if (const auto v = p.slider("Shadow", "", 0, 0, 100, 1, f.shadow))
        p.put("Frame shadow", "screen-frame-shadow", with([&](rs::Frame& e) { e.shadow = *v; }));
    // Closes with 6 and not the 24 used by the sections above, as screen_page draws this one last.
    p.y += 6;
}

}  // namespace kavro_editor::editor::details::screen_tab
