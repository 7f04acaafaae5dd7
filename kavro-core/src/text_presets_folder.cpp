/*
 * Carries text presets and the new title style between the preferences' text lists and a separate
 * object of lists. entries_of writes that object, and taken_in lays one over a copy of the
 * preferences. Both write presets through text_preset_value, so the two sides share one form.
 */
#include "kavro_core/text_presets_folder.h"

#include "kavro_core/preferences.h"

#include <limits>
#include <string>
#include <utility>

namespace kavro_core::text_presets_folder {

namespace prefs = kavro_core::preferences;

json::Object entries_of(const json::Value& text_lists) {
    json::Array presets;
    for (const auto& style : prefs::saved_styles_of(text_lists, std::numeric_limits<std::size_t>::max())) {
        presets.push_back(prefs::text_preset_value(style));
    }
    json::Object out;
    // Written even when there are no presets, while the new title key appears just when a style is
    // set.
    out[TEXT_PRESETS_KEY] = std::move(presets);
    if (auto style = prefs::new_title_style_of(text_lists)) {
        out[TEXT_NEW_TITLE_KEY] = prefs::text_preset_value(
            {std::string(prefs::NEW_TITLE_ID), std::string(prefs::NEW_TITLE_NAME), std::move(*style)});
    }
    return out;
}

json::Object taken_in(const json::Value& text_lists, const json::Object& lists) {
    // Starting from a copy keeps the other keys; a value that is no object counts as empty.
    json::Object out = text_lists.is_object() ? text_lists.get_object() : json::Object();
    if (const json::Value* kept = lists.if_contains(TEXT_PRESETS_KEY); kept != nullptr && kept->is_array()) {
        json::Array presets;
        // Stays true for an empty array, which therefore replaces the preferences' list with an
        // empty one.
        bool reads = true;
        for (const auto& v : kept->get_array()) {
            const auto preset = prefs::text_preset_of(v);
            reads = reads && preset.has_value();
            if (preset) presets.push_back(prefs::text_preset_value(*preset));
        }
        // A list is taken whole or not at all: one element that does not read leaves the preferences' list.
        if (reads) {
            out["presets"] = std::move(presets);
            // Goes together with the write above, so a refused list leaves both keys as they were.
            out.erase("savedStyles");
        }
    }
    if (const json::Value* kept = lists.if_contains(TEXT_NEW_TITLE_KEY)) {
        // Judged apart from the presets: a title style that does not read is skipped without
        // undoing a list already taken.
        if (const auto preset = prefs::text_preset_of(*kept)) out["newTitle"] = prefs::text_preset_value(*preset);
    }
    return prefs::text_lists_in_order(std::move(out));
}

}  // namespace kavro_core::text_presets_folder
