#pragma once
// Word wrap for a text field whose toolkit has none: the field edits a copy of its text in which some spaces are
// line breaks ("soft" breaks). The copy has the text's own length, so the caret, the selection and undo keep their
// offsets; the text itself is the copy with its soft breaks spaces again.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_editor::soft_wrap {

/// The width of a run of text on one line (no line breaks in it).
using Measure = std::function<float(std::string_view)>;

/// A text as a wrapping field shows it.
struct Wrapped {
    std::string shown;              ///< the text with a line break in place of each space it wraps at
    std::vector<std::size_t> soft;  ///< the offsets in `shown` of those breaks, ascending
};

/// `text` wrapped greedily into lines at most `width` wide: a line breaks at its last space that fits (a space that
/// itself does not fit is the break), a word wider than a line stays whole on a line of its own, and the text's
/// own line breaks stay.
[[nodiscard]] Wrapped wrap(std::string_view text, float width, const Measure& measure);

/// The text itself: `shown` with the soft breaks of `w` that it still holds turned back into spaces.
[[nodiscard]] std::string true_text(std::string_view shown, const std::vector<std::size_t>& soft);

/// Whether `w` shows `text`.
[[nodiscard]] bool shows(const Wrapped& w, std::string_view text);

/// Takes in an edit of the shown text: `edited` is the field's text after it. The breaks before and after the
/// changed middle keep their places in the text; a line break in the middle is the person's own; the lines of the
/// paragraphs the edit touched are wrapped again (the shown text keeps `edited`'s length).
void take_edit(Wrapped& w, std::string_view edited, float width, const Measure& measure);

}  // namespace kavro_editor::soft_wrap
