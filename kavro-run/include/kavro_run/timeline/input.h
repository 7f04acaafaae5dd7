// The material a run hands to the timeline planning and what the planning gives back.
#pragma once

#include <kavro_run/parts.h>
#include <kavro_run/timeline.h>
#include <kavro_run/timeline/build.h>
#include <kavro_run/topic.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kavro_run::timeline::build {

struct TimelineInput {
    bool with_verdicts = false;
    double min_score = 6;
    std::optional<double> web_clip_max;
    std::vector<Word> words;
    std::vector<std::string> phrases;
    std::vector<parts::LinePart> parts;
    std::vector<std::vector<Visual>> candidates;  ///< per line part
    std::string mix;
    std::vector<Visual> topic_pictures;
    double duration = 0;
    double min_cut = 1.5;
    double max_cut = 3.0;
    std::optional<topic::VideoTopic> topic;
    std::uint32_t seed = 0;
};

struct Built {
    std::vector<Cut> cuts;
    std::vector<double> bounds;
    std::vector<std::vector<Visual>> pools;
};

/// The cuts of the video before the transition and the look.
[[nodiscard]] Built build_timeline(const TimelineInput& input);
/// `build_timeline` with the run's transition between phrases and, for portrait videos, the portrait look.
[[nodiscard]] Built run_timeline(const TimelineInput& input, const std::optional<Transition>& transition,
                                 bool portrait);

}  // namespace kavro_run::timeline::build
