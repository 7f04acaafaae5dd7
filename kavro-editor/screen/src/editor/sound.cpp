// The soundtrack premix and its output stream. See sound.h for the threads: the UI thread, one short-lived job
// that mixes the newest remix asked for (then the next, while edits keep coming), one short-lived job that opens
// the device asked for last, and the output's audio thread, which never waits for a mix (it takes the premix under a
// lock held only to copy a pointer).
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

namespace meter = kavro_core::sound::meter;

constexpr double NO_VALUE = -std::numeric_limits<double>::infinity();
constexpr std::string_view GONE = "The sound output went away, so the project plays on without sound.";
constexpr std::string_view TOO_LONG =
    "This project is too long for the editor to hold its sound, so it plays on "
    "without sound.";

// Whether the premix of a project this long fits in memory. It holds the whole soundtrack: the mix, the voice bed
// and the ducking curve, and a second mix while a remix brings it up to date — about 32 bytes per sample frame of
// stereo — and may take at most half of the machine's memory. A longer project would fail its allocation on the
// worker (or be killed for want of memory) instead of playing.
bool premix_fits(const kavro_core::editor_doc::EditorDoc& doc, std::uint32_t rate) {
    constexpr double BYTES_PER_FRAME = 32;
    constexpr double UNKNOWN_MEMORY = 8.0 * 1024 * 1024 * 1024;
    const double duration = std::isfinite(doc.project.duration) ? std::max(doc.project.duration, 0.0) : 0.0;
    const auto physical = kavro_os::process::physical_bytes();
    const double budget = (physical ? static_cast<double>(*physical) : UNKNOWN_MEMORY) / 2;
    return duration * rate * BYTES_PER_FRAME <= budget;
}

std::shared_ptr<const Channels> premix_of(Shared& shared) {
    const std::lock_guard lock(shared.premix_lock);
    return shared.premix;
}

// The worker of one remix: mixes, installs when still the newest, then measures the loudness when it is read.
void mix_worker(const std::shared_ptr<Shared>& shared, const Mixdown& mixdown,
                const kavro_core::editor_doc::EditorDoc& doc, std::uint32_t rate, const TrackSet& silenced,
                std::uint64_t n) {
    std::shared_ptr<const Channels> mixed;
    bool changed = true;
    if (mixdown) {
        mixed = std::make_shared<const Channels>(mixdown(doc, rate, silenced));
    } else {
        if (shared->from_scratch.exchange(false)) shared->premixer.forget();
        auto premix = shared->premixer.mix(doc, rate, silenced);
        mixed = std::move(premix.channels);
        changed = premix.whole || premix.remixed > 0;
    }
    auto missing = kavro_export::sound::missing_sounds(doc, silenced);
    {
        // Checked under the lock: a premix of an older rate dropped by `install` is never put back.
        const std::lock_guard lock(shared->premix_lock);
        if (shared->wanted_mix.load() != n) {
            return;
        }
        shared->premix = mixed;
    }
    {
        const std::lock_guard lock(shared->missing_lock);
        shared->missing = std::move(missing);
    }
    shared->installed_mix.store(n);
    shared->wake();
    if (!shared->measuring.load()) {
        // Nobody reads the figures: none are kept, so that none of an older premix is ever shown for this one.
        const std::lock_guard lock(shared->programme_lock);
        shared->programme.reset();
        return;
    }
    if (!changed) {
        std::lock_guard lock(shared->programme_lock);
        if (shared->programme) {
            return;  // the same samples: the loudness measured before holds
        }
    }

    // Measuring minutes of sound takes far longer than a mix of the span an edit touched: a newer remix asked for
    // meanwhile (the next step of a drag) stops the measuring, so that its change is heard at once; the last
    // premix of the run is measured.
    std::vector<std::span<const float>> channels(mixed->begin(), mixed->end());
    auto measured = meter::programme_until(channels, rate, [&] { return shared->wanted_mix.load() != n; });
    if (!measured || shared->wanted_mix.load() != n) {
        // The figures held are of an older premix: dropped, so that a later mix of the same samples measures.
        const std::lock_guard lock(shared->programme_lock);
        shared->programme.reset();
        return;
    }
    {
        const std::lock_guard lock(shared->programme_lock);
        shared->programme = std::make_shared<const meter::Programme>(std::move(*measured));
    }
    shared->wake();
}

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
        {
            const std::lock_guard lock(shared->open_lock);
            if (shared->wanted_open.load() == request.n && !shared->dropped.load()) {
                shared->opened = Shared::Opened{std::move(stream), request.n, request.fallback};
            }
        }
        shared->wake();
        // A stream not kept is closed here as it goes out of scope.
    }
}

}  // namespace

