#include "kavro_editor/editor/yours.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <array>
#include <cctype>

#include "kavro_core/presets_folder.h"
#include "kavro_editor/editor/dialogs.h"
#include "kavro_editor/editor/services.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/text/colour.h"
#include "kavro_editor/editor/text/panel.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/os.h"
#include "kavro_editor/prefs.h"
#include "kavro_editor/widgets.h"
#include "kavro_os/fs.h"

namespace kavro_editor::editor::yours {
namespace {

namespace fs = std::filesystem;
using ui::Rect;

constexpr std::size_t MAX_COLOURS = 50;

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
    const float w = widgets::text_width(ui, words, fonts::sf(510, 11.5f)) + 30;
    const Rect r{right - w, top + 2, right, top + 26};
    const auto hit = widgets::hit(ui, r, ui.id_of("yours-head-btn", id), label,
                                  enabled ? widgets::Sense::Click : widgets::Sense::Hover);
    ui::fill_rect(ui, r, enabled && hit.hovered ? ed.control_hover : ed.control, 6);
    const ui::Color ink = enabled ? ed.text : ed.text_muted;
    icons::paint(ui, {r.min_x + 7, r.center_y() - 6, r.min_x + 19, r.center_y() + 6}, icon, ink, 12);
    widgets::text(ui, widgets::LEFT_CENTER, words, fonts::sf(510, 11.5f), ink, r.min_x + 24, r.center_y(), 0);
    return enabled && hit.clicked;
}

// A section's icon, title and count; gives where the count ends.
float head(const ui::Ui& ui, const tokens::Ed& ed, std::string_view icon, std::string_view title,
           std::string_view count, float x, float y) {
    icons::paint(ui, {x, y + 6, x + 16, y + 22}, icon, ed.text_strong, 14);
    const auto size =
        widgets::text(ui, widgets::LEFT_CENTER, title, fonts::sf(590, 13), ed.text_strong, x + 22, y + 14, 0);
    const auto counted = widgets::text(ui, widgets::LEFT_CENTER, count, fonts::sf(400, 11.5f), ed.text_muted,
                                       x + 30 + size.width, y + 14, 0);
    return x + 30 + size.width + counted.width;
}

// What the page asks for in a frame; carried out once it is drawn.
struct Asked {
    std::optional<std::string> add_colour;
    std::optional<std::string> remove_colour;
    std::optional<std::pair<std::string, std::string>> rename_colour;  ///< (id, name), keeping its hex
    std::optional<std::pair<std::string, std::string>> rename_file;
    std::optional<std::string> remove_file;
    std::optional<std::pair<std::string, UsePlace>> use;
    std::optional<kit::BrandKind> upload;
    bool reveal = false;
};

// A one-line name field in place of a name; the text when it gives up the focus (Escape: the old name).
std::optional<std::string> rename_field(const ui::Ui& ui, const tokens::Ed& ed, YoursUi& page, const Rect& r) {
    ui::fill_rect(ui, r, ed.field, 4);
    const auto edit = widgets::text_edit(ui, r, ui.id_of("yours-rename", page.renaming->first), page.renaming->second,
                                         fonts::sf(400, 11.5f), ed.text, "New name", true);
    if (edit.escaped) {
        page.renaming.reset();
        return std::nullopt;
    }
    if (edit.lost_focus) {
        std::string text = page.renaming->second;
        page.renaming.reset();
        return text;
    }
    return std::nullopt;
}

float colours_section(const ui::Ui& ui, const tokens::Ed& ed, const theme::Palette& p, YoursUi& page, TextUi& text_ui,
                      float x, float y, float width, Asked& asked) {
    const auto& colours = page.kit->colours;
    head(ui, ed, "palette", "Colours", fmt::format("{}/{}", colours.size(), MAX_COLOURS), x, y);
    if (head_button(ui, ed, "add-colour", "Add colour", "plus", x + width, y, colours.size() < MAX_COLOURS)) {
        asked.add_colour = page.colour_draft;
    }
    // In a narrow panel the box would cover the title: it goes on a row of its own under the head.
    const bool narrow = width < 380;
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
    const std::size_t columns = std::max<std::size_t>(static_cast<std::size_t>((width + 8) / 150), 1);
    const float cell_w = (width - 8 * static_cast<float>(columns - 1)) / static_cast<float>(columns);
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const auto& c = colours[i];
        const float cx = x + static_cast<float>(i % columns) * (cell_w + 8);
        const float cy = top + static_cast<float>(i / columns) * 40;
        const Rect cell{cx, cy, cx + cell_w, cy + 34};
        ui::fill_rect(ui, cell, ed.field, 6);
        ui::fill_rect(ui, {cx + 6, cy + 6, cx + 28, cy + 28}, colour_of_hex(c.hex).value_or(ui::Color{0, 0, 0, 255}),
                      4);
        if (page.renaming && page.renaming->first == c.id) {
            if (auto name = rename_field(ui, ed, page, {cx + 34, cy + 3, cell.max_x - 26, cy + 19});
                name && !name->empty()) {
                asked.rename_colour = {c.id, *name};
            }
        } else {
            widgets::text(ui, widgets::LEFT_CENTER, c.name, fonts::sf(400, 11.5f), ed.text, cx + 34, cy + 11,
                          cell_w - 60);
        }
        std::string upper = c.hex;
        std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char ch) { return std::toupper(ch); });
        widgets::text(ui, widgets::LEFT_CENTER, upper, fonts::sf(400, 10), ed.text_muted, cx + 34, cy + 25, 0);
        const Rect more{cell.max_x - 22, cell.center_y() - 9, cell.max_x - 4, cell.center_y() + 9};
        if (widgets::hit(ui, more, ui.id_of("yours-colour-more", c.id), fmt::format("More for {}", c.name),
                         widgets::Sense::Click)
                .clicked) {
            page.menu = page.menu == c.id ? std::nullopt : std::optional<std::string>(c.id);
        }
        icons::paint(ui, {more.min_x + 3, more.min_y + 3, more.max_x - 3, more.max_y - 3}, "more-horizontal",
                     ed.text_muted, 12);
    }
    const std::size_t rows = (colours.size() + columns - 1) / columns;
    float end = top + static_cast<float>(rows) * 40;
    // The open colour's menu sits under the grid: rename or delete it.
    for (const auto& c : colours) {
        if (page.menu != c.id) {
            continue;
        }
        if (widgets::button(ui, p, ui::Rect::xywh(x, end, 80, 26), "Rename", std::nullopt, widgets::ButtonKind::Plain,
                            true, true)
                .clicked) {
            page.renaming = std::pair{c.id, c.name};
            page.menu.reset();
        }
        if (widgets::button(ui, p, ui::Rect::xywh(x + 88, end, 80, 26), "Delete", std::nullopt,
                            widgets::ButtonKind::DangerSoft, true, true)
                .clicked) {
            asked.remove_colour = c.id;
            page.menu.reset();
        }
        end += 32;
    }
    return end + 14 - y;
}

