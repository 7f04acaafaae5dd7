/*
 * Shows the user's brand kit of colours, fonts and files in a panel, and carries out adding to the
 * kit and using its files in a project. The drawing functions leave the kit on disk alone: they
 * put what the user asked for into `Raised` and keep the open menu, the rename in progress and the
 * thumbnails in the page, which lasts from frame to frame. They draw from the listing held by the
 * page, so a change to the kit shows only after `refresh` has read it again. Using a file goes
 * from the kit through a named copy and the project's reader to a place in the timeline.
 */
#include "kavro_editor/editor/yours.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <array>
#include <cctype>

#include "kavro_core/presets_folder.h"
#include "kavro_core/text.h"
#include "kavro_editor/editor/dialogs.h"
#include "kavro_editor/editor/edit/snapshot.h"
#include "kavro_editor/editor/services.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/stickers/actions.h"
#include "kavro_editor/editor/text/colour.h"
#include "kavro_editor/editor/text/panel.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/os.h"
#include "kavro_editor/prefs.h"
#include "kavro_editor/textures.h"
#include "kavro_editor/widgets.h"
#include "kavro_media/picture.h"
#include "kavro_media/probe.h"
#include "kavro_os/fs.h"

namespace kavro_editor::editor::yours {
namespace {

namespace fs = std::filesystem;
using ui::Rect;

// Shown in the section's count, and the number at which the "Add colour" button goes dead.
constexpr std::size_t MAX_COLOURS = 50;

// Used only for the words of a refusal in add_files; the refusal itself comes from the kit, so
// these numbers have to agree with the kit's own limits.
std::uint32_t limit_mb(kit::BrandKind kind) {
    switch (kind) {
        case kit::BrandKind::Sticker:
            return 20;
        case kit::BrandKind::Video:
            return 250;
        case kit::BrandKind::Music:
            return 200;
        default:
            return 50;
    }
}

// Takes off every stop at the end, not just one, so that a message can stand in a line joined with
// others.
std::string without_stop(std::string text) {
    while (!text.empty() && text.back() == '.') {
        text.pop_back();
    }
    return text;
}

std::optional<ui::Color> colour_of_hex(std::string_view text) {
    const auto rgb = text::colour::parse_hex(text);
    return rgb ? std::optional(ui::Color{(*rgb)[0], (*rgb)[1], (*rgb)[2], 255}) : std::nullopt;
}

// A small button on a section's head, right-aligned at `right`.
// A head's button at the right end of its row; `shown` (the label when empty) is what it says, for a row too narrow
// for its whole label.
bool head_button(const ui::Ui& ui, const tokens::Ed& ed, std::string_view id, std::string_view label,
                 std::string_view icon, float right, float top, bool enabled, std::string_view shown = {}) {
    const std::string_view words = shown.empty() ? label : shown;
    // The 30 is 24 before the words for the icon and 6 after them. file_section adds the same 30
    // when it tests whether a label fits, so the two have to change together.
    const float w = widgets::text_width(ui, words, fonts::sf(510, 11.5f)) + 30;
    const Rect r{right - w, top + 2, right, top + 26};
    // The hit keeps the full label even when shorter words are shown. A disabled button only
    // senses hovering, and the return value tests `enabled` again.
    const auto hit = widgets::hit(ui, r, ui.id_of("yours-head-btn", id), label,
                                  enabled ? widgets::Sense::Click : widgets::Sense::Hover);
    ui::fill_rect(ui, r, enabled && hit.hovered ? ed.control_hover : ed.control, 6);
    const ui::Color ink = enabled ? ed.text : ed.text_muted;
    icons::paint(ui, {r.min_x + 7, r.center_y() - 6, r.min_x + 19, r.center_y() + 6}, icon, ink, 12);
    widgets::text(ui, widgets::LEFT_CENTER, words, fonts::sf(510, 11.5f), ink, r.min_x + 24, r.center_y(), 0);
    return enabled && hit.clicked;
}

// The rename field of the colour or file being renamed (`page.renaming`); the name when it finished, none while
// editing or when cancelled. Either end ends the rename.
std::optional<std::string> rename_kept(const ui::Ui& ui, const tokens::Ed& ed, YoursUi& page, const Rect& r) {
    // Needs `page.renaming` to be set; the callers check that and that it names their own item.
    const RenameEnd end = rename_field(ui, ed, r, page.renaming->second, page.renaming->first);
    if (end == RenameEnd::Editing) return std::nullopt;
    // The text is moved out before the reset, which destroys the string it lives in.
    std::string text = std::move(page.renaming->second);
    page.renaming.reset();
    if (end == RenameEnd::Cancelled) return std::nullopt;
    return text;
}

// One colour of the kit: its swatch, its name (or the field renaming it), its code and its "more" button.
void colour_cell(const ui::Ui& ui, const tokens::Ed& ed, YoursUi& page, const kavro_core::brand_kit::BrandColour& c,
                 const Rect& cell, float cell_w, Raised& raised) {
    const float cx = cell.min_x, cy = cell.min_y;
    ui::fill_rect(ui, cell, ed.field, 6);
    // A code that does not read as a colour is shown as black instead of leaving the swatch out.
    ui::fill_rect(ui, {cx + 6, cy + 6, cx + 28, cy + 28}, colour_of_hex(c.hex).value_or(ui::Color{0, 0, 0, 255}), 4);
    if (page.renaming && page.renaming->first == c.id) {
        // An empty name raises nothing, so the old name stays, yet the field has closed by then.
        if (auto name = rename_kept(ui, ed, page, {cx + 34, cy + 3, cell.max_x - 26, cy + 19});
            name && !name->empty()) {
            raised.acts.push_back(act::SetColour{c.id, *name, c.hex});
        }
    } else {
        widgets::text(ui, widgets::LEFT_CENTER, c.name, fonts::sf(400, 11.5f), ed.text, cx + 34, cy + 11, cell_w - 60);
    }
    std::string upper = c.hex;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char ch) { return std::toupper(ch); });
    widgets::text(ui, widgets::LEFT_CENTER, upper, fonts::sf(400, 10), ed.text_muted, cx + 34, cy + 25, 0);
    const Rect more{cell.max_x - 22, cell.center_y() - 9, cell.max_x - 4, cell.center_y() + 9};
    if (widgets::hit(ui, more, ui.id_of("yours-colour-more", c.id), fmt::format("More for {}", c.name),
                     widgets::Sense::Click)
            .clicked) {
        // A second click closes the menu. Colours and files share this one id, so opening a menu
        // closes whichever was open before.
        page.menu = page.menu == c.id ? std::nullopt : std::optional<std::string>(c.id);
    }
    icons::paint(ui, {more.min_x + 3, more.min_y + 3, more.max_x - 3, more.max_y - 3}, "more-horizontal", ed.text_muted,
                 12);
}

