#pragma once
// The recorder's own state, shared by the files of its two paths: the X11 grabber (grab.cpp) and the desktop
// portal's stream (portal_write.cpp); screen.cpp starts and stops a recording.

#include "kavro_capture/screen.h"

#include "detail/av.h"
#include "detail/own_areas.h"
#include "detail/slots.h"
#include "kavro_capture/keys.h"
#include "kavro_capture/pointer.h"
#include "kavro_media/encode.h"
#include "kavro_os/x11.h"
#include "wayland/pipewire.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <fmt/format.h>

#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <span>
#include <system_error>
#include <thread>
#include <tuple>
#include <vector>

namespace kavro_capture::screen {

using detail::av_text;
using detail::CodecDeleter;
using detail::FrameDeleter;
using detail::InputDeleter;
using detail::PacketDeleter;
using detail::PacketPtr;
using detail::ScaleDeleter;

namespace recorder {

/// How long the grabber may answer without a picture before the recording counts as stopped.
inline constexpr double NO_PICTURE_SECONDS = 2.0;
/// How often the writing thread asks the display whether it (and the recorded window) is still there: the grabber
/// itself keeps handing out its last picture once the server has gone.
inline constexpr double WATCH_SECONDS = 0.25;
/// How long the portal's stream is waited on at a time: a screen that doesn't change sends no pictures, and its
/// last picture fills the frames meanwhile.
inline constexpr double FEED_WAIT_SECONDS = 0.05;
/// How far behind now the last picture of a still screen is repeated: pictures are placed by the time the desktop
/// made them, and one may still be on its way that long after.
inline constexpr double STILL_SECONDS = 0.25;

/// At most this many bytes of grabbed pictures wait for the writing thread (half a second of 1080p pictures); a
/// picture that comes when they are all taken is left out, and its slot repeats the picture before it.
inline constexpr std::size_t QUEUE_BYTES = std::size_t{128} << 20;
/// The queue holds at least this many pictures, whatever their size.
inline constexpr std::size_t QUEUE_LEAST = 2;

/// Processor seconds the calling thread has used.
[[nodiscard]] double thread_cpu_seconds();
/// Asks for the calling thread to be woken on time (see grab.cpp).
void favour_this_thread();
/// The token of the portal's last answer while this program runs: the next recording asks for the same source.
[[nodiscard]] std::string last_restore_token();
void keep_restore_token(std::string token);

}  // namespace recorder

struct Recording::Impl {
    Spec spec;
    std::filesystem::path video;
    std::unique_ptr<AVFormatContext, InputDeleter> input;
    std::unique_ptr<AVCodecContext, CodecDeleter> decoder;
    int stream = 0;
    std::atomic<std::uint32_t> width{0};
    std::atomic<std::uint32_t> height{0};
    std::uint32_t fps = 30;
    kavro_media::encode::EncodeSpec encode;  // the file's settings; its size comes with the first picture on Wayland
    // The portal's path: its exchange runs on the grab thread, which then reads the cast's stream.
    bool portal = false;
    portal::Ask ask;
    std::optional<portal::Cast> cast;
    std::unique_ptr<pipewire::Feed> feed;
    std::shared_ptr<clock::SharedClock> clock = std::make_shared<clock::SharedClock>();
    std::optional<kavro_media::encode::VideoWriter> writer;  // used by the writing thread only until it ends
    std::atomic<bool> stopping{false};
    std::atomic<std::uint64_t> written{0};
    std::uint64_t dropped = 0;
    std::optional<double> last;
    detail::Slots slots{30};  // set again with the frame rate
    double started = 0.0;
    mutable std::mutex error_mutex;
    std::optional<std::string> error;
    std::thread thread;
    std::optional<kavro_os::x11::Connection> watch;  // used by the writing thread only
    Counts counts;                                   // the writing thread's, until it ends

    // The X11 path's grab thread hands its pictures to the writing thread (`thread`) through this queue.
    struct Grabbed {
        PacketPtr packet;            // none: the grabber failed with `code`
        std::optional<double> time;  // the picture's timeline time; none when paused
        double host = 0.0;           // when it was taken
        int code = 0;
    };
    std::mutex queue_mutex;
    std::condition_variable queue_changed;
    std::deque<Grabbed> queue;
    std::size_t queue_limit = recorder::QUEUE_LEAST;
    bool grab_ended = false;
    std::uint64_t queue_full = 0;  // with the queue's lock
    std::uint64_t queue_peak = 0;  // with the queue's lock
    std::atomic<std::uint64_t> grabbed{0};
    double grab_cpu = 0.0;  // written by the grab thread as it ends
    std::atomic<bool> grab_stop{false};
    std::thread grab_thread;
    // A screen recording leaves this program's own windows out (the recording bar, the camera bubble): their
    // part of each picture shows what lies under them. Looked up again at every watch.
    bool hide_own = false;
    std::vector<std::uint32_t> own;
    detail::OwnAreas own_areas;  // where they have been lately
    std::shared_ptr<std::atomic<bool>> sampler_stop = std::make_shared<std::atomic<bool>>(false);
    std::optional<pointer::Sampler> sampler;
    std::shared_ptr<camera::CameraRun> camera;
    bool camera_shared = false;  // the recorder's camera: it keeps running after the stop

