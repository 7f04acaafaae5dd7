// The Screen page: ZOOM, POINTER, KEYSTROKES and FRAME AND BACKGROUND, each row copying the look read at the start
// of the draw, changing one thing and writing it back as one labelled step.
#include "kavro_editor/editor/details/screen_page.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include "editor/details/screen_page_rows.h"
#include "kavro_core/frame_grid.h"
#include "kavro_core/style.h"
#include "kavro_editor/applog.h"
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

namespace kavro_editor::editor::details {
// The page's own pieces, named apart from the other pages' (they share translation units).
namespace screen_tab {

// Draws the section downwards from p.y. Each control reports a change by its return value, and the
// row then passes put a copy of the look made by the with lambda. screen_page passes own_pictures
// as true only when the track holds cursors, so the choice between the two looks appears only
// then.
void pointer_section(Page& p, bool own_pictures) {
    const auto& pl = p.look.pointer;
    // Copies the whole look but lets the edit touch only its pointer part, so the zooms, keys and
    // frame are written back as they were read. p.look itself stays unchanged, and the rows
    // further down keep showing the values from the start of the draw.
    const auto with = [&](auto&& edit) {
        ScreenLook copy = p.look;
        edit(copy.pointer);
        return copy;
    };
    if (p.title("POINTER", pl.show)) p.put("Pointer", std::nullopt, with([&](rs::Pointer& e) { e.show = !pl.show; }));
    // title draws the heading without moving p.y, so both paths have to step past it themselves.
    // The switch was already handled above, which lets a hidden pointer be turned on again from
    // here.
    if (!pl.show) {
        p.y += 36;
        return;
    }
    p.y += 32;
    if (own_pictures) {
        static constexpr std::array<std::string_view, 2> LOOKS{"Your own", "Kavro"};
        // chips gives an index only for a click on a chip that is not current, so choosing the
        // present look again writes nothing. Index 0 has to stay the recording's own look, both
        // here and in the edit.
        if (const auto i = p.chips("Look", "ed-screen-pointer-look", LOOKS, pl.own ? 0 : 1))
            p.put("Pointer look", std::nullopt, with([&](rs::Pointer& e) { e.own = *i == 0; }));
    }
    if (const auto v = p.slider("Size", "×", 2, 0.5, 4, 0.05, pl.size))
        p.put("Pointer size", "screen-pointer-size", with([&](rs::Pointer& e) { e.size = *v; }));
    if (const auto v = p.slider("Smoothing", "", 0, 0, 100, 1, pl.smooth))
        p.put("Pointer smoothing", "screen-pointer-smooth", with([&](rs::Pointer& e) { e.smooth = *v; }));
    p.rule();
    static constexpr std::array<std::string_view, 3> CLICKS{"ring", "bounce", "none"};
    static constexpr std::array<std::string_view, 3> CLICK_WORDS{"Ring", "Bounce", "None"};
    // CLICKS holds the stored words and CLICK_WORDS the shown ones, so the two must keep the same
    // order. A value not found in CLICKS makes index_of return 0, which marks Ring.
    if (const auto i = p.chips("Clicks", "ed-screen-click", CLICK_WORDS, index_of(CLICKS, pl.effective_click())))
        p.put("Pointer clicks", std::nullopt, with([&](rs::Pointer& e) { e.click = std::string(CLICKS[*i]); }));
    if (p.toggle("Motion blur", pl.blur))
        p.put("Pointer motion blur", std::nullopt, with([&](rs::Pointer& e) { e.blur = !pl.blur; }));
    if (p.toggle("Sway as it moves", pl.sway))
        p.put("Pointer sway", std::nullopt, with([&](rs::Pointer& e) { e.sway = !pl.sway; }));
    p.rule();
    if (p.toggle("Hide when still", pl.hide_idle))
        p.put("Pointer hides when still", std::nullopt, with([&](rs::Pointer& e) { e.hide_idle = !pl.hide_idle; }));
    if (p.toggle("Hide while zoomed in", pl.hide_zoomed))
        p.put("Pointer hides while zoomed", std::nullopt,
              with([&](rs::Pointer& e) { e.hide_zoomed = !pl.hide_zoomed; }));
    if (p.toggle("Back to its start at the end", pl.loop_back))
        p.put("Pointer loop", std::nullopt, with([&](rs::Pointer& e) { e.loop_back = !pl.loop_back; }));
    p.rule();
    widgets::text(p.ui, widgets::LEFT_CENTER, "Click sounds", fonts::sf(400, 12), p.ed.text_muted, p.cx(), p.y + 17, 0);
    widgets::readable(p.ui, ui::Rect{p.cx(), p.y + 4, p.cx() + LABEL_COLUMN - 4, p.y + 30}, "Click sounds");
    // Asked of the session, not read from p.look. The same call below adds or removes the sounds,
    // so this flag only picks the button's words and icon.
    const bool has = screen_look::has_click_sounds(p.session, p.target);
    const ui::Rect button{p.cx() + LABEL_COLUMN, p.y + 3, p.right(), p.y + 31};
    if (view::btn(p.ui, p.ed, button, has ? "Remove click sounds" : "Add click sounds", has ? "volume-x" : "volume-2",
                  "ed-screen-clicks")
            .clicked)
        (void)screen_look::toggle_click_sounds(p.session, p.target);
    // 36 for the button row, then 6 + 18 of space, the same 24 that ends the keystrokes section.
    p.y += 36 + 6 + 18;
}

// With no recorded keys, the section shows a note in place of its rows and leaves the stored
// settings alone. It has a plain heading with no switch, because the Off chip does that work.
void keys_section(Page& p, bool has_keys) {
    const auto& k = p.look.keys;
    const auto with = [&](auto&& edit) {
        ScreenLook copy = p.look;
        edit(copy.keys);
        return copy;
    };
    p.heading("KEYSTROKES");
    p.y += 32;
    if (!has_keys) {
        widgets::text(p.ui, widgets::LEFT_CENTER, "None recorded", fonts::sf(400, 11.5f), p.ed.text_muted, p.cx(),
                      p.y + 12, 0);
        widgets::readable(p.ui, ui::Rect{p.cx(), p.y, p.right(), p.y + 24}, "None recorded");
        p.y += 26 + 6 + 18;
        return;
    }
    static constexpr std::array<std::string_view, 3> SHOW{"Off", "Shortcuts", "All keys"};
    // Turns the mode into its chip's index, and the edit below turns the index back, so both must
    // follow the order of SHOW. For example, Shortcuts marks chip 1, and a click on chip 2 stores
    // All.
    const std::size_t shown = k.show == rs::KeysMode::All ? 2 : k.show == rs::KeysMode::Shortcuts ? 1 : 0;
    if (const auto i = p.chips("Show", "ed-screen-keys", SHOW, shown))
        p.put("Keystrokes", std::nullopt, with([&](rs::Keys& e) {
                  e.show = *i == 2 ? rs::KeysMode::All : *i == 1 ? rs::KeysMode::Shortcuts : rs::KeysMode::Off;
              }));
    // Size, place and style are hidden while the mode is Off but keep their values, since the edit
    // above changes only show. They come back as they were when keystrokes are turned on.
    if (k.show != rs::KeysMode::Off) {
        if (const auto v = p.slider("Chip size", "×", 2, 0.5, 2, 0.05, k.size))
            p.put("Keystrokes size", "screen-keys-size", with([&](rs::Keys& e) { e.size = *v; }));
        static constexpr std::array<std::string_view, 2> PLACES{"Bottom", "Top"};
        // Any stored place other than "top" is shown as Bottom.
        if (const auto i = p.chips("Place", "ed-screen-keys-place", PLACES, k.place == "top" ? 1 : 0))
            p.put("Keystrokes place", std::nullopt, with([&](rs::Keys& e) { e.place = *i == 1 ? "top" : "bottom"; }));
        static constexpr std::array<std::string_view, 2> STYLES{"Dark", "Light"};
        if (const auto i = p.chips("Style", "ed-screen-keys-style", STYLES, k.style == "light" ? 1 : 0))
            p.put("Keystrokes style", std::nullopt, with([&](rs::Keys& e) { e.style = *i == 1 ? "light" : "dark"; }));
    }
    p.y += 6 + 18;
}

}  // namespace screen_tab

// Returns the height the page used, measured as how far p.y moved from y, or 0 when the target has
// no look. The sections run in a fixed order because each starts at the p.y the one before it
// left.
float screen_page(const ui::Ui& ui, const tokens::Ed& ed, Session& session, const Parts& parts, const Target& target,
                  float x, float y, float width) {
    using namespace screen_tab;
    // Page keeps a reference to this look and a bare pointer into the track, so both locals must
    // live until the last section has been drawn.
    const auto look = screen_look::look_of(session, target);
    if (!look) return 0;
    const auto track = screen_look::track_of(session, target);
    // The values follow the order of Page's fields, where width comes before y, not the order of
    // this function's parameters. All three are floats, so a swap would still compile.
    Page p{ui, ed, session, parts, target, *look, track.get(), x, width, y};
    // After a deletion p.look still describes the state before it, so a later row writing back its
    // copy would bring the deleted zoom with it. The draw therefore stops and returns the height
    // reached so far.
    if (!zoom_section(p)) return p.y - y;
    // The track can be null, so it is tested before its cursors, and before its keys below.
    pointer_section(p, track && !track->cursors.empty());
    keys_section(p, track && !track->keys.empty());
    if (std::holds_alternative<Cut>(target)) frame_section(p);
    return p.y - y;
}

void serve_backdrop_picture(const Services& host, Session& session, std::optional<Target>& request) {
    // Takes the request and clears it in one step before anything can return, so a cancelled
    // choice or a missing look does not leave it to be served again.
    const auto asked = std::exchange(request, std::nullopt);
    if (!asked) return;
    // Read before the picker is called, so a target without a look returns without asking for a
    // picture.
    auto look = screen_look::look_of(session, *asked);
    if (!look) return;
    const auto picture = picture_import::pick_picture(host, session);
    // No picture, or a value that is not an object, leaves the look as it was and writes no step.
    if (!picture || !picture->is_object()) return;
    look->frame.background = kavro_core::recording::screen::BackdropImage{picture->get_object()};
    (void)screen_look::put_look(session, *asked, "Frame background", std::nullopt, *look);
}

}  // namespace kavro_editor::editor::details