// The open colour's menu sits under the grid: rename or delete it.
void colour_menu(const ui::Ui& ui, const theme::Palette& p, YoursUi& page,
                 const std::vector<kavro_core::brand_kit::BrandColour>& colours, float x, float& end, Raised& raised) {
    for (const auto& c : colours) {
        // An unset menu equals no id, so nothing is drawn and `end` does not move while all menus
        // are closed.
        if (page.menu != c.id) {
            continue;
        }
        if (widgets::button(ui, p, ui::Rect::xywh(x, end, 80, 26), "Rename", std::nullopt, widgets::ButtonKind::Plain,
                            true, true)
                .clicked) {
            // The field opens with the present name in it; it appears in the cell on a later
            // frame, since the cells are drawn before this menu.
            page.renaming = std::pair{c.id, c.name};
            page.menu.reset();
        }
        if (widgets::button(ui, p, ui::Rect::xywh(x + 88, end, 80, 26), "Delete", std::nullopt,
                            widgets::ButtonKind::DangerSoft, true, true)
                .clicked) {
            raised.acts.push_back(act::RemoveColour{c.id});
            page.menu.reset();
        }
        end += 32;
    }
}

float colours_section(const ui::Ui& ui, const tokens::Ed& ed, const theme::Palette& p, YoursUi& page, TextUi& text_ui,
                      float x, float y, float width, Raised& raised) {
    const auto& colours = page.kit->colours;
    head(ui, ed, "palette", "Colours", fmt::format("{}/{}", colours.size(), MAX_COLOURS), x, y);
    // The act carries no colour; the one chosen in the box below stays in `page.colour_draft`.
    if (head_button(ui, ed, "add-colour", "Add colour", "plus", x + width, y, colours.size() < MAX_COLOURS)) {
        raised.acts.push_back(act::AddColour{});
    }
    // In a narrow panel the box would cover the title: it goes on a row of its own under the head.
    const bool narrow = width < 380;
    // In a wide panel the box is 110 across and leaves 118 at the right for the button; in a
    // narrow one it takes the row below, and the content then starts at 64 instead of 34.
    const Rect field =
        narrow ? Rect{x, y + 32, x + 110, y + 58} : Rect{x + width - 110 - 118, y + 1, x + width - 118, y + 27};
    const text::colour::ColourPick pick = text::colour::colour_box(ui, ed, field, "yours-colour-draft", "Colour to add",
                                                                   page.colour_draft, text_ui, true);
    if (pick.kind != text::colour::ColourPick::Kind::None) {
        page.colour_draft = pick.hex;
    }
    float top = y + (narrow ? 64 : 34);
    if (colours.empty()) {
        widgets::text(ui, widgets::LEFT_CENTER, "Nothing here yet", fonts::sf(400, 12), ed.text_muted, x, top + 10, 0);
        return top + 20 + 14 - y;
    }
    // The last column needs no gap after it, hence width + 8 over 150: at width 442 there are 3
    // columns, each (442 - 16) / 3 = 142 wide. There is at least one column, since the loop
    // divides by the number.
    const std::size_t columns = std::max<std::size_t>(static_cast<std::size_t>((width + 8) / 150), 1);
    const float cell_w = (width - 8 * static_cast<float>(columns - 1)) / static_cast<float>(columns);
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const auto& c = colours[i];
        const float cx = x + static_cast<float>(i % columns) * (cell_w + 8);
        const float cy = top + static_cast<float>(i / columns) * 40;
        colour_cell(ui, ed, page, c, {cx, cy, cx + cell_w, cy + 34}, cell_w, raised);
    }
    // Rounds up so a part-filled row counts: 7 colours in 3 columns make 3 rows.
    const std::size_t rows = (colours.size() + columns - 1) / columns;
    float end = top + static_cast<float>(rows) * 40;
    // Moves `end` down while a menu is open, so the sections below make room for it.
    colour_menu(ui, p, page, colours, x, end, raised);
    // The height used, not a position: the caller adds it to its own y.
    return end + 14 - y;
}