    void fail(std::string text) {
        std::lock_guard lock(error_mutex);
        error = std::move(text);
    }

    /// Looks up this program's own windows again (none when they are not left out).
    void find_own() {
        own.clear();
        if (!hide_own || !watch) return;
        for (const auto& w : watch->windows_of(static_cast<std::uint32_t>(::getpid()))) own.push_back(w.id);
        own_areas.keep_only(own);
    }

    /// Paints over this program's windows in a picture grabbed at host time `grabbed`, wherever they were then
    /// or have been since: one that moved or changed its size after the grab still shows there in the picture.
    void paint_own(std::uint8_t* pixels, std::size_t stride, std::uint32_t width, std::uint32_t height,
                   kavro_os::x11::PixelBytes bytes, double grabbed);

    /// Why the recording can't go on: its display or its window has gone; none while both are there.
    std::optional<std::string> watched_gone() {
        if (!watch) return std::nullopt;
        if (!watch->alive()) return std::string("The recording stopped (the display went away)");
        if (spec.kind == Source::Kind::Window && !watch->window(spec.id)) return CaptureError::source_gone().text();
        return std::nullopt;
    }

    /// The recording begins now: its clock starts and the camera's file with it.
    void begin() {
        started = clock::host_now();
        clock->start(started);
        if (camera) camera->begin(spec.folder / (spec.name + "-camera.mp4"), clock);
    }

    /// Opens the file for pictures of `w` × `h`.
    bool open_writer(std::uint32_t w, std::uint32_t h);

    /// Writes `pixels` (`stride` bytes a row, in `order`) into every slot up to `slot`; the slots before it count
    /// as dropped when `dropping`.
    bool write_slots(std::span<const std::uint8_t> pixels, std::size_t stride, kavro_media::encode::PixelOrder order,
                     std::int64_t slot, bool dropping);

    /// The portal's path: asks the desktop, then writes the pictures of the stream it gives. A screen that
    /// doesn't change sends none: its last picture stays in the frames until the next comes.
    void grab_portal();

    void write_portal();

    /// Hands a picture (or the grabber's failure) to the writing thread; left out when the queue is full.
    void hand_over(Grabbed g) {
        {
            std::lock_guard lock(queue_mutex);
            if (g.packet && queue.size() >= queue_limit) {
                ++queue_full;
                return;
            }
            queue.push_back(std::move(g));
            queue_peak = std::max<std::uint64_t>(queue_peak, queue.size());
        }
        queue_changed.notify_one();
    }

    /// The grab thread: it only takes the pictures and their times, at the grabber's pace, so that neither the
    /// conversion nor the encoder can hold it up; the writing thread takes them from the queue.
    void grab_pictures();

    /// The writing thread of the X11 path: each picture from the grab thread placed in the frame slot of its
    /// timeline time, converted once and encoded; a slot left empty because no picture came in time is filled with
    /// the next picture. It also watches the display and the recorded window.
    void write_pictures();

    void write_loop();

    /// What the X11 writing thread keeps from one picture to the next.
    struct Converting {
        std::unique_ptr<AVFrame, FrameDeleter> frame{av_frame_alloc()};
        std::unique_ptr<SwsContext, ScaleDeleter> scale;
        std::vector<std::uint8_t> rgba;
        std::vector<std::uint8_t> painted;  // a grabbed picture with this program's windows painted over
    };
    /// The next picture (or grabber failure) from the grab thread, waiting at most until the next watch; `ended`
    /// is set when the grab thread has ended and nothing is left.
    std::optional<Grabbed> next_grabbed(bool& ended);
    /// Whether the display and the recorded window are still there (the recording fails when not); looks up this
    /// program's windows again.
    bool still_watched();
    /// Writes the decoded picture in `c.frame` into the slots up to `slot`.
    bool write_decoded(Converting& c, std::int64_t slot, double host);
};

}  // namespace kavro_capture::screen
