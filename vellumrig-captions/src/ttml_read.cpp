// TTML and DFXP reading: styles and agents from anywhere below tt and from head, then a walk of body's divs and
// paragraphs in parallel time, each paragraph (or each timed span of it) giving one cue with SubRip-style tags.
#include <fmt/format.h>

#include <algorithm>
#include <unordered_map>

#include "detail/text.h"
#include "detail/xml.h"
#include "vellumrig_captions/ttml.h"

namespace vellumrig_captions::ttml {
namespace {

using detail::xml::Node;
using detail::xml::NONE;
using detail::xml::Tree;

constexpr std::string_view NS_METADATA_TTML = "http://www.w3.org/ns/ttml#metadata";
constexpr std::string_view NS_METADATA_APRIL_2006 = "http://www.w3.org/2006/04/ttaf1#metadata";
constexpr std::string_view NS_METADATA_OCTOBER_2006 = "http://www.w3.org/2006/10/ttaf1#metadata";

bool metadata_ns(std::string_view ns) {
    return ns == NS_METADATA_TTML || ns == NS_METADATA_APRIL_2006 || ns == NS_METADATA_OCTOBER_2006;
}

// Italic, bold and underline of an element's text.
struct Fmt {
    bool italic = false;
    bool bold = false;
    bool underline = false;
};

using Styles = std::unordered_map<std::string, Fmt>;
using Agents = std::unordered_map<std::string, std::string>;

// The text of one cue while it is built.
struct TextBuf {
    std::string text;
    bool pending_space = false;
    bool unshown = false;  // text below an element that is never shown (metadata) was left out

