/*
 * Draws the page a new chat opens on: mascot, greeting, heading, composer, three starter chips and
 * up to three recent projects. `page` settles one column width `C` and one top offset `T`, and
 * nearly everything below is placed at fixed distances from `T`, so changing one part's height
 * means moving the offsets after it. Painting and input share a pass: chips and cards paint
 * themselves, test for a click and at once write to the shared `ChatUi` state or call the app.
 * What a click changes in parts already painted shows on the next pass.
 */
#include "kavro_editor/chat/welcome.h"
#include "kavro_core/format.h"

#include <fmt/format.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <ctime>

#include "kavro_core/utf8.h"
#include "kavro_editor/chat/app_side.h"
#include "kavro_editor/chat/composer.h"
#include "kavro_editor/chat/demo.h"
#include "kavro_editor/chat/screens.h"
#include "kavro_editor/chat/thread.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/textures.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::chat::welcome {

using ui::Color;
using ui::Rect;
using widgets::LEFT_CENTER;

namespace {

// `title` does triple duty in `chips`: it is the painted label, the name given to the hit area and
// part of its id, so two entries must not share a title.
struct Start {
    std::string_view icon, title, hover;
};
// The order is fixed by `chips`, which picks the action by index: 0 asks for a script, 1 chooses a
// file, 2 opens the projects page. Adding an entry also means changing the loops and the `widths`
// array there, which are sized for three.
constexpr Start STARTS[] = {
    {"file-text", "Video from a script", "Paste or attach a script of 40 words or more \u2014 I make the whole video."},
    {"paperclip", "Choose a file", "A script as .txt, .md or .json (or drop it on the box)"},
    {"folder-open", "Continue a project", "Open a project and its chats."},
};

int local_hour() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    // If the local time can't be worked out, noon stands in, and `greeting` then says "Good
    // afternoon".
    if (::localtime_r(&now, &tm) == nullptr) return 12;
    return tm.tm_hour;
}

// Measures all the chips first and paints them second, because the row is centred on `cx` and its
// left edge depends on the total width.
void chips(AppSide& app, screens::ChatUi& state, const ui::Ui& ui, const theme::Palette& p, float cx, float top) {
    const auto font = fonts::jk(600, 13);
    float widths[3];
    float sum = 0;
    for (int i = 0; i < 3; ++i) {
        // The 46 is the 34 before the title (room for the icon) plus 12 after it. A title 100 wide
        // makes a chip of 146.
        widths[i] = widgets::text_width(ui, STARTS[i].title, font) + 46;
        sum += widths[i];
    }
    // The 16 is the two gaps of 8 between three chips. With widths 180, 130 and 160 the row is 486
    // wide and starts 243 left of `cx`.
    float x = cx - (sum + 16) / 2;
    for (int i = 0; i < 3; ++i) {
        const auto& s = STARTS[i];
        const Rect chip = Rect::xywh(x, top, widths[i], 36);
        const auto r = widgets::hit(ui, chip, ui.id_of("start", s.title), s.title, widgets::Sense::Click);
        ui::fill_rect(ui, chip, r.hovered ? p.control : p.card, 18);
        ui::stroke_rect(ui, chip, r.hovered ? p.accent_fill.times(0.4f) : p.line, 18, 1);
        icons::paint(ui, Rect::xywh(chip.min_x + 21 - 7.5f, chip.center_y() - 7.5f, 15, 15), s.icon, p.accent, 15);
        widgets::text(ui, LEFT_CENTER, s.title, font, r.hovered ? p.text : p.muted, chip.min_x + 34, chip.center_y(),
                      0);
        if (r.hovered) ui::tooltip(ui, s.hover);
        if (r.clicked) {
            // A script is pasted or typed into the composer, or read from a file into it.
            if (i == 0) {
                state.focus_composer = true;
                // `welcome_lines` has already built the hint for this pass, so the request to
                // paste a script appears in the composer from the next one.
                state.script_asked = true;
            }
            if (i == 1) composer::choose_script(app, state);
            if (i == 2) app.go(app::Page{app::page::Projects{}});
        }
        x += widths[i] + 8;
    }
}

}  // namespace

// Each range includes its first hour and leaves out its last: 11 is morning, 12 afternoon, 17
// evening. The hours from 21 through 4 fall through to "Hello", as would a value outside 0 to 23.
std::string_view greeting(int hour) {
    if (hour >= 5 && hour < 12) return "Good morning";
    if (hour >= 12 && hour < 17) return "Good afternoon";
    if (hour >= 17 && hour < 21) return "Good evening";
    return "Hello";
}

