#pragma once
// The table of the tools an outside AI application may call: each tool's name, title, description, input schema
// and annotations as "tools/list" reports them, the interface tools first and the direct editing tools after
// them, and the lookup that tells whether a tool exists. Built afresh from constants on every call; safe on any
// thread.

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace kavro_editor::mcp::tools {

/// One tool entry: {"name", "title", "description", "inputSchema": {"type": "object", "properties",
/// "required"}, "annotations": {"title", "readOnlyHint", "destructiveHint": false, "openWorldHint": false}}.
[[nodiscard]] boost::json::value tool(std::string_view name, std::string_view title, std::string_view description,
                                      boost::json::object properties, std::initializer_list<std::string_view> required,
                                      bool read_only);

/// Every tool as the clients are shown it: the interface tools in their order, then the direct editing tools. The
/// bounds of numbers are given in the descriptions' words (the arguments' check reads them from the table).
[[nodiscard]] boost::json::array list();

/// Whether a tool of exactly this name (case and blanks count) is in `list`.
[[nodiscard]] bool exists(std::string_view name);

/// Whether the tool's call draws, decodes or exports while the UI thread works on it (watch_video, export,
/// import_files, auto_captions): such calls run a few at a time for the whole editor (`Shared::heavy_slots`).
[[nodiscard]] bool heavy(std::string_view name);

/// The refusal of a call whose arguments are not an object of named values.
inline constexpr std::string_view NOT_AN_OBJECT = "arguments: an object of named values ({} for none).";

/// Why a call's arguments can't be taken, checked against the tool's own entry of the table by the one schema check
/// (`kavro_core::json_schema`, words with blanks and case aside, lengths in UTF-16 units): first an argument the
/// tool's schema does not list, named with the tool's own (`kavro_ai::tools::unlisted_argument`: "add_text has no
/// argument “start”: use text, at, …"); then, for the first argument in the tool's schema order that breaks its
/// schema, at any depth ("pointer.size", "zooms[2].end"), "{key}: a number." (or "a whole number", "a text", "true or
/// false", "a list", "an object") when its value is of another JSON kind or a whole number has a fraction; "{key}:
/// {value} is not taken ({what is})." for a number outside the bounds the entry declares ("from 1 to 36", "at least
/// 16"; a whole number is never below 0), a word none of its list is ("one of left, right"), a text not of its form
/// ("a colour as #rrggbb", "a name without control characters or characters that turn the text’s direction (…)",
/// "words without control characters (line breaks aside)") or a list of too few or too many items; "{key}: a number
/// too large to hold is not taken (…)." for an infinity (the protocol reads 1e309 so); then "{key}: missing." for the
/// first required argument that is absent (JSON null counts as absent at the top level); `NOT_AN_OBJECT` when the
/// arguments are not an object (the protocol gives an object for arguments left out). None when every argument keeps
/// its schema, or for a tool the table does not have. No key is exempt. Export's options take a text or a number alike
/// and are left to the export settings' own check. The kinds of add_text's `text` and set_caption_texts's `texts` are
/// left to their tools, which refuse another kind in their own words.
[[nodiscard]] std::optional<std::string> wrong_argument(std::string_view tool, const boost::json::value& args);

/// The arguments a tool runs with: refused with `wrong_argument`'s sentence, else `args` with every word a list of
/// the tool's schema matched (blanks and case aside, at any depth) written as the list gives it, so that the tool
/// reads " BROWSER " as "browser". For a tool the table does not have, `args` as they are.
[[nodiscard]] tl::expected<boost::json::value, std::string> checked_arguments(std::string_view tool,
                                                                              boost::json::value args);

}  // namespace kavro_editor::mcp::tools

namespace kavro_editor::mcp::direct {

/// The direct editing tools, which change the open project in one call and one undo step each.
[[nodiscard]] boost::json::array list();

/// One item of the library the item tools take by name: its id, name, group, and whether it is on this computer.
struct Entry {
    std::string id;
    std::string name;
    std::string group;
    bool kept = false;
    bool operator==(const Entry&) const = default;
};
/// {"id", "name", "group", "kept"}.
[[nodiscard]] boost::json::object entry_json(const Entry& entry);
/// The entry a query names: the first whose id is the query, else whose name is it (case aside), else whose name
/// holds it, else whose id holds it (case aside); none when none does.
[[nodiscard]] std::optional<Entry> find(std::span<const Entry> entries, std::string_view query);

}  // namespace kavro_editor::mcp::direct
