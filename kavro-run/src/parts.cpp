/*
 * Turns AI answers, rule items and marked word ranges into LinePart records and writes those
 * records as JSON. ai_parts_from_json first reduces loosely shaped JSON to AiPart values with
 * known kinds and looks. from_ai, idea_part, item_part and mark_part then each build one part for
 * a half-open word range, and all four go through make_brief, so that every brief they return has
 * its three query slots set. They differ in which texts they offer first as queries, and they
 * record their origin in `source` as "ai", "mark" or "rule".
 */
#include <kavro_core/json.h>
#include <kavro_core/pattern.h>
#include <kavro_core/text.h>
#include <kavro_core/utf8.h>
#include <kavro_run/js.h>
#include <kavro_run/keywords.h>
#include <kavro_run/parts.h>

#include <boost/json.hpp>

#include <algorithm>

namespace kavro_run::parts {

namespace {

// The kinds accepted from the AI. The answer is lowercased before it is compared, so entries here
// must be lowercase to match.
constexpr std::array<std::string_view, 7> KINDS = {"thing", "name", "number", "action", "place", "idea", "topic"};

// A field that str_of cannot supply and a field of blanks both come back as an empty string, so
// callers test only for empty.
std::string trimmed_string(const boost::json::object& o, std::string_view key) {
    const auto s = kavro_core::json::str_of(o, key);
    return s ? std::string(js::trim(kavro_core::utf8::lossy(*s))) : std::string();
}

std::string join_first(std::span<const std::string_view> words, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < words.size() && i < n; ++i) {
        if (i > 0) out += ' ';
        out += words[i];
    }
    return out;
}

// Without a keyword the result holds blank strings, not nothing; make_brief drops blanks, so
// callers need no null check of their own.
std::vector<std::string> keyword_searches(const PhraseKeyword* k, bool with_keyword) {
    if (!k) return with_keyword ? std::vector<std::string>(3) : std::vector<std::string>(1);
    std::vector<std::string> out = {k->query, k->fallback_query};
    if (with_keyword) out.push_back(k->keyword);
    return out;
}

}  // namespace

// `queries` is written as exactly three strings, while `sound`, `look` and `camera` appear only
// when set, so a reader must treat a missing key as "not given".
boost::json::value brief_json(const VisualBrief& b) {
    boost::json::object o;
    o["queries"] = boost::json::array{b.queries[0], b.queries[1], b.queries[2]};
    o["show"] = b.show;
    o["avoid"] = b.avoid;
    o["prefer"] = b.prefer;
    if (b.sound) o["sound"] = *b.sound;
    if (b.look) o["look"] = *b.look;
    if (b.camera) o["camera"] = *b.camera;
    return o;
}

boost::json::value part_json(const LinePart& p) {
    boost::json::object o;
    o["phraseIndex"] = p.phrase_index;
    o["kind"] = p.kind;
    o["wordStart"] = p.word_start;
    o["wordEnd"] = p.word_end;
    o["text"] = p.text;
    o["brief"] = brief_json(p.brief);
    if (p.overlay) o["overlay"] = items::overlay_json(p.overlay);
    o["source"] = p.source;
    return o;
}

// Reads what it can and skips the rest: an entry that is not an object, or has no `words`, is left
// out, so the result can be shorter than the input. All other fields fall back to a default or
// stay empty.
std::vector<AiPart> ai_parts_from_json(std::span<const boost::json::value> parts, std::uint64_t phrase_index) {
    std::vector<AiPart> out;
    for (const auto& e : parts) {
        const auto* o = e.if_object();
        if (!o) continue;
        AiPart p;
        p.words = trimmed_string(*o, "words");
        // The words are what tile_parts later matches against the line, so a part without them
        // could not be placed.
        if (p.words.empty()) continue;
        p.kind = js::lower(trimmed_string(*o, "kind"));
        // " Number" is trimmed and lowercased to "number" and kept; "animal" is not in the list
        // and becomes "idea".
        if (std::find(KINDS.begin(), KINDS.end(), p.kind) == KINDS.end()) p.kind = "idea";
        if (const auto* q = o->if_contains("queries"); q && q->is_array()) {
            for (const auto& s : q->get_array()) {
                if (!s.is_string()) continue;
                std::string t(js::trim(kavro_core::utf8::lossy(std::string_view(s.get_string()))));
                if (!t.empty()) p.queries.push_back(std::move(t));
            }
        }
        const auto prefer = kavro_core::json::str_of(*o, "prefer");
        // Compared exactly as given, with no trimming or lowercasing, so "Clip" ends up as "any".
        p.prefer =
            prefer && (*prefer == "any" || *prefer == "clip" || *prefer == "photo") ? std::string(*prefer) : "any";
        p.look = js::lower(trimmed_string(*o, "look"));
        // "real" stands for everything but the two special looks; make_brief leaves the brief's
        // look unset for it.
        if (p.look != "unseen" && p.look != "imagined") p.look = "real";
        if (p.look == "imagined") {
            const std::string camera = js::lower(trimmed_string(*o, "camera"));
            // The match ignores case but stores the spelling from CAMERAS. With no match the
            // camera stays unset, and make_brief falls back to "documentary photo".
            for (std::string_view c : CAMERAS)
                if (js::lower(c) == camera) p.camera = std::string(c);
        }
        const std::string sound = trimmed_string(*o, "sound");
        // "soft rain on a tin roof" is kept as "soft rain on a".
        p.sound = join_first(js::words(sound), 4);
        p.show = trimmed_string(*o, "show");
        p.avoid = trimmed_string(*o, "avoid");
        p.big = trimmed_string(*o, "big");
        p.label = trimmed_string(*o, "label");
        p.phrase_index = phrase_index;
        out.push_back(std::move(p));
    }
    return out;
}

