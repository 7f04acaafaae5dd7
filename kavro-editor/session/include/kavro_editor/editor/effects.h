#pragma once
// Names of effects as people see them.

#include <string>
#include <string_view>

namespace kavro_editor::editor::effects {

/// The shown name of an effect id: the kept library effect's title, else the engine preset's name. Otherwise the
/// name is made of the id's words: a "qm:" or "dl:" prefix dropped, split at "-", each word's first letter upper
/// case, joined by spaces ("warm-glow" gives "Warm Glow"); "the effect" when no word is left.
[[nodiscard]] std::string effect_name(std::string_view id);
/// The word with its first character in upper case (the full mapping: "ß" becomes "SS"); invalid UTF-8 unchanged.
[[nodiscard]] std::string capitalised(std::string_view word);

}  // namespace kavro_editor::editor::effects