// The drop area of a section without files.
void empty_drop(const ui::Ui& ui, const tokens::Ed& ed, const Section& section, std::size_t number, float x, float top,
                float width, Asked& asked) {
    const Rect drop{x, top, x + width, top + 54};
    const auto hit = widgets::hit(ui, drop, ui.id_of("yours-drop", number),
                                  fmt::format("Drop files here or upload: {}", section.title), widgets::Sense::Click);
    ui::stroke_rect(ui, drop, ed.line, 6, 1);
    icons::paint(ui, {drop.center_x() - 8, top + 10, drop.center_x() + 8, top + 26}, "upload", ed.text_muted, 16);
    widgets::text(ui, widgets::CENTER, "Drop files here or upload", fonts::sf(400, 11.5f), ed.text_muted,
                  drop.center_x(), top + 40, 0);
    if (hit.clicked) {
        asked.upload = section.kind;
    }
}

// One file's tile with its picture `pic` (`tile_w` wide): its name (or the rename field), the use button for a
// usable kind and the button of its menu.
void file_tile(const ui::Ui& ui, const tokens::Ed& ed, YoursUi& page, const kit::BrandFile& f, const Rect& pic,
               float tile_w, bool usable, Asked& asked) {
    const float tx = pic.min_x;
    widgets::hit(ui, pic, ui.id_of("yours-tile", f.id), f.name, widgets::Sense::Hover);
    ui::fill_rect(ui, pic, ed.field, 5);
    const std::string_view icon = f.kind == kit::BrandKind::Music ? "music-2" : "image";
    icons::paint(ui, {pic.center_x() - 11, pic.center_y() - 11, pic.center_x() + 11, pic.center_y() + 11}, icon,
                 ed.text_muted, 22);
    if (page.renaming && page.renaming->first == f.id) {
        if (auto name = rename_field(ui, ed, page, {tx, pic.max_y + 4, tx + tile_w, pic.max_y + 22});
            name && !name->empty()) {
            asked.rename_file = {f.id, *name};
        }
    } else {
        widgets::text(ui, widgets::LEFT_CENTER, f.name, fonts::sf(400, 11), ed.text, tx, pic.max_y + 13, tile_w);
    }
    if (usable) {
        const Rect use{pic.max_x - 26, pic.max_y - 26, pic.max_x - 4, pic.max_y - 4};
        const auto u =
            widgets::hit(ui, use, ui.id_of("yours-use", f.id), fmt::format("Use {}", f.name), widgets::Sense::Click);
        ui::fill_rect(ui, use, u.hovered ? ed.accent_pressed : ed.accent, 11);
        icons::paint_plus_mark(ui, use, ui::WHITE);
        if (u.hovered) {
            ui::tooltip(ui, fmt::format("Use {}", f.name));
        }
        if (u.clicked) {
            asked.use = {f.id, UsePlace::Default};
        }
    }
    const Rect more{pic.max_x - 24, pic.min_y + 4, pic.max_x - 4, pic.min_y + 24};
    ui::fill_rect(ui, more, ui::Color{0, 0, 0, 140}, 4);
    icons::paint(ui, {more.min_x + 4, more.min_y + 4, more.max_x - 4, more.max_y - 4}, "more-horizontal", ui::WHITE,
                 12);
    if (widgets::hit(ui, more, ui.id_of("yours-more", f.id), fmt::format("More for {}", f.name), widgets::Sense::Click)
            .clicked) {
        page.menu = page.menu == f.id ? std::nullopt : std::optional<std::string>(f.id);
        page.confirm_delete.reset();
    }
}

