/*
 * Lets pugixml parse the text, then flattens its nodes into one vector in which parents and
 * children refer to each other by index. Names, values and namespace names stay views into the
 * pugixml document, so the tree shares ownership of it. Namespace scopes are indices into a list
 * of declarations, each linked to the one outside it; siblings can start from the same scope
 * without copying anything. The offset stored for an element can be turned into a line number
 * later, given the same text.
 */
#include "detail/xml.h"

#include <pugixml.hpp>

#include <algorithm>
#include <tuple>

namespace vellumrig_captions::detail::xml {
namespace {

// One namespace declaration in scope: a chain from the innermost declaration outwards.
struct Declaration {
    std::string_view prefix;  // empty for the default namespace
    std::string_view uri;
    std::size_t outer = NONE;
};

// The innermost declaration wins because the walk starts there. An undeclared prefix gives an
// empty name, the same as having no namespace.
std::string_view namespace_of(const std::vector<Declaration>& decls, std::size_t scope, std::string_view prefix) {
    if (prefix == "xml") return NS_XML;
    for (std::size_t d = scope; d != NONE; d = decls[d].outer)
        if (decls[d].prefix == prefix) return decls[d].uri;
    return {};
}

// Splits a qualified name into its prefix and local name.
std::pair<std::string_view, std::string_view> split_name(std::string_view name) {
    const std::size_t colon = name.find(':');
    if (colon == std::string_view::npos) return {{}, name};
    return {name.substr(0, colon), name.substr(colon + 1)};
}

}  // namespace

std::optional<Tree> parse(std::string_view text) {
    auto doc = std::make_shared<pugi::xml_document>();
    // The declaration is kept as a node only so that it can be refused; pugixml never reads external entities.
    const unsigned options = pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_doctype;
    const pugi::xml_parse_result result = doc->load_buffer(text.data(), text.size(), options, pugi::encoding_utf8);
    if (result.status != pugi::status_ok) return std::nullopt;
    // Parsing accepts a document type declaration, so it has to be looked for among the top-level
    // nodes.
    for (const pugi::xml_node n : doc->children())
        if (n.type() == pugi::node_doctype) return std::nullopt;
    const pugi::xml_node root = doc->document_element();
    if (!root) return std::nullopt;

    Tree tree;
    tree.doc = doc;
    std::vector<Declaration> decls;
    // Walked with an explicit stack: nesting depth is the file's to choose.
    std::vector<std::tuple<pugi::xml_node, std::size_t, std::size_t>> stack{{root, NONE, NONE}};
    while (!stack.empty()) {
        const auto [n, parent, outer_scope] = stack.back();
        stack.pop_back();
        // The index the node will get when it is appended below; its children are stacked with it
        // before that happens.
        const std::size_t index = tree.nodes.size();
        Node node;
        node.parent = parent;
        std::size_t scope = outer_scope;
        if (n.type() == pugi::node_element) {
            // Declarations are gathered in a pass of their own, since one may stand after the
            // attributes that use its prefix, and it also applies to the element's own name.
            for (const pugi::xml_attribute a : n.attributes()) {
                const std::string_view name = a.name();
                if (name == "xmlns") decls.push_back({{}, a.value(), scope}), scope = decls.size() - 1;
                if (name.starts_with("xmlns:"))
                    decls.push_back({name.substr(6), a.value(), scope}), scope = decls.size() - 1;
            }
            const auto [prefix, local] = split_name(n.name());
            node.local = local;
            node.ns = namespace_of(decls, scope, prefix);
            for (const pugi::xml_attribute a : n.attributes()) {
                const std::string_view name = a.name();
                if (name == "xmlns" || name.starts_with("xmlns:")) continue;
                const auto [aprefix, alocal] = split_name(name);
                // A default namespace does not apply to attributes, so one without a prefix gets
                // none.
                node.attributes.push_back(
                    {alocal, aprefix.empty() ? std::string_view() : namespace_of(decls, scope, aprefix), a.value()});
            }
            // pugixml gives the offset of the name, one byte after "<": for "<tt>" at the start it
            // is 1, stored as 0. A negative result means no offset is known and also becomes 0.
            const std::ptrdiff_t at = n.offset_debug();
            node.offset = at > 0 ? static_cast<std::size_t>(at - 1) : 0;
            std::vector<pugi::xml_node> kids;
            for (const pugi::xml_node c : n.children())
                if (c.type() == pugi::node_element || c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
                    kids.push_back(c);
            // Pushed in reverse so that the first child is popped first, which keeps the nodes in
            // document order.
            for (auto k = kids.rbegin(); k != kids.rend(); ++k) stack.emplace_back(*k, index, scope);
        } else {
            node.element = false;
            node.text = n.value();
        }
        // The parent was appended before its children were popped, so its entry exists.
        if (parent != NONE) tree.nodes[parent].children.push_back(index);
        tree.nodes.push_back(std::move(node));
    }
    return tree;
}

std::size_t line_of(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    return 1 +
           static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

// Text inside child elements is left out: "a<b>x</b>c" gives "ac".
std::string text_of(const Tree& tree, std::size_t i) {
    std::string out;
    for (const std::size_t c : tree.nodes[i].children)
        if (!tree.nodes[c].element) out.append(tree.nodes[c].text);
    return out;
}

}  // namespace vellumrig_captions::detail::xml