    // Writes the pending space, unless the text is empty or just broke a line.
    void flush_space() {
        if (pending_space && !text.empty() && text.back() != '\n') text.push_back(' ');
        pending_space = false;
    }
};

// Everything one reading run shares.
struct Run {
    const Tree& tree;
    TimingParams params;
    Styles styles;
    Agents agent_names;
    Document doc;
};

bool named(const Node& n, std::string_view local) { return n.element && n.local == local; }

std::optional<std::string_view> attr_in(const Node& n, std::string_view local, std::string_view ns) {
    for (const Attribute& a : n.attributes)
        if (a.local == local && a.ns == ns) return a.value;
    return std::nullopt;
}

Fmt own_fmt(const Node& n, Fmt f) {
    if (const auto v = attribute(n.attributes, "fontStyle")) {
        const std::string_view t = detail::trim(*v);
        f.italic = t == "italic" || t == "oblique";
    }
    if (const auto v = attribute(n.attributes, "fontWeight")) f.bold = detail::trim(*v) == "bold";
    if (const auto v = attribute(n.attributes, "textDecoration")) {
        const std::string_view t = detail::trim(*v);
        if (t.find("noUnderline") != std::string_view::npos || t == "none")
            f.underline = false;
        else if (t.find("underline") != std::string_view::npos)
            f.underline = true;
    }
    return f;
}

Fmt style_of(const Node& n, const Styles& styles, Fmt f) {
    if (const auto refs = attribute(n.attributes, "style")) {
        for (const std::string_view token : detail::words(*refs)) {
            const auto found = styles.find(std::string(token));
            if (found == styles.end()) continue;
            f.italic |= found->second.italic;
            f.bold |= found->second.bold;
            f.underline |= found->second.underline;
        }
    }
    return own_fmt(n, f);
}

// The tag letters of the flags that are on in `g` and off in `f`, in the order i, b, u.
std::string switched_on(Fmt f, Fmt g) {
    std::string letters;
    if (g.italic && !f.italic) letters.push_back('i');
    if (g.bold && !f.bold) letters.push_back('b');
    if (g.underline && !f.underline) letters.push_back('u');
    return letters;
}

void open_tags(std::string& out, std::string_view letters) {
    for (const char c : letters) out += fmt::format("<{}>", c);
}

void close_tags(std::string& out, std::string_view letters) {
    for (auto c = letters.rbegin(); c != letters.rend(); ++c) out += fmt::format("</{}>", *c);
}

void agent_of(const Tree& tree, std::size_t i, Agents& names) {
    const Node& agent = tree.nodes[i];
    const auto id =
        agent.ns == NS_METADATA_APRIL_2006 ? attr_in(agent, "id", {}) : attr_in(agent, "id", detail::xml::NS_XML);
    if (!id) return;
    std::optional<std::string> chosen, first, first_full;
    for (const std::size_t c : agent.children) {
        const Node& name = tree.nodes[c];
        if (!named(name, "name") || !metadata_ns(name.ns)) continue;
        std::string text = detail::xml::text_of(tree, c);
        if (!first_full && attr_in(name, "type", {}) == "full") first_full = text;
        if (!chosen && !text.empty()) chosen = text;
        if (!first) first = std::move(text);
    }
    if (!first) return;
    names[std::string(*id)] = first_full ? *first_full : chosen ? *chosen : *first;
}

Agents speaker_names(const Tree& tree, std::size_t head) {
    Agents names;
    const std::string_view tt_ns = tree.nodes[0].ns;
    for (const std::size_t c : tree.nodes[head].children) {
        const Node& n = tree.nodes[c];
        if (named(n, "agent") && metadata_ns(n.ns)) {
            agent_of(tree, c, names);
        } else if (named(n, "metadata") && n.ns == tt_ns) {
            for (const std::size_t m : n.children)
                if (named(tree.nodes[m], "agent") && metadata_ns(tree.nodes[m].ns)) agent_of(tree, m, names);
        }
    }
    return names;
}

std::optional<std::string> speaker(const Node& n, const Agents& names) {
    std::optional<std::string_view> value;
    for (const Attribute& a : n.attributes)
        if (a.local == "agent" && metadata_ns(a.ns)) {
            value = a.value;
            break;
        }
    if (!value) value = attribute(n.attributes, "agent");
    if (!value) return std::nullopt;
    std::string out;
    for (const std::string_view token : detail::words(*value)) {
        if (!out.empty()) out += ", ";
        if (const auto found = names.find(std::string(token)); found != names.end()) {
            out += found->second;
            continue;
        }
        std::string_view bare = token;
        while (bare.starts_with('_')) bare.remove_prefix(1);
        std::string name(bare);
        std::replace(name.begin(), name.end(), '_', ' ');
        out += name;
    }
    return out;
}

// Whether an element is never shown: metadata, in the TTML namespace or any of the metadata namespaces (a title, a
// description, an agent).
bool unshown_element(const Node& n) { return n.element && (n.local == "metadata" || metadata_ns(n.ns)); }

// Whether any text below `node` is more than white space.
bool holds_text(const Tree& tree, std::size_t node) {
    std::vector<std::size_t> stack{node};
    while (!stack.empty()) {
        const Node& n = tree.nodes[stack.back()];
        stack.pop_back();
        if (!n.element && !detail::trim(n.text).empty()) return true;
        stack.insert(stack.end(), n.children.begin(), n.children.end());
    }
    return false;
}

// Appends the text below `node` to `buf`: white space runs as one space, br as a line feed, spans that switch a
// flag on as tags; what is never shown (metadata) is left out. Walked with an explicit stack because the nesting
// depth is the file's to choose.
void collect(const Tree& tree, std::size_t node, const Styles& styles, Fmt f, TextBuf& buf) {
    struct Frame {
        std::size_t node;
        std::size_t next = 0;
        Fmt f;
        std::string closing;  // tag letters to close when the element ends
    };
    std::vector<Frame> stack{{node, 0, f, {}}};
    while (!stack.empty()) {
        Frame& top = stack.back();
        const Node& parent = tree.nodes[top.node];
        if (top.next == parent.children.size()) {
            close_tags(buf.text, top.closing);
            stack.pop_back();
            continue;
        }
        const std::size_t c = parent.children[top.next++];
        const Node& child = tree.nodes[c];
        if (unshown_element(child)) {
            buf.unshown = buf.unshown || holds_text(tree, c);
        } else if (!child.element) {
            std::size_t i = 0;
            while (i < child.text.size()) {
                if (const std::size_t n = detail::space_at(child.text, i); n > 0) {
                    buf.pending_space = true;
                    i += n;
                    continue;
                }
                buf.flush_space();
                // The text's own "<", ">", "&" and "{" are kept as references: the cue's text holds tags beside
                // them, and a bracket read as text would be taken for one (or for an override block).
                if (const char ch = child.text[i++]; ch == '<' || ch == '>' || ch == '&' || ch == '{')
                    detail::append_text_char(buf.text, ch);
                else
                    buf.text.push_back(ch);
            }
        } else if (child.local == "br") {
            buf.pending_space = false;
            buf.text.push_back('\n');
        } else if (child.local == "span") {
            const Fmt g = style_of(child, styles, top.f);
            std::string letters = switched_on(top.f, g);
            if (!letters.empty()) {
                buf.flush_space();
                open_tags(buf.text, letters);
            }
            stack.push_back({c, 0, g, std::move(letters)});
        } else {
            stack.push_back({c, 0, top.f, {}});
        }
    }
}

std::string clean(std::string_view text) {
    std::string out;
    bool first = true;
    for (const std::string_view line : detail::lines(text)) {
        if (!first) out.push_back('\n');
        first = false;
        out.append(detail::trim(line));
    }
    return std::string(detail::trim(out));
}

void add_cue(Run& run, Tick start, Tick end, std::string text, std::optional<std::string> who,
             std::optional<std::string> id, bool unshown) {
    if (text.empty()) {
        ++(unshown ? run.doc.left_out.unshown_only : run.doc.left_out.no_words);
        return;
    }
    if (end <= start) {
        run.doc.left_out.ends_early(end == start);
        return;
    }
    if (unshown) ++run.doc.left_out.unshown;
    Cue cue;
    cue.start = start;
    cue.end = end;
    cue.text = std::move(text);
    cue.speaker = std::move(who);
    cue.id = std::move(id);
    run.doc.cues.push_back(std::move(cue));
}

// One cue for the whole paragraph: its own formatting as tags around its text.
void paragraph_cue(Run& run, std::size_t p, Fmt f, Tick begin, Tick end) {
    const Node& node = run.tree.nodes[p];
    TextBuf buf;
    const std::string letters = switched_on({}, f);
    open_tags(buf.text, letters);
    const std::size_t body_from = buf.text.size();
    collect(run.tree, p, run.styles, f, buf);
    // A paragraph whose text is nothing but white space shows nothing, formatted or not.
    if (detail::trim(std::string_view(buf.text).substr(body_from)).empty()) {
        ++(buf.unshown ? run.doc.left_out.unshown_only : run.doc.left_out.no_words);
        return;
    }
    close_tags(buf.text, letters);
    const auto id = attribute(node.attributes, "id");
    add_cue(run, begin, end, clean(buf.text), speaker(node, run.agent_names),
            id ? std::optional<std::string>(*id) : std::nullopt, buf.unshown);
}

// One cue per timed span of a paragraph that has no end of its own, or has timed spans and no timing.
void span_cues(Run& run, std::size_t p, Fmt f, const TimeWindow& window) {
    const Node& node = run.tree.nodes[p];
    const auto p_speaker = speaker(node, run.agent_names);
    for (const std::size_t c : node.children) {
        const Node& span = run.tree.nodes[c];
        if (!named(span, "span") || !has_timing(span.attributes)) continue;
        const ElementTimes t = times(span.attributes, window, run.params, run.doc.warnings);
        if (t.bad) run.doc.left_out.bad(t.first_bad);
        if (t.bad || !t.end) continue;
        TextBuf buf;
        collect(run.tree, c, run.styles, style_of(span, run.styles, f), buf);
        auto who = speaker(span, run.agent_names);
        add_cue(run, t.begin.value_or(window.begin), *t.end, clean(buf.text), who ? who : p_speaker, std::nullopt,
                buf.unshown);
    }
}

void paragraph(Run& run, std::size_t p, Fmt f, const TimeWindow& window) {
    const Node& node = run.tree.nodes[p];
    const ElementTimes t = times(node.attributes, window, run.params, run.doc.warnings);
    if (t.bad) {
        run.doc.left_out.bad(t.first_bad);
        return;
    }
    const TimeWindow own{t.begin.value_or(window.begin), t.end};
    const bool timed = has_timing(node.attributes);
    const bool timed_spans = std::any_of(node.children.begin(), node.children.end(), [&](std::size_t c) {
        return named(run.tree.nodes[c], "span") && has_timing(run.tree.nodes[c].attributes);
    });
    if (own.end && (timed || !timed_spans))
        paragraph_cue(run, p, f, own.begin, *own.end);
    else
        span_cues(run, p, f, own);
}

// The divs and paragraphs below `body`, in document order.
void walk(Run& run, std::size_t body, const TimeWindow& body_window) {
    struct Frame {
        std::size_t node;
        std::size_t next = 0;
        TimeWindow window;
        Fmt f;
    };
    std::vector<Frame> stack{{body, 0, body_window, {}}};
    while (!stack.empty()) {
        Frame& top = stack.back();
        const Node& parent = run.tree.nodes[top.node];
        if (top.next == parent.children.size()) {
            stack.pop_back();
            continue;
        }
        const std::size_t c = parent.children[top.next++];
        const Node& child = run.tree.nodes[c];
        if (!child.element || (child.local != "div" && child.local != "p")) continue;
        const Fmt f = style_of(child, run.styles, top.f);
        const TimeWindow window = top.window;
        if (child.local == "p") {
            paragraph(run, c, f, window);
            continue;
        }
        const ElementTimes t = times(child.attributes, window, run.params, run.doc.warnings);
        stack.push_back({c, 0, {t.begin.value_or(window.begin), t.end}, f});
    }
}

}  // namespace

tl::expected<Document, CaptionError> parse(std::string_view text) {
    const auto not_format = tl::make_unexpected(CaptionError{CaptionError::Kind::NotFormat, "TTML", 0, {}});
    const std::optional<Tree> tree = detail::xml::parse(text);
    if (!tree || tree->nodes[0].local != "tt") return not_format;
    const Node& tt = tree->nodes[0];
    auto params = timing(tt.attributes, detail::xml::line_of(text, tt.offset));
    if (!params) return tl::make_unexpected(std::move(params.error()));
    Run run{*tree, *params, {}, {}, {}};

    std::size_t head = NONE, body = NONE;
    for (const std::size_t c : tt.children) {
        const Node& n = tree->nodes[c];
        if (head == NONE && named(n, "head") && n.ns == tt.ns) head = c;
        if (body == NONE && named(n, "body")) body = c;
    }
    if (head != NONE) run.agent_names = speaker_names(*tree, head);
    bool seq = false;
    for (const Node& n : tree->nodes) {
        if (!n.element) continue;
        if (n.local == "style") {
            if (const auto id = attribute(n.attributes, "id")) run.styles[std::string(*id)] = own_fmt(n, {});
        }
        if (const auto container = attribute(n.attributes, "timeContainer"))
            seq = seq || detail::trim(*container) == "seq";
    }
    if (body == NONE) return Document{};
    if (seq)
        run.doc.warnings.emplace_back(
            "timeContainer=\"seq\" is not supported; its children are timed as in a par container");
    const ElementTimes t = times(tree->nodes[body].attributes, {0, std::nullopt}, run.params, run.doc.warnings);
    walk(run, body, {t.begin.value_or(0), t.end});
    if (run.doc.cues.size() > 1)
        std::stable_sort(run.doc.cues.begin(), run.doc.cues.end(), [](const Cue& a, const Cue& b) {
            return std::tie(a.start, a.end) < std::tie(b.start, b.end);
        });
    return std::move(run.doc);
}

}  // namespace vellumrig_captions::ttml
