/*
 * Settles what a video is about, from a topic given with the script or one proposed by an AI as
 * JSON. parse_ai_topic cleans the untrusted JSON into a short subject and a few searches,
 * resolve_topic picks between the two sources, and topic_words and topic_json turn the result into
 * match words and a record. The word rules come from the words namespace, whose style-word switch
 * decides whether terms such as "abstract" count.
 */
#include <kavro_core/pattern.h>
#include <kavro_core/utf8.h>
#include <kavro_run/items.h>
#include <kavro_run/js.h>
#include <kavro_run/topic.h>

#include <boost/json.hpp>

namespace kavro_run::topic {

namespace {

// Brackets do not nest here: in "[a [b] c]" the match ends at the first closing bracket, and " c]"
// stays in the text.
const kavro_core::pattern::Pattern& tag() {
    static const kavro_core::pattern::Pattern p(R"(\[[^\]]*\])");
    return p;
}

const kavro_core::pattern::Pattern& controls() {
    static const kavro_core::pattern::Pattern p(R"(\p{Cc}+)");
    return p;
}

}  // namespace

boost::json::value topic_json(const VideoTopic& t) {
    boost::json::object o;
    o["subject"] = t.subject;
    if (t.theme) o["theme"] = *t.theme;
    boost::json::array searches;
    for (const std::string& s : t.searches) searches.emplace_back(s);
    o["searches"] = std::move(searches);
    o["source"] = t.source;
    return o;
}

std::string clean_topic_text(const boost::json::value& value, std::size_t limit) {
    if (!value.is_string()) return {};
    // Text from outside may hold bytes that are no UTF-8; the patterns read well-formed text only.
    const std::string raw = kavro_core::utf8::lossy(std::string_view(value.get_string()));
    const std::string untagged = controls().replace_all(tag().replace_all(raw, " "), " ");
    std::string text(js::trim(std::string_view(js::collapse_spaces(untagged))));
    if (js::char_count(text) <= limit) return text;
    // One unit more than the limit is taken, so a word that ends exactly there is kept whole. With
    // limit 10, "blue whale song" is cut to "blue whale " and gives "blue whale". A first word
    // longer than the limit has no space to cut at and is split.
    const std::string cut = js::slice16(text, limit + 1);
    const std::size_t space = cut.rfind(' ');
    if (space != std::string::npos && space > 0) return std::string(js::trim(std::string_view(cut).substr(0, space)));
    return std::string(js::trim(std::string_view(js::slice16(text, limit))));
}

std::optional<AiTopic> parse_ai_topic(const boost::json::value& topic) {
    const auto* o = topic.if_object();
    if (!o) return std::nullopt;
    static const boost::json::value none;
    const auto* subject_value = o->if_contains("subject");
    AiTopic out;
    out.subject = items::cap_words(clean_topic_text(subject_value ? *subject_value : none, 150), 12);
    // Style words are kept here, so a subject about "abstract art" lets its searches keep
    // "abstract" in sanitize_query.
    const words::Words wanted = words::meaningful_words(out.subject, words::StyleWords::Keep);
    if (const auto* searches = o->if_contains("searches"); searches && searches->is_array()) {
        for (const auto& e : searches->get_array()) {
            // The cap counts accepted searches, so entries that are refused or repeated do not use
            // up a place.
            if (out.searches.size() == 3) break;
            if (!e.is_string()) continue;
            const std::string q = items::cap_words(kavro_core::utf8::lossy(std::string_view(e.get_string())), 5);
            auto s = words::sanitize_query(q, wanted);
            if (!s) continue;
            const std::string l = js::lower(*s);
            bool seen = false;
            for (const std::string& t : out.searches) seen = seen || js::lower(t) == l;
            if (!seen) out.searches.push_back(std::move(*s));
        }
    }
    // A subject of style words alone is too vague by itself, but one usable search is enough to
    // keep the topic.
    if (words::meaningful_words(out.subject, words::StyleWords::Drop).empty() && out.searches.empty())
        return std::nullopt;
    return out;
}

// A given topic wins and takes just the searches from the AI. Without one, the AI topic needs a
// subject with a meaningful word, even if it has searches.
std::optional<VideoTopic> resolve_topic(const std::optional<GivenTopic>& given, const std::optional<AiTopic>& ai) {
    if (given) {
        VideoTopic t{given->subject, given->theme, ai ? ai->searches : std::vector<std::string>{}, "script"};
        return t;
    }
    if (ai && !words::meaningful_words(ai->subject, words::StyleWords::Drop).empty())
        return VideoTopic{ai->subject, std::nullopt, ai->searches, "ai"};
    return std::nullopt;
}

words::Words topic_words(const std::optional<VideoTopic>& topic) {
    if (!topic) return {};
    std::string joined = topic->subject + " " + topic->theme.value_or("");
    for (const std::string& s : topic->searches) joined += " " + s;
    return words::meaningful_words(joined, words::StyleWords::Drop);
}

}  // namespace kavro_run::topic
