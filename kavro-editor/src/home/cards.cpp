/*
 * Draws the home page's two cards, one for starting a project and one for reopening the last,
 * along with the shape chips and the small text helpers they need. Chips are measured and wrapped
 * into rows by one function, which both the height calculation and the drawing call, so a card's
 * height agrees with what is painted in it. Picking a chip stores the next project's shape in the
 * preferences at once. The cards gather clicks while they draw and act on them through
 * PageServices only at the end.
 */
#include "kavro_editor/home/cards.h"
#include "kavro_core/format.h"

#include <fmt/format.h>

#include <algorithm>

#include "kavro_editor/app/page_services.h"
#include "kavro_editor/editor/services.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::home::cards {
namespace {

using ui::Rect;
constexpr widgets::Anchor LEFT_TOP{widgets::HAlign::Left, widgets::VAlign::Top};
constexpr widgets::Anchor LEFT_CENTER{widgets::HAlign::Left, widgets::VAlign::Center};
constexpr std::string_view OPEN_PACKAGE = "open a .kavro project";

// The label and note are measured in their own fonts and 56 is added for the gap and the sides: a
// label of 60 with a note of 30 gives 146.
float chip_width(const ui::Ui& ui, const Shape& s) {
    return widgets::text_width(ui, s.label, fonts::jk(600, 12.5f)) +
           widgets::text_width(ui, s.note, fonts::jk(500, 11)) + 8 + 24 + 24;
}

void card_background(const ui::Ui& ui, const theme::Palette& p, const Rect& r) {
    ui::fill_rect(ui, r, p.card, 12);
    ui::stroke_rect(ui, r, p.line, 12, 1);
}

// Rows are 36 high with 8 between them, so three rows take 108 + 16 = 124. Zero is handled apart
// because rows is unsigned and rows - 1 would wrap to a huge number.
float chips_height(std::size_t rows) {
    return rows == 0 ? 0 : 36.0f * static_cast<float>(rows) + 8.0f * static_cast<float>(rows - 1);
}

}  // namespace

// "Original" is shown only while the project has no clips; a missing clip count is taken as zero.
// Otherwise the stored frame is shown, or 16:9 when there is none.
std::string shape_text(const view::HomeProject& project) {
    if (project.frame_original && project.clips.value_or(0) == 0) {
        return "Original";
    }
    return project.frame.value_or("16:9");
}

// The escaped bytes are the UTF-8 middle dot. A missing clip count reads as "0 cuts", and only
// exactly one drops the "s".
std::string facts_line(const view::HomeProject& project, view::Instant now) {
    const std::uint64_t cuts = project.clips.value_or(0);
    return fmt::format("{} \xC2\xB7 {} \xC2\xB7 {} cut{} \xC2\xB7 edited {}", shape_text(project),
                       kavro_core::format::length_text(project.duration), cuts, cuts == 1 ? "" : "s",
                       view::when_words(project.updated_at, now));
}

// Fills rows greedily, keeping each chip's index into SHAPES and its width. With a width of 300
// and chips of 140, the second ends at 288 and fits, while the third would end at 436 and starts a
// new row.
std::vector<ChipRow> chip_rows(const ui::Ui& ui, float width) {
    std::vector<ChipRow> rows;
    float x = 0;
    for (std::size_t i = 0; i < std::size(SHAPES); ++i) {
        const float w = chip_width(ui, SHAPES[i]);
        // A row takes its first chip whatever its width, so a width that is too small, or even
        // negative, gives one chip to a row and never an empty row.
        if (rows.empty() || (!rows.back().empty() && x + w > width)) {
            rows.emplace_back();
            x = 0;
        }
        rows.back().push_back({i, w});
        x += w + 8;
    }
    return rows;
}

void shape_chips(editor::Preferences& prefs, const theme::Palette& p, const ui::Ui& ui, const Rect& rect,
                 bool centred) {
    const auto rows = chip_rows(ui, rect.width());
    float top = rect.min_y;
    for (const auto& row : rows) {
        // Starting at -8 cancels the gap counted after the last chip: three chips of 100 make 316,
        // not 324.
        float row_width = -8;
        for (const auto& chip : row) {
            row_width += chip.width + 8;
        }
        float x = centred ? rect.center_x() - row_width / 2 : rect.min_x;
        for (const auto& chip : row) {
            const Shape& s = SHAPES[chip.shape];
            // The first shape passes a frame that is present but empty, whereas the others pass
            // their id. The stored preference is the id in either case.
            const std::optional<std::string_view> frame =
                chip.shape == 0 ? std::optional<std::string_view>(std::string_view()) : std::optional(s.id);
            const bool selected = prefs.prefs().next_shape == s.id;
            if (widgets::chip(ui, p, Rect::xywh(x, top, chip.width, 36), frame, s.label, s.note, selected).clicked) {
                // The selected flag was worked out before this click, so the highlight moves when
                // the chips are next drawn.
                prefs.prefs().next_shape = std::string(s.id);
                prefs.save();
            }
            x += chip.width + 8;
        }
        // The step is the 36 of a chip plus the gap of 8, and has to stay in line with
        // chips_height.
        top += 44;
    }
}

