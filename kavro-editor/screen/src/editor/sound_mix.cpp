// The soundtrack premix: the remix job that mixes the newest remix asked for and measures its loudness, the
// output's render from the premix on the audio thread, and the peaks and loudness read from it.
#include "kavro_editor/editor/sound.h"

#include <fmt/format.h>

#include "kavro_core/work/disposer.h"
#include "kavro_export/sound.h"
#include "kavro_os/process.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <mutex>
#include <string_view>
#include <system_error>

namespace kavro_editor::editor::sound {
namespace {

namespace meter = kavro_core::sound::meter;

constexpr double NO_VALUE = -std::numeric_limits<double>::infinity();

/// How long the mixer lets edits settle before it mixes the newest.
constexpr auto MIX_SETTLE = std::chrono::milliseconds(20);

// Whether the premix of this project fits in memory. It holds the soundtrack up to where its last sound is heard
// (`premix_frames`): the mix, the voice bed and the ducking curve, and a second mix while a remix brings it up to
// date — about 32 bytes per sample frame of stereo — and may take at most half of the machine's memory. A longer
// one would fail its allocation on the worker (or be killed for want of memory) instead of playing.
// The premix never runs past the project's end: a project whose whole length fits is not read clip by clip. Asked
// by the worker, not by the edit: finding where each of thousands of clips' files end took three times what an edit
// or an undo of a long project takes itself.
bool premix_fits(const kavro_core::editor_doc::EditorDoc& doc, std::uint32_t rate, const TrackSet& silenced) {
    constexpr double BYTES_PER_FRAME = 32;
    constexpr double UNKNOWN_MEMORY = 8.0 * 1024 * 1024 * 1024;
    const auto physical = kavro_os::process::physical_bytes();
    const double budget = (physical ? static_cast<double>(*physical) : UNKNOWN_MEMORY) / 2;
    const auto fits = [&](std::size_t frames) { return static_cast<double>(frames) * BYTES_PER_FRAME <= budget; };
    return fits(kavro_export::sound::premix_frames_at_most(doc, rate)) ||
           fits(kavro_export::sound::premix_frames(doc, rate, silenced));
}

std::shared_ptr<const Channels> premix_of(Shared& shared) {
    const std::lock_guard lock(shared.premix_lock);
    return shared.premix;
}

// The worker of one remix: mixes, installs when still the newest, then measures the loudness when it is read.
void mix_worker(const std::shared_ptr<Shared>& shared, const Mixdown& mixdown,
                const kavro_core::editor_doc::EditorDoc& doc, std::uint32_t rate, const TrackSet& silenced,
                std::uint64_t n) {
    if (!premix_fits(doc, rate, silenced)) {
        // Older premixes install nothing (the number moved on), and the one of a shorter version of the project is
        // not played against this one. Said once until a project that fits is mixed.
        const std::lock_guard lock(shared->premix_lock);
        if (shared->wanted_mix.load() == n) {
            shared->premix.reset();
            int fits = 0;
            shared->too_long.compare_exchange_strong(fits, 1);
        }
        return;
    }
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
        shared->too_long.store(0);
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

void Sound::remix_from_files(const kavro_core::editor_doc::EditorDoc& doc, const TrackSet& silenced) {
    shared_->from_scratch.store(true);
    remix(doc, silenced);
}

void Sound::remix(const kavro_core::editor_doc::EditorDoc& doc, const TrackSet& silenced) {
    const std::uint64_t n = shared_->wanted_mix.fetch_add(1) + 1;
    {
        const std::lock_guard lock(shared_->work_lock);
        // A job still waiting is older than this one: it is dropped unmixed. The job keeps only what the mix
        // reads, with the lists shared, so asking for a remix after an edit copies no other part of the document.
        shared_->next_job = Shared::Job{kavro_export::sound::mix_part(doc), silenced, rate_, n, mixdown_};
        last_mix_.emplace(shared_->next_job->doc, silenced);
        if (shared_->working) {
            return;
        }
        shared_->working = true;
    }
    // The mixer stays for the editor's life, waiting for the next remix: starting a thread for each edit's remix took
    // a good part of what an edit of a long project costs.
    if (mixer_.started()) {
        shared_->work_wake.notify_one();
        return;
    }
    try {
        mixer_ = kavro_core::work::Job([shared = shared_](std::stop_token stop) {
            for (;;) {
                std::optional<Shared::Job> job;
                {
                    std::unique_lock lock(shared->work_lock);
                    if (!shared->next_job) {
                        shared->working = false;
                    }
                    shared->work_wake.wait(lock, stop, [&] { return shared->next_job.has_value(); });
                    // The mix starts a moment after it is asked for, with the newest remix asked meanwhile: so it
                    // runs after the edit that asked rather than beside it (beside it, an edit of a long project
                    // took half as long again), and a burst of edits (a drag's steps, an edit and its undo) is
                    // mixed once.
                    shared->work_wake.wait_for(lock, stop, MIX_SETTLE, [] { return false; });
                    if (!shared->next_job || stop.stop_requested()) {
                        return;  // the editor's sound is gone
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
                        mix_worker(shared, job->mixdown, job->doc, job->rate, job->silenced, job->n);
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

}  // namespace kavro_editor::editor::sound
