/*
 * Draws the home page inside a scroll area and tells that area how much height was used. What
 * appears depends on the project list: nothing while it is still unread, an invitation to drop
 * files when it is empty, and otherwise the cards followed by the projects section. Both filled
 * layouts end with notes on folders the list leaves out, if there are any. Each layout works
 * downwards from the top it is given and returns a height relative to that top, so the result
 * doesn't depend on where the scroll area places it.
 */
#include "kavro_editor/home/page.h"

#include <fmt/format.h>
#include <algorithm>
#include <span>

#include "kavro_core/utf8.h"

#include "kavro_editor/app/page_services.h"
#include "kavro_editor/editor/services.h"
#include "kavro_editor/home/cards.h"
#include "kavro_editor/home/projects.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::home {
namespace {

using ui::Rect;
constexpr widgets::Anchor LEFT_TOP{widgets::HAlign::Left, widgets::VAlign::Top};
constexpr widgets::Anchor CENTER_TOP{widgets::HAlign::Center, widgets::VAlign::Top};

// The folders left out beyond those told one by one, each by its name: "2 more folders in the projects folder are not
// listed either: “a” and “b”."
std::string more_unlisted(std::span<const kavro_core::store::Unlisted> more) {
    std::string names;
    for (std::size_t i = 0; i < more.size(); ++i) {
        // The last name is joined with "and" and the earlier ones with commas, so three names read
        // “a”, “b” and “c”.
        if (i > 0) names += i + 1 == more.size() ? " and " : ", ";
        names += fmt::format("\u201c{}\u201d", kavro_core::utf8::quotable(more[i].folder));
    }
    return fmt::format("{} more folder{} in the projects folder {} not listed either: {}.", more.size(),
                       more.size() == 1 ? "" : "s", more.size() == 1 ? "is" : "are", names);
}

// One sentence for each of the first folders with a project file that the list leaves out (placed there by hand,
// copied in under another name, damaged), from `top` down; returns the height used. Nothing is changed on disk.
float unlisted_notes(app::PageServices& app, const ui::Ui& ui, float x, float top, float width) {
    constexpr std::size_t SHOWN = 3;
    const auto& unlisted = app.unlisted_projects();
    const theme::Palette p = app.palette();
    float y = top;
    for (std::size_t i = 0; i < std::min(unlisted.size(), SHOWN); ++i) {
        // Each paragraph reports its own wrapped height, which moves the next one down with a gap
        // of 6.
        y += widgets::paragraph(ui, unlisted[i].sentence, fonts::jk(500, 13), p.danger, x, y, width) + 6;
    }
    // With five folders, three get a sentence each and this paragraph names the other two. The
    // test also keeps begin() + SHOWN within the list.
    if (unlisted.size() > SHOWN) {
        y += widgets::paragraph(ui, more_unlisted({unlisted.begin() + SHOWN, unlisted.end()}), fonts::jk(500, 13),
                                p.danger, x, y, width) +
             6;
    }
    return y - top;
}

// The content keeps a margin of 34 on both sides, hence A - 68. The returned height includes 96 of
// space under the last item.
float with_projects(app::PageServices& app, const ui::Ui& ui, float L, float T, float A) {
    const theme::Palette p = app.palette();
    widgets::heading(ui, LEFT_TOP, "Home", 700, p.text, L + 34, T + 26, 27, 0);
    const auto& list = app.home_projects();
    std::string newest;
    // The dates are compared as text, so this finds the latest only if updated_at is written in a
    // form that sorts in time order.
    for (const auto& project : list) {
        newest = std::max(newest, project.updated_at);
    }
    widgets::text(ui, LEFT_TOP, summary_line(list.size(), view::when_words(newest, std::chrono::system_clock::now())),
                  fonts::jk(500, 14), p.muted, L + 34, T + 65, 0);

    const float W = A - 68;
    const float X = L + 34;
    const float Y0 = T + 103;
    const auto last = app.last_opened();
    float section_top = 0;
    // The choice between side by side and stacked rests on the width of the whole content area,
    // not on the A passed in.
    if (wide_cards(ui::content_rect().width())) {
        // After the gap of 18, the width is split 1.25 to 1 in favour of the new card: a W of 918
        // gives 500 and 400.
        const float CW = (W - 18) * 1.25f / 2.25f;
        // Both cards share one height, and 252 is what the last card's cover needs with its
        // margins.
        const float CH = std::max(cards::new_card_height(ui, CW), 252.0f);
        cards::new_card(app, ui, Rect::xywh(X, Y0, CW, CH));
        if (last) {
            cards::last_card(app, ui, Rect{X + CW + 18, Y0, X + W, Y0 + CH}, *last);
        }
        section_top = Y0 + CH + 26;
    } else {
        const float CH = cards::new_card_height(ui, W);
        cards::new_card(app, ui, Rect::xywh(X, Y0, W, CH));
        if (last) {
            cards::last_card(app, ui, Rect::xywh(X, Y0 + CH + 18, W, 252), *last);
            section_top = Y0 + CH + 18 + 252 + 26;
        } else {
            // The 44 is the 18 and 26 used above, with the last card's 252 left out.
            section_top = Y0 + CH + 44;
        }
    }
    // The section returns the y where it ends, not a height, so the notes can be placed straight
    // from it.
    float bottom = projects::section(app, ui, X, section_top, W);
    if (!app.unlisted_projects().empty()) {
        bottom += 24 + unlisted_notes(app, ui, X, bottom + 24, W);
    }
    return bottom + 96 - T;
}

float empty_state(app::PageServices& app, const ui::Ui& ui, float L, float T, float A, float H) {
    const theme::Palette p = app.palette();
    const float CW = std::min(A - 68, 760.0f);
    const float CX = L + A / 2;
    // The block is centred in the height but never starts less than 26 below the top. An H of 900
    // gives 179, while an H of 500 would give -21 and so uses 26.
    const float Y0 = T + std::max((H - 52 - 490) / 2, 26.0f);
    icons::logo(ui, Rect::xywh(CX - 36, Y0, 72, 72), 72);
    widgets::heading(ui, CENTER_TOP, "No projects yet", 700, p.text, CX, Y0 + 90, 34, 0);
    widgets::text(ui, CENTER_TOP,
                  "Drop your clips and photos here. The first one sets the shape; you can change it later.",
                  fonts::jk(500, 15), p.muted, CX, Y0 + 142, CW);

    // The width must be the same CW - 60 that shape_chips receives below, so that the counted rows
    // match the drawn ones. At least one row is needed, because R - 1 on an unsigned zero would
    // wrap.
    const std::size_t R = cards::chip_rows(ui, CW - 60).size();
    const float C = 36.0f * static_cast<float>(R) + 8.0f * static_cast<float>(R - 1);
    const float B = Y0 + 190;
    // The 188 is 100 above the chips, 20 below them, 38 for the buttons and 30 to the bottom edge.
    const Rect box{CX - CW / 2, B, CX + CW / 2, B + C + 188};
    ui::fill_rect(ui, box, p.card, 12);
    widgets::dashed_box(ui, box, 12, 1.5f, p.accent_fill.times(0.5f));
    widgets::heading(ui, CENTER_TOP, "Drop clips and photos", 700, p.text, CX, B + 30, 18, 0);

    const fonts::FontId plain = fonts::jk(500, 14);
    const fonts::FontId link = fonts::jk(600, 14);
    const std::string_view choose = "choose files";
    const std::string_view package = "open a .kavro project";
    // The line mixes plain text and links, so its four pieces are measured first to centre the
    // whole and then drawn one after another. The fonts measured here have to match the ones
    // drawn.
    const float w_or = widgets::text_width(ui, "or ", plain);
    const float w_choose = widgets::text_width(ui, choose, link);
    const float w_dot = widgets::text_width(ui, " \xC2\xB7 ", plain);
    const float w_package = widgets::text_width(ui, package, link);
    float x = CX - (w_or + w_choose + w_dot + w_package) / 2;
    const float line_top = B + 66;
    widgets::text(ui, LEFT_TOP, "or ", plain, p.muted, x, line_top, 0);
    x += w_or;
    const bool chose = widgets::link(ui, p, LEFT_TOP, choose, x, line_top, 14).clicked;
    x += w_choose;
    widgets::text(ui, LEFT_TOP, " \xC2\xB7 ", plain, p.muted, x, line_top, 0);
    x += w_dot;
    const bool opened = widgets::link(ui, p, LEFT_TOP, package, x, line_top, 14).clicked;

    cards::shape_chips(app.editor_services().prefs, p, ui, Rect::xywh(box.min_x + 30, B + 100, CW - 60, C), true);

    const fonts::FontId label = fonts::jk(700, 13.5f);
    const float new_w = widgets::text_width(ui, "New empty project", label) + 32 + 24;
    const bool cloud = app.cloud().running();
    const float cloud_w = cloud ? widgets::text_width(ui, "From my account", label) + 32 + 24 : 0;
    // The second button and its gap of 10 count only while the cloud is running, which keeps a
    // lone button centred. Widths of 200 and 180 make 390, starting 195 left of the centre.
    const float row_w = new_w + (cloud ? 10 + cloud_w : 0);
    const float row_top = B + 100 + C + 20;
    float bx = CX - row_w / 2;
    const bool make = widgets::button(ui, p, Rect::xywh(bx, row_top, new_w, 38), "New empty project", "plus",
                                      widgets::ButtonKind::Primary, false, true)
                          .clicked;
    bx += new_w + 10;
    bool account = false;
    if (cloud) {
        account = widgets::button(ui, p, Rect::xywh(bx, row_top, cloud_w, 38), "From my account", "cloud-download",
                                  widgets::ButtonKind::Outline, false, true)
                      .clicked;
    }
    // Clicks are acted on after the row is drawn, one at most per call, in this order.
    if (make) {
        app.create_empty();
    } else if (chose) {
        app.choose_files();
    } else if (opened) {
        app.open_kavro_file();
    } else if (account) {
        app.cloud().open_dialog();
    }
    const float notes =
        app.unlisted_projects().empty() ? 0 : 20 + unlisted_notes(app, ui, box.min_x, box.max_y + 20, CW);
    // Returning at least H makes the page fill the visible height, and notes below the box can
    // push it further.
    return std::max(box.max_y + notes + 52 - T, H);
}

}  // namespace

// Only a count of one drops the "s", so zero reads "0 projects".
std::string summary_line(std::size_t count, std::string_view when) {
    return fmt::format("{} project{} \xC2\xB7 last saved {}", count, count == 1 ? "" : "s", when);
}

float home(app::PageServices& app, const ui::Ui& ui, float left, float top, float width, float height) {
    if (!app.projects_listed()) {
        return height;  // the listing is still being read: "No projects yet" would not be true
    }
    if (app.home_projects().empty()) {
        return empty_state(app, ui, left, top, width, height);
    }
    return with_projects(app, ui, left, top, width);
}

// The layout has to run between begin_scroll and end_scroll, because the height it used is known
// only once everything has been drawn.
void page(app::PageServices& app, const ui::Ui& ui, const Rect& rect) {
    const ui::Ui area = ui.child("home");
    const auto scroll = ui::begin_scroll(area, "home-scroll", rect);
    const float used = home(app, scroll.ui, scroll.left, scroll.top, scroll.visible.width(), rect.height());
    ui::end_scroll(used);
}

}  // namespace kavro_editor::home
