#pragma once
// The top of a title's Text page: the words box, and, while words are selected in it, the box giving the selected
// run its own colour, font, size, bold, italic and underline. Words are written to the title's "text" when the box
// loses the focus or Enter is pressed; a selection style writes the typed words with the new spans in one step.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/text/panel.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"
#include "kavro_text/edits.h"
#include "kavro_text/model.h"

namespace kavro_editor::editor::text::words {

/// The colour a title's words are drawn in: its solid fill, white for any other fill.
[[nodiscard]] std::string fill_colour(const kavro_text::model::TextLook& look);

/// The UTF-16 code units of the first `chars` characters (code points) of `text`.
[[nodiscard]] std::size_t units_of_chars(std::string_view text, std::size_t chars);

/// The words typed into the box for title `item` while they differ from its words and are not blank, as a patch
/// the player can show before they are written; none otherwise.
[[nodiscard]] std::optional<kavro_text::edits::TextPatch> typing_patch(
    const TitleDraft& draft, const kavro_text::model::GlyphworksGraphic& item);

/// What the player shows of the draft before anything is written: the selection in a font hovered in its font
/// list (over the typed words), else `typing_patch`.
[[nodiscard]] std::optional<kavro_text::edits::TextPatch> shown_patch(const TitleDraft& draft,
                                                                      const kavro_text::model::GlyphworksGraphic& item);

/// Takes the title `id` into the draft when the box holds another layer's words, and follows changes made
/// elsewhere (undo, find and replace) while the box is not being typed in. `typing`: the box holds the focus.
void follow_title(TitleDraft& draft, std::string_view id, const kavro_text::model::GlyphworksGraphic& item,
                  bool typing);

/// The words box of title `id` from (x, y), `w` wide, then the blank-words warning, the selected-text box or the
/// help tip; the height used.
float words_section(const ui::Ui& ui, const tokens::Ed& ed, Session& state, TextUi& tui, std::uint32_t shift_step,
                    std::string_view id, const kavro_text::model::GlyphworksGraphic& item, float x, float y, float w);

}  // namespace kavro_editor::editor::text::words
