#pragma once
// What the assistant knows about the video a chat made: its format and length, its script lines, its cuts with their
// pictures, and for one cut the other pictures and the brief its run worked from. Built from the open project by the
// chat agent ("live"), or rebuilt here from the chat's last saved video record ("saved"). Cuts and lines count from 1.

#include <boost/json/array.hpp>
#include <boost/json/value.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_core::chats {
struct ChatRecord;
}

namespace kavro_ai::facts {

/// One picture or clip of a cut, or a candidate for one.
struct PictureFact {
    std::optional<double> score;  ///< the picture check's score
    std::string id;
    std::string kind;  ///< "video" or "photo"
    std::string site;  ///< the source site name ("pexels", "pixabay", "local" …)
    std::string by;    ///< the creator's name
    std::string query;
    std::string url;   ///< the thumbnail
    std::string page;  ///< the source page; empty when unknown
    std::optional<std::string> tier;
    std::optional<std::string> reason;
    std::optional<std::string> license;  ///< at most 100 UTF-16 units
    std::optional<bool> keep;
    std::optional<bool> has_text;

    bool operator==(const PictureFact&) const = default;
};

/// One script line.
struct LineFact {
    std::string text;                 ///< at most 200 UTF-16 units
    std::vector<std::uint32_t> cuts;  ///< the cuts showing it, in timeline order
    double line = 0;                  ///< from 1

    bool operator==(const LineFact&) const = default;
};

/// One cut of the main track.
struct CutFact {
    std::optional<double> part;  ///< the script part it shows, from 0
    std::optional<PictureFact> picture;
    std::string words;  ///< at most 300 UTF-16 units
    std::string kind;   ///< "line" when unknown, "gap" for a gap
    std::optional<std::string> transition_in;
    double cut = 0, line = 0;  ///< from 1
    double start = 0, end = 0;
    bool weak = false;

    bool operator==(const CutFact&) const = default;
};

struct Facts {
    std::string source;  ///< "saved" or "live"
    std::string format;
    std::vector<LineFact> lines;
    std::vector<CutFact> cuts;
    std::optional<std::string> transitions, captions;  ///< absent in saved facts
    double duration = 0;

    bool operator==(const Facts&) const = default;
};

/// The visual brief of one script part.
struct Brief {
    std::string show, avoid, prefer;
    std::vector<std::string> searches;

    bool operator==(const Brief&) const = default;
};

/// Everything about one cut.
struct CutDetail {
    std::optional<PictureFact> picture;
    std::string words, kind;
    std::vector<PictureFact> candidates;  ///< at most 6
    std::optional<Brief> brief;
    std::uint32_t cut = 0;
    double line = 0;

    bool operator==(const CutDetail&) const = default;
};

/// floor(x * 100 + 0.5) / 100.
[[nodiscard]] double round2(double x);

/// The number under `key`, or 0 when `value` is not an object or holds no number there.
[[nodiscard]] double num_of(const boost::json::value& value, std::string_view key);

/// The brief of a script part object: none without a part or without "brief"; empty when "brief" is no object.
[[nodiscard]] std::optional<Brief> brief_of(const boost::json::value* part);

/// The facts of the chat's newest "video" record; none without one.
[[nodiscard]] std::optional<Facts> facts_from_record(const kavro_core::chats::ChatRecord& record);

/// The saved detail of cut `cut` (from 1); none without a "video" record or for a number outside its cuts.
[[nodiscard]] std::optional<CutDetail> cut_detail_saved(const kavro_core::chats::ChatRecord& record, std::uint32_t cut);

/// {"line", "text", "cuts"} for each line, in order.
[[nodiscard]] boost::json::array lines_json(const std::vector<LineFact>& lines);
/// {"show", "avoid", "prefer", "searches"}.
[[nodiscard]] boost::json::value brief_json(const Brief& brief);

}  // namespace kavro_ai::facts
