/*
 * Draws the brand kit as a floating card, frame by frame, and applies what the user asked for once
 * the drawing is over. The open card's state sits in an optional held by the app: an empty
 * optional means the card is closed, and resetting it closes the card. While the two lists are
 * drawn, clicks are only written down in a small request struct. After the floating area has
 * ended, that struct is acted on and the kit is read again, so no list changes while a loop is
 * still walking over it. Sorting files by extension and storing them in the kit is separate from
 * the drawing.
 */
#include "kavro_editor/brand_card.h"

#include "detail/interact.h"

#include <fmt/format.h>

#include <algorithm>

#include "kavro_editor/app/page_services.h"
#include "kavro_editor/editor/dialogs.h"
#include "kavro_editor/editor/yours.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/overlays.h"
#include "kavro_editor/storage.h"
#include "kavro_editor/widgets.h"
#include "kavro_os/fs.h"

namespace kavro_editor::brand_card {
namespace {

namespace kit = kavro_core::brand_kit;
namespace fs = std::filesystem;
using ui::Rect;
constexpr widgets::Anchor LEFT_TOP{widgets::HAlign::Left, widgets::VAlign::Top};
constexpr widgets::Anchor LEFT_CENTER{widgets::HAlign::Left, widgets::VAlign::Center};
constexpr float ROW = 32;

// The colour of a "#rrggbb" text (already checked).
ui::Color colour_of(std::string_view hex) {
    // Skips the "#" and reads the rest in base 16, so "#ff8800" becomes 0xff8800. std::stoul
    // throws when no digit can be read, which is why the text must be checked before it gets here.
    return ui::Color::hex(static_cast<std::uint32_t>(std::stoul(std::string(hex.substr(1)), nullptr, 16)));
}

// A small remove button at the right of a row; true when clicked.
bool remove_button(const ui::Ui& ui, const theme::Palette& p, float right, float mid, std::uint32_t id,
                   const std::string& label) {
    // A 24 by 24 box whose right edge is at `right`, centred on `mid`: with right 500 and mid 100
    // it runs from (476, 88) to (500, 112). The 5 taken off each side for the icon leaves the 14
    // that the icon is drawn at.
    const Rect x{right - 24, mid - 12, right, mid + 12};
    const auto r = widgets::hit(ui, x, id, label, widgets::Sense::Click);
    if (r.hovered) {
        ui::fill_rect(ui, x, p.hover, 6);
    }
    icons::paint(ui, {x.min_x + 5, x.min_y + 5, x.max_x - 5, x.max_y - 5}, "x", p.muted, 14);
    return r.clicked;
}

// Requests gathered during one frame by `colours` and `files` and read by `take_asked`. The ids
// are held as copies, so they stay valid when the refresh replaces `st.kit`.
struct Asked {
    std::optional<std::string> remove_colour;
    std::optional<std::string> remove_file;
    bool add_colour = false;
    bool add_files = false;
};

// Returns the y below the section, from which the caller places the next one. Starting at y 0 with
// two colours, the heading takes 26 and the rows 64, so the field row begins at 90 and 134 is
// returned.
float colours(const ui::Ui& ui, const theme::Palette& p, float x, float y, float w, BrandUi& st, Asked& asked) {
    widgets::text(ui, LEFT_TOP, "Colours", fonts::jk(700, 13), p.text, x, y, 0);
    y += 26;
    if (st.kit.colours.empty()) {
        widgets::text(ui, LEFT_TOP, "No brand colours yet.", fonts::jk(500, 12.5f), p.muted, x, y, 0);
        y += 24;
    }
    for (const auto& c : st.kit.colours) {
        const float mid = y + ROW / 2;
        ui::fill_rect(ui, {x, mid - 9, x + 18, mid + 9}, colour_of(c.hex), 5);
        ui::stroke_rect(ui, {x, mid - 9, x + 18, mid + 9}, p.line, 5, 1);
        widgets::text(ui, LEFT_CENTER, c.name, fonts::jk(600, 12.5f), p.text, x + 28, mid, w - 160);
        widgets::text(ui, LEFT_CENTER, c.hex, fonts::jk(500, 12), p.muted, x + w - 110, mid, 0);
        // The widget id is built from the colour's own id, not its place in the list, so it stays
        // with the same colour when rows above it go away.
        if (remove_button(ui, p, x + w, mid, ui.id_of("brand-colour-remove", c.id),
                          fmt::format("Remove the colour {}", c.name))) {
            asked.remove_colour = c.id;
        }
        y += ROW;
    }
    // The new colour's hex text and its button.
    const Rect field = Rect::xywh(x, y + 4, 120, 28);
    ui::fill_rect(ui, field, p.field, 7);
    ui::stroke_rect(ui, field, p.line, 7, 1);
    (void)widgets::text_edit(ui, {field.min_x + 8, field.min_y + 2, field.max_x - 8, field.max_y - 2},
                             ui.id_of("brand-hex"), st.hex, fonts::jk(500, 13), p.text, "New colour", false);
    asked.add_colour = widgets::button(ui, p, Rect::xywh(x + 128, y + 4, 110, 28), "Add colour", "plus",
                                       widgets::ButtonKind::Outline, true, true)
                           .clicked;
    return y + 44;
}

// Returns the y after the last row, which `card` uses to work out the height of the scrolled
// content. The add button shares the heading's line, so it takes no height of its own.
float files(const ui::Ui& ui, const theme::Palette& p, float x, float y, float w, BrandUi& st, Asked& asked) {
    widgets::text(ui, LEFT_TOP, "Files", fonts::jk(700, 13), p.text, x, y, 0);
    asked.add_files = widgets::button(ui, p, Rect::xywh(x + w - 110, y - 6, 110, 28), "Add files\u2026", "plus",
                                      widgets::ButtonKind::Outline, true, true)
                          .clicked;
    y += 30;
    if (st.kit.files.empty()) {
        widgets::text(ui, LEFT_TOP, "No brand files yet: logos, backgrounds, intros and music go here.",
                      fonts::jk(500, 12.5f), p.muted, x, y, 0);
        y += 24;
    }
    for (const auto& f : st.kit.files) {
        const float mid = y + ROW / 2;
        widgets::text(ui, LEFT_CENTER, kit::kind_word(f.kind), fonts::jk(500, 11.5f), p.muted, x, mid, 0);
        widgets::text(ui, LEFT_CENTER, f.name, fonts::jk(600, 12.5f), p.text, x + 80, mid, w - 200);
        widgets::text(ui, LEFT_CENTER, storage::size_words(f.bytes), fonts::jk(500, 12), p.muted, x + w - 100, mid, 0);
        if (remove_button(ui, p, x + w, mid, ui.id_of("brand-file-remove", f.id),
                          fmt::format("Remove the file {}", f.name))) {
            asked.remove_file = f.id;
        }
        y += ROW;
    }
    return y;
}

}  // namespace

// Matches the extension against lower-case names without a dot. A GIF counts as a sticker, not a
// picture, and an empty result means the kit doesn't take this sort of file.
std::optional<kit::BrandKind> kind_for(const fs::path& file) {
    const std::string ext = editor::extension_of(file);
    if (ext == "png" || ext == "jpg" || ext == "jpeg" || ext == "webp") {
        return kit::BrandKind::Picture;
    }
    if (ext == "gif") {
        return kit::BrandKind::Sticker;
    }
    if (ext == "mp4" || ext == "mov" || ext == "webm") {
        return kit::BrandKind::Video;
    }
    if (ext == "mp3" || ext == "m4a" || ext == "wav") {
        return kit::BrandKind::Music;
    }
    return std::nullopt;
}

// Each path is tried by itself, so one refusal doesn't stop the rest. A refusal does take over the
// message: with three paths and the second refused, the text names the second file, though the
// other two were added. The count is reported only when nothing was refused.
std::string add_files(const kit::BrandKit& k, const std::vector<fs::path>& paths) {
    std::size_t added = 0;
    std::optional<std::string> first_refusal;
    for (const auto& path : paths) {
        const std::string name = path.filename().string();
        const auto kind = kind_for(path);
        std::optional<std::string> refused;
        if (!kind) {
            refused = "This file can't be used here.";
        } else if (const auto bytes = kavro_os::read_all(path); !bytes) {
            refused = bytes.error().text;
        } else {
            kit::BrandAdd request;
            request.kind = *kind;
            request.name = name;
            // The span only borrows the bytes just read. `bytes` belongs to the if statement and
            // is still alive in this branch, so the request must be used up before the branch
            // ends.
            request.bytes = std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
            if (auto kept = kit::add(k, request); !kept) {
                refused = kept.error().message;
            }
        }
        if (!refused) {
            ++added;
        } else if (!first_refusal) {
            first_refusal = fmt::format("{} wasn\u2019t added to the brand kit: {}", name, *refused);
        }
    }
    if (first_refusal) {
        return *first_refusal;
    }
    return added == 1 ? std::string("Added 1 file to the brand kit.")
                      : fmt::format("Added {} files to the brand kit.", added);
}

namespace {

// What the card was asked in this frame, written to the brand kit: a colour or file removed, a colour added, or
// files picked to add.
void take_asked(app::PageServices& app, BrandUi& st, const Asked& asked) {
    // The branches exclude each other, so one request at most is carried out per call: a colour
    // removal first, then a file removal, a new colour and last the file picker.
    const kit::BrandKit k = editor::yours::kit_of(app.folders().data);
    // Reads the kit again from storage instead of patching the list in memory. It also runs after
    // a failed change, so the card shows what is really stored.
    const auto refresh = [&] {
        st.kit = kit::list(k);
        editor::yours::show_brand_colours(st.kit);
        app.brand_kit_changed();
    };
    if (asked.remove_colour) {
        if (auto r = kit::remove_colour(k, *asked.remove_colour); !r) {
            app.toast(r.error().message, true);
        }
        refresh();
    } else if (asked.remove_file) {
        if (auto r = kit::remove(k, *asked.remove_file); !r) {
            app.toast(r.error().message, true);
        }
        refresh();
    } else if (asked.add_colour) {
        // "ff8800" is taken as "#ff8800": people type the digits and leave the mark out.
        const std::string typed = st.hex.starts_with('#') ? st.hex : "#" + st.hex;
        if (auto c = kit::set_colour(k, std::nullopt, "", typed); !c) {
            app.toast(c.error().message, true);
        } else {
            // The field is emptied only on success, so a refused text stays there to be corrected.
            st.hex.clear();
        }
        refresh();
    } else if (asked.add_files) {
        auto picked = app.dialogs().pick_media();
        if (!picked.empty()) {
            app.add_brand_files(std::move(picked));
        }
    }
}

}  // namespace

void card(app::PageServices& app, const ui::Ui& ui, const Rect& R) {
    std::optional<BrandUi>& brand = app.brand_ui();
    if (!brand) {
        return;
    }
    BrandUi& st = *brand;
    const theme::Palette p = app.palette();
    const ui::Ui area = ui::begin_floating(ui.gui(), "brand-kit", R);
    // A click on the scrim closes the card. The floating area has to be ended on this early way
    // out too, since it was already begun.
    if (overlays::scrim(app.palette(), area, R, "brand-kit")) {
        ui::end_floating();
        brand.reset();
        return;
    }
    // Leaves 20 free on each side in a small area and stops growing at 540: an area 500 wide gives
    // a card of 460, one 1000 wide gives 540.
    const float w = std::min(R.width() - 40, 540.0f);
    const float h = std::min(R.height() - 40, 520.0f);
    const Rect B = Rect::xywh(R.center_x() - w / 2, R.center_y() - h / 2, w, h);
    ui::shadow(area, B, p.shadow, 12, 0, 12, 32);
    // The card takes its own clicks, so that only a click beside it reaches the scrim.
    widgets::detail::interact(area, B, area.id_of("brand-kit-box"), widgets::Sense::Click,
                              widgets::detail::Overlap::Yes);
    ui::fill_rect(area, B, p.bg_soft, 12);
    ui::stroke_rect(area, B, p.line, 12, 1);
    widgets::text(area, LEFT_TOP, "Brand kit", fonts::jk(700, 17), p.text, B.min_x + 24, B.min_y + 20, 0);
    widgets::text(area, LEFT_TOP,
                  st.kit.ok ? "Colours and files for every project, kept in your presets folder."
                            : "Couldn't find the presets folder.",
                  fonts::jk(500, 12.5f), p.muted, B.min_x + 24, B.min_y + 46, w - 48);

    Asked asked;
    // Keeps 76 at the top for the titles and 64 at the bottom for the Done button, so a card 520
    // high has a list 380 high.
    const Rect body{B.min_x + 24, B.min_y + 76, B.max_x - 16, B.max_y - 64};
    const auto scroll = ui::begin_scroll(area, "brand-kit-list", body);
    const float inner = body.width() - 12;
    float y = colours(scroll.ui, p, scroll.left, scroll.top, inner, st, asked);
    y = files(scroll.ui, p, scroll.left, y + 12, inner, st, asked);
    ui::end_scroll(y - scroll.top + 8);
    const bool done = widgets::button(area, p, Rect::xywh(B.max_x - 24 - 90, B.max_y - 48, 90, 32), "Done",
                                      std::nullopt, widgets::ButtonKind::Primary, true, true)
                          .clicked;
    ui::end_floating();

    // Must come before the reset below, because `st` refers to the value inside `brand` and would
    // dangle once that is gone.
    take_asked(app, st, asked);
    if (done) {
        brand.reset();
    }
}

}  // namespace kavro_editor::brand_card
