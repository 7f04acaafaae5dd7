/*
 * Builds the caption library, with its templates, animations and font metadata, from library items
 * or from a folder of JSON files. CaptionLibrary::of gathers fonts first, because lab templates
 * are resolved against them, and then reads animations and captions, skipping items that cannot be
 * read. Templates and animations are held by shared pointers, so the lists and the lookup by id
 * refer to the same objects. Looking up an unknown id gives the plain template, so callers get a
 * usable look either way.
 */
#include "kavro_text/captions/templates.h"

#include "kavro_core/json.h"
#include "kavro_core/library/captions.h"
#include "kavro_core/text.h"
#include "kavro_os/fs.h"
#include "kavro_text/captions/lab_styles.h"

#include <boost/json.hpp>

#include <algorithm>
#include <array>

namespace kavro_text::captions::templates {
namespace {

namespace js = boost::json;
using namespace types;

CaptionTemplate make_plain() {
    CaptionTemplate t;
    t.id = "plain";
    t.name = "Plain";
    t.about = "White words";
    t.text.font_family = "Montserrat";
    t.text.font_weight = 800;
    t.text.size_vmin = 6;
    t.text.word_spacing_em = 0.08;
    t.text.line_height = 1.15;
    t.text.fill = "#FFFFFF";
    t.text.stroke = TextStroke{"#000000", 0.08};
    t.layout = paging::plain_layout();
    t.position.wide = Place{82, 80, std::nullopt};
    t.position.tall = Place{66, 86, std::nullopt};
    return t;
}

template <std::size_t N>
bool one_of(std::optional<std::string_view> s, const std::array<std::string_view, N>& values) {
    // An absent value matches nothing.
    return s && std::find(values.begin(), values.end(), *s) != values.end();
}

std::optional<CaptionTemplate> lab_template_of(std::string_view style_id, std::string_view item_name,
                                               const js::value& data, const FontTable& fonts) {
    const auto parts = kavro_core::library::captions::lab_style_parts_of(data);
    // The id inside the data has to agree with the item's own id, or the item is refused.
    if (parts.style == nullptr || parts.id != style_id) return std::nullopt;
    constexpr std::array<std::string_view, 5> FAMILIES{"pop", "tech", "social", "trending", "editorial"};
    // An unknown or missing family falls back to "pop", and a style without a name takes the
    // item's name.
    auto clean = lab_styles::sanitize_lab_style(*parts.style, style_id, parts.name.value_or(item_name),
                                                one_of(parts.family, FAMILIES) ? *parts.family : "pop");
    if (!clean) return std::nullopt;
    constexpr std::array<std::string_view, 4> SOURCES{"wordwren", "lexora", "custom", "quillmotion"};
    if (one_of(parts.source, SOURCES)) clean->source = *parts.source;
    // Cleared first, so notes can come only from the item's parts, cut to 1000 UTF-16 units.
    clean->notes.reset();
    if (parts.notes) clean->notes = kavro_core::text::utf16_prefix(*parts.notes, 1000);
    const auto font_family = kavro_core::library::captions::props_font_family(clean->props);
    // A font the table does not hold is no failure: the template is then made without font
    // metadata.
    const auto meta = fonts.find(font_family ? std::string(*font_family) : std::string{});
    return lab_styles::template_of(*clean, meta != fonts.end() ? std::optional(meta->second) : std::nullopt);
}

// A font item's metadata: its family and the numeric weights it lists.
std::optional<std::pair<std::string, fonts::FontMeta>> font_meta_of(const js::value& data) {
    const auto parts = kavro_core::library::captions::font_parts_of(data);
    if (!parts.family) return std::nullopt;
    fonts::FontMeta meta;
    // Entries that are not numbers are skipped, and a font with no weights at all is still
    // accepted.
    if (parts.weights != nullptr)
        for (const auto& e : *parts.weights)
            if (e.is_number()) meta.weights.push_back(e.to_number<double>());
    meta.variable = parts.variable;
    meta.rtl = parts.rtl;
    return std::pair{std::string(*parts.family), std::move(meta)};
}

}  // namespace

const TemplatePtr& plain_template() {
    // Made on the first call and kept until the program ends, so the returned reference stays
    // valid and find can hand it out from any library.
    static const TemplatePtr plain = std::make_shared<const CaptionTemplate>(make_plain());
    return plain;
}

std::optional<CaptionTemplate> caption_template_of(std::string_view app_id, std::string_view name,
                                                   const js::value& data, const FontTable& fonts) {
    // The prefix is four characters long: "lab:neon" is looked up as "neon".
    if (app_id.starts_with("lab:")) return lab_template_of(app_id.substr(4), name, data, fonts);
    const auto parts = kavro_core::library::captions::template_parts_of(data);
    if (parts.template_value == nullptr || parts.id != app_id) return std::nullopt;
    // All three sections must be present before the template is read.
    if (parts.text == nullptr || parts.layout == nullptr || parts.position == nullptr) return std::nullopt;
    return read_template(*parts.template_value);
}

CaptionLibrary CaptionLibrary::of(const std::vector<ItemRef>& items) {
    CaptionLibrary lib;
    // Fonts need a pass of their own: a caption may come before its font in the list, and would
    // otherwise be built without the font's weights.
    for (const ItemRef& item : items) {
        if (item.kind != "font" || item.data == nullptr) continue;
        // When a family occurs twice, the later item wins.
        if (auto meta = font_meta_of(*item.data)) lib.fonts_.insert_or_assign(std::move(meta->first), meta->second);
    }
    for (const ItemRef& item : items) {
        if (item.kind == "animation" && item.app_id && item.data != nullptr &&
            item.app_id->starts_with(anims::ANIM_ITEM_PREFIX)) {
            if (auto def = anims::anim_def_of(*item.app_id, *item.data)) {
                // This copy has to be made before the next line moves the definition away.
                lib.anims_.insert_or_assign(def->id, *def);
                auto shared = std::make_shared<const anims::AnimDef>(std::move(*def));
                lib.anims_by_type_[shared->type].push_back(std::move(shared));
            }
            continue;
        }
        // Captions of any other origin are left out of this library.
        if (item.kind != "caption" || item.origin != "builtin" || !item.app_id || item.data == nullptr) continue;
        auto t = caption_template_of(*item.app_id, item.name, *item.data, lib.fonts_);
        if (!t) continue;
        auto shared = std::make_shared<const CaptionTemplate>(std::move(*t));
        // The map takes a copy of the pointer first; the push below then gives the local one away.
        lib.by_id_[shared->id] = shared;
        lib.templates_.push_back(std::move(shared));
    }
    // Runs last because it needs the finished map to find the new ids.
    lib.take_former_ids();
    return lib;
}

// Templates of the program's own library that were renamed keep answering to the id they went by, so a project
// saved with it keeps its look; a data folder that still holds the item under its old id shows it once.
void CaptionLibrary::take_former_ids() {
    static constexpr std::pair<std::string_view, std::string_view> FORMER[] = {{"cap-bold-pop", "bold-pop"}};
    for (const auto& [former, now] : FORMER) {
        const auto it = by_id_.find(std::string(now));
        // Without the renamed template there is nothing to point the old id at, so an item under
        // the old id is left as it is.
        if (it == by_id_.end()) continue;
        std::erase_if(templates_, [&](const TemplatePtr& t) { return t->id == former; });
        // Both ids now lead to one template, so looking up "cap-bold-pop" returns a template whose
        // own id is "bold-pop".
        by_id_[std::string(former)] = it->second;
    }
}

CaptionLibrary CaptionLibrary::from_folder(const std::filesystem::path& folder) {
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    // A folder that cannot be opened gives an empty list through the error code, and so an empty
    // library.
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        if (e.path().extension() == ".json") files.push_back(e.path());
    // Directory order is unspecified; sorting keeps the order of the templates the same from run
    // to run.
    std::sort(files.begin(), files.end());
    std::vector<js::value> data;
    std::vector<std::string> ids;
    for (const auto& f : files) {
        const auto text = kavro_os::read_all(f.string());
        // An unreadable or malformed file is skipped without stopping the rest. Both vectors grow
        // together, so an index means the same file in each.
        if (!text) continue;
        auto v = kavro_core::json::parse(*text);
        if (!v) continue;
        data.push_back(std::move(*v));
        ids.push_back(f.stem().string());
    }
    std::vector<ItemRef> items;
    // Made in a second loop because the items point into data and ids, and growing those vectors
    // would leave the pointers dangling. Each file is an animation or a caption, so a library made
    // from a folder has no fonts.
    for (std::size_t i = 0; i < data.size(); ++i)
        items.push_back(ItemRef{std::string_view(ids[i]).starts_with(anims::ANIM_ITEM_PREFIX) ? "animation" : "caption",
                                ids[i], "builtin", &data[i], std::string_view(ids[i])});
    return of(items);
}

double CaptionLibrary::nearest_weight(std::string_view family, bool italic, double wanted) const {
    return fonts::nearest_weight_in(&fonts_, family, italic, wanted);
}

const std::vector<AnimPtr>& CaptionLibrary::anims_by_type(std::string_view type) const {
    // Gives an unknown type an empty list that outlives the call, since the result is a reference.
    static const std::vector<AnimPtr> none;
    const auto it = anims_by_type_.find(std::string(type));
    return it != anims_by_type_.end() ? it->second : none;
}

const TemplatePtr& CaptionLibrary::find(std::string_view id) const {
    const auto it = by_id_.find(std::string(id));
    return it != by_id_.end() ? it->second : plain_template();
}

}  // namespace kavro_text::captions::templates
