#pragma once
// Which content-library items a project document uses: what an edit newly used (`use_counts` of the project before
// and after it, then `uses_between`), and which items and fonts an opened project needs on this computer
// (`used_keys`, `used_font_families`). Pure functions of the project's JSON object; none fails.

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kavro_core/json.h"

namespace kavro_core::library_uses {

/// A library item named by its kind and its app id, the kind first.
using ItemPair = std::pair<std::string, std::string>;

/// Pairs without repeats, in the order of their first addition.
struct Ordered {
    std::vector<ItemPair> pairs;
    /// Appends (kind, id) unless `id` is empty or the pair is already there.
    void add(std::string_view kind, std::string_view id);

  private:
    std::set<ItemPair, std::less<>> seen_;
};

/// The library font id of a font family; none when the library has no such font.
using FontIdOf = std::function<std::optional<std::string>(std::string_view family)>;
/// The font family a CSS font text (a caption's "font") names; none when it names none.
using FamilyOf = std::function<std::optional<std::string>(std::string_view css_font)>;

/// The library uses of a project counted per "kind:id" key, in the order of first use: the main track's
/// transitions, filters and text-mask fonts (gaps left out), the effect clips' effects and filters, the shown
/// caption tracks' templates, looks and fonts, and the layers' filters, text looks, stickers, title fonts and
/// text-mask fonts. The user's own filters ("own:") are not counted.
[[nodiscard]] std::vector<std::pair<std::string, std::uint32_t>> use_counts(const json::Object& project,
                                                                            const FontIdOf& font_id,
                                                                            const FamilyOf& family_of);

/// The (kind, id) of each key of `after` whose count is greater than in `before` (0 when absent there), in
/// `after`'s order; a key without ":" is dropped, and the id may hold further colons.
[[nodiscard]] std::vector<ItemPair> uses_between(const std::vector<std::pair<std::string, std::uint32_t>>& before,
                                                 const std::vector<std::pair<std::string, std::uint32_t>>& after);

/// The library items a project names, each once in the order met: transitions (gaps included), library filters
/// ("qm:", "kavro:" or "dl:"), effects, the shown caption tracks' templates, looks and animations, the titles'
/// looks and text animations, and the clips' animations.
[[nodiscard]] std::vector<ItemPair> used_keys(const json::Object& project);

/// The font families a project's text masks, charts, titles and shown caption tracks use, trimmed, each once
/// (compared without ASCII case; the form met first stays).
[[nodiscard]] std::vector<std::string> used_font_families(const json::Object& project);

/// The caption tracks a project shows: its "captions" object, then the "captions" object of each element of
/// "captionLanguages", keeping those whose "on" is true.
[[nodiscard]] std::vector<const json::Object*> shown_captions(const json::Object& project);

/// The key of an emoji text: its code points in lower-case hexadecimal joined by "_" ("1f44d_1f3fd"); a byte that
/// starts no valid UTF-8 sequence counts as U+FFFD.
[[nodiscard]] std::string emoji_key(std::string_view text);

}  // namespace kavro_core::library_uses
