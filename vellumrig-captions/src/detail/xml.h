// The XML reader of the TTML reader: an element tree in document order with resolved namespace names, text nodes
// (CDATA as text, white-space-only text kept) and the line of each start tag. Document type declarations are
// refused, so a file can never make the reader load another file, a URL or an entity of its own making.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vellumrig_captions/ttml.h"

namespace pugi {
class xml_document;
}

namespace vellumrig_captions::detail::xml {

constexpr std::size_t NONE = static_cast<std::size_t>(-1);

/// The namespace name of the "xml" prefix.
inline constexpr std::string_view NS_XML = "http://www.w3.org/XML/1998/namespace";

struct Node {
    bool element = true;
    std::string_view local;                   ///< element name without its prefix
    std::string_view ns;                      ///< resolved namespace name of the element; empty when it has none
    std::vector<ttml::Attribute> attributes;  ///< in document order, namespace declarations left out
    std::string_view text;                    ///< the characters of a text node, references resolved
    std::size_t parent = NONE;
    std::vector<std::size_t> children;  ///< elements and text nodes in document order
    std::size_t offset = 0;             ///< byte offset of an element's start tag in the parsed text
};

/// A parsed document. `nodes[0]` is the root element; every node's index is above its parent's, in document
/// order. The views point into the document the tree owns.
struct Tree {
    std::shared_ptr<pugi::xml_document> doc;
    std::vector<Node> nodes;
};

/// The tree of `text` (UTF-8), or nothing when it is not well-formed XML, holds a document type declaration or has
/// no element.
[[nodiscard]] std::optional<Tree> parse(std::string_view text);

/// The 1-based line of byte `offset` of `text`.
[[nodiscard]] std::size_t line_of(std::string_view text, std::size_t offset);

/// The concatenated direct text children of node `i`.
[[nodiscard]] std::string text_of(const Tree& tree, std::size_t i);

}  // namespace vellumrig_captions::detail::xml
