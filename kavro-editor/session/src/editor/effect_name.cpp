/*
 * Finds a name to show for an effect id: the lab library's title, else the engine preset's name,
 * else words made from the id, so the result is never empty.
 */
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include "kavro_editor/editor/effects.h"
#include "kavro_qm/library.h"
#include "kavro_render/lab/library.h"

namespace kavro_editor::editor::effects {

// The word must not be empty: U8_NEXT reads a byte before it checks the length. A malformed first
// character leaves the word unchanged.
std::string capitalised(std::string_view word) {
    int32_t end = 0;
    UChar32 c = 0;
    U8_NEXT(word.data(), end, static_cast<int32_t>(word.size()), c);
    if (c < 0) {
        return std::string(word);
    }
    std::string first;
    icu::UnicodeString(c).toUpper().toUTF8String(first);
    return first + std::string(word.substr(static_cast<std::size_t>(end)));
}

std::string effect_name(std::string_view id) {
    // The libraries are held for the look-up: one installed meanwhile must not free the entry read.
    if (const auto kept = kavro_render::lab::library(); const auto* effect = kept->effect(id)) {
        if (!effect->title.empty()) {
            return effect->title;
        }
    }
    if (const auto preset = kavro_qm::library::library()->effect(id); preset && !preset->name.empty()) {
        return preset->name;
    }
    if (id.size() >= 3 && (id.starts_with("qm:") || id.starts_with("dl:"))) {
        id.remove_prefix(3);
    }
    std::string name;
    // With qm:soft--glow, the empty word between the dashes is skipped, giving Soft Glow.
    while (!id.empty()) {
        const std::size_t dash = id.find('-');
        const std::string_view word = id.substr(0, dash);
        if (!word.empty()) {
            if (!name.empty()) {
                name += ' ';
            }
            name += capitalised(word);
        }
        // Without this stop, npos + 1 wraps to 0 and the last word would repeat forever.
        if (dash == std::string_view::npos) {
            break;
        }
        id.remove_prefix(dash + 1);
    }
    // An id of only dashes or a bare prefix yields no words.
    return name.empty() ? "the effect" : name;
}

}  // namespace kavro_editor::editor::effects
