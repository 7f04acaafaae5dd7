// The records of the auto-video timeline: the voiceover's words, the planned slots, the placed cuts with their
// motion and line-part text, and what the planning reads of a candidate picture.
#pragma once

#include <kavro_core/lines.h>
#include <kavro_core/model/visual.h>
#include <kavro_run/items.h>

#include <boost/json/value.hpp>

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_run::timeline {

using Visual = kavro_core::model::Visual;

/// One spoken word of the voiceover; a `cut` word is left out where cut planning says so.
using Word = kavro_core::lines::TimedWord;

/// One planned cut before a picture is placed on it. Times are seconds from the voiceover's start.
struct Slot {
    std::optional<std::size_t> part;  ///< the line part, an index into the run's parts; none without parts
    std::size_t index = 0;
    double start = 0;
    double end = 0;
    std::size_t phrase_index = 0;

    bool operator==(const Slot&) const = default;
};

/// The zoom and pan of a cut's picture.
struct Motion {
    double zoom_from = 1;
    double zoom_to = 1;
    double pan_x = 0;  ///< in [-1, 1]: 1 aligns the left edges, -1 the right ones
    double pan_y = 0;  ///< in [-1, 1]: 1 aligns the top edges, -1 the bottom ones
    std::optional<bool> centred;
    std::optional<bool> ease;

    bool operator==(const Motion&) const = default;
};

/// The kind and text of a cut's line part.
struct ItemText {
    std::string kind;
    std::string text;

    bool operator==(const ItemText&) const = default;
};

/// One placed cut; it becomes one main-track item of the project.
struct Cut {
    std::size_t index = 0;
    double start = 0;
    double end = 0;
    std::size_t phrase_index = 0;
    std::optional<std::size_t> item_index;
    std::optional<Visual> visual;
    double video_offset = 0;  ///< seconds into a clip; 0 for stills
    Motion motion;
    std::string keyword;
    std::optional<bool> weak;
    std::optional<std::string> weak_reason;  ///< "topic", "weaker", "repeat" or "no-match"
    std::optional<ItemText> item;
    std::optional<items::Overlay> overlay;
    std::optional<double> speed;
    std::optional<boost::json::value> transition_in;
    std::optional<boost::json::value> adjust;

    bool operator==(const Cut&) const = default;
};

[[nodiscard]] boost::json::value motion_json(const Motion& motion);
[[nodiscard]] boost::json::value cut_json(const Cut& cut);
[[nodiscard]] boost::json::value cuts_json(std::span<const Cut> cuts);
[[nodiscard]] boost::json::value word_json(const Word& word);
[[nodiscard]] boost::json::value words_json(std::span<const Word> words);

// ---- What the planning reads of a picture ------------------------------------------------------

/// The kept key's number; none when it is missing or anything but a JSON number (a numeric text included).
[[nodiscard]] std::optional<double> n(const Visual& pic, std::string_view key);
/// The kept key's boolean; false when it is missing or anything else.
[[nodiscard]] bool flag(const Visual& pic, std::string_view key);
/// The picture check's verdict: the kept "vision" when it is an object.
[[nodiscard]] const boost::json::object* vision(const Visual& pic);
/// The verdict's non-empty "tier".
[[nodiscard]] std::optional<std::string_view> tier(const Visual& pic);
/// The kept key's text; none when missing or not text.
[[nodiscard]] std::optional<std::string_view> text(const Visual& pic, std::string_view key);

}  // namespace kavro_run::timeline