// The user's own font families, each with its remove button, under "Import font…"; the height used.
float fonts_section(const ui::Ui& ui, const tokens::Ed& ed, const std::vector<std::string>& families, float x, float y,
                    float width, Raised& raised) {
    head(ui, ed, "type", "Fonts", fmt::format("{}", families.size()), x, y);
    if (head_button(ui, ed, "import-font", "Import font\u2026", "upload", x + width, y, true)) {
        raised.import_font = true;
    }
    float top = y + 34;
    if (families.empty()) {
        widgets::text(ui, widgets::LEFT_CENTER, "Drop files here or upload", fonts::sf(400, 12), ed.text_muted, x,
                      top + 10, 0);
        return top + 20 + 14 - y;
    }
    // The family name serves as the id of its remove button and as the act's argument, so each
    // family should be in the list once.
    for (const auto& family : families) {
        widgets::text(ui, widgets::LEFT_CENTER, family, fonts::sf(400, 13), ed.text, x + 8, top + 10, width - 40);
        const Rect remove{x + width - 22, top + 1, x + width - 4, top + 19};
        if (widgets::hit(ui, remove, ui.id_of("yours-font-x", family), fmt::format("Remove {}", family),
                         widgets::Sense::Click)
                .clicked) {
            raised.acts.push_back(act::RemoveFont{family});
        }
        icons::paint(ui, {remove.min_x + 3, remove.min_y + 3, remove.max_x - 3, remove.max_y - 3}, "x", ed.text_muted,
                     12);
        top += 24;
    }
    return top + 14 - y;
}

// The drop area of a section without files.
void empty_drop(const ui::Ui& ui, const tokens::Ed& ed, const Section& section, std::size_t number, float x, float top,
                float width, Raised& raised) {
    // The whole area is one click target that raises the same upload as the button on the head.
    // `number` keeps the ids of several empty sections apart.
    const Rect drop{x, top, x + width, top + 54};
    const auto hit = widgets::hit(ui, drop, ui.id_of("yours-drop", number),
                                  fmt::format("Drop files here or upload: {}", section.title), widgets::Sense::Click);
    ui::stroke_rect(ui, drop, ed.line, 6, 1);
    icons::paint(ui, {drop.center_x() - 8, top + 10, drop.center_x() + 8, top + 26}, "upload", ed.text_muted, 16);
    widgets::text(ui, widgets::CENTER, "Drop files here or upload", fonts::sf(400, 11.5f), ed.text_muted,
                  drop.center_x(), top + 40, 0);
    if (hit.clicked) {
        raised.upload = section.kind;
    }
}

// What a file offered to the kit tells of itself: a clip's size and length; a picture's size and its thumbnail (a
// JPEG data URL fitted into 320 × 320). A file that does not read is offered without them.
void measure(const fs::path& path, kit::BrandAdd& request) {
    // Music is left out before the file is probed, as none of these facts are recorded for it.
    if (request.kind == kit::BrandKind::Music) return;
    const auto facts = kavro_media::probe::probe(path);
    if (!facts) return;
    request.width = facts->width;
    request.height = facts->height;
    if (request.kind == kit::BrandKind::Video) {
        request.duration = facts->duration;
    } else if (!facts->video) {
        request.thumb = kavro_media::probe::thumbnail_data_url(path, *facts);
    }
}

// A file's thumbnail as a texture "yours-{id}", decoded once from its data URL (`thumb`); none without one.
std::optional<ui::Texture> thumb_of(const ui::Ui& ui, YoursUi& page, const kit::BrandFile& f) {
    // An entry that holds none counts as found, so a thumbnail that failed to load is not decoded
    // again in every frame. The key is the id alone: an entry already stored is returned even if
    // the file's thumbnail has changed since.
    if (const auto it = page.thumbs.find(f.id); it != page.thumbs.end()) return it->second;
    std::optional<ui::Texture> made;
    if (f.thumb && f.thumb->find(";base64,") != std::string::npos) {
        if (auto picture = kavro_media::picture::load_thumb(kavro_media::picture::DataUrl{*f.thumb}, 320)) {
            kavro_os::window::Image image{static_cast<int>(picture->width), static_cast<int>(picture->height),
                                          std::move(picture->rgba)};
            if (const auto id = ui.gui().window().load_texture(fmt::format("yours-{}", f.id), image)) {
                made = ui::Texture{*id, image.width, image.height};
            }
        }
    }
    // Stored whether or not a texture was made; this is what makes the early return above work for
    // failures too.
    page.thumbs.emplace(f.id, made);
    return made;
}

