#pragma once
// What a job that reads a clip for seconds before it makes its step started from, and where that clip is when the
// job ends. Every such job (separating a sound, syncing with the voice, auto adjust, colour match, removing
// flickers, a freeze) takes a `JobClip` when it starts and asks it where to land when it ends: on that clip wherever
// it now is, or nowhere, with the job's own sentence, when the clip is gone or shows another stretch of its file.
// `JobLog` keeps what each of those jobs came to, for a caller that waits for one (an outside app's call).

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "kavro_editor/editor/target.h"

namespace kavro_editor::editor {

class SessionClips;

/// Why a job's result lands on no clip.
enum class ClipLost : std::uint8_t {
    Gone,     ///< no clip shows that stretch of that file any more (deleted, or its media replaced)
    Changed,  ///< the clip is there but shows another stretch of it (trimmed, slipped, sped up)
    Unclear,  ///< copies of it came or went meanwhile, and which one it was can't be told
};

/// A cut, layer or effect clip as a job found it when it started. A layer is known by its id; a cut, which has no
/// id, by what it shows: the same file over the same stretch at the same speed (and, among cuts showing exactly
/// that, by its order among them); an effect clip, which reads what lies under it, by its id and its place.
struct JobClip {
    details::Target target;      ///< as the job was asked (a cut by its place then)
    std::string visual_id;       ///< the media it shows
    std::filesystem::path file;  ///< that media's file on this computer (empty when it has none)
    double start = 0, end = 0;   ///< its place on the timeline then, seconds
    double offset = 0;           ///< where in the file it starts, seconds
    double rate = 1;             ///< its mean speed
    std::size_t twin = 0;        ///< which of the cuts showing just that it was, in track order
    std::size_t twins = 1;       ///< how many cuts showed just that

    /// The clip `target` names now; none for a gap, a cut with no media or a clip that is not there.
    [[nodiscard]] static std::optional<JobClip> of(const SessionClips& s, const details::Target& target);
    /// Where that clip is now (a cut by its place now), or why it is nowhere.
    [[nodiscard]] tl::expected<details::Target, ClipLost> find(const SessionClips& s) const;
    /// Its length on the timeline.
    [[nodiscard]] double length() const { return end - start; }
};

/// The sentence a job says when its result lands on no clip: `working` says what the job was doing, as in
/// "its sound was being separated" → "The clip changed while its sound was being separated."; `subject` names it.
[[nodiscard]] std::string lost_sentence(ClipLost why, std::string_view working, std::string_view subject = "The clip");

/// What the jobs that make a step when they end came to, for whoever waits for one. UI thread.
class JobLog {
  public:
    /// How one ended: the label of the step it made, or the sentence why it made none.
    struct End {
        bool landed = false;
        std::string said;
    };
    /// A job that will make the step `what` ("Separate audio") started; gives its number.
    std::uint64_t started(std::string what);
    /// Job `n` made its step, labelled `label`.
    void landed(std::uint64_t n, std::string label) { end(n, {true, std::move(label)}); }
    /// Job `n` made no step, for the reason `why` (also said to the person).
    void refused(std::uint64_t n, std::string why) { end(n, {false, std::move(why)}); }
    /// How many jobs have started.
    [[nodiscard]] std::uint64_t count() const { return count_; }
    /// How job `n` ended; none while it runs (or when it is too old to be kept).
    [[nodiscard]] std::optional<End> end_of(std::uint64_t n) const;
    /// What job `n` was started to do; empty when unknown.
    [[nodiscard]] std::string what(std::uint64_t n) const;

  private:
    struct Entry {
        std::uint64_t n = 0;
        std::string what;
        std::optional<End> end;
    };
    void end(std::uint64_t n, End e);
    std::uint64_t count_ = 0;
    std::deque<Entry> entries_;  // the newest few, oldest first
};

}  // namespace kavro_editor::editor