// Finds the first letter or digit of a name and returns it in upper case as UTF-8: " (my film)"
// gives "M" and "7 days" gives "7". A name with neither, or an empty one, gives an empty string.
std::string letter_of(std::string_view name) {
    for (std::size_t at = 0; at < name.size();) {
        const auto d = kavro_core::utf8::decode(name, at);
        // The position moves on before the test below, so skipping a character can't leave the
        // loop standing still.
        at = d.next;
        if (!u_isalnum(static_cast<UChar32>(d.c))) continue;
        std::string one;
        kavro_core::utf8::append(one, d.c);
        icu::UnicodeString s = icu::UnicodeString::fromUTF8(one);
        // The whole string is upper-cased, not one code point, since the result may be longer: "ß"
        // becomes "SS". The root locale keeps "i" turning into "I" whatever language the computer
        // uses.
        s.toUpper(icu::Locale::getRoot());
        std::string out;
        s.toUTF8String(out);
        return out;
    }
    return {};
}

// Stands in for a missing cover. The tile is painted even when the name yields no letter, so the
// card keeps its layout.
void thumb_box(const ui::Ui& ui, const theme::Palette& p, const Rect& rect, std::string_view name) {
    ui::fill_rect(ui, rect, thread::mix(p.accent_fill, p.control, 0.22f), 8);
    const auto letter = letter_of(name);
    if (!letter.empty()) {
        widgets::text(ui, widgets::CENTER, letter, fonts::jk(700, 16), p.accent, rect.center_x(), rect.center_y(), 0);
    }
}

namespace {

// The mascot on its glowing tile, the greeting and the heading, from `T` down.
void welcome_heading(screens::ChatUi& state, const ui::Ui& ui, const theme::Palette& p, float cx, float T, float C) {
    // The mascot, drawing itself in on its glowing tile.
    const Rect face = Rect::xywh(cx - 28, T, 56, 56);
    ui::shadow(ui, Rect{face.min_x + 4, face.min_y + 4, face.max_x - 4, face.max_y - 4},
               p.accent_fill.times(p.night ? 0.45f : 0.3f), 14, 0, 6, 26);
    ui::fill_rect(ui, face, p.accent_fill, 16);
    state.faces.paint(ui, "welcome", true, state.offline ? faces::Feel::Dizzy : faces::Feel::Calm, true,
                      face.center_x(), face.center_y(), 56);

    widgets::text(ui, widgets::CENTER, greeting(local_hour()), fonts::jk(600, 13), p.accent, cx, T + 85, 0);
    const auto heading_font = fonts::jk(700, 34);
    constexpr std::string_view HEADING = "What shall we make today?";
    // The measured size serves three uses: centring the text, the area registered for reading and
    // the line beneath. Font and wrap width must therefore match those passed to `paint_wrapped`.
    const auto size = thread::measure(HEADING, heading_font, C);
    const float hx = cx, hy = T + 121;
    widgets::paint_wrapped(ui, heading_font, hx - size.width / 2, hy - size.height / 2, p.text, HEADING, C);
    widgets::readable(ui, Rect{hx - size.width / 2, hy - size.height / 2, hx + size.width / 2, hy + size.height / 2},
                      HEADING);
    // The accent stroke hangs from the right end of the heading, not its centre: it is 112 long,
    // stops 8 before the edge and sits 2 below the text.
    ui::line(ui, hx + size.width / 2 - 120, hy + size.height / 2 + 2, hx + size.width / 2 - 8, hy + size.height / 2 + 2,
             p.accent_fill.times(0.85f), 3);
}

// The line under the heading; a chat begun from a project's menu says instead which project it goes into. Returns
// the composer's hint, which says the same.
std::string welcome_lines(const screens::ChatUi& state, const ui::Ui& ui, const theme::Palette& p, float cx, float T,
                          float C) {
    const auto& projects = state.data.projects;
    std::string sub_text = "Give a script \u2014 the voice, a picture or clip on every word, and the whole video.";
    std::string hint =
        state.script_asked ? "Paste a script of 40 words or more\u2026" : std::string(composer::NEW_CHAT_HINT);
    // A project chosen for the new chat overrides the script hint set above. If its id is no
    // longer in the list, both default texts stay.
    if (state.new_in_project) {
        const auto it = std::find_if(projects.begin(), projects.end(),
                                     [&](const auto& pr) { return pr.id == *state.new_in_project; });
        if (it != projects.end()) {
            sub_text =
                fmt::format("A new chat in \u201c{}\u201d \u2014 what you ask here changes that project.", it->name);
            hint = "Tell me what to change\u2026";
        }
    }
    const auto sub = thread::measure(sub_text, fonts::jk(500, 14), C);
    // The box is centred on `T + 168`, so a text that wraps to two lines grows equally up and down
    // and moves closer to the heading and the composer.
    const Rect sub_box = Rect::xywh(cx - sub.width / 2, T + 168 - sub.height / 2, sub.width, sub.height);
    thread::para(ui, sub_text, fonts::jk(500, 14), p.muted, sub_box.min_x, sub_box.min_y, C);
    widgets::readable(ui, sub_box, sub_text);
    return hint;
}

// One recent project's card: its cover, name and length; a click opens its first chat or begins one.
void recent_card(AppSide& app, screens::ChatUi& state, const ui::Ui& ui, const theme::Palette& p, std::size_t i,
                 const Rect& c) {
    // `i` is not checked here; the caller keeps it below the number of projects.
    const auto& project = state.data.projects[i];
    // The id joins position and project id, while the name is only what the hit area is called, so
    // projects of the same name stay separate.
    const auto r = widgets::hit(ui, c, ui.id_of("recent", i, project.id), project.name, widgets::Sense::Click);
    if (r.hovered) {
        ui::fill_rect(ui, c, p.card, 12);
        ui::stroke_rect(ui, Rect{c.min_x - 1, c.min_y - 1, c.max_x + 1, c.max_y + 1}, p.line, 12, 1);
    }
    const Rect thumb = Rect::xywh(c.min_x + 6, c.min_y + 6, 71, 40);
    const std::optional<ui::Texture> cover = screens::picture(app, state, ui.gui(), i, project);
    if (cover) {
        // The clip confines the cover to the thumbnail and has to be popped before the texts are
        // painted, or they would be cut to it too.
        ui::push_clip(ui, thumb);
        textures::paint_cover(ui, *cover, thumb, 8, 1);
        ui::pop_clip(ui);
    } else {
        thumb_box(ui, p, thumb, project.name);
    }
    // The room left for text after the thumbnail, less 8 on the right. At the widest column a card
    // is about 221, leaving about 126; the floor of 1 keeps the limit positive.
    const float limit = std::max(1.0f, c.max_x - (c.min_x + 87) - 8);
    widgets::text(ui, LEFT_CENTER, project.name, fonts::jk(600, 13), p.text, c.min_x + 87, c.min_y + 18, limit);
    const auto line = project.seconds > 0
                          ? fmt::format("Video \u00b7 {}", kavro_core::format::length_text(project.seconds))
                          : "No video yet";
    widgets::text(ui, LEFT_CENTER, line, fonts::jk(500, 11.5f), p.muted, c.min_x + 87, c.min_y + 36, limit);
    if (r.clicked) {
        if (!project.chats.empty()) {
            state.open = project.chats.front().id;
        } else {
            // A project without a chat begins one: the first message is filed in it.
            if (const auto begun = app.run_command(fmt::format("projectNewChat:{}", project.id)); !begun) {
                app.toast(begun.error().sentence, true);
            }
        }
    }
}

}  // namespace