// One file's tile with its picture `pic` (`tile_w` wide): its name (or the rename field), the use button and the
// button of its menu.
void file_tile(const ui::Ui& ui, const tokens::Ed& ed, YoursUi& page, const kit::BrandFile& f, const Rect& pic,
               float tile_w, Raised& raised) {
    const float tx = pic.min_x;
    // The result is not used: this only gives the picture area a name and a hover target, while
    // the clicks belong to the two small buttons.
    widgets::hit(ui, pic, ui.id_of("yours-tile", f.id), f.name, widgets::Sense::Hover);
    ui::fill_rect(ui, pic, ed.field, 5);
    if (const auto shown = thumb_of(ui, page, f)) {
        textures::paint_cover(ui, *shown, pic, 5, 1);
    } else {
        const std::string_view icon = f.kind == kit::BrandKind::Music ? "music-2" : "image";
        icons::paint(ui, {pic.center_x() - 11, pic.center_y() - 11, pic.center_x() + 11, pic.center_y() + 11}, icon,
                     ed.text_muted, 22);
    }
    if (page.renaming && page.renaming->first == f.id) {
        if (auto name = rename_kept(ui, ed, page, {tx, pic.max_y + 4, tx + tile_w, pic.max_y + 22});
            name && !name->empty()) {
            raised.acts.push_back(act::RenameFile{f.id, *name});
        }
    } else {
        widgets::text(ui, widgets::LEFT_CENTER, f.name, fonts::sf(400, 11), ed.text, tx, pic.max_y + 13, tile_w);
    }
    {
        const Rect use{pic.max_x - 26, pic.max_y - 26, pic.max_x - 4, pic.max_y - 4};
        const auto u =
            widgets::hit(ui, use, ui.id_of("yours-use", f.id), fmt::format("Use {}", f.name), widgets::Sense::Click);
        ui::fill_rect(ui, use, u.hovered ? ed.accent_pressed : ed.accent, 11);
        icons::paint_plus_mark(ui, use, ui::WHITE);
        if (u.hovered) {
            ui::tooltip(ui, fmt::format("Use {}", f.name));
        }
        if (u.clicked) {
            // No place is chosen here; use_brand_file and place_visual settle it from the file's
            // kind and the project.
            raised.acts.push_back(act::Use{f, UsePlace::Default});
        }
    }
    const Rect more{pic.max_x - 24, pic.min_y + 4, pic.max_x - 4, pic.min_y + 24};
    ui::fill_rect(ui, more, ui::Color{0, 0, 0, 140}, 4);
    icons::paint(ui, {more.min_x + 4, more.min_y + 4, more.max_x - 4, more.max_y - 4}, "more-horizontal", ui::WHITE,
                 12);
    if (widgets::hit(ui, more, ui.id_of("yours-more", f.id), fmt::format("More for {}", f.name), widgets::Sense::Click)
            .clicked) {
        page.menu = page.menu == f.id ? std::nullopt : std::optional<std::string>(f.id);
        // A menu opened anew starts with its list of choices, not with a delete question left over
        // from earlier.
        page.confirm_delete.reset();
    }
}

// The open file's menu under the tiles, from `end` down (its items wrap in a narrow panel): the places its kind can
// go (the main track's start and end only in an own-footage project, `add_at_ends`), then Rename and Delete; where
// it ends.
float file_menu(const ui::Ui& ui, const tokens::Ed& ed, const theme::Palette& p, YoursUi& page, const kit::BrandFile& f,
                bool add_at_ends, float x, float end, float width, Raised& raised) {
    float bx = x;
    // Draws one button and moves on. The first of a row never wraps, so a label wider than the
    // panel is still drawn. With x = 0, width 200 and buttons of 90, the second starts at 96 and
    // ends at 186, and the third would end at 282 and goes to the next row.
    const auto item = [&](std::string_view label, widgets::ButtonKind kind) {
        const float w = widgets::text_width(ui, label, fonts::jk(700, 12)) + 24;
        if (bx > x && bx + w > x + width) {
            bx = x;  // the items wrap onto the next row in a narrow panel
            end += 32;
        }
        const bool clicked =
            widgets::button(ui, p, ui::Rect::xywh(bx, end, w, 26), label, std::nullopt, kind, true, true).clicked;
        bx += w + 6;
        return clicked;
    };
    // Deleting takes two clicks: the first sets `confirm_delete` and leaves the menu open, and the
    // question then takes the place of the choices. Only the second click raises the act.
    if (page.confirm_delete == f.id) {
        end +=
            4 + widgets::paragraph(
                    ui,
                    fmt::format("Delete \u201C{}\u201D from the brand kit? It stays in projects that use it.", f.name),
                    fonts::sf(400, 11.5f), ed.text, x, end, width);
        end += 4;
        if (item("Delete", widgets::ButtonKind::DangerSoft)) {
            raised.acts.push_back(act::RemoveFile{f.id});
            page.confirm_delete.reset();
            page.menu.reset();
        }
    } else {
        const auto use = [&](std::string_view label, UsePlace place) {
            if (!item(label, widgets::ButtonKind::Plain)) return;
            raised.acts.push_back(act::Use{f, place});
            page.menu.reset();
        };
        const bool picture = f.kind == kit::BrandKind::Picture, background = f.kind == kit::BrandKind::Background,
                   video = f.kind == kit::BrandKind::Video;
        // Stickers and music match none of these kinds, so their menu holds only Rename and
        // Delete.
        if (picture || background || video) use("Add as a layer", UsePlace::Layer);
        if (picture || background) use("Use as background", UsePlace::Background);
        if (add_at_ends && (picture || video)) {
            use("Add at the start", UsePlace::Start);
            use("Add at the end", UsePlace::End);
        }
        if (item("Rename", widgets::ButtonKind::Plain)) {
            page.renaming = std::pair{f.id, f.name};
            page.menu.reset();
        }
        if (item("Delete", widgets::ButtonKind::DangerSoft)) {
            page.confirm_delete = f.id;
        }
    }
    // Steps past the last row, which `end` still points to the top of.
    return end + 32;
}

