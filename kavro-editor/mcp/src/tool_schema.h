#pragma once
// What the files of the tools' list share: the schema of one typed argument or of a choice of words, and the list
// entries screen_tools.cpp adds.

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <initializer_list>
#include <string_view>

namespace kavro_editor::mcp::tools::detail {

/// An argument of JSON type `type`, with its description when one is given.
[[nodiscard]] boost::json::object typed(std::string_view type, std::string_view description = {});
/// A string argument that takes one of `values`, with its description when one is given.
[[nodiscard]] boost::json::object choice(std::initializer_list<std::string_view> values,
                                         std::string_view description = {});

/// The interface tools that give input as a person would, in their list order after the screenshot.
void add_input_tools(boost::json::array& out);
/// The tools that record the screen and style recordings, in their list order after select.
void add_recording_tools(boost::json::array& out);

}  // namespace kavro_editor::mcp::tools::detail