void page(AppSide& app, screens::ChatUi& state, const ui::Ui& ui, const Rect& rect) {
    const theme::Palette p = app.palette();
    const float cx = rect.center_x(), W = rect.width();
    // The column leaves 48 on each side but stays between 420 and 680: a width of 700 gives 604,
    // 1200 gives 680. Below 516 it no longer shrinks, and the margins do instead.
    const float C = std::clamp(W - 96, 420.0f, 680.0f);
    const auto& projects = state.data.projects;
    const float H = projects.empty() ? 394 : 518;
    // Dividing by 2.15 and not 2 sets the block slightly above the middle. At height 800 without
    // projects, (800 - 40 - 394) / 2.15 puts it about 170 down; the taller 518 block starts at
    // about 113. A low window still keeps about 11 above it.
    const float T = rect.min_y + std::max(rect.height() - 40 - H, 24.0f) / 2.15f;
    welcome_heading(state, ui, p, cx, T, C);
    const std::string hint = welcome_lines(state, ui, p, cx, T, C);
    composer::composer(app, state, ui, Rect{cx - C / 2, T + 210, cx + C / 2, T + 350}, hint);
    chips(app, state, ui, p, cx, T + 366);

    if (!projects.empty()) {
        widgets::text(ui, LEFT_CENTER,
                      state.sample ? "Sample projects \u2014 yours appear here once you start" : "Recent projects",
                      fonts::jk(700, 12), p.faint, cx - C / 2 + 4, T + 458, 0);
        // Three cards and two gaps of 8 fill the column exactly. The width doesn't depend on how
        // many projects there are, so a single card keeps to the left third.
        const float w = (C - 16) / 3;
        for (std::size_t i = 0; i < std::min<std::size_t>(projects.size(), 3); ++i) {
            recent_card(app, state, ui, p, i, Rect::xywh(cx - C / 2 + static_cast<float>(i) * (w + 8), T + 474, w, 52));
        }
    }
    widgets::text(ui, widgets::CENTER, thread::FOOTER, fonts::jk(500, 11), p.faint, cx, rect.max_y - 18,
                  std::max(1.0f, W - 48));
}

}  // namespace kavro_editor::chat::welcome