float file_section(const ui::Ui& ui, const tokens::Ed& ed, const theme::Palette& p, YoursUi& page,
                   const Section& section, std::size_t number, bool own, float x, float y, float width,
                   Raised& raised) {
    // Pointers into the page's listing, valid only while `page.kit` is not replaced; nothing drawn
    // from here reloads it.
    std::vector<const kit::BrandFile*> files;
    for (const auto& f : page.kit->files) {
        if (f.kind == section.kind) {
            files.push_back(&f);
        }
    }
    const float taken =
        head(ui, ed, section.icon, section.title, fmt::format("{}/{}", files.size(), section.limit), x, y);
    // The whole label when it fits beside the title and count; else the button says only what it does.
    const std::string label = fmt::format("Upload {}", section.title);
    // `taken` is the right edge of the count, and the button must begin at least 8 beyond it to
    // show its whole label.
    const bool fits = x + width - (widgets::text_width(ui, label, fonts::sf(510, 11.5f)) + 30) >= taken + 8;
    if (head_button(ui, ed, fmt::format("upload-{}", number), label, "upload", x + width, y, true,
                    fits ? std::string_view{} : std::string_view("Upload"))) {
        raised.upload = section.kind;
    }
    const float top = y + 34;
    if (files.empty()) {
        empty_drop(ui, ed, section, number, x, top, width, raised);
        // 34 for the head, 54 for the drop area and 14 of space below.
        return 68 + 34;
    }
    // Tiles are at least 120 wide with 12 between them, once the panel holds one: at width 384
    // there are 396 / 132 = 3 columns of exactly 120, with pictures about 80 high. Each row takes
    // 32 more for the name.
    const std::size_t columns = std::max<std::size_t>(static_cast<std::size_t>((width + 12) / 132), 1);
    const float tile_w = (width - 12 * static_cast<float>(columns - 1)) / static_cast<float>(columns);
    const float pic_h = tile_w * 85.7f / 128.6f;
    float end = top;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const float tx = x + static_cast<float>(i % columns) * (tile_w + 12);
        const float ty = top + static_cast<float>(i / columns) * (pic_h + 32);
        file_tile(ui, ed, page, *files[i], {tx, ty, tx + tile_w, ty + pic_h}, tile_w, raised);
        end = std::max(end, ty + pic_h + 32);
    }
    end += 10;
    // The menu goes under all the tiles and not beside its own, so the grid keeps its shape while
    // one is open.
    for (const kit::BrandFile* f : files) {
        if (page.menu == f->id) {
            end = file_menu(ui, ed, p, page, *f, own, x, end, width, raised);
        }
    }
    return end - y + 4;
}

// A kit sound read into the project: kept in its bin, then a music clip at the playhead.
bool use_music(const Services& host, Session& state, kavro_media::import::ReadFiles read) {
    // Reasons given by the reader are said one by one; the general sentence is kept for the case
    // where it gave none.
    if (read.sounds.empty()) {
        for (const auto& f : read.failed) state.say(f.line(": "));
        if (read.failed.empty()) state.say("The music couldn’t be kept in the project.");
        return false;
    }
    // Copied out first, because `read` is moved away when it is added to the project's bin.
    const kavro_core::json::Object sound = read.sounds.front();
    const double photo = kavro_editor::prefs::edit_settings(host.prefs.prefs()).photo_seconds;
    state.add_read(std::move(read), false, photo);
    return state.add_sound(sound, std::nullopt, state.playhead_frame_start()).has_value();  // a refusal says why
}

// A picture, background or clip of the kit, read into the project, put where `place` says.
bool place_visual(Session& state, kavro_core::model::Visual visual, UsePlace place, double photo) {
    const bool own = kavro_core::model::is_own(state.doc.project);
    switch (place) {
        case UsePlace::Background: {
            if (visual.kind == "video") return false;
            kavro_core::json::Object canvas{{"background", "image"},
                                            {"image", kavro_core::model::write_visual(visual)}};
            // The change is a function from one snapshot to the next, run by the edit under its
            // label; it holds its own copy of the canvas.
            return state.edit({.label = "Changed the background"}, [canvas = std::move(canvas)](Snapshot s) {
                s.frame.canvas = kavro_core::json::Value(canvas);
                return s;
            });
        }
        case UsePlace::Layer:
            return state.add_overlay(std::move(visual), 0, state.playhead_frame_start()).has_value();
        case UsePlace::Start:
        case UsePlace::End:
            // Only a project made of own footage has a main track to add to, so the two ends are
            // refused elsewhere.
            if (!own) return false;
            // Index 0 puts it before everything; no index is what the default below also passes
            // for an own-footage project.
            return state.add_to_own_video(
                {std::move(visual)}, place == UsePlace::Start ? std::optional<std::size_t>(0) : std::nullopt, photo);
        case UsePlace::Default:
            break;
    }
    // Default place: an own-footage project takes the visual into its main track. Elsewhere it
    // goes into the picked cut when there is one and it is no gap, and otherwise becomes a layer
    // at the playhead.
    if (own) return state.add_to_own_video({std::move(visual)}, std::nullopt, photo);
    const auto& cut = state.editing.pick.cut;
    // The index is tested against the present number of items before it is used to look one up.
    if (cut && *cut < state.doc.project.items.size() && !kavro_core::model::is_gap(state.doc.project.items[*cut])) {
        return state.apply_visual(*cut, std::move(visual));
    }
    return state.add_overlay(std::move(visual), 0, state.playhead_frame_start()).has_value();
}

}  // namespace