std::string cap_prose(std::string_view text) { return join_first(js::words(js::trim(text)), 12); }

// Matches whole words in any case: "Symbolic" and "metaphors" count, "abstraction" does not,
// because a letter follows "abstract". Only ASCII letters, digits and the underscore count as part
// of a word. The pattern is static, so it is built once.
bool symbolic(std::string_view text) {
    static const kavro_core::pattern::Pattern s(
        "(?i)(?<![A-Za-z0-9_])(?:symbol(?:ic|ically|s)?|concept(?:ual|s)?|abstract|metaphor(?:ical|s)?|"
        "representations?)(?![A-Za-z0-9_])");
    return s.find(kavro_core::utf8::lossy(text)).has_value();
}

// Queries are taken from `first`, then from `more`, until three different ones are kept, so the
// caller's order decides which texts are searched. `more` matters only when `first` yields fewer
// than three.
VisualBrief make_brief(std::span<const std::string> first, std::span<const std::string> more, std::string_view show,
                       std::string_view avoid, std::string_view prefer, const Look& look) {
    std::vector<std::string> kept;
    std::vector<std::string> lowered;
    auto consider = [&](const std::string& q) {
        if (kept.size() == 3) return;
        std::string c = items::cap_words(q, 5);
        if (c.empty()) return;
        std::string l = js::lower(c);
        // Duplicates are judged after the cut to five words and without regard to case, so two
        // long queries that differ only from the sixth word on count as one.
        if (std::find(lowered.begin(), lowered.end(), l) != lowered.end()) return;
        kept.push_back(std::move(c));
        lowered.push_back(std::move(l));
    };
    for (const std::string& q : first) consider(q);
    for (const std::string& q : more) consider(q);
    VisualBrief b;
    // Short lists are padded with the last kept query: two queries a, b give a, b, b. With none
    // kept, all three slots are empty strings.
    for (std::size_t i = 0; i < 3; ++i) b.queries[i] = i < kept.size() ? kept[i] : (kept.empty() ? "" : kept.back());
    b.show = cap_prose(show);
    b.avoid = cap_prose(avoid);
    b.prefer = std::string(prefer);
    if (look.sound) {
        const std::string_view s = js::trim(*look.sound);
        if (!s.empty()) b.sound = std::string(s);
    }
    // Only these two looks reach the brief, and a camera is set only for "imagined". For any other
    // look both stay unset.
    if (look.look == "unseen") {
        b.look = "unseen";
    } else if (look.look == "imagined") {
        b.look = "imagined";
        b.camera = look.camera && !look.camera->empty() ? *look.camera : std::string("documentary photo");
    }
    return b;
}

// The big text is used only if it occurs in the spoken text, ignoring case, so the screen never
// shows a figure the line does not say. For "over 40 million people", "40 Million" is accepted,
// while "40M" is not found and the whole text is shown instead.
items::Overlay number_overlay(std::string_view text, std::string_view big, std::string_view label) {
    items::Overlay o;
    const std::string_view b = js::trim(big);
    const bool holds = !b.empty() && js::lower(text).find(js::lower(b)) != std::string::npos;
    o.big = holds ? std::string(b) : std::string(text);
    o.label = items::cap_words(label, 5);
    return o;
}