// The open file's menu under the tiles, from `end` down (its items wrap in a narrow panel); where it ends.
float file_menu(const ui::Ui& ui, const tokens::Ed& ed, const theme::Palette& p, YoursUi& page, const kit::BrandFile& f,
                bool add_at_ends, float x, float end, float width, Asked& asked) {
    float bx = x;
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
    if (page.confirm_delete == f.id) {
        end +=
            4 + widgets::paragraph(
                    ui,
                    fmt::format("Delete \u201C{}\u201D from the brand kit? It stays in projects that use it.", f.name),
                    fonts::sf(400, 11.5f), ed.text, x, end, width);
        end += 4;
        if (item("Delete", widgets::ButtonKind::DangerSoft)) {
            asked.remove_file = f.id;
            page.confirm_delete.reset();
            page.menu.reset();
        }
    } else {
        if (add_at_ends) {
            if (item("Add at the start", widgets::ButtonKind::Plain)) {
                asked.use = {f.id, UsePlace::Start};
                page.menu.reset();
            }
            if (item("Add at the end", widgets::ButtonKind::Plain)) {
                asked.use = {f.id, UsePlace::End};
                page.menu.reset();
            }
        }
        if (item("Rename", widgets::ButtonKind::Plain)) {
            page.renaming = std::pair{f.id, f.name};
            page.menu.reset();
        }
        if (item("Delete", widgets::ButtonKind::DangerSoft)) {
            page.confirm_delete = f.id;
        }
    }
    return end + 32;
}

float file_section(const ui::Ui& ui, const tokens::Ed& ed, const theme::Palette& p, YoursUi& page,
                   const Section& section, std::size_t number, bool own, float x, float y, float width, Asked& asked) {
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
    const bool fits = x + width - (widgets::text_width(ui, label, fonts::sf(510, 11.5f)) + 30) >= taken + 8;
    if (head_button(ui, ed, fmt::format("upload-{}", number), label, "upload", x + width, y, true,
                    fits ? std::string_view{} : std::string_view("Upload"))) {
        asked.upload = section.kind;
    }
    const float top = y + 34;
    if (files.empty()) {
        empty_drop(ui, ed, section, number, x, top, width, asked);
        return 68 + 34;
    }
    const bool usable = section.kind == kit::BrandKind::Picture || section.kind == kit::BrandKind::Background ||
                        section.kind == kit::BrandKind::Video;
    const std::size_t columns = std::max<std::size_t>(static_cast<std::size_t>((width + 12) / 132), 1);
    const float tile_w = (width - 12 * static_cast<float>(columns - 1)) / static_cast<float>(columns);
    const float pic_h = tile_w * 85.7f / 128.6f;
    float end = top;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const float tx = x + static_cast<float>(i % columns) * (tile_w + 12);
        const float ty = top + static_cast<float>(i / columns) * (pic_h + 32);
        file_tile(ui, ed, page, *files[i], {tx, ty, tx + tile_w, ty + pic_h}, tile_w, usable, asked);
        end = std::max(end, ty + pic_h + 32);
    }
    end += 10;
    for (const kit::BrandFile* f : files) {
        if (page.menu == f->id) {
            const bool add_at_ends = own && usable && section.kind != kit::BrandKind::Background;
            end = file_menu(ui, ed, p, page, *f, add_at_ends, x, end, width, asked);
        }
    }
    return end - y + 4;
}

