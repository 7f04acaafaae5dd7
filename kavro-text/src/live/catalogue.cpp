// The Text tab's catalogue: the library's text looks, motions, templates and fonts, and the rows of the library's
// index that are not on this computer yet.
#include "kavro_text/live.h"

#include <algorithm>

#include "kavro_core/fsx.h"
#include "kavro_core/library/captions.h"
#include "kavro_core/library/index_items.h"
#include "kavro_core/text.h"
#include "kavro_text/registry.h"

namespace kavro_text::live {

namespace {

namespace lib = kavro_core::library;
using fonts::picker::PickerFont;

// Only what ships with the program is offered; what a user made in a panel is theirs and listed elsewhere.
constexpr std::string_view BUILTIN = "builtin";
constexpr std::string_view TEXT_MOTION = "anim:text:";
constexpr std::string_view CAPTION_MOTION = "anim:caption:";

bool same_ascii_letters(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// The phase a motion's id names after its prefix: up to its first "-", or the whole rest.
std::string phase_of(std::string_view rest) { return std::string(rest.substr(0, rest.find('-'))); }

void add_installed(TextCatalogue& c, std::vector<PickerFont>& found, const lib::KeptItem& item) {
    const std::string_view id = item.app_id ? std::string_view(*item.app_id) : std::string_view(item.name);
    if (item.kind == "text") {
        if (auto look = registry::look_preset_of(id, item.name, item.group, item.data)) {
            c.looks.push_back(std::move(*look));
        }
    } else if (item.kind == "animation") {
        if (auto motion = registry::motion_entry_of(id, item.data)) c.motions.push_back(std::move(*motion));
    } else if (item.kind == "template") {
        if (auto t = registry::template_entry_of(id, item.name, item.data)) c.templates.push_back(std::move(*t));
    } else if (item.kind == "font" && item.origin == BUILTIN && item.app_id) {
        // A font item names its family and the group the picker files it under; items naming the same family
        // are each kept.
        if (const auto family = lib::captions::font_parts_of(item.data).family)
            found.push_back(fonts::picker::library_font(std::string(*family), item.name, item.group, item.data));
    }
}

// An index font not on this computer, unless its family is one the list has already (letter case and the spaces
// around it aside).
void add_index_font(std::vector<PickerFont>& found, const lib::IndexRow& row,
                    std::optional<std::filesystem::path> picture) {
    const auto family = lib::captions::font_parts_of(row.font).family;
    if (!family) return;
    const std::string_view name = kavro_core::text::trim(*family);
    if (name.empty()) return;
    const bool listed = std::any_of(found.begin(), found.end(),
                                    [&](const PickerFont& f) { return same_ascii_letters(f.family, name); });
    if (listed) return;
    PickerFont f = fonts::picker::library_font(std::string(name), row.item.name, row.item.group, row.font);
    f.download = std::make_pair(row.item.app_id, std::move(picture));
    found.push_back(std::move(f));
}

void add_index_row(TextCatalogue& c, std::vector<PickerFont>& found, const lib::IndexRow& row,
                   const lib::Library& library) {
    const std::string& app = row.item.app_id;
    if (!row.shown || row.origin != BUILTIN || app.empty()) return;
    if (library.get(row.kind, app) != nullptr) return;  // on this computer already
    auto picture = lib::preview_of(row.item, library.folder);
    const auto waiting = [&](std::string label) {
        return Waiting{app, row.item.name, std::move(label), row.item.group, picture};
    };
    const std::string_view id = app;
    if (row.kind == "text") {
        if (id.size() <= 2) return;
        if (id.starts_with("fx-")) c.waiting_looks.push_back(waiting("effect"));
        if (id.starts_with("st-")) c.waiting_looks.push_back(waiting("style"));
    } else if (row.kind == "font") {
        add_index_font(found, row, std::move(picture));
    } else if (row.kind == "caption") {
        c.waiting_captions.push_back(waiting({}));
    } else if (row.kind == "template") {
        c.waiting_templates.push_back(waiting({}));
    } else if (row.kind == "animation") {
        if (id.size() > CAPTION_MOTION.size() && id.starts_with(CAPTION_MOTION)) {
            c.waiting_caption_motions.push_back(waiting(phase_of(id.substr(CAPTION_MOTION.size()))));
        } else if (id.size() >= TEXT_MOTION.size() && id.starts_with(TEXT_MOTION)) {
            c.waiting_motions.push_back(waiting(phase_of(id.substr(TEXT_MOTION.size()))));
        }
    }
}

}  // namespace

TextCatalogue catalogue_of(const kavro_core::library::Library& library) {
    TextCatalogue c;
    std::vector<PickerFont> found;
    for (const auto& item : library.items) {
        if (item) add_installed(c, found, *item);
    }
    if (!library.folder.empty()) {
        if (const auto index = kavro_core::fsx::read_json(library.folder / "index.json")) {
            for (const auto& row : lib::index_rows(*index)) add_index_row(c, found, row, library);
        }
    }
    c.fonts = fonts::picker::catalogue_fonts(std::move(found));
    for (const auto& t : registry::builtin_templates()) {
        const bool held = std::any_of(c.templates.begin(), c.templates.end(),
                                      [&](const registry::TemplateEntry& e) { return e.id == t.id; });
        if (!held) c.templates.push_back(t);
    }
    return c;
}

std::vector<const Waiting*> waiting_of(const std::vector<Waiting>& list, std::optional<std::string_view> label,
                                       std::string_view group, std::string_view search) {
    std::vector<const Waiting*> out;
    for (const Waiting& w : list) {
        if (label && w.label != *label) continue;
        if (!group.empty() && group != "all" && w.group != group) continue;
        if (!registry::matches_query(search, {w.name, w.group})) continue;
        out.push_back(&w);
    }
    return out;
}

std::vector<std::string_view> groups_of(const std::vector<const Waiting*>& items) {
    std::vector<std::string_view> out;
    out.reserve(items.size());
    for (const Waiting* w : items) out.emplace_back(w->group);
    return out;
}

}  // namespace kavro_text::live