// The width given to chip_rows must equal the one new_card uses, or the rows could wrap
// differently and outgrow the card. The 190 is the 170 above the chips plus 20 below, so one row
// gives 226.
float new_card_height(const ui::Ui& ui, float width) {
    const float link = widgets::text_width(ui, OPEN_PACKAGE, fonts::jk(600, 12.5f));
    const std::size_t n = chip_rows(ui, width - 44 - link - 12).size();
    return chips_height(n) + 190;
}

void new_card(app::PageServices& app, const ui::Ui& ui, const Rect& r) {
    const theme::Palette p = app.palette();
    const float W = r.width() - 44;
    card_background(ui, p, r);
    widgets::heading(ui, LEFT_TOP, "New project", 700, p.text, r.min_x + 22, r.min_y + 20, 20, 0);
    widgets::text(ui, LEFT_TOP, "The first clip sets the shape, unless you pick one below.", fonts::jk(500, 14),
                  p.muted, r.min_x + 22, r.min_y + 50, W);

    const Rect zone{r.min_x + 22, r.min_y + 86, r.min_x + 22 + W, r.min_y + 156};
    ui::fill_rect(ui, zone, p.scrim, 10);
    widgets::dashed_box(ui, zone, 10, 1.5f, p.accent_glow);

    const Rect plus = Rect::xywh(r.min_x + 36, r.min_y + 100, 42, 42);
    // The hit test comes before the fill because the fill's colour depends on whether the pointer
    // is over it.
    const auto plus_r = widgets::hit(ui, plus, ui.id_of("new-plus"), "New empty project", widgets::Sense::Click);
    ui::fill_rect(ui, plus, plus_r.hovered ? p.accent_fill_hover : p.accent_fill, 9);
    icons::paint(ui, plus, "plus", ui::WHITE, 20);

    const std::string_view choose = "Choose files\xE2\x80\xA6";
    const float bw = widgets::text_width(ui, choose, fonts::jk(700, 13.5f)) + 56;
    const Rect button{r.max_x - 36 - bw, zone.center_y() - 19, r.max_x - 36, zone.center_y() + 19};
    const bool chosen =
        widgets::button(ui, p, button, choose, "plus", widgets::ButtonKind::Primary, false, true).clicked;

    // The text starts 70 inside the zone and stops 14 short of the button. The floor of 1 keeps
    // the width positive when the card is too narrow for both.
    const float text_w = std::max(1.0f, W - 70 - bw - 28);
    widgets::text(ui, LEFT_CENTER, "Drag clips here", fonts::jk(700, 15), p.text, r.min_x + 92, r.min_y + 111, text_w);
    widgets::text(ui, LEFT_CENTER, "Pictures and videos from your computer", fonts::jk(500, 12.5f), p.muted,
                  r.min_x + 92, r.min_y + 131, text_w);

    const float link_w = widgets::text_width(ui, OPEN_PACKAGE, fonts::jk(600, 12.5f));
    // Room for the link and a gap of 12 is held back from the chips, since the link stands to
    // their right, level with the last row.
    const float C = W - link_w - 12;
    const auto rows = chip_rows(ui, C);
    const float chips_bottom = r.min_y + 170 + chips_height(rows.size());
    shape_chips(app.editor_services().prefs, p, ui, Rect{r.min_x + 22, r.min_y + 170, r.min_x + 22 + C, chips_bottom},
                false);
    const bool package = widgets::link(ui, p, {widgets::HAlign::Right, widgets::VAlign::Center}, OPEN_PACKAGE,
                                       r.max_x - 22, chips_bottom - 18, 12.5f)
                             .clicked;
    // One action at most is taken per call, with the earlier branch winning.
    if (plus_r.clicked) {
        app.create_empty();
    } else if (chosen) {
        app.choose_files();
    } else if (package) {
        app.open_kavro_file();
    }
}

// The smaller of the two scales makes the whole picture fit, enlarging small ones too. A 1920 by
// 1080 picture in a 150 by 216 box becomes 150 by about 84, centred. A size that is zero or
// negative returns the box itself and avoids the division.
ui::Rect fitted_inside(const ui::Rect& box, int width, int height) {
    if (width <= 0 || height <= 0) return box;
    const float scale = std::min(box.width() / static_cast<float>(width), box.height() / static_cast<float>(height));
    const float w = static_cast<float>(width) * scale;
    const float h = static_cast<float>(height) * scale;
    return Rect::xywh(box.center_x() - w / 2, box.center_y() - h / 2, w, h);
}

