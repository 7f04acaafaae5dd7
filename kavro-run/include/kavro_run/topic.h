// The topic of a video: what the AI's answer says the whole video is about, combined with a topic given with the
// run, and the meaningful words of a topic.
#pragma once

#include <kavro_run/words.h>

#include <boost/json/value.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_run::topic {

/// The topic as the AI's answer gave it, cleaned.
struct AiTopic {
    std::string subject;                ///< at most 12 words and 150 characters, may be empty
    std::vector<std::string> searches;  ///< 0 to 3 cleaned searches, no two equal ignoring case

    bool operator==(const AiTopic&) const = default;
};

/// A topic given with the run.
struct GivenTopic {
    std::string subject;
    std::optional<std::string> theme;

    bool operator==(const GivenTopic&) const = default;
};

/// The topic of the video, stored in the project under "topic".
struct VideoTopic {
    std::string subject;
    std::optional<std::string> theme;
    std::vector<std::string> searches;
    std::string source;  ///< "script" (given with the run) or "ai"

    bool operator==(const VideoTopic&) const = default;
};

/// {"subject", "theme" (when present), "searches", "source"}.
[[nodiscard]] boost::json::value topic_json(const VideoTopic& topic);

/// A JSON string without bracketed tags and control characters, white space collapsed, cut on a word boundary to
/// `limit` characters; anything but a string gives "".
[[nodiscard]] std::string clean_topic_text(const boost::json::value& value, std::size_t limit);

/// The answer's "topic" value read as a topic; none when it is no object or names nothing.
[[nodiscard]] std::optional<AiTopic> parse_ai_topic(const boost::json::value& topic);

/// The video's topic from a given topic and the AI's.
[[nodiscard]] std::optional<VideoTopic> resolve_topic(const std::optional<GivenTopic>& given,
                                                      const std::optional<AiTopic>& ai);

/// The meaningful words of the subject, theme and searches together; none without a topic.
[[nodiscard]] words::Words topic_words(const std::optional<VideoTopic>& topic);

}  // namespace kavro_run::topic
