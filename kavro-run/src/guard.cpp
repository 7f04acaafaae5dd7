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
    return shares(words::meaningful_words(search, words::StyleWords::Drop), topic_words);
}

}  // namespace

Resolved guard_line_parts(std::vector<LinePart> parts, const std::optional<topic::VideoTopic>& topic) {
    const words::Words topic_words = topic::topic_words(topic);
    const std::vector<std::string> topic_searches = topic ? topic->searches : std::vector<std::string>{};
    std::size_t turn = 0;
    Resolved out;
    out.parts.reserve(parts.size());
    for (LinePart& part : parts) {
        if (part.source == "mark") {
            out.parts.push_back(std::move(part));
            continue;
        }
        const bool meta = part.kind != "topic" && words::is_meta_text(part.text);
        const std::string kind = part.kind == "topic" || meta ? std::string("topic") : part.kind;
        const words::Words text_words =
            kind == "topic" ? words::Words{} : words::meaningful_words(part.text, words::StyleWords::Keep);
        std::vector<std::string> searches;
        for (const std::string& q : part.brief.queries)
            if (auto s = words::sanitize_query(q, text_words)) searches.push_back(std::move(*s));
        searches = unique(searches);

        if (kind == "idea" && !topic_words.empty()) {
            const auto hit = std::find_if(searches.begin(), searches.end(),
                                          [&](const std::string& s) { return touches(s, topic_words); });
            if (hit != searches.end()) {
                const std::string front = *hit;
                std::vector<std::string> rest;
                for (const std::string& s : searches)
                    if (s != front) rest.push_back(s);
                searches = {front};
                searches.insert(searches.end(), rest.begin(), rest.end());
            } else if (!topic_searches.empty()) {
                searches.insert(searches.begin(), topic_searches[turn % topic_searches.size()]);
                ++turn;
                searches = unique(searches);
            }
        } else if (kind == "topic" && !topic_words.empty()) {
            std::vector<std::string> next;
            for (const std::string& s : searches)
                if (touches(s, topic_words)) next.push_back(s);
            for (std::size_t i = 0; i < topic_searches.size(); ++i)
                next.push_back(topic_searches[(turn + i) % topic_searches.size()]);
            if (!topic_searches.empty()) ++turn;
            searches = unique(next);
        }

        const words::Words key_words = words::meaningful_words(part.text, words::StyleWords::Drop);
        std::string key;
        for (std::size_t i = 0; i < key_words.size() && i < 3; ++i) key += (i > 0 ? " " : "") + key_words[i];
        const std::string key_lower = js::lower(key);
        auto differs = [&](std::size_t i) { return i >= searches.size() || js::lower(searches[i]) != key_lower; };
        if (kind != "topic" && searches.size() < 3 && !key.empty() && differs(0) && differs(1)) searches.push_back(key);
        if (searches.empty()) {
            if (!key.empty()) {
                searches.push_back(key);
            } else {
                for (const std::string& q : part.brief.queries)
                    if (!q.empty()) searches.push_back(q);
            }
        }

        const bool symbol_shot = symbolic(part.brief.show);
        std::string shot;
        if (kind == "topic" && (meta || symbol_shot) && topic)
            shot = "a real scene about " + topic->subject;
        else if (symbol_shot && !searches.empty())
            shot = searches.front();
        else
            shot = part.brief.show;

        VisualBrief brief =
            make_brief(searches, {}, shot, part.brief.avoid, part.brief.prefer, Look::of_brief(part.brief));
        if (kind == part.kind && brief.show == part.brief.show && brief.queries == part.brief.queries) {
            out.parts.push_back(std::move(part));
            continue;
        }
        const std::string head = "Line " + std::to_string(part.phrase_index + 1) + ": " + quoted(part.text);
        if (meta)
            out.notes.push_back(head + " is about the video, so it shows the topic.");
        else if (brief.queries[0] != part.brief.queries[0])
            out.notes.push_back(head + " searches " + quoted(brief.queries[0]) + " (was " +
                                quoted(part.brief.queries[0]) + ").");
        else if (brief.queries[1] != part.brief.queries[1] || brief.queries[2] != part.brief.queries[2])
            out.notes.push_back(head + ": searches without abstract words.");
        else
            out.notes.push_back(head + " shows a real shot, not a symbol.");
        part.kind = kind;
        part.brief = std::move(brief);
        out.parts.push_back(std::move(part));
    }
    return out;
}

}  // namespace kavro_run::parts
