#pragma once
// Titles: adding text layers at the playhead and changing them, each as one undo step, with the rules every
// caller shares (the Text tab, the text details panel, keys and the palette). A title is a layer whose visual
// carries a text recipe; every change measures the new recipe with the text world's fonts and refits the layer
// (`kavro_core::edits::live_text::with_live_recipe`), so the title keeps its place and its own scaling. Find and
// replace of words goes over titles and captions through `find_words` and `replace_words`.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kavro_core/json.h"
#include "kavro_editor/editor/media_actions.h"
#include "kavro_editor/editor/session.h"
#include "kavro_text/edits.h"
#include "kavro_text/registry.h"

namespace kavro_editor::editor::titles {

/// The sentence of a title added before the fonts have loaded.
inline constexpr std::string_view FONTS_LOADING = "The fonts are still loading \u2014 try again in a moment.";

/// `n` in base 36, most significant digit first ("0" for 0).
[[nodiscard]] std::string base36(std::uint64_t n);
/// The visual id of a new title: "glyphworks-", the clock in milliseconds and `sequence`, both in base 36.
[[nodiscard]] std::string visual_id(std::uint64_t sequence);

/// The recipe of a plain new title ("Default text") wrapped at 86 % of the project frame's width.
[[nodiscard]] kavro_core::json::Value fresh_default(const Session& s);

/// Where a new title goes: on a layer track (the lowest when none) from a time (the playhead when none).
struct AddAt {
    std::optional<std::uint64_t> lane;
    std::optional<double> time;
};

/// Adds a title holding `recipe` (none: `fresh_default`) as one step "Added a text on Overlay {n}" (through
/// `Session::add_overlay`, which starts titles centred at their measured size), 5 s long, at `at` (in an own video
/// also near its end, running past its pictures), and picks it.
/// `counter` is raised for the visual id. The new layer's id; none when refused (said: fonts still loading, words
/// past the 500 characters a title holds, too many layers or tracks) or when the recipe does not read as a title.
std::optional<std::string> add_text(Session& s, std::optional<kavro_core::json::Value> recipe, std::uint64_t& counter,
                                    AddAt at = {});

/// The sentence of a template that would start less than half a second before the end of the video.
inline constexpr std::string_view NO_TEMPLATE_ROOM = "No room for a template at the playhead";

/// Adds the layers of text template `entry` at the playhead (or from the spot `at` where it was dropped) as one
/// step "Added the {name} template": one layer per scene element, all in one new group, stacked in element order on
/// lanes free over their times, from the lowest (or the spot's lane; a spot without one: above every lane in use);
/// a template longer than the room left is compressed to end with the video. The first title among them is picked.
/// `counter` is raised for the visual ids. The new layers' ids in element order; none when refused (said: fonts
/// still loading, no room there, too many layers or tracks, no element that reads).
std::optional<std::vector<std::string>> add_text_template(Session& s, const kavro_text::registry::TemplateEntry& entry,
                                                          std::uint64_t& counter,
                                                          const std::optional<media_actions::LayerSpot>& at = {});

/// The visual of a title holding `recipe` measured `box`, its id made from `sequence`.
[[nodiscard]] kavro_core::model::Visual title_visual(const kavro_core::json::Value& recipe,
                                                     std::pair<double, double> box, std::uint64_t sequence);
/// The visual of a new title holding `recipe` (for dragging it onto the timeline), `counter` raised; none before
/// the fonts have loaded or when the recipe does not read as a title.
[[nodiscard]] std::optional<kavro_core::model::Visual> new_title_visual(const kavro_core::json::Value& recipe,
                                                                        std::uint64_t& counter);

/// Shows title `id` changed by `patch` in the player, refitted, without changing the project or making an undo
/// step (`Session::layer_preview`); with no patch, or one that leaves no readable title, the stored title again.
void preview_title(Session& s, std::string_view id, const std::optional<kavro_text::edits::TextPatch>& patch);

/// The one undo label of every change of a title.
inline constexpr std::string_view CHANGED_TEXT = "Changed a text";

/// Changes title `id` by `patch` as one step "Changed a text" (ending a preview first); a repeat of the same gesture
/// (`merge_key`) within 1.5 s folds into that step. False when the layer is no title, the new recipe does not read as
/// one (blank or too long words: said), or nothing changed.
bool change_text(Session& s, std::string_view id, const kavro_text::edits::TextPatch& patch,
                 std::optional<std::string_view> merge_key = std::nullopt);

/// The ids of the other titles on the lane of title `id`, in layer order; none when `id` is no title.
[[nodiscard]] std::vector<std::string> track_mates(const Session& s, std::string_view id);

/// Gives every other title on the lane of title `source` the source's typography (each keeping its own font size,
/// 96 when it has none), look, look id and bubble, as one step "Style applied to {n} titles"; their words stay and
/// the source is left as it is. How many titles took it: 0 when `source` is no title, is alone on its lane, the
/// fonts are not loaded, or nothing changed.
std::size_t apply_style_to_track(Session& s, std::string_view source);

/// One place where words were found.
struct Found {
    enum class Kind : std::uint8_t { Title, Caption };
    Kind kind = Kind::Title;
    std::string id;    ///< the layer id of a title; "caption:{n}" for the n-th caption word
    std::string text;  ///< the whole text it was found in
    std::size_t count = 0;
    bool operator==(const Found&) const = default;
};

/// Every title and caption word of the project holding `find`, titles first in layer order.
[[nodiscard]] std::vector<Found> find_words(const Session& s, std::string_view find,
                                            kavro_text::edits::MatchCase match);

/// One occurrence of the words found: in a title layer, or in a caption row of a caption track.
struct Match {
    Found::Kind kind = Found::Kind::Title;
    std::string layer;      ///< the title's layer id
    std::size_t track = 0;  ///< the caption track: 0 the main captions, n the n-th language
    std::size_t row = 0;    ///< the caption row in that track
    std::size_t at = 0;     ///< UTF-16 offset of the occurrence in the title's or the row's words
    double time = 0;        ///< the title's start, or the caption row's start
    bool operator==(const Match&) const = default;
};

/// Every occurrence of `find` in titles and caption rows, in time order; at equal times titles come first, then
/// captions by track and row, each text's occurrences left to right.
[[nodiscard]] std::vector<Match> find_matches(const Session& s, std::string_view find,
                                              kavro_text::edits::MatchCase match);

/// Replaces `find` with `with` in every title (styled spans moved with the words) and in the caption words of every
/// caption track (a caption left blank is left alone), as one step "Replaced “{find}” with “{with}”"; how many
/// title words and caption rows were replaced. With `only`, just that one occurrence is replaced.
std::size_t replace_words(Session& s, std::string_view find, std::string_view with, kavro_text::edits::MatchCase match,
                          const Match* only = nullptr);

}  // namespace kavro_editor::editor::titles