float chip_rows(const ui::Ui& ui, const theme::Palette& p, std::span<const std::string_view> labels,
                std::size_t& chosen, std::string_view id, float x, float y, float width) {
    const auto font = fonts::jk(600, 12.5f);
    const float top = y;
    std::size_t first = 0;
    while (first < labels.size()) {
        // As many chips as fit the width (one at least), each 24 wider than its label and 4 apart, in a track 6
        // wider than they are.
        std::size_t end = first;
        // Starts at 6 for the track's own extra width, so `used` can be compared with `width`
        // directly.
        float used = 6;
        while (end < labels.size()) {
            const float w = widgets::text_width(ui, labels[end], font) + 24 + (end > first ? 4 : 0);
            // The first chip of a row is taken even when it is too wide; without that the outer
            // loop would never move on.
            if (end > first && used + w > width) break;
            used += w;
            ++end;
        }
        const auto row = labels.subspan(first, end - first);
        // `chosen` counts over all labels, the row from its own start. For a row from 3 to 5,
        // chosen 4 lights chip 1, while chosen 1 gives the row's size, which matches no chip.
        const std::size_t lit = chosen >= first && chosen < end ? chosen - first : row.size();
        // Each further row carries its first index in its id, so its chips are kept apart from
        // those above.
        const std::string row_id = first == 0 ? std::string(id) : fmt::format("{}-{}", id, first);
        // The pick is relative to the row and is shifted back to an index over all labels.
        if (const auto picked = widgets::pills(ui, p, row, lit, row_id, x, y).clicked) chosen = first + *picked;
        y += 38;
        first = end;
    }
    // The rows are 38 apart and the last needs no gap after it: one row is 34 high and two are 72.
    return y - top - 4;
}

float head(const ui::Ui& ui, const tokens::Ed& ed, std::string_view icon, std::string_view title,
           std::string_view count, float x, float y) {
    icons::paint(ui, {x, y + 7, x + 14, y + 21}, icon, ed.text_muted, 14);
    const auto size =
        widgets::text(ui, widgets::LEFT_CENTER, title, fonts::sf(590, 12.5f), ed.text_strong, x + 22, y + 14, 0);
    const auto counted = widgets::text(ui, widgets::LEFT_CENTER, count, fonts::sf(400, 11.5f), ed.text_muted,
                                       x + 28 + size.width, y + 14, 0);
    // Returns the x where the count ends and not a width; file_section uses it to see how much
    // room is left for its button.
    return x + 28 + size.width + counted.width;
}

RenameEnd rename_field(const ui::Ui& ui, const tokens::Ed& ed, const Rect& rect, std::string& text,
                       std::string_view id) {
    ui::fill_rect(ui, rect, ed.field, 4);
    const Rect inner{rect.min_x + 4, rect.min_y + 2, rect.max_x - 4, rect.max_y - 2};
    const auto edit = widgets::text_edit(ui, inner, ui.id_of("yours-rename", id), text, fonts::sf(400, 11.5f), ed.text,
                                         "New name", true);
    // Escape is tested before the loss of focus, so a field that reports both in one frame counts
    // as cancelled. `text` still holds what was typed then, and the caller has to drop it.
    if (edit.escaped) return RenameEnd::Cancelled;
    if (edit.lost_focus) {
        // Trimmed only at the end, so spaces can be typed freely meanwhile. The result may be
        // empty; the colour and file cells ignore such a name.
        text = std::string(kavro_core::text::trim(text));
        return RenameEnd::Finished;
    }
    return RenameEnd::Editing;
}

void say_err(Session& session, const kavro_core::CoreError* failure) {
    // Null stands for no failure and says nothing.
    if (failure != nullptr) session.say(without_stop(failure->message));
}

kit::BrandKit kit_of(const fs::path& data) {
    const auto folder = kavro_core::presets_folder::open(data);
    // The kit's path is formed even when the presets folder is absent; the second member tells
    // whether it is present.
    return {folder.folder / "brand", kavro_core::presets_folder::state(folder).present};
}

const std::vector<Section>& sections() {
    // Built once, so references into it stay good. The order is part of the panel's behaviour:
    // kit_view turns a chip's index into a section's by its position here, after three chips of
    // its own.
    static const std::vector<Section> SECTIONS = {
        {kit::BrandKind::Picture,
         "Logos and pictures",
         "Logos",
         "image",
         50,
         "Pictures",
         {"png", "jpg", "jpeg", "webp"}},
        {kit::BrandKind::Background,
         "Backgrounds",
         "Backgrounds",
         "wallpaper",
         50,
         "Pictures",
         {"png", "jpg", "jpeg", "webp"}},
        {kit::BrandKind::Sticker, "Stickers", "Stickers", "sticker", 100, "Stickers", {"gif", "png", "apng", "webp"}},
        {kit::BrandKind::Video, "Intros and outros", "Intros", "clapperboard", 100, "Clips", {"mp4", "mov", "webm"}},
        {kit::BrandKind::Music, "Music", "Music", "music-2", 50, "Music", {"mp3", "m4a", "wav", "aac", "ogg", "flac"}},
    };
    return SECTIONS;
}