LinePart from_ai(const AiPart& part, std::uint64_t word_start, std::uint64_t word_end,
                 std::span<const std::string> words, const PhraseKeyword* keyword, std::string_view source) {
    LinePart out;
    out.text = items::run_text(words, word_start, word_end);
    const bool digit = js::has_digit(out.text);
    // A number must have a digit to show: an AI "number" on "a dozen eggs" becomes "thing". In the
    // other direction, a marked range with a digit becomes "number" whatever kind the AI gave.
    if (part.kind == "number")
        out.kind = digit ? "number" : "thing";
    else if (source == "mark" && digit)
        out.kind = "number";
    else
        out.kind = part.kind;
    // The AI's own queries go first; the spoken text and then the keyword's two searches only fill
    // the slots left over.
    std::vector<std::string> more = {out.text};
    for (std::string& s : keyword_searches(keyword, false)) more.push_back(std::move(s));
    out.brief = make_brief(part.queries, more, part.show.empty() ? std::string_view(out.text) : part.show, part.avoid,
                           part.prefer, Look{part.look, part.camera, part.sound});
    // Tests the settled `out.kind`, not `part.kind`, so a number turned into a thing gets no
    // overlay and a marked figure does.
    if (out.kind == "number") out.overlay = number_overlay(out.text, part.big, part.label);
    out.phrase_index = part.phrase_index;
    out.word_start = word_start;
    out.word_end = word_end;
    out.source = std::string(source);
    return out;
}

// Covers words that no AI part, item or mark claims. The keyword's searches come before the text
// here, the reverse of from_ai, since the leftover words were not chosen as something to picture.
LinePart idea_part(std::uint64_t phrase_index, std::uint64_t word_start, std::uint64_t word_end,
                   std::span<const std::string> words, const PhraseKeyword* keyword) {
    LinePart out;
    out.text = items::run_text(words, word_start, word_end);
    const std::vector<std::string> first = keyword_searches(keyword, true);
    const std::vector<std::string> more = {out.text};
    const std::string_view show =
        keyword && !keyword->keyword.empty() ? std::string_view(keyword->keyword) : std::string_view(out.text);
    out.brief = make_brief(first, more, show, "", "any", Look{});
    out.kind = "idea";
    out.source = "rule";
    out.phrase_index = phrase_index;
    out.word_start = word_start;
    out.word_end = word_end;
    return out;
}

// The item brings its own kind, text, overlay and range, which are copied as they are; the line's
// keyword only helps when the item's three texts give fewer than three different queries.
LinePart item_part(const items::LineItem& item, const PhraseKeyword* keyword) {
    LinePart out;
    const std::vector<std::string> first = {item.query, item.short_query, item.text};
    const std::vector<std::string> more = {keyword ? keyword->query : std::string()};
    out.brief = make_brief(first, more, item.text, "", "any", Look{});
    out.kind = item.kind;
    out.text = item.text;
    out.overlay = item.overlay;
    out.phrase_index = item.line;
    out.word_start = item.word_start;
    out.word_end = item.word_end;
    out.source = "rule";
    return out;
}

// Used for a mark that no AI tile matches exactly, so the kind rests on the text alone: a digit
// makes it a number, anything else a thing.
LinePart mark_part(std::uint64_t phrase_index, const marks::WordRange& range, std::span<const std::string> words,
                   const PhraseKeyword* keyword) {
    LinePart out;
    out.text = items::run_text(words, range.word_start, range.word_end);
    const bool digit = js::has_digit(out.text);
    out.kind = digit ? "number" : "thing";
    const std::vector<std::string> first = {out.text};
    const std::vector<std::string> more = {keyword ? keyword->query : std::string()};
    out.brief = make_brief(first, more, out.text, "", "any", Look{});
    // Passing the text as its own big text makes the check in number_overlay succeed, so the whole
    // marked text is shown, without a label.
    if (digit) out.overlay = number_overlay(out.text, out.text, "");
    out.source = "mark";
    out.phrase_index = phrase_index;
    out.word_start = range.word_start;
    out.word_end = range.word_end;
    return out;
}

// Length is counted in UTF-16 units. Up to 60 are kept whole; a text of 61 is cut to 59 plus the
// ellipsis, so at most 60 stand between the quotes.
std::string quoted(std::string_view text) {
    if (kavro_core::text::utf16_length(text) <= 60) return "\u201C" + std::string(text) + "\u201D";
    return "\u201C" + js::slice16(text, 59) + "\u2026\u201D";
}

// Keeps the first spelling of each text and the order of first appearance: "Moon", "Sun", "moon"
// gives "Moon", "Sun". Each text is compared with all those kept, which suits short lists.
std::vector<std::string> unique(std::span<const std::string> texts) {
    std::vector<std::string> out;
    std::vector<std::string> seen;
    for (const std::string& t : texts) {
        std::string l = js::lower(t);
        if (std::find(seen.begin(), seen.end(), l) != seen.end()) continue;
        seen.push_back(std::move(l));
        out.push_back(t);
    }
    return out;
}

}  // namespace kavro_run::parts
