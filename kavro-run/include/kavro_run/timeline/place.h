// Choosing pictures for the slots of the auto-video timeline: the random pick among equally good pictures.
#pragma once

#include <kavro_run/parts.h>
#include <kavro_run/timeline.h>
#include <kavro_run/timeline/build.h>
#include <kavro_run/timeline/pools.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kavro_run::timeline::place {

/// What one slot may use, gathered before its picture is chosen.
struct ForCut {
    std::vector<Visual> candidates;  ///< the pool's own pictures, then its others, that may be used again
    std::vector<Visual> weaker;
    std::vector<Visual> same_part;  ///< pictures of the cuts already placed for the same line part, in order
    std::vector<Visual> topic;
    std::optional<std::string> next_only_key;  ///< the next part's only key, when it has one
    std::vector<const Visual*> recent;         ///< the last four cuts' pictures, oldest first
    std::vector<const Visual*> placed;         ///< every placed cut's picture, in order
    const Cut* prev = nullptr;                 ///< the cut just before the slot
    double length = 0;                         ///< seconds
    double web_clip_max = 2.5;                 ///< the longest slot a web clip may fill, seconds
    bool unchecked = false;                    ///< the slot's pool carries no verdicts
    bool line_has_strong = false;
};

/// The choice from one list: not the previous picture nor one of the part's, stills for short slots, clips long
/// enough, fresh before recent, and another creator than the previous cut's where one is as good.
[[nodiscard]] std::optional<Choice> choose_from(std::span<const Visual> pictures, const ForCut& cut,
                                                const std::map<std::string, std::string>& groups, std::uint32_t& state);

/// The picture for one slot: a strong line picture (or a topic shot where the line has strong ones), any line
/// picture, a weaker one, or one of the part's pictures again; none when nothing fits.
[[nodiscard]] std::optional<Choice> picture_for_cut(const ForCut& cut, const std::map<std::string, std::string>& groups,
                                                    std::uint32_t& state);

/// A picture of a topic pool for a slot: not the previous picture nor one to avoid, unshown before shown longest
/// ago, stills for short slots, clips long enough. No draw.
[[nodiscard]] std::optional<Visual> topic_shot(double length, double web_clip_max, std::span<const Visual> pool,
                                               const Cut* prev, std::span<const Visual* const> avoid,
                                               std::span<const Visual* const> shown,
                                               const std::map<std::string, std::string>& groups);

/// The pictures of the line parts next to part `p` (a phrase apart at most) that talk about the same thing, parts
/// sharing words first and nearest first.
[[nodiscard]] std::vector<Visual> neighbour_pictures(std::span<const parts::LinePart> parts, std::size_t p,
                                                     const pools::LinePools& pools, std::size_t pool_offset);

/// Whether phrases `a` and `b` lie in one sentence.
[[nodiscard]] bool same_sentence(std::span<const std::string> phrases, std::size_t a, std::size_t b);

/// The focus box the picture check found, as fractions of the picture: x, y, w, h.
struct Box {
    double x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Box&) const = default;
};
[[nodiscard]] std::optional<Box> focus_of(const Visual& pic);

// ---- Clips: where they come from, which of their times were approved, where a cut starts in them ----------------

/// The web-video site's host names: its main host (with every host below it) and its short-link host.
struct VideoSite {
    std::string host = "youtube.com";
    std::string short_host = "youtu.be";

    bool operator==(const VideoSite&) const = default;
};

/// The source video a clip was cut from, so that clips of one video count together: "youtube:" and the video's id
/// for the web-video site, else the address's host, path and query; none for a still or a clip without an address.
[[nodiscard]] std::optional<std::string> source_video_of(const Visual& pic, const VideoSite& site = {});

/// The time of the best frame the picture check found, seconds; none when the verdict names no frame it looked at.
[[nodiscard]] std::optional<double> best_time_of(const Visual& pic);
/// The times, seconds, of the frames the picture check approved, in order; none for a rejected or dropped clip.
[[nodiscard]] std::vector<double> approved_times(const Visual& pic);
/// A quarter, half and three quarters of the clip's length, seconds: the frames looked at when none are given.
[[nodiscard]] std::array<double, 3> sheet_times(const Visual& pic);

/// One stretch of a clip that a placed cut shows, seconds.
struct Use {
    double offset = 0;
    double length = 0;

    bool operator==(const Use&) const = default;
};

/// The first start, seconds into the clip, near one of its good frames that keeps `gap` seconds away from every
/// use; none when every good frame is too close to a use.
[[nodiscard]] std::optional<double> free_offset(const Visual& pic, std::span<const Use> uses, double length,
                                                double gap);
/// Where a clip placed on a cut of `length` seconds starts: near its approved frames, away from its earlier uses;
/// at random (one draw from `state`) when nothing says where its good part is.
[[nodiscard]] double clip_offset_for_use(const Visual& pic, std::span<const Use> uses, double length,
                                         std::uint32_t& state);

// ---- The last resort ----------------------------------------------------------------------------

/// What `last_resort` looks among when nothing else fits a slot.
struct LastResort {
    const parts::LinePart* part = nullptr;  ///< the slot's line part, when it has one
    const pools::LinePools* pools = nullptr;
    std::size_t pool = 0;                ///< the slot's pool number
    std::span<const Visual> topic;       ///< the run's topic pool
    std::span<const Visual> neighbours;  ///< the neighbouring parts' pictures that may be used again
    const Cut* prev = nullptr;
    std::span<const Visual* const> placed;  ///< every placed cut's picture, in order
    double length = 0;                      ///< seconds
    double web_clip_max = 2.5;
    bool long_hold = false;  ///< no hold is possible, or it would make the previous cut too long
    std::function<bool(const Visual&)> may_use_again;
};

/// A topic shot, a neighbouring part's picture, (when holding is no good) a strong picture of any pool, else the
/// pool's first placeable one; none when nothing fits.
[[nodiscard]] std::optional<Choice> last_resort(const LastResort& in, const std::map<std::string, std::string>& groups);

/// One of the pictures about as good as the first (same tier, or a score at most one below, or likewise
/// unchecked), drawn once from `state`. `pictures` must not be empty.
[[nodiscard]] const Visual& pick_near_best(std::span<const Visual> pictures, std::uint32_t& state);

}  // namespace kavro_run::timeline::place
