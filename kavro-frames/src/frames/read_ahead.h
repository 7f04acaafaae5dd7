// Decoding ahead of a playhead: a worker decodes the pictures the next frames of playback will ask for into a
// small bounded queue, so that a frame drawn while playing finds its picture decoded. The worker and the drawing
// thread share the clip's one reader, taking turns: after a seek the drawing thread's reader stands at the
// playhead, and playback goes on decoding from there instead of decoding the same stretch again in a second
// reader. A picture is handed out only when it is exactly the one the reader would give at the time asked; any
// other time (a seek, a scrub, a change of speed) restarts the read-ahead from there.
#pragma once

#include "kavro_render/sources.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace kavro_media::decode {
class DecodedFrames;
class VideoReader;
}  // namespace kavro_media::decode

namespace kavro_render::sources::detail {

/// Planes in this space, when a caller asks for 4:2:0 pictures; none for RGBA.
using PlanesIn = std::optional<kavro_media::yuv::Space>;

/// The picture a reader gives at `t` seconds of its clip, with the time of that picture: as 4:2:0 planes when
/// `planes` asks for them and the reader gives them unchanged in that space, else RGBA. None when it gives no
/// picture, or when `stop` answered true on the way (null: never).
[[nodiscard]] std::optional<std::pair<double, Pixels>> read_picture(kavro_media::decode::VideoReader& reader, double t,
                                                                    const PlanesIn& planes,
                                                                    const std::function<bool()>& stop = nullptr);

/// The reader's stand-in for `t` seconds of its clip (`VideoReader::stand_in`) as RGBA; none when the exact picture
/// comes as quickly.
[[nodiscard]] std::optional<Pixels> stand_in(kavro_media::decode::VideoReader& reader, double t);

/// One clip's reader, used by one thread at a time: whoever holds `mutex`.
struct SharedReader {
    std::mutex mutex;
    std::unique_ptr<kavro_media::decode::VideoReader> reader;
};

class ReadAhead {
  public:
    /// Pictures decoded ahead per clip, one per frame of playback: 0.4 s at 30 frames per second, enough for a
    /// drawing that takes a few frames' time.
    static constexpr std::size_t DEPTH = 12;

    /// Starts the worker over the clip's reader. While not playing the reader keeps the pictures it decodes in
    /// `kept` (when given), so that a seek near the last one decodes nothing; while playing it keeps none.
    explicit ReadAhead(std::shared_ptr<SharedReader> reader,
                       std::shared_ptr<kavro_media::decode::DecodedFrames> kept = nullptr);
    /// Stops the worker (after the picture it is decoding, if any).
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    /// The picture at `at` seconds of the clip for frame `frame` of the project: decoded ahead when it was, else
    /// read with the shared reader once the worker's picture in progress is done (often it is this one). None
    /// when the reader gives no picture, or `stop` answered true while it read. `at` is taken as where playback
    /// is, as `take` says.
    [[nodiscard]] std::optional<Pixels> picture(double at, std::int64_t frame, const PlanesIn& planes,
                                                const std::function<bool()>& stop = nullptr);

    /// A picture to show at once for `at` seconds of the clip while the exact one is decoded (`stand_in` above);
    /// none when the exact one comes as quickly (decoded ahead, or as the reader says). A stand-in moves the reader
    /// away from playback: the read-ahead starts again from the next time asked.
    [[nodiscard]] std::optional<Pixels> stand_in(double at, const PlanesIn& planes);

    /// The picture at `at` seconds of the clip, for frame `frame` of the project, when it was decoded ahead (as
    /// planes when `planes` asks for them, where the reader gives them), else none. Either way `at` is taken as where
    /// playback is: frames going forward at an even step of clip time keep the worker decoding the frames after it; any
    /// other time (a seek, a scrub, a new speed) restarts it from `at` or stops it.
    [[nodiscard]] std::optional<Pixels> take(double at, std::int64_t frame, const PlanesIn& planes);

    /// Whether the last times asked were frames of playback going forward.
    [[nodiscard]] bool playing() const;
    /// Whether the worker has frames to decode ahead (it is playing and its queue is not full).
    [[nodiscard]] bool busy() const;
    /// Pictures decoded ahead and waiting.
    [[nodiscard]] std::size_t ready() const;
    /// Pictures handed out from the queue, and times asked that it did not have.
    [[nodiscard]] std::uint64_t hits() const;
    [[nodiscard]] std::uint64_t misses() const;

  private:
    struct Ahead {
        double asked = 0;  // the time it was decoded for
        double time = 0;   // the time of the picture the reader gave
        PlanesIn planes;
        Pixels pixels;
    };
    // The queue step of `take`: hands out a picture decoded ahead and restarts or stops the worker. Holds the lock.
    void step(double at, std::int64_t frame, const PlanesIn& planes, std::optional<Pixels>& found);
    // The picture for `at` when the queue has it, after dropping those behind it. Holds the lock.
    [[nodiscard]] std::optional<Pixels> queued(double at, const PlanesIn& planes);
    // Reads with the clip's reader once the worker's picture in progress is done, for a caller that `callers_`
    // counts already (let go here): the picture for `at` when the worker's was it, else what `read` gives.
    [[nodiscard]] std::optional<Pixels> read_claimed(
        double at, const PlanesIn& planes,
        const std::function<std::optional<Pixels>(kavro_media::decode::VideoReader&)>& read);
    void work(const std::stop_token& stop);

    std::shared_ptr<SharedReader> reader_;
    std::shared_ptr<kavro_media::decode::DecodedFrames> kept_;
    bool keeping_ = false;  // whether the reader keeps its pictures in `kept_` now (changed under the reader's lock)
    mutable std::mutex mutex_;
    std::condition_variable_any wake_;
    std::deque<Ahead> queue_;
    double next_ = 0;  // the time the worker decodes next
    double step_ = 0;  // clip seconds per frame of playback; 0: no read-ahead
    PlanesIn planes_;
    std::uint64_t round_ = 0;  // changes when the read-ahead restarts: a picture of an older round is dropped
    std::optional<std::pair<double, std::int64_t>> last_;  // the time and frame asked last
    std::uint64_t hits_ = 0, misses_ = 0;
    int callers_ = 0;  // callers of `picture` waiting for or holding the reader to read a picture themselves
    std::jthread worker_;
};

}  // namespace kavro_render::sources::detail
