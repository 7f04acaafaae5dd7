// The content library's text looks, text motions and text templates as typed entries: reading them from library
// items (items of the wrong shape give nothing), the category chips of the panels and the filter by category and
// typed search. Nothing is ever written back; every function is pure.
#pragma once

#include <boost/json/value.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_text::registry {

/// A text look of the library.
struct LookPreset {
    std::string id;
    std::string name;
    std::string kind;      ///< "effect" or "style"
    std::string category;  ///< one of the look category ids
    std::string family;    ///< at most 60 UTF-16 code units
    std::vector<std::string> tags;
    bool trending = false;
    std::string description;                       ///< at most 400 UTF-16 code units
    std::optional<boost::json::value> typography;  ///< an object without "fontSize"
    boost::json::value look;
    std::optional<std::string> sample;   ///< at most 40 UTF-16 code units
    std::optional<std::string> preview;  ///< a backdrop name
    bool operator==(const LookPreset&) const = default;
};

/// A text motion of the library.
struct MotionEntry {
    std::string id;     ///< without the "anim:text:" prefix of the item id
    std::string phase;  ///< "in", "out", "loop" or empty
    std::string name;
    std::string category = "basic";
    std::string target = "object";
    std::vector<std::string> tags;
    std::string description;
    boost::json::value motion;  ///< the whole motion object
    bool operator==(const MotionEntry&) const = default;
};

/// A text template of the library.
struct TemplateEntry {
    std::string id;
    std::string name;
    std::string category;  ///< one of the template category ids
    std::vector<std::string> tags;
    std::string description;
    std::optional<std::string> preview;
    boost::json::value scene;
    bool operator==(const TemplateEntry&) const = default;
};

/// One category chip: id, display label and the number of entries in it.
struct Category {
    std::string id;
    std::string label;
    std::size_t count = 0;
    bool operator==(const Category&) const = default;
};

/// The look of a library item of kind "text"; none when the item is not a readable look of a known category.
[[nodiscard]] std::optional<LookPreset> look_preset_of(std::string_view id, std::string_view name,
                                                       std::string_view category, const boost::json::value& definition);
/// The motion of a library item of kind "animation" whose id is "anim:text:" and the motion's id; none when the
/// item is not a complete text motion.
[[nodiscard]] std::optional<MotionEntry> motion_entry_of(std::string_view id, const boost::json::value& definition);
/// The template of a library item of kind "template"; none when the item is not a template of a known category.
[[nodiscard]] std::optional<TemplateEntry> template_entry_of(std::string_view id, std::string_view name,
                                                             const boost::json::value& definition);

/// The text templates that ship with the program (titles, a lower third, intros and endings), read like library
/// items; a library template of the same id takes the place of one of them.
[[nodiscard]] const std::vector<TemplateEntry>& builtin_templates();

/// "all" with every entry, "trending" when any preset is, then each look category that has entries, in order.
/// `waiting` are the categories of the library's items not on this computer, one an item: "all" counts them too,
/// and each known category some of them have counts them (and is listed, in table order after the others, when no
/// entry has it); unknown categories count only under "all".
[[nodiscard]] std::vector<Category> look_categories(const std::vector<LookPreset>& presets,
                                                    const std::vector<std::string_view>& waiting = {});
/// "all", then each motion category that has entries, in order; unknown categories count only under "all".
/// `waiting` as for `look_categories`.
[[nodiscard]] std::vector<Category> motion_categories(const std::vector<MotionEntry>& entries,
                                                      const std::vector<std::string_view>& waiting = {});
/// "all", then each template category that has entries, in order. `waiting` as for `look_categories`.
[[nodiscard]] std::vector<Category> template_categories(const std::vector<TemplateEntry>& entries,
                                                        const std::vector<std::string_view>& waiting = {});

/// True when every white-space separated word of the query occurs in the non-empty fields joined by single
/// spaces, both lower-cased, decomposed (NFKD) and stripped of combining diacritical marks. An empty query matches.
[[nodiscard]] bool matches_query(std::string_view query, const std::vector<std::string>& fields);

/// The presets of a category ("all" every one, "trending" the trending ones) matching the query, in input order.
[[nodiscard]] std::vector<const LookPreset*> filter_looks(const std::vector<LookPreset>& presets,
                                                          std::string_view category, std::string_view query);
[[nodiscard]] std::vector<const MotionEntry*> filter_motions(const std::vector<MotionEntry>& entries,
                                                             std::string_view category, std::string_view query);
[[nodiscard]] std::vector<const TemplateEntry*> filter_templates(const std::vector<TemplateEntry>& entries,
                                                                 std::string_view category, std::string_view query);

/// The text cut to its first `max` UTF-16 code units; a surrogate pair split by the cut becomes U+FFFD.
[[nodiscard]] std::string cut(std::string_view text, std::size_t max);
/// The first 20 strings of a JSON array (other elements skipped); empty for anything else.
[[nodiscard]] std::vector<std::string> words(const boost::json::value* value);

}  // namespace kavro_text::registry