void last_card(app::PageServices& app, const ui::Ui& ui, const Rect& r, const view::HomeProject& project) {
    const theme::Palette p = app.palette();
    card_background(ui, p, r);
    // Clicks are joined with |= so that every button is still drawn after an earlier one was hit;
    // a short-circuiting || would skip the later calls.
    bool open = false;

    // The cover's 216 with 18 above and below makes 252, the least height the callers give this
    // card.
    const Rect cover = Rect::xywh(r.min_x + 18, r.min_y + 18, 150, 216);
    open |= widgets::hit(ui, cover, ui.id_of("last-cover", project.id), fmt::format("Open {}", project.name),
                         widgets::Sense::Click)
                .clicked;
    ui::fill_rect(ui, cover, ui::Color{0, 0, 0, 255}, 10);
    if (project.thumbnail) {
        if (const auto tex = app.textures().data_url(app.gui(), *project.thumbnail)) {
            // The picture fills the cover, dimmed, and the whole picture stands on it at its own shape: a wide
            // project is neither cut to the tall cover nor left between black bars.
            textures::paint_cover(ui, *tex, cover, 10, 0.3f);
            textures::paint_cover(ui, *tex, fitted_inside(cover, tex->width, tex->height), 10, 1);
        }
    }
    const Rect play{cover.center_x() - 20, cover.center_y() - 20, cover.center_x() + 20, cover.center_y() + 20};
    ui::fill_rect(ui, play, ui::Color{0, 0, 0, 153}, 20);
    icons::paint(ui, play, "play", ui::WHITE, 18);

    const float x = r.min_x + 186;
    const float X = std::max(1.0f, r.max_x - 18 - x);
    widgets::text(ui, LEFT_TOP, "Last opened", fonts::jk(600, 12.5f), p.muted, x, r.min_y + 24, 0);
    widgets::text(ui, LEFT_TOP, project.name, fonts::jk(700, 20), p.text, x, r.min_y + 48, X);
    widgets::text(ui, LEFT_TOP, facts_line(project, std::chrono::system_clock::now()), fonts::jk(500, 13), p.muted, x,
                  r.min_y + 78, X);

    // Eight pictures share the width with seven gaps of 3: a width of 421 gives 50 each, and the
    // last one ends exactly at 421. With fewer pictures the size stays the same and the rest of
    // the strip is blank.
    const float T = (X - 21) / 8;
    const auto pictures = app.glance_of(project.id);
    for (std::size_t i = 0; i < pictures.size() && i < 8; ++i) {
        const Rect thumb = Rect::xywh(x + static_cast<float>(i) * (T + 3), r.min_y + 113, T, 38);
        // The black box is painted first, so a picture whose texture is not available still holds
        // its place.
        ui::fill_rect(ui, thumb, ui::Color{0, 0, 0, 255}, 4);
        if (const auto tex = app.textures().data_url(app.gui(), pictures[i])) {
            textures::paint_cover(ui, *tex, thumb, 4, 1);
        }
    }

    // A project the last run ended in is offered saying so, and opened only when asked: no "Resume" that would take
    // the person straight back to where it stopped.
    const bool left_open = app.left_open() == project.id;
    if (left_open) {
        widgets::text(ui, LEFT_TOP, LEFT_OPEN_WORDS, fonts::jk(600, 13), p.danger, x, r.max_y - 18 - 38 - 28, X);
    }
    const std::string resume =
        left_open ? std::string("Open")
                  : fmt::format("Resume at {}", kavro_core::format::length_text(app.prefs().playhead(project.id)));
    const fonts::FontId label = fonts::jk(700, 13.5f);
    const float rw = widgets::text_width(ui, resume, label) + 56;
    const Rect resume_box{x, r.max_y - 18 - 38, x + rw, r.max_y - 18};
    open |= widgets::button(ui, p, resume_box, resume, "play", widgets::ButtonKind::Primary, false, true).clicked;
    const float sw = widgets::text_width(ui, "Project settings", label) + 32;
    const Rect settings{resume_box.max_x + 8, resume_box.min_y, resume_box.max_x + 8 + sw, resume_box.max_y};
    open |= widgets::button(ui, p, settings, "Project settings", std::nullopt, widgets::ButtonKind::Plain, false, true)
                .clicked;
    if (open) {
        app.open(project.id);
    }
}

}  // namespace kavro_editor::home::cards
