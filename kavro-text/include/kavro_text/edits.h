// Changing text recipes: one requested change (`TextPatch`) merged into a recipe in a fixed order, styled spans
// moved with an edit of the words and styled over a selection, the saved style of a recipe, and the one find
// and replace of words that titles and captions share. Every function is pure; JSON objects keep their key order
// (a set key keeps its place, a new key is appended, a removed key takes the last key into its place).
#pragma once

#include "kavro_text/model.h"

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_text::edits {

/// A change of one style field of a selection: unset leaves the field as it is; set to none clears it (the
/// words fall back to the title's own style); set to a value puts that value there.
template <class T>
using FieldChange = std::optional<std::optional<T>>;

/// The change a selection gets: each field that is set is put on (or cleared from) every unit of the range; the
/// other fields of the spans there stay.
struct SpanPatch {
    FieldChange<std::string> color;  ///< "#rrggbb"
    FieldChange<double> scale;
    FieldChange<std::string> font;
    FieldChange<bool> bold;
    FieldChange<bool> italic;
    FieldChange<bool> underline;
    bool operator==(const SpanPatch&) const = default;
};

/// A patch clearing all six style fields.
[[nodiscard]] SpanPatch clear_span_style();

/// The spans with `patch` put on the units from `start` up to `end` of a text of `units` UTF-16 units, normalised.
[[nodiscard]] std::vector<model::TextSpan> apply_span_style(const std::vector<model::TextSpan>& spans,
                                                            std::size_t start, std::size_t end, const SpanPatch& patch,
                                                            std::size_t units);

/// The style every unit from `start` up to `end` shares: a field is set only where each unit of the range has the
/// same value (start and end of the result are 0); for an empty range, the style of the unit at `start`.
/// `spans` are normalised (sorted, disjoint).
[[nodiscard]] model::TextSpan selection_style(const std::vector<model::TextSpan>& spans, std::size_t start,
                                              std::size_t end);

/// The spans of `before` moved to `after`: the common start and end of the two texts keep their styles, a span
/// reaching into the changed middle keeps covering what replaced it, a span wholly inside it goes.
[[nodiscard]] std::vector<model::TextSpan> spans_after_edit(std::string_view before, std::string_view after,
                                                            const std::vector<model::TextSpan>& spans);

/// The JSON form of a span: "start", "end", then the style fields that are set.
[[nodiscard]] boost::json::value span_value(const model::TextSpan& span);

/// A look of the library picked for a recipe.
struct LookEntry {
    std::string id;
    boost::json::value look;
    boost::json::value typography;  ///< an object of typography keys set over the recipe's (null values kept)
};

enum class SpanChange : std::uint8_t { Unchanged, Cleared, Set };

/// One requested change of a text recipe; every field left unset changes nothing.
struct TextPatch {
    std::optional<LookEntry> look_entry;
    std::optional<boost::json::value> saved_style;  ///< {"typography", "look", optional "bubble"}
    std::optional<boost::json::value> preset_look;  ///< a built-in style's look object
    std::optional<std::string> text;
    std::optional<boost::json::object> typography;  ///< keys to set; a null value removes the key
    std::optional<std::string> fill;                ///< a solid fill colour
    SpanChange spans_change = SpanChange::Unchanged;
    std::vector<model::TextSpan> spans;                ///< the new spans when `spans_change` is `Set`
    std::optional<std::optional<std::string>> bubble;  ///< set: the bubble kind, or none to remove it
    std::optional<boost::json::value> in, loop, out;   ///< a motion slot; null removes it
    std::optional<boost::json::object> look_values;    ///< look keys to set; a null value removes the key
};

/// The recipe with the patch merged in the order of `TextPatch`'s fields.
[[nodiscard]] boost::json::value patched_lab(const boost::json::value& recipe, const TextPatch& patch);

/// The saved style of a recipe: {"typography" without "fontSize", "look", and "bubble" when it has one}.
[[nodiscard]] boost::json::value style_of(const boost::json::value& recipe);

/// Recipe `mate` in the style of `source`, as a title takes the style of another on its track: the source's
/// typography with the mate's own "fontSize" (96 when it has none), the source's look (an empty one when it has
/// none), and the source's "lookId" and "bubble" in place of the mate's, each only when the source has it. The
/// mate's words and every other key stay.
[[nodiscard]] boost::json::value track_style(const boost::json::value& mate, const boost::json::value& source);

/// Whether letter case counts when finding words.
enum class MatchCase : std::uint8_t { No, Yes };

/// Where `find` occurs in `text`, as offsets in UTF-16 code units, left to right without overlaps; none for an
/// empty `find`. Without `MatchCase::Yes` both are compared in full Unicode lower case ("É" finds "é"), except in a
/// text whose lower case has another length in UTF-16 units (one holding "İ"), which is compared as it is so that
/// the offsets stay those of the text.
[[nodiscard]] std::vector<std::size_t> positions(std::string_view text, std::string_view find, MatchCase match);

/// The text with every occurrence of `find` replaced, and how many there were. With `only_at`, only the occurrence
/// starting at that UTF-16 offset is replaced.
struct Replaced {
    std::string text;
    std::size_t count = 0;
};
[[nodiscard]] Replaced replace_all(std::string_view text, std::string_view find, std::string_view with, MatchCase match,
                                   std::optional<std::size_t> only_at = {});

/// The recipe with its words replaced and its styled spans moved replacement by replacement; none when the
/// words do not occur, or when the new words would be blank or longer than a title holds. With `only_at`, only the
/// occurrence starting at that UTF-16 offset is replaced.
[[nodiscard]] std::optional<boost::json::value> replaced_recipe(const boost::json::value& recipe, std::string_view find,
                                                                std::string_view with, MatchCase match,
                                                                std::optional<std::size_t> only_at = {});

}  // namespace kavro_text::edits