void render(Shared& shared, std::span<float> out, int channels) {
    const std::shared_ptr<const Channels> premix = premix_of(shared);
    if (!shared.sounding.load() || channels <= 0) {
        std::fill(out.begin(), out.end(), 0.0F);
        return;
    }
    if (!premix || premix->empty()) {
        // No premix yet: silence, but the play clock runs on.
        std::fill(out.begin(), out.end(), 0.0F);
        const std::size_t frames = out.size() / static_cast<std::size_t>(channels);
        shared.position.store(shared.position.load() + static_cast<double>(frames) * shared.step.load());
        return;
    }
    double p = shared.position.load();
    const double s = shared.step.load();
    const std::size_t length = premix->front().size();
    const std::size_t last = premix->size() - 1;
    const std::size_t frames = out.size() / static_cast<std::size_t>(channels);
    for (std::size_t frame = 0; frame < frames; ++frame) {
        const double fi = std::floor(p);
        const bool inside = fi >= 0 && fi < static_cast<double>(length);
        const auto i = inside ? static_cast<std::size_t>(fi) : 0;
        const auto f = static_cast<float>(p - fi);
        for (int c = 0; c < channels; ++c) {
            const auto& k = (*premix)[std::min(static_cast<std::size_t>(c), last)];
            float v = 0;
            if (inside) {
                v = i + 1 < length ? k[i] + (k[i + 1] - k[i]) * f : k[i];
            }
            out[frame * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] = v;
        }
        p += s;
    }
    shared.position.store(p);
    shared.rendered.fetch_add(frames);
    if (shared.hushed.load()) {
        std::fill(out.begin(), out.end(), 0.0F);
    }
}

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

void Sound::remix_from_files(const kavro_core::editor_doc::EditorDoc& doc, const TrackSet& silenced) {
    shared_->from_scratch.store(true);
    remix(doc, silenced);
}

void Sound::remix(const kavro_core::editor_doc::EditorDoc& doc, const TrackSet& silenced) {
    const std::uint64_t n = shared_->wanted_mix.fetch_add(1) + 1;
    if (!premix_fits(doc, rate_)) {
        // Older remixes still running install nothing (the number moved on); the premix of a shorter version of
        // the project is not played against this one.
        {
            const std::lock_guard lock(shared_->premix_lock);
            shared_->premix.reset();
        }
        last_mix_.reset();
        int fits = 0;
        shared_->too_long.compare_exchange_strong(fits, 1);
        return;
    }
    shared_->too_long.store(0);
    {
        const std::lock_guard lock(shared_->work_lock);
        // A job still waiting is older than this one: it is dropped unmixed. The job keeps only what the mix
        // reads, with the lists shared, so asking for a remix after an edit copies no other part of the document.
        shared_->next_job = Shared::Job{kavro_export::sound::mix_part(doc), silenced, rate_, n};
        last_mix_.emplace(shared_->next_job->doc, silenced);
        if (shared_->working) {
            return;
        }
        shared_->working = true;
    }
    mixer_.join();  // the last mixer has ended or is ending: it found no job left
    try {
        mixer_ = kavro_core::work::Job([shared = shared_, mixdown = mixdown_] {
            for (;;) {
                std::optional<Shared::Job> job;
                {
                    const std::lock_guard lock(shared->work_lock);
                    if (!shared->next_job) {
                        shared->working = false;
                        return;
                    }
                    job = std::move(shared->next_job);
                    shared->next_job.reset();
                }
                {
                    // One premix at a time in the whole program: a long project's premix holds minutes of samples
                    // per channel, and the premixes of editors that closed meanwhile are never made.
                    static std::mutex one_at_a_time;
                    const std::lock_guard gate(one_at_a_time);
                    if (!shared->dropped.load() && shared->wanted_mix.load() == job->n) {
                        mix_worker(shared, mixdown, job->doc, job->rate, job->silenced, job->n);
                    }
                }
                shared->finished_mix.fetch_add(1);
            }
        });
    } catch (const std::system_error&) {
        // No thread to be had: the old premix keeps playing; the next change asks again.
        const std::lock_guard lock(shared_->work_lock);
        shared_->working = false;
        shared_->next_job.reset();
    }
}

bool Sound::ready() const { return premix_of(*shared_) != nullptr; }

bool Sound::mixing() const {
    const std::lock_guard lock(shared_->work_lock);
    return shared_->working;
}

std::vector<double> Sound::peaks(double t, double window) const {
    const auto premix = premix_of(*shared_);
    if (!premix) {
        return {0, 0};
    }
    std::vector<double> out;
    const double from = std::max(std::floor((t - window) * rate_), 0.0);
    for (const auto& channel : *premix) {
        const double to = std::min(std::floor(t * rate_), static_cast<double>(channel.size()));
        float peak = 0;
        for (double i = from; i < to; ++i) {
            peak = std::max(peak, std::abs(channel[static_cast<std::size_t>(i)]));
        }
        out.push_back(peak);
    }
    return out;
}

Loudness Sound::loudness(double t) {
    // A remix still to be installed is measured by its worker, which looks at `measuring` after it installs; one
    // installed already was not: it is mixed again (the premixer finds nothing changed and hands it on) and
    // measured.
    if (!shared_->measuring.exchange(true) && last_mix_ &&
        shared_->installed_mix.load() == shared_->wanted_mix.load()) {
        const auto [doc, silenced] = *last_mix_;
        remix(doc, silenced);
    }
    std::shared_ptr<const meter::Programme> programme;
    {
        const std::lock_guard lock(shared_->programme_lock);
        programme = shared_->programme;
    }
    Loudness out{NO_VALUE, NO_VALUE, std::nullopt};
    if (!programme) {
        return out;
    }
    const double blocks = std::floor(std::max(t, 0.0) / 0.1);
    if (blocks > 0 && !programme->momentary.empty()) {
        const auto i = std::min(programme->momentary.size() - 1, static_cast<std::size_t>(blocks) - 1);
        out.momentary = programme->momentary[i];
        out.short_term = i < programme->short_term.size() ? programme->short_term[i] : NO_VALUE;
    }
    out.summary = *programme;
    return out;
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
    int refused = 1;
    if (!out.gone && shared_->too_long.compare_exchange_strong(refused, 2)) {
        out.gone = std::string(TOO_LONG);
    }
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
