/*
 * Decides which shelves the caption template list offers and what lies on them. A fixed table
 * gives the order, and the presets shelf is passed over while there are no presets. The open
 * shelf's id is then checked against that list and replaced if it is gone, and the templates are
 * filtered by the same ids.
 */
#include "kavro_editor/editor/captions/shelves.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kavro_editor::editor::captions::shelves {
namespace {

constexpr std::array<Shelf, 8> TABLE = {{
    {YOURS, "Yours", "Yours"},
    {KAVRO, "Kavro", "Kavro"},
    {"trending", "Trending", "Trending & Viral"},
    {"editorial", "Editorial", "Editorial & Film"},
    {"tech", "Clean & Tech", "Clean & Tech"},
    {"pop", "Pop", "Pop & Expressive"},
    {"social", "Social", "Social & Platform"},
    {LOOKS, "Glyphworks", "Glyphworks looks"},
}};

}  // namespace

std::vector<Shelf> template_shelves(bool has_presets) {
    std::vector<Shelf> out;
    for (const Shelf& s : TABLE) {
        if (s.id != YOURS || has_presets) {
            out.push_back(s);
        }
    }
    return out;
}

std::string_view group_of(const kavro_text::captions::types::CaptionTemplate& t) {
    return t.group ? std::string_view(*t.group) : KAVRO;
}

// Falls back in order: the open shelf, the template's own group, then KAVRO, which the table lists
// unconditionally.
std::string repaired(std::string_view open, std::span<const Shelf> listed,
                     std::optional<std::string_view> template_group) {
    const auto has = [&](std::string_view id) {
        return std::any_of(listed.begin(), listed.end(), [&](const Shelf& s) { return s.id == id; });
    };
    if (has(open)) {
        return std::string(open);
    }
    if (template_group && has(*template_group)) {
        return std::string(*template_group);
    }
    return std::string(KAVRO);
}

std::vector<kavro_text::captions::templates::TemplatePtr> on_shelf(
    std::span<const kavro_text::captions::templates::TemplatePtr> all, std::string_view shelf) {
    std::vector<kavro_text::captions::templates::TemplatePtr> out;
    for (const auto& t : all) {
        if (t && group_of(*t) == shelf) {
            out.push_back(t);
        }
    }
    return out;
}

// Tiles stand 8 points apart. At width 260, floor(268 / 84) gives 3 columns of (260 - 16) / 3,
// about 81.3 points; a narrow panel still gets 2.
std::pair<std::size_t, float> grid(float width) {
    const auto columns = std::max<std::size_t>(2, static_cast<std::size_t>(std::floor((width + 8) / 84)));
    const float w = (width - static_cast<float>(columns - 1) * 8) / static_cast<float>(columns);
    return {columns, w};
}

}  // namespace kavro_editor::editor::captions::shelves
