#pragma once
// The assistant's chat tools: one table, carried inside the program, of each tool's name, the description the AI
// reads and the schema of its arguments. Providers are shown the table as it stands; every call is checked against
// it before it leaves the thread that received it.

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <tl/expected.hpp>

#include "kavro_ai/error.h"

namespace kavro_ai::tools {

/// The process-wide tool table: 13 objects of "name", "description", "inputSchema", members in the table's
/// order. Parsed on first use (safe from any thread) and never changed afterwards.
struct SpecTable {
    [[nodiscard]] const boost::json::array& operator*() const;
    [[nodiscard]] const boost::json::array* operator->() const { return &**this; }
};
inline constexpr SpecTable SPECS{};

/// True when `name` is, byte for byte, the name of one of the tools.
[[nodiscard]] bool is_tool(std::string_view name);

/// How long a caller waits for one call of the tool `name` to be answered: 120 s for "set_trailer", 300 s for
/// "search_again", 330 s for "review_video", 30 s for any other text.
[[nodiscard]] std::chrono::seconds tool_timeout(std::string_view name);

/// The refusal of the first member of `args` that `schema` (a tool's "inputSchema") does not list among its
/// "properties": "add_text has no argument “start”: use text, at, length." with the tool's arguments in the
/// schema's order, or "undo has no argument “steps”: it takes none.". None when every member is listed, or when
/// `args` is not an object. Outside tools and chat tools alike are refused with it, so that a misspelt or invented
/// argument is never passed over and the call answered as done.
[[nodiscard]] std::optional<std::string> unlisted_argument(std::string_view tool, const boost::json::value& schema,
                                                           const boost::json::value& args);

/// Checks a call's arguments against the tool's schema: null counts as no arguments; no member the schema does not
/// list (refused with `unlisted_argument`'s sentence); each member held to its schema by the one schema check
/// (`kavro_core::json_schema`, lengths in UTF-16 code units, words exactly as listed); required members present. The
/// accepted arguments, unchanged and in their order (3.0 stays 3.0), or "Wrong arguments for <name>."
/// (`WrongArguments`) whatever else failed.
[[nodiscard]] tl::expected<boost::json::object, Error> check_args(std::string_view name,
                                                                  const boost::json::value& args);

}  // namespace kavro_ai::tools
