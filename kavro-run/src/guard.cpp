/*
 * Fits the searches and shots of line parts to the video's topic and writes a note for each part
 * it changes. guard_line_parts takes the parts in order: searches are sanitized, steered to the
 * topic and topped up from the line's own text, then a shot is chosen and the rebuilt brief is
 * compared with the old one. The turn counter is carried from line to line and picks the next
 * topic search, so the order of the parts affects the result. Parts whose source is "mark" pass
 * straight through.
 */
#include <kavro_run/js.h>
#include <kavro_run/parts.h>
#include <kavro_run/words.h>

#include <algorithm>

namespace kavro_run::parts {

namespace {

bool shares(const words::Words& a, const words::Words& b) {
    return std::any_of(a.begin(), a.end(), [&](const std::string& w) { return words::holds(b, w); });
}

bool touches(const std::string& search, const words::Words& topic_words) {
    // Style words are dropped first, so a search that has nothing but a style word in common with
    // the topic does not touch it.
    return shares(words::meaningful_words(search, words::StyleWords::Drop), topic_words);
}

std::vector<std::string> sanitized_searches(const LinePart& part, const words::Words& text_words) {
    std::vector<std::string> searches;
    // A query for which sanitize_query returns nothing is dropped, so the result can be empty;
    // add_text_key deals with that case later.
    for (const std::string& q : part.brief.queries)
        if (auto s = words::sanitize_query(q, text_words)) searches.push_back(std::move(*s));
    return unique(searches);
}

// An idea leads with a search that touches the topic, or else with one of the topic's own searches in turn; a topic
// line keeps only the searches touching the topic and adds the topic's own, starting at the turn.
void steer_to_topic(const std::string& kind, std::vector<std::string>& searches, const words::Words& topic_words,
                    const std::vector<std::string>& topic_searches, std::size_t& turn) {
    // Without topic words there is nothing to match, so the searches and the turn both stay as
    // they are.
    if (topic_words.empty()) return;
    if (kind == "idea") {
        const auto hit = std::find_if(searches.begin(), searches.end(),
                                      [&](const std::string& s) { return touches(s, topic_words); });
        if (hit != searches.end()) {
            // Copied, because searches is overwritten below while front is still needed. With {a,
            // b, c} where b is the first to touch the topic, the result is {b, a, c}.
            const std::string front = *hit;
            std::vector<std::string> rest;
            for (const std::string& s : searches)
                if (s != front) rest.push_back(s);
            searches = {front};
            searches.insert(searches.end(), rest.begin(), rest.end());
        } else if (!topic_searches.empty()) {
            // The modulo makes the turn wrap: with three topic searches, turn 4 picks index 1. The
            // turn moves on only when a topic search is taken, so an idea that already touches the
            // topic uses none up.
            searches.insert(searches.begin(), topic_searches[turn % topic_searches.size()]);
            ++turn;
            searches = unique(searches);
        }
    } else if (kind == "topic") {
        std::vector<std::string> next;
        for (const std::string& s : searches)
            if (touches(s, topic_words)) next.push_back(s);
        // Adds all topic searches, rotated: with three of them and turn 1 the order is 1, 2, 0.
        // The next topic line then leads with a different one.
        for (std::size_t i = 0; i < topic_searches.size(); ++i)
            next.push_back(topic_searches[(turn + i) % topic_searches.size()]);
        if (!topic_searches.empty()) ++turn;
        searches = unique(next);
    }
}

// The line's own first meaningful words as a search, when there is room and it differs from the first two; with no
// search left, the key or else the brief's own queries.
void add_text_key(const std::string& kind, const LinePart& part, std::vector<std::string>& searches) {
    const words::Words key_words = words::meaningful_words(part.text, words::StyleWords::Drop);
    std::string key;
    for (std::size_t i = 0; i < key_words.size() && i < 3; ++i) key += (i > 0 ? " " : "") + key_words[i];
    const std::string key_lower = js::lower(key);
    // A position past the end counts as different, so a list with fewer than two searches does not
    // block the key.
    auto differs = [&](std::size_t i) { return i >= searches.size() || js::lower(searches[i]) != key_lower; };
    if (kind != "topic" && searches.size() < 3 && !key.empty() && differs(0) && differs(1)) searches.push_back(key);
    // For a kind other than "topic", a non-empty key was already added to an empty list above, so
    // the push of the key below serves topic lines. The brief's own queries come back unsanitized,
    // and only when the text gives no key.
    if (!searches.empty()) return;
    if (!key.empty()) {
        searches.push_back(key);
    } else {
        for (const std::string& q : part.brief.queries)
            if (!q.empty()) searches.push_back(q);
    }
}

// A real shot in place of a symbol: a scene of the topic for a topic line, else the first search.
std::string guarded_shot(const std::string& kind, bool meta, const std::optional<topic::VideoTopic>& topic,
                         const LinePart& part, const std::vector<std::string>& searches) {
    // The order of the tests matters: a topic line takes the topic's scene before the first search
    // is considered. A meta line without a topic falls through and keeps its shot unless that shot
    // is symbolic.
    const bool symbol_shot = symbolic(part.brief.show);
    if (kind == "topic" && (meta || symbol_shot) && topic) return "a real scene about " + topic->subject;
    if (symbol_shot && !searches.empty()) return searches.front();
    return part.brief.show;
}

std::string guard_note(const LinePart& part, const VisualBrief& brief, bool meta) {
    const std::string head = "Line " + std::to_string(part.phrase_index + 1) + ": " + quoted(part.text);
    if (meta) return head + " is about the video, so it shows the topic.";
    // Both briefs are read at positions 0 to 2, so each must hold at least three queries.
    if (brief.queries[0] != part.brief.queries[0])
        return head + " searches " + quoted(brief.queries[0]) + " (was " + quoted(part.brief.queries[0]) + ").";
    if (brief.queries[1] != part.brief.queries[1] || brief.queries[2] != part.brief.queries[2])
        return head + ": searches without abstract words.";
    // Reached when the line is not meta and these queries are equal. Its kind is then unchanged
    // too, which leaves the shot as the difference to report.
    return head + " shows a real shot, not a symbol.";
}

}  // namespace

Resolved guard_line_parts(std::vector<LinePart> parts, const std::optional<topic::VideoTopic>& topic) {
    const words::Words topic_words = topic::topic_words(topic);
    const std::vector<std::string> topic_searches = topic ? topic->searches : std::vector<std::string>{};
    std::size_t turn = 0;
    Resolved out;
    out.parts.reserve(parts.size());
    for (LinePart& part : parts) {
        // A marked part keeps its brief, gets no note and does not move the turn.
        if (part.source == "mark") {
            out.parts.push_back(std::move(part));
            continue;
        }
        // A part that is already a topic line is not counted as meta, so its note does not claim
        // that it was turned into one.
        const bool meta = part.kind != "topic" && words::is_meta_text(part.text);
        const std::string kind = part.kind == "topic" || meta ? std::string("topic") : part.kind;
        const words::Words text_words =
            kind == "topic" ? words::Words{} : words::meaningful_words(part.text, words::StyleWords::Keep);
        std::vector<std::string> searches = sanitized_searches(part, text_words);
        steer_to_topic(kind, searches, topic_words, topic_searches, turn);
        add_text_key(kind, part, searches);
        const std::string shot = guarded_shot(kind, meta, topic, part, searches);

        VisualBrief brief =
            make_brief(searches, {}, shot, part.brief.avoid, part.brief.prefer, Look::of_brief(part.brief));
        // The original part is passed on when kind, shot and queries all match, so no note is
        // written and its other brief fields stay exactly as they came.
        if (kind == part.kind && brief.show == part.brief.show && brief.queries == part.brief.queries) {
            out.parts.push_back(std::move(part));
            continue;
        }
        // The note must be made before the brief is replaced, since it quotes the old first query
        // beside the new one.
        out.notes.push_back(guard_note(part, brief, meta));
        part.kind = kind;
        part.brief = std::move(brief);
        out.parts.push_back(std::move(part));
    }
    return out;
}

}  // namespace kavro_run::parts
