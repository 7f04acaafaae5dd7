#pragma once
// The one check of a JSON value against a JSON Schema (draft 7) that every table of tools shares: the keywords it
// reads (`KEYWORDS`) it reads as the standard does, and a schema's other members are not looked at. A table may
// ask for two departures, each named in `Options`; by default there are none.

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_core::json_schema {

/// The keywords the check reads, in the order it reads them within one schema. Schemas may also be true (anything
/// holds) or false (nothing does).
inline constexpr std::string_view KEYWORDS[] = {
    "type",
    "minimum",
    "maximum",
    "exclusiveMinimum",
    "exclusiveMaximum",
    "enum",
    "minLength",
    "maxLength",
    "pattern",
    "minItems",
    "maxItems",
    "items",
    "properties",
    "additionalProperties",
    "required",
};

/// How "enum" compares a text.
enum class Words {
    Exact,  ///< as the standard: the same characters
    /// Blanks at either end and the case of ASCII letters aside (" Browser " is the listed "browser"); `as_listed`
    /// then writes the word as the list gives it.
    CaseAndBlanksAside,
};
/// How "minLength" and "maxLength" count a text.
enum class Lengths {
    CodePoints,  ///< as the standard: a character is one
    Utf16Units,  ///< as every text limit of the program: a character above U+FFFF (an emoji) counts two
};

struct Options {
    Words words = Words::Exact;
    Lengths lengths = Lengths::CodePoints;
};

/// The first place a value breaks its schema.
struct Breach {
    /// Where: the path given for the value checked, then ".key" for a member ("pointer.size"; "size" when the path
    /// given is empty) and "[i]" for an item ("zooms[2].end").
    std::string path;
    /// The keyword broken: one of `KEYWORDS`, or "false" for a schema that is false.
    std::string_view keyword;
    /// The value that breaks it (for "required", the object the member is missing from).
    const boost::json::value* value = nullptr;
    /// The schema holding the keyword; none for a schema that is false.
    const boost::json::object* schema = nullptr;
    /// For "required" the missing member; for "additionalProperties" the member not taken (the caller's text).
    std::string member;
};

/// The first breach of `schema` (an object or a boolean) by `value`, reading the keywords of one schema in the
/// order of `KEYWORDS` and an object's members in the order of its schema's "properties"; none when it holds. A
/// "type" the value is not of is said before anything else of that schema. `path` names the value in the breach.
[[nodiscard]] std::optional<Breach> first_breach(const boost::json::value& schema, const boost::json::value& value,
                                                 const Options& options = {}, const std::string& path = {});

/// Every breach of `schema` by `value`, in the order one would mend them: within one schema its keywords in the
/// order of `KEYWORDS` (a "type" the value is not of alone, nothing below it), and within an object the missing
/// members ("required"), then its members' own breaches in the order of its schema's "properties", then its
/// members not taken ("additionalProperties"). Empty when it holds.
[[nodiscard]] std::vector<Breach> every_breach(const boost::json::value& schema, const boost::json::value& value,
                                               const Options& options = {}, const std::string& path = {});

/// Whether `value` holds to `schema`.
[[nodiscard]] inline bool holds(const boost::json::value& schema, const boost::json::value& value,
                                const Options& options = {}) {
    return !first_breach(schema, value, options);
}

/// `value` (which holds to `schema`) with each text that an "enum" matched, at any depth "properties" and "items"
/// reach, written as the list gives it: with `Words::CaseAndBlanksAside`, " BROWSER " becomes "browser".
void as_listed(const boost::json::value& schema, boost::json::value& value, const Options& options);

/// Whether two JSON values are equal as the standard compares them: numbers by their value (1 and 1.0 are
/// equal), texts by their characters, lists item by item, objects member by member in any order.
[[nodiscard]] bool same(const boost::json::value& a, const boost::json::value& b);

/// A word as a table of words takes it: `given` is `listed` with blanks at its ends and the case of its ASCII
/// letters aside.
[[nodiscard]] bool same_word(std::string_view listed, std::string_view given);

}  // namespace kavro_core::json_schema