// Carries out what the page asked for; every change reads the kit again on the next frame.
void carry_out(const Services& host, Session& state, YoursUi& page, const kit::BrandKit& k, Asked asked) {
    const kit::KitList listing = page.kit.value_or(kit::KitList{});
    const auto say_failure = [&](const auto& result) {
        if (!result) {
            state.say(without_stop(result.error().message));
        }
    };
    if (asked.add_colour) {
        const auto added = add_colour(k, *asked.add_colour);
        state.say(added ? fmt::format("{} added to the brand kit", added->name) : without_stop(added.error().message));
        page.kit.reset();
    }
    if (asked.rename_colour) {
        for (const auto& c : listing.colours) {
            if (c.id == asked.rename_colour->first) {
                say_failure(kit::set_colour(k, c.id, asked.rename_colour->second, c.hex));
            }
        }
        page.kit.reset();
    }
    if (asked.remove_colour) {
        say_failure(kit::remove_colour(k, *asked.remove_colour));
        page.kit.reset();
    }
    if (asked.rename_file) {
        say_failure(kit::rename(k, asked.rename_file->first, asked.rename_file->second));
        page.kit.reset();
    }
    if (asked.remove_file) {
        say_failure(kit::remove(k, *asked.remove_file));
        page.kit.reset();
    }
    if (asked.use) {
        if (const auto file = kit::find(listing.files, asked.use->first)) {
            (void)use_brand_file(host, state, k, *file, asked.use->second);
        }
    }
    if (asked.reveal) {
        host.dialogs.reveal(k.folder);
    }
    if (asked.upload) {
        const auto& s = *std::find_if(sections().begin(), sections().end(),
                                      [&](const Section& x) { return x.kind == *asked.upload; });
        const auto paths = host.dialogs.ask({kavro_os::dialogs::Kind::OpenMany,
                                             "Upload to the brand kit",
                                             {{std::string(s.filter_name), s.extensions}},
                                             ""});
        if (!paths.empty()) {
            const auto [added, refusals] = add_files(k, s.kind, paths);
            if (const std::string words = upload_words(added, refusals); !words.empty()) {
                state.say(words);
            }
            page.kit.reset();
        }
    }
}

}  // namespace

kit::BrandKit kit_of(const fs::path& data) {
    const auto folder = kavro_core::presets_folder::open(data);
    return {folder.folder / "brand", kavro_core::presets_folder::state(folder).present};
}

const std::vector<Section>& sections() {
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
    ui.kit = kit::list(k);
    show_brand_colours(*ui.kit);
}

void show_brand_colours(const kit::KitList& listing) {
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
    const auto hex = text::colour::take_brand_add();
    if (!hex) {
        return;
    }
    const kit::BrandKit k = kit_of(host.project.data_folder());
    const auto added = add_colour(k, *hex);
    state.say(added ? fmt::format("{} added to the brand kit", added->name) : without_stop(added.error().message));
    refresh(page, k);
}

kit::Said<kit::BrandColour> add_colour(const kit::BrandKit& k, std::string_view hex) {
    const auto colours = k.ok ? kit::list(k).colours : std::vector<kit::BrandColour>{};
    std::size_t n = colours.size() + 1;
    const auto taken = [&](std::size_t m) {
        const std::string name = fmt::format("Colour {}", m);
        return std::any_of(colours.begin(), colours.end(), [&](const kit::BrandColour& c) { return c.name == name; });
    };
    while (taken(n)) {
        ++n;
    }
    const auto first = hex.find_first_not_of(" \t\r\n");
    const std::string trimmed = first == std::string_view::npos
                                    ? std::string()
                                    : std::string(hex.substr(first, hex.find_last_not_of(" \t\r\n") - first + 1));
    return kit::set_colour(k, std::nullopt, fmt::format("Colour {}", n), trimmed);
}

std::pair<std::size_t, std::vector<std::string>> add_files(const kit::BrandKit& k, kit::BrandKind kind,
                                                           const std::vector<fs::path>& paths) {
    std::size_t added = 0;
    std::vector<std::string> said;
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
        request.bytes = std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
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
    return fmt::format("{}", fmt::join(lines, " \u00B7 "));
}

