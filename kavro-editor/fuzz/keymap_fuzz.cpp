// Arbitrary bytes as the stored keymap of the preferences: reading, cleaning, the problem sentences, every lookup
// and writing must neither crash nor change a keymap that was read back.
#include <cstdint>
#include <cstdlib>

#include "kavro_core/json.h"
#include "kavro_editor/editor/keymap.h"

using kavro_editor::editor::keymap::Keymap;
namespace keymap = kavro_editor::editor::keymap;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto doc = kavro_core::json::parse(text);
    if (!doc) {
        return 0;
    }
    const auto read = keymap::read(*doc);
    if (!read) {
        return 0;
    }
    (void)keymap::problems(*read);
    const Keymap clean = Keymap::clean(*read);
    for (const auto& [id, combos] : read->keys) {
        (void)clean.clashes_of(id);
        (void)clean.label_of(id);
        for (const auto& combo : combos) {
            (void)clean.action_for(combo);
            (void)keymap::combo_label(combo);
            (void)keymap::menu_keys(id, combo);
        }
    }
    const auto again = kavro_core::json::parse(keymap::to_json_text(clean));
    if (!again) {
        std::abort();
    }
    const auto back = keymap::read(*again);
    if (!back || *back != clean || Keymap::clean(*back) != clean) {
        std::abort();
    }
    return 0;
}
