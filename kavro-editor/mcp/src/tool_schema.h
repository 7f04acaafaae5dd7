#pragma once
// What the files of the tools' list share: the schema of one typed argument or of a choice of words, and the list
// entries screen_tools.cpp adds.

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <initializer_list>
#include <optional>
#include <string_view>

namespace kavro_editor::mcp::tools::detail {

/// An argument of JSON type `type`, with its description when one is given.
[[nodiscard]] boost::json::object typed(std::string_view type, std::string_view description = {});
/// A string argument that takes one of `values`, with its description when one is given.
[[nodiscard]] boost::json::object choice(std::initializer_list<std::string_view> values,
                                         std::string_view description = {});

/// A number argument of JSON type `type` ("number" or "integer") that takes only values from `least` to `most`
/// (either may be none). The bounds are kept in the table's entry as "minimum" and "maximum", where the check of a
/// call's arguments reads them; the list the clients are shown leaves them out and gives them in the description's
/// words.
[[nodiscard]] boost::json::object ranged(std::string_view type, std::optional<double> least, std::optional<double> most,
                                         std::string_view description = {});

/// Every tool's entry as the table declares it, bounds and all, in the order of `tools::list`.
[[nodiscard]] boost::json::array table();
/// The direct editing tools' entries as the table declares them, in the order of `direct::list`.
[[nodiscard]] boost::json::array direct_table();
/// The entries as the clients are shown them: each argument's "minimum" and "maximum" left out.
[[nodiscard]] boost::json::array shown(boost::json::array entries);

/// The interface tools that give input as a person would, in their list order after the screenshot.
void add_input_tools(boost::json::array& out);
/// The tools that record the screen and style recordings, in their list order after select.
void add_recording_tools(boost::json::array& out);

}  // namespace kavro_editor::mcp::tools::detail
