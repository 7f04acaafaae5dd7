// The caption template library: templates taken from content-library items, with the built-in plain template as
// the answer for any id it does not hold. Immutable once built; templates are shared read-only handles.
#pragma once

#include "kavro_text/captions/anims/defs.h"
#include "kavro_text/captions/fonts.h"
#include "kavro_text/captions/types.h"

#include <boost/json/value.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kavro_text::captions::templates {

using TemplatePtr = std::shared_ptr<const types::CaptionTemplate>;
using AnimPtr = std::shared_ptr<const anims::AnimDef>;

/// A borrowed view of one content-library item.
struct ItemRef {
    std::string_view kind;  ///< "caption" and "animation" items are read; others are ignored here
    std::string_view name;
    std::string_view origin;  ///< only "builtin" caption items are taken
    const boost::json::value* data = nullptr;
    std::optional<std::string_view> app_id;
};

/// The built-in plain template ("plain"): bold white words with a thin black outline, low in the frame.
[[nodiscard]] const TemplatePtr& plain_template();

using fonts::FontTable;

/// The template of one item. A "lab:" app id names an animated style: its data must be {"style": {...}} with an
/// "id" equal to the rest of the app id, and the style is cleaned and made into a template (its name, when it
/// has none, is the item's `name`; its weight is chosen from `fonts`). Any other item's data must be
/// {"template": {...}} with an "id" equal to the item's app id and "text", "layout" and "position" objects, and
/// the template must read whole. Nothing otherwise.
[[nodiscard]] std::optional<types::CaptionTemplate> caption_template_of(std::string_view app_id, std::string_view name,
                                                                        const boost::json::value& data,
                                                                        const FontTable& fonts);

class CaptionLibrary {
  public:
    CaptionLibrary() = default;
    /// The library of these items, in order: a later template with the same id wins. Font items give their
    /// metadata to every animated style, wherever they stand. Items that do not qualify are left out silently.
    [[nodiscard]] static CaptionLibrary of(const std::vector<ItemRef>& items);
    /// Every caption item in a folder of item files ("{app id}.json", each holding the item's data), read in name
    /// order; files of "anim:caption:" ids are animation items. Unreadable files are left out. A missing folder
    /// gives an empty library.
    [[nodiscard]] static CaptionLibrary from_folder(const std::filesystem::path& folder);

    /// The template with this id (or an id a renamed template of the program's own went by), or the plain template.
    [[nodiscard]] const TemplatePtr& find(std::string_view id) const;
    /// Every accepted template in item order (duplicates included; an item under a renamed template's former id is
    /// left out when the template is there under its new one).
    [[nodiscard]] const std::vector<TemplatePtr>& templates() const { return templates_; }
    /// The caption animation definitions by id (a later item with the same id wins).
    [[nodiscard]] const anims::AnimDefs& animations() const { return anims_; }
    /// Every accepted animation definition of one slot type ("in", "out", "loop" or "word") in the order their
    /// items came, a repeated id each time it came; empty for a type without any.
    [[nodiscard]] const std::vector<AnimPtr>& anims_by_type(std::string_view type) const;
    /// The metadata of the font items (a later item with the same family wins).
    [[nodiscard]] const FontTable& fonts() const { return fonts_; }
    /// The weight to draw `family` with when `wanted` is asked for, from its metadata when the library has some.
    [[nodiscard]] double nearest_weight(std::string_view family, bool italic, double wanted) const;

  private:
    void take_former_ids();

    std::vector<TemplatePtr> templates_;
    std::unordered_map<std::string, TemplatePtr> by_id_;
    anims::AnimDefs anims_;
    std::unordered_map<std::string, std::vector<AnimPtr>> anims_by_type_;
    FontTable fonts_;
};

}  // namespace kavro_text::captions::templates
