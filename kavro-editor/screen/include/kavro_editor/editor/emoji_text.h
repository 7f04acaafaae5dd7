#pragma once
// Interface text with emoji: the kit draws emoji between the words as pictures, with the painter given here (the
// text library's colour emoji face).

namespace kavro_editor::editor::emoji_text {

/// Gives the kit the text library's emoji painter; every later frame draws emoji in interface text with it.
void install();

}  // namespace kavro_editor::editor::emoji_text
