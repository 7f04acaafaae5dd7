#pragma once
// Values made from the tools' published schemas, for the tests that send every tool what it takes beside what it
// doesn't.

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

namespace kavro_editor::mcp::testing {

/// A value `schema` takes, in its bounds: its first word, its least number, a text of its form, its required
/// members filled the same way.
[[nodiscard]] boost::json::value fitting(const boost::json::object& schema);

}  // namespace kavro_editor::mcp::testing
