// The soundtrack premix and its output stream. See sound.h for the threads: the UI thread, one short-lived job
// that mixes the newest remix asked for (then the next, while edits keep coming), one short-lived job that opens
// the device asked for last, and the output's audio thread, which never waits for a mix (it takes the premix under a
// lock held only to copy a pointer). This file opens, installs and closes the stream; the mixing and the render
// are in sound_mix.cpp.
#include "kavro_editor/editor/sound.h"

#include <fmt/format.h>

#include "kavro_core/work/disposer.h"
#include "kavro_export/sound.h"
#include "kavro_os/process.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <string_view>
#include <system_error>

namespace kavro_editor::editor::sound {
namespace {

// Closing a device's stream waits for the device's own thread (60 ms with SDL's dummy driver, as long as a buffer
// with others), and an open under way can take as long again: the streams of an editor that goes are closed, and
// its opener joined, one after another on a job of their own, so that leaving a project never holds a frame for
// them. A stream holds what it plays from and the sound system it needs; an opener holds the output it opens on.
struct Leftover {
    std::unique_ptr<kavro_os::audio::Stream> stream;
    kavro_core::work::Job opener;  // last: joined before the stream is closed
};

/// Joins `opener` (if running) and closes `stream` (if any) on the closing job.
void close_elsewhere(std::unique_ptr<kavro_os::audio::Stream> stream, kavro_core::work::Job opener = {}) {
    if (stream || opener.started()) {
        // Made once a stream or an opener exists, after the sound system they use, so gone before it.
        static kavro_core::work::Disposer<Leftover> closer;
        closer.take({std::move(stream), std::move(opener)});
    }
}

// A remix under way when its editor goes is not waited for either: it installs nothing and ends on its own, joined
// here.
void join_elsewhere(kavro_core::work::Job mixer) {
    if (mixer.started()) {
        static kavro_core::work::Disposer<kavro_core::work::Job> mixers;
        mixers.take(std::move(mixer));
    }
}

constexpr std::string_view GONE = "The sound output went away, so the project plays on without sound.";

}  // namespace

void Shared::wake() {
    std::function<void()> w;
    {
        const std::lock_guard lock(waker_lock);
        w = waker;
    }
    if (w) {
        w();
    }
}

namespace {

// The opener: opens the newest device asked for until none waits. A result that is no longer the newest is closed
// here, off the UI thread; the newest is left for the UI thread's next `check`.
void open_worker(const std::shared_ptr<Shared>& shared, const std::shared_ptr<kavro_os::audio::Output>& output) {
    for (;;) {
        Shared::OpenRequest request;
        {
            const std::lock_guard lock(shared->open_lock);
            if (!shared->next_open || shared->dropped.load()) {
                shared->next_open.reset();
                shared->opening = false;
                return;
            }
            request = std::move(*shared->next_open);
            shared->next_open.reset();
        }
        auto stream =
            output->open(request.device, [cells = shared](std::span<float> out, int n) { render(*cells, out, n); });
        bool last = false;
        {
            const std::lock_guard lock(shared->open_lock);
            if (shared->wanted_open.load() == request.n && !shared->dropped.load()) {
                shared->opened = Shared::Opened{std::move(stream), request.n, request.fallback};
            }
            // With nothing more asked for, the opener is done as its result is handed over: a `check` that takes
            // the stream at once must not find an open still running.
            if (!shared->next_open) {
                shared->opening = false;
                last = true;
            }
        }
        shared->wake();
        if (last) {
            return;  // a stream not kept is closed here as it goes out of scope
        }
    }
}

}  // namespace

Sound::Sound(bool silent)
    : shared_(std::make_shared<Shared>()),
      silent_(silent),
      position(shared_->position),
      step(shared_->step),
      sounding(shared_->sounding),
      hushed(shared_->hushed) {}

Sound::~Sound() {
    // The stream goes quiet at once and is closed on the closing thread: its audio thread reads the shared cells,
    // which its render function holds, as workers hold their own reference to them.
    sounding.store(false);
    close_elsewhere(std::move(stream_));
    shared_->dropped.store(true);
    set_waker({});
    std::optional<Shared::Opened> opened;
    {
        // An opened stream not taken yet holds the shared cells through its render function: closing it breaks
        // that circle.
        const std::lock_guard lock(shared_->open_lock);
        opened.swap(shared_->opened);
        shared_->next_open.reset();
    }
    // An open under way is not waited for: the opener sees the sound dropped, closes what it opens itself, and
    // ends on its own; the closing job joins it. It holds the output and the shared cells it needs.
    std::unique_ptr<kavro_os::audio::Stream> untaken;
    if (opened && opened->stream) {
        untaken = std::move(*opened->stream);
    }
    close_elsewhere(std::move(untaken), std::move(opener_));
    join_elsewhere(std::move(mixer_));
}

void Sound::open(std::shared_ptr<kavro_os::audio::Output> output, const std::optional<std::string>& device) {
    if (silent_) {
        return;
    }
    output_ = std::move(output);
    ask_open(device, false);
}

void Sound::ask_open(const std::optional<std::string>& device, bool fallback) {
    const std::uint64_t n = shared_->wanted_open.fetch_add(1) + 1;
    {
        const std::lock_guard lock(shared_->open_lock);
        shared_->next_open = Shared::OpenRequest{device, n, fallback};
        shared_->opened.reset();  // an older result is not taken any more
        if (shared_->opening) {
            return;  // the running opener takes this request next
        }
        shared_->opening = true;
    }
    opener_.join();  // the last opener has ended or is ending: it found nothing more to open
    try {
        opener_ = kavro_core::work::Job([shared = shared_, output = output_] { open_worker(shared, output); });
    } catch (const std::system_error&) {
        // No thread to be had: the editor goes on without sound until the next open.
        const std::lock_guard lock(shared_->open_lock);
        shared_->opening = false;
        shared_->next_open.reset();
    }
}

bool Sound::opening() const {
    const std::lock_guard lock(shared_->open_lock);
    return shared_->opening || shared_->opened.has_value();
}

void Sound::set_waker(std::function<void()> waker) {
    const std::lock_guard lock(shared_->waker_lock);
    shared_->waker = std::move(waker);
}

void Sound::install(std::unique_ptr<kavro_os::audio::Stream> stream, const kavro_core::editor_doc::EditorDoc& doc,
                    const TrackSet& silenced) {
    stream_ = std::move(stream);  // a stream playing before is closed
    const std::uint32_t rate = stream_->format().rate;
    if (rate == rate_) {
        return;
    }
    // The premix is made at the device's rate: ask for one at the new rate, and play nothing of the old one (its
    // samples would come out at the wrong pitch) until it is there.
    rate_ = rate;
    remix(doc, silenced);
    const std::lock_guard lock(shared_->premix_lock);
    shared_->premix.reset();
}

Sound::Checked Sound::check(const kavro_core::editor_doc::EditorDoc& doc, const TrackSet& silenced) {
    Checked out = check_output(doc, silenced);
    if (!out.gone) {
        const std::lock_guard lock(shared_->missing_lock);
        if (shared_->missing != shared_->missing_said) {
            shared_->missing_said = shared_->missing;
            out.gone = missing_sentence(shared_->missing);
        }
    }
    return out;
}

std::optional<std::string> missing_sentence(const std::vector<std::string>& names) {
    if (names.empty()) return std::nullopt;
    if (names.size() == 1) {
        return fmt::format("The sound file of {} is missing, so the sound plays on without it.", names[0]);
    }
    const std::size_t shown = std::min<std::size_t>(names.size(), 3);
    std::string list;
    for (std::size_t i = 0; i < shown; ++i) list += (i == 0 ? "" : ", ") + names[i];
    if (names.size() > shown) list += fmt::format(" and {} more", names.size() - shown);
    return fmt::format("{} sound files are missing ({}), so the sound plays on without them.", names.size(), list);
}

Sound::Checked Sound::check_output(const kavro_core::editor_doc::EditorDoc& doc, const TrackSet& silenced) {
    Checked out;
    std::optional<Shared::Opened> opened;
    {
        const std::lock_guard lock(shared_->open_lock);
        opened.swap(shared_->opened);
    }
    if (opened) {
        if (opened->stream && !(opened->fallback && (*opened->stream)->lost())) {
            install(std::move(*opened->stream), doc, silenced);
            out.joined = true;
        } else if (opened->fallback) {
            sounding.store(false);
            out.gone = std::string(GONE);
        }
        // Otherwise no device: the editor works without sound (a stream playing before plays on).
        return out;
    }
    if (!stream_ || !stream_->lost() || output_ == nullptr) {
        return out;
    }
    const bool was_default = stream_->device().empty();
    stream_.reset();
    if (!was_default) {
        ask_open(std::nullopt, true);  // the system default; sound is given up when that cannot be opened either
        return out;
    }
    sounding.store(false);
    out.gone = std::string(GONE);
    return out;
}

}  // namespace kavro_editor::editor::sound