void refresh(YoursUi& ui, const kit::BrandKit& k) {
    // Replaces the whole listing, so pointers and references into the old one end here. The colour
    // boxes are told at once, so they offer the same colours as the panel.
    ui.kit = kit::list(k);
    show_brand_colours(*ui.kit);
}

void show_brand_colours(const kit::KitList& listing) {
    // A kit that cannot be read is reported as gone, which is kept apart from a kit that merely
    // has no colours.
    if (!listing.ok) {
        text::colour::brand_kit_gone();
        return;
    }
    std::vector<std::pair<std::string, std::string>> colours;
    colours.reserve(listing.colours.size());
    for (const auto& c : listing.colours) {
        colours.emplace_back(c.name, c.hex);
    }
    text::colour::set_brand_colours(std::move(colours));
}

void take_colour_add(const Services& host, Session& state, YoursUi& page) {
    // Does nothing when no colour is waiting, so it can be called regularly.
    const auto hex = text::colour::take_brand_add();
    if (!hex) {
        return;
    }
    const kit::BrandKit k = kit_of(host.project.data_folder());
    const auto added = add_colour(k, *hex);
    state.say(added ? fmt::format("{} added to the brand kit", added->name) : without_stop(added.error().message));
    // Read again after a refusal as well, so the page shows what the kit really holds.
    refresh(page, k);
}

kit::Said<kit::BrandColour> add_colour(const kit::BrandKit& k, std::string_view hex) {
    const auto colours = k.ok ? kit::list(k).colours : std::vector<kit::BrandColour>{};
    // Counting starts after the number of colours and goes up past names in use: with "Colour 1"
    // and "Colour 3" it tries 3, finds it taken and settles on 4. Gaps lower down are not filled.
    std::size_t n = colours.size() + 1;
    const auto taken = [&](std::size_t m) {
        const std::string name = fmt::format("Colour {}", m);
        return std::any_of(colours.begin(), colours.end(), [&](const kit::BrandColour& c) { return c.name == name; });
    };
    while (taken(n)) {
        ++n;
    }
    // A text of nothing but blanks becomes empty here instead of cutting at a position that does
    // not exist; whether it is a colour is left to the kit to say.
    const auto first = hex.find_first_not_of(" \t\r\n");
    const std::string trimmed = first == std::string_view::npos
                                    ? std::string()
                                    : std::string(hex.substr(first, hex.find_last_not_of(" \t\r\n") - first + 1));
    // No id is passed, which asks for a new colour and not for a change to an existing one.
    return kit::set_colour(k, std::nullopt, fmt::format("Colour {}", n), trimmed);
}

std::pair<std::size_t, std::vector<std::string>> add_files(const kit::BrandKit& k, kit::BrandKind kind,
                                                           const std::vector<fs::path>& paths) {
    std::size_t added = 0;
    std::vector<std::string> said;
    // Each file stands alone: one that is refused adds a line to `said` and the rest are still
    // tried.
    for (const auto& path : paths) {
        const std::string name = path.filename().string();
        const std::string shown = name.empty() ? std::string("File") : name;
        const auto bytes = kavro_os::read_all(path);
        if (!bytes) {
            said.push_back(fmt::format("{} can\u2019t be used here", shown));
            continue;
        }
        kit::BrandAdd request;
        request.kind = kind;
        request.name = shown;
        // A view into `bytes`, which must stay alive until the kit has taken the request.
        request.bytes = std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
        measure(path, request);
        const auto kept = kit::add(k, request);
        if (kept) {
            ++added;
        } else if (kept.error().message.starts_with("This file can't")) {
            said.push_back(fmt::format("{} can\u2019t be used here", name));
        } else if (kept.error().message.starts_with("This file is too big")) {
            said.push_back(fmt::format("{} is too big ({} MB at most)", name, limit_mb(kind)));
        } else {
            said.push_back(without_stop(kept.error().message));
        }
    }
    return {added, said};
}

std::string upload_words(std::size_t added, const std::vector<std::string>& refusals) {
    std::vector<std::string> lines;
    if (added == 1) {
        lines.emplace_back("1 file added to the brand kit");
    } else if (added > 1) {
        lines.push_back(fmt::format("{} files added to the brand kit", added));
    }
    lines.insert(lines.end(), refusals.begin(), refusals.end());
    // Two files added and one refused read "2 files added to the brand kit · notes.txt can’t be
    // used here"; with nothing added and nothing refused the text is empty.
    return fmt::format("{}", fmt::join(lines, " \u00B7 "));
}