std::optional<fs::path> named_copy(const kit::BrandKit& k, const kit::BrandFile& file) {
    std::error_code ec;
    const fs::path folder =
        fs::temp_directory_path(ec) / fmt::format("kavro-brand-{}-{}", kavro_os::process_id(), file.id);
    fs::create_directories(folder, ec);
    if (ec) {
        return std::nullopt;
    }
    std::string name = file.name;
    std::replace_if(
        name.begin(), name.end(), [](char c) { return c == '/' || c == ':' || c == '\\'; }, '-');
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (!lower.ends_with("." + file.ext)) {
        name += "." + file.ext;
    }
    const fs::path copy = folder / name;
    fs::copy_file(kit::path_of(k, file), copy, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        return std::nullopt;
    }
    return copy;
}

bool use_brand_file(const Services& host, Session& state, const kit::BrandKit& k, const kit::BrandFile& file,
                    UsePlace place) {
    std::error_code ec;
    if (!fs::is_regular_file(kit::path_of(k, file), ec)) {
        state.say("This file is not in the brand kit.");
        return false;
    }
    const auto copy = named_copy(k, file);
    if (!copy) {
        return false;
    }
    auto read = host.project.read_one(*copy);
    if (read.visuals.empty()) {
        for (const auto& f : read.failed) {
            state.say(fmt::format("{}: {}", f.name, f.sentence));
        }
        return false;
    }
    read.visuals.resize(1);
    auto visual = read.visuals.front();
    const double photo = kavro_editor::prefs::edit_settings(host.prefs.prefs()).photo_seconds;
    state.add_read(std::move(read), false, photo);
    if (!kavro_core::model::is_own(state.doc.project)) {
        return false;
    }
    const std::optional<std::size_t> at = place == UsePlace::Start ? std::optional<std::size_t>(0) : std::nullopt;
    return state.add_to_own_video({std::move(visual)}, at, photo);
}

void kit_view(const Services& host, const ui::Ui& ui, const tokens::Ed& ed, const Rect& rect, Session& state,
              YoursUi& page, TextUi& text_ui) {
    const kit::BrandKit k = kit_of(host.project.data_folder());
    if (!page.kit) {
        refresh(page, k);
    }
    const ui::Scroll scroll = ui::begin_scroll(ui, "yours-kit", rect);
    const float x = rect.min_x + 14;
    const float width = rect.width() - 28;
    float y = scroll.top + 12;
    Asked asked;
    if (!page.kit->ok) {
        widgets::text(scroll.ui, widgets::LEFT_CENTER, "Couldn't find the presets folder", fonts::sf(400, 12),
                      ed.text_muted, x, y + 10, 0);
        ui::end_scroll(40);
        return;
    }
    widgets::text(scroll.ui, widgets::LEFT_CENTER, "Your logos, colours and music for every project",
                  fonts::sf(400, 12), ed.text_muted, x, y + 10, width);
    y += 28;
    std::vector<std::string_view> chips = {"All", "Colours"};
    for (const auto& s : sections()) {
        chips.push_back(s.chip);
    }
    const theme::Palette p = theme::Palette::of(host.prefs.prefs().night);
    if (const auto picked = widgets::pills(scroll.ui, p, chips, page.kit_chip, "yours-kit-chip", x, y).clicked) {
        page.kit_chip = *picked;
    }
    y += 34 + 12;
    if (page.kit_chip <= 1) {
        y += colours_section(scroll.ui, ed, p, page, text_ui, x, y, width, asked);
    }
    const bool own = kavro_core::model::is_own(state.doc.project);
    for (std::size_t n = 0; n < sections().size(); ++n) {
        if (page.kit_chip == 0 || page.kit_chip == n + 2) {
            y += file_section(scroll.ui, ed, p, page, sections()[n], n, own, x, y, width, asked);
        }
    }
    widgets::text(scroll.ui, widgets::LEFT_CENTER, fmt::format("Kept in {}", k.folder.parent_path().string()),
                  fonts::sf(400, 11.5f), ed.text_muted, x, y + 13, width - 120);
    asked.reveal = head_button(scroll.ui, ed, "reveal", os::REVEAL_LABEL, "folder-open", x + width, y, true);
    y += 26 + 20;
    ui::end_scroll(y - scroll.top);
    carry_out(host, state, page, k, std::move(asked));
}

}  // namespace kavro_editor::editor::yours
