#pragma once
// The assistant's captions tool: the chat project's captions changed in one undoable step (on or off, template,
// size, place, colours, animations, font and the per-caption Basic options), and the matching of names the AI
// typed against the names the editor shows.

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kavro_core/json.h"
#include "kavro_core/model.h"
#include "kavro_text/captions/types.h"

namespace kavro_editor::chat::agent_captions {

/// Lower-cased, with only a–z and 0–9 kept and every run of other characters between two kept ones one space:
/// "Bold  Pop!" and "bold-pop" both give "bold pop".
[[nodiscard]] std::string norm(std::string_view text);
/// How many words of the query begin a word of the name, or are begun by one.
[[nodiscard]] std::size_t score(std::string_view query, std::string_view name);
/// At most 8 names scoring above 0, best first, ties in the given order.
[[nodiscard]] std::vector<std::string> close(std::string_view query, const std::vector<std::string>& names);

/// The library's template with that id (the plain one for an unknown id, or before the text world is loaded).
[[nodiscard]] kavro_text::captions::types::CaptionTemplate template_of(std::string_view id);

/// What the style arguments make of a caption style.
struct NothingGiven {};
struct EmptyStyle {};
using StyleResult = std::variant<NothingGiven, EmptyStyle, boost::json::object>;
/// The caption's Basic options from the arguments over `style`, sections first taking the template's own look.
[[nodiscard]] StyleResult style_from_args(const boost::json::object& args, const boost::json::object& style,
                                          const kavro_text::captions::types::CaptionTemplate& look);

/// The 29 caption fonts the tool accepts besides "system".
[[nodiscard]] const std::vector<std::string_view>& caption_fonts();
/// The main caption track's settings of a project, whether its options hold them as a tree or in runs; none
/// when it has none.
[[nodiscard]] std::optional<kavro_core::json::Value> captions_of(const kavro_core::model::Options& options);

}  // namespace kavro_editor::chat::agent_captions