// Copies the kit's file to a temporary folder under the name the user gave it. The process id and
// the file's id in the folder's name keep files of equal names apart.
std::optional<fs::path> named_copy(const kit::BrandKit& k, const kit::BrandFile& file) {
    std::error_code ec;
    const fs::path folder =
        fs::temp_directory_path(ec) / fmt::format("kavro-brand-{}-{}", kavro_os::process_id(), file.id);
    fs::create_directories(folder, ec);
    if (ec) {
        return std::nullopt;
    }
    std::string name = file.name;
    // Separators become dashes, so "a/b" is one file name, "a-b", and not a path into another
    // folder.
    std::replace_if(
        name.begin(), name.end(), [](char c) { return c == '/' || c == ':' || c == '\\'; }, '-');
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    // Compared in lower case, so "Logo.PNG" is not given a second ending, while "Logo" becomes
    // "Logo.png" and "v1.2" becomes "v1.2.png". The test counts on `file.ext` being lower case.
    if (!lower.ends_with("." + file.ext)) {
        name += "." + file.ext;
    }
    const fs::path copy = folder / name;
    // Overwrites, because using the same file again in one run leads to the same path.
    fs::copy_file(kit::path_of(k, file), copy, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        return std::nullopt;
    }
    return copy;
}

bool use_brand_file(const Services& host, Session& state, const kit::BrandKit& k, const kit::BrandFile& file,
                    UsePlace place) {
    // A lyric project takes nothing from the kit, and is refused before any copying.
    if (state.doc.project.kind == kavro_core::model::Kind::Lyric) return false;
    std::error_code ec;
    if (!fs::is_regular_file(kit::path_of(k, file), ec)) {
        state.say("This file is not in the brand kit.");
        return false;
    }
    const auto copy = named_copy(k, file);
    if (!copy) {
        return false;
    }
    // Stickers leave here with the copied file itself; the other kinds go through the project's
    // reader first.
    if (file.kind == kit::BrandKind::Sticker) return stickers::add_own_sticker(state, *copy).has_value();
    auto read = host.project.read_one(*copy);
    if (file.kind == kit::BrandKind::Music) return use_music(host, state, std::move(read));
    if (read.visuals.empty()) {
        for (const auto& f : read.failed) {
            state.say(f.line(": "));
        }
        return false;
    }
    // One file gives one visual; any further ones are dropped before the reading is kept in the
    // project.
    read.visuals.resize(1);
    // A copy, taken before `read` is moved away. The kit's name for the file is set on this copy,
    // so it belongs to the placed visual and not to the one in the bin.
    auto visual = read.visuals.front();
    kavro_core::json::set(visual.extra, "creatorName", kavro_core::json::Value(file.name));
    const double photo = kavro_editor::prefs::edit_settings(host.prefs.prefs()).photo_seconds;
    state.add_read(std::move(read), false, photo);
    // Only an open choice is turned into the background; a background file sent to another place
    // by its menu still goes there.
    if (place == UsePlace::Default && file.kind == kit::BrandKind::Background) place = UsePlace::Background;
    return place_visual(state, std::move(visual), place, photo);
}

float kit_view(const ui::Ui& ui, const tokens::Ed& ed, const theme::Palette& p, const Session& state, YoursUi& page,
               TextUi& text_ui, const KitPlace& place, Raised& raised) {
    const float x = place.x;
    const float width = place.width;
    float y = place.y;
    // Also the state before the first refresh, when the page has no listing yet.
    if (!page.kit || !page.kit->ok) {
        widgets::text(ui, widgets::LEFT_CENTER, "Couldn't find the presets folder", fonts::sf(400, 12), ed.text_muted,
                      x, y + 10, 0);
        return y + 40;
    }
    widgets::text(ui, widgets::LEFT_CENTER, "Your logos, colours, fonts and music for every project",
                  fonts::sf(400, 12), ed.text_muted, x, y + 10, width);
    y += 28;
    // The index of the chosen chip decides what is drawn: 0 all, 1 colours, 2 fonts, and from 3 on
    // the file sections in their order, which is why n + 3 is compared below.
    std::vector<std::string_view> chips = {"All", "Colours", "Fonts"};
    for (const auto& s : sections()) {
        chips.push_back(s.chip);
    }
    y += chip_rows(ui, p, chips, page.kit_chip, "yours-kit-chip", x, y, width) + 12;
    if (page.kit_chip == 0 || page.kit_chip == 1) {
        // Each section returns its height, so y always stands at the top of the next one.
        y += colours_section(ui, ed, p, page, text_ui, x, y, width, raised);
    }
    if (page.kit_chip == 0 || page.kit_chip == 2) {
        y += fonts_section(ui, ed, place.own_fonts, x, y, width, raised);
    }
    const bool own = kavro_core::model::is_own(state.doc.project);
    for (std::size_t n = 0; n < sections().size(); ++n) {
        if (page.kit_chip == 0 || page.kit_chip == n + 3) {
            y += file_section(ui, ed, p, page, sections()[n], n, own, x, y, width, raised);
        }
    }
    // Cut 120 short of the width to leave room for the button at the right.
    widgets::text(ui, widgets::LEFT_CENTER, fmt::format("Kept in {}", place.folder_text), fonts::sf(400, 11.5f),
                  ed.text_muted, x, y + 13, width - 120);
    if (head_button(ui, ed, "reveal", os::REVEAL_LABEL, "folder-open", x + width, y, true)) {
        raised.acts.push_back(act::Reveal{});
    }
    // Returns the y where the view ends, unlike the sections above, which return heights.
    return y + 26 + 20;
}

}  // namespace kavro_editor::editor::yours
