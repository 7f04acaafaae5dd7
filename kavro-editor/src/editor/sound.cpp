// The soundtrack premix and its output stream. See sound.h for the threads: the UI thread, one short-lived worker
// that mixes the newest remix asked for (then the next, while edits keep coming), and the output's audio thread, which
// never waits for a mix (it takes the premix under a lock held only to copy a pointer).
#include "kavro_editor/editor/sound.h"

#include "kavro_export/sound.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>

namespace kavro_editor::editor::sound {
namespace {

namespace meter = kavro_core::sound::meter;

constexpr double NO_VALUE = -std::numeric_limits<double>::infinity();

std::shared_ptr<const Channels> premix_of(Shared& shared) {
    const std::lock_guard lock(shared.premix_lock);
    return shared.premix;
}

// The worker of one remix: mixes, installs when still the newest, then measures the loudness.
void mix_worker(const std::shared_ptr<Shared>& shared, const Mixdown& mixdown,
                const kavro_core::editor_doc::EditorDoc& doc, std::uint32_t rate, const TrackSet& silenced,
                std::uint64_t n) {
    std::shared_ptr<const Channels> mixed;
    bool changed = true;
    if (mixdown) {
        mixed = std::make_shared<const Channels>(mixdown(doc, rate, silenced));
    } else {
        auto premix = shared->premixer.mix(doc, rate, silenced);
        mixed = std::move(premix.channels);
        changed = premix.whole || premix.remixed > 0;
    }
    if (shared->wanted_mix.load() != n) {
        return;
    }
    {
        const std::lock_guard lock(shared->premix_lock);
        shared->premix = mixed;
    }
    shared->installed_mix.store(n);
    shared->wake();
    if (!changed) {
        std::lock_guard lock(shared->programme_lock);
        if (shared->programme) {
            return;  // the same samples: the loudness measured before holds
        }
    }

    std::vector<std::span<const float>> channels(mixed->begin(), mixed->end());
    auto programme = std::make_shared<const meter::Programme>(meter::programme(channels, rate));
    if (shared->wanted_mix.load() != n) {
        return;
    }
    {
        const std::lock_guard lock(shared->programme_lock);
        shared->programme = std::move(programme);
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

void render(Shared& shared, std::span<float> out, int channels) {
    const std::shared_ptr<const Channels> premix = premix_of(shared);
    if (!premix || premix->empty() || !shared.sounding.load() || channels <= 0) {
        std::fill(out.begin(), out.end(), 0.0F);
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
    // The stream goes first: its audio thread reads the shared cells. Workers hold their own reference to them.
    stream_.reset();
    shared_->dropped.store(true);
    set_waker({});
}

void Sound::open(kavro_os::audio::Output& output, const std::optional<std::string>& device) {
    if (silent_) {
        return;
    }
    output_ = &output;
    auto stream =
        output.open(device, [shared = shared_](std::span<float> out, int channels) { render(*shared, out, channels); });
    if (!stream) {
        return;  // no device: the editor works without sound
    }
    stream_ = std::move(*stream);
    rate_ = stream_->format().rate;
}

void Sound::set_waker(std::function<void()> waker) {
    const std::lock_guard lock(shared_->waker_lock);
    shared_->waker = std::move(waker);
}

void Sound::remix(const kavro_core::editor_doc::EditorDoc& doc, const TrackSet& silenced) {
    const std::uint64_t n = shared_->wanted_mix.fetch_add(1) + 1;
    {
        const std::lock_guard lock(shared_->work_lock);
        // A job still waiting is older than this one: it is dropped unmixed. The job keeps only what the mix
        // reads, with the lists shared, so asking for a remix after an edit copies no other part of the document.
        shared_->next_job = Shared::Job{kavro_export::sound::mix_part(doc), silenced, rate_, n};
        if (shared_->working) {
            return;
        }
        shared_->working = true;
    }
    try {
        std::thread([shared = shared_, mixdown = mixdown_] {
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
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the old premix keeps playing; the next change asks again.
        const std::lock_guard lock(shared_->work_lock);
        shared_->working = false;
        shared_->next_job.reset();
    }
}

bool Sound::ready() const { return premix_of(*shared_) != nullptr; }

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

Loudness Sound::loudness(double t) const {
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

std::optional<std::string> Sound::check(const kavro_core::editor_doc::EditorDoc& doc, const TrackSet& silenced) {
    if (!stream_ || !stream_->lost() || output_ == nullptr) {
        return std::nullopt;
    }
    const bool was_default = stream_->device().empty();
    const std::uint32_t was_rate = rate_;
    stream_.reset();
    if (!was_default) {
        open(*output_, std::nullopt);
        if (stream_ && !stream_->lost()) {
            if (rate_ != was_rate) {
                remix(doc, silenced);  // the premix is made at the device's rate
            }
            return std::nullopt;
        }
        stream_.reset();
    }
    sounding.store(false);
    return std::string("The sound output went away, so the project plays on without sound.");
}

}  // namespace kavro_editor::editor::sound
