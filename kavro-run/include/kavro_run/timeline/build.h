// The finishing steps of the auto-video timeline: candidate order by footage mix, still shots held over several
// cuts joined, slivers widened, and the run's transition and portrait look added to the cuts.
#pragma once

#include <kavro_run/parts.h>
#include <kavro_run/timeline.h>
#include <kavro_run/topic.h>

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_run::timeline {

/// The picture key: its group's id when the picture belongs to a group, else its own id. Two pictures with one
/// key count as the same picture.
[[nodiscard]] std::string_view picture_key(const Visual& pic, const std::map<std::string, std::string>& groups);

/// What a placing rule yields for a slot.
struct Choice {
    Visual visual;
    std::optional<std::string> reason;  ///< "topic", "weaker" or "repeat"
    bool close_up = false;
    bool topic_shot = false;
    bool filler = false;
};

}  // namespace kavro_run::timeline

namespace kavro_run::timeline::build {

/// The run's transition between phrases.
struct Transition {
    std::string type;
    double duration = 0.5;  ///< seconds
};

/// The run's material for its timeline.
struct TimelineInput {
    bool with_verdicts = false;                   ///< the picture check ran, so its verdicts count
    double min_score = 6;                         ///< lowest verdict score of a usable picture
    std::optional<double> web_clip_max;           ///< seconds; 2.5 when none
    std::vector<Word> words;                      ///< the voiceover's timed words
    std::vector<std::string> phrases;             ///< the text of every script phrase, in order
    std::vector<parts::LinePart> parts;           ///< the line parts
    std::vector<std::vector<Visual>> candidates;  ///< each line part's candidate pictures, in part order
    std::string mix;                              ///< "images", "videos" or anything else for both
    std::vector<Visual> topic_pictures;           ///< pictures found for the video's topic as a whole
    double duration = 0;                          ///< the voiceover's seconds
    double min_cut = 0;                           ///< seconds
    double max_cut = 0;                           ///< seconds
    std::optional<topic::VideoTopic> topic;
    std::uint32_t seed = 0;
};

/// The planned timeline.
struct Built {
    std::vector<Cut> cuts;                   ///< numbered from 0
    std::vector<double> bounds;              ///< 0, then the end of every cut
    std::vector<std::vector<Visual>> pools;  ///< each pool's candidates in the order the planning left them
};

/// The timeline of the run: pools, slots on the spoken words, a picture on every slot, held stills joined and
/// slivers widened. Pure computation on the calling thread.
[[nodiscard]] Built build_timeline(const TimelineInput& input);

/// `build_timeline` with the run's transition between phrases, when it has one, and the look of a portrait video.
[[nodiscard]] Built run_timeline(const TimelineInput& input, const std::optional<Transition>& transition,
                                 bool portrait);

/// One list of candidates without repeated ids or kinds other than "image" and "video": "images" first, "videos"
/// first, or (any other mix) the two kinds alternating, the leader drawn from `seed`.
[[nodiscard]] std::vector<Visual> order_candidates(std::span<const Visual> pictures, std::string_view mix,
                                                   std::uint32_t& seed);

/// Each pool's candidates in placing order: first one empty pool per script phrase, then one per line part
/// (`candidates[k]` for part k) in footage-mix order, by relevance to the part's words unless verdicts count, pictures
/// made for their line first. One seed state, from `seed`, serves every pool in turn.
[[nodiscard]] std::vector<std::vector<Visual>> part_pools(
    std::span<const std::vector<Visual>> candidates, std::span<const parts::LinePart> parts, std::size_t phrase_count,
    std::string_view mix, bool with_verdicts, const std::optional<topic::VideoTopic>& topic, std::uint32_t seed);

/// The pictures for topic shots: the topic pictures without those the check turned down in the pools, in
/// footage-mix and relevance order; only strong ones in verdict order when the topic pictures carry verdicts.
[[nodiscard]] std::vector<Visual> topic_pool_for(std::span<const Visual> topic_pictures,
                                                 std::span<const std::vector<Visual>> pools, bool with_verdicts,
                                                 std::string_view mix, double min_score, std::uint32_t seed,
                                                 const std::optional<topic::VideoTopic>& topic);

/// A still picture shown on consecutive cuts of one phrase and line part, none with an overlay, as one cut;
/// the cuts numbered again.
[[nodiscard]] std::vector<Cut> held_shots(std::vector<Cut> cuts);

/// Cuts shorter than 0.35 s widened at the expense of their neighbours, never below 0.35 s for those.
[[nodiscard]] std::vector<Cut> widen_slivers(std::vector<Cut> cuts);

/// The transition duration to use: to 0.1 s, within 0.2 s to 5 s; 0.5 s when not a finite number.
[[nodiscard]] double transition_seconds(double duration);

/// Every cut after the first that starts a new phrase gets the transition as "transitionIn".
void add_transitions(std::vector<Cut>& cuts, const Transition& transition);

/// Every cut without "adjust" gets the portrait look.
void add_portrait_look(std::vector<Cut>& cuts);

}  // namespace kavro_run::timeline::build
