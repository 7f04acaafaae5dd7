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

// A long project's premix in pieces: each piece this many seconds, made from the playhead's on up to `AHEAD`
// pieces ahead of it and `BEHIND` behind it, the others let go. About 60 MB of stereo at 48 kHz; a piece is mixed
// in a few tens of milliseconds, well ahead of play.
constexpr double PIECE_SECONDS = 5;
constexpr std::size_t AHEAD = 24;
constexpr std::size_t BEHIND = 6;
/// How often the mixer of a premix in pieces looks where the playhead is, with nothing else to do.
constexpr auto PIECE_LOOK = std::chrono::milliseconds(40);

// One premix is mixed at a time in the whole program: a long project's pieces and a short one's whole premix hold
// seconds to minutes of samples per channel, and the premixes of editors that closed meanwhile are never made.
std::mutex& one_premix_at_a_time() {
    static std::mutex gate;
    return gate;
}

std::shared_ptr<const Premix> premix_of(Shared& shared) {
    const std::lock_guard lock(shared.premix_lock);
    return shared.premix;
}

// What the mixer keeps of a premix in pieces to make its next pieces: the remix it is, and its length.
struct InPieces {
    Shared::Job job;
    std::size_t frames = 0;
    std::size_t piece_frames = 1;
};

// The pieces around the playhead that a premix in pieces keeps: [first, last).
std::pair<std::size_t, std::size_t> kept_pieces(const Shared& shared, const InPieces& long_mix, std::size_t count) {
    const double at = std::max(shared.position.load(), 0.0);
    const auto here = std::min(static_cast<std::size_t>(at / static_cast<double>(long_mix.piece_frames)), count);
    return {here > BEHIND ? here - BEHIND : 0, std::min(count, here + AHEAD + 1)};
}

// The next piece a premix in pieces needs: the playhead's, then those ahead of it, then those behind; none when all
// the kept ones are mixed.
std::optional<std::size_t> wanted_piece(const Shared& shared, const Premix& premix, const InPieces& long_mix) {
    const auto [first, last] = kept_pieces(shared, long_mix, premix.pieces.size());
    const double at = std::max(shared.position.load(), 0.0);
    const auto here =
        std::clamp(static_cast<std::size_t>(at / static_cast<double>(long_mix.piece_frames)), first, last);
    for (std::size_t k = here; k < last; ++k)
        if (!premix.pieces[k]) return k;
    for (std::size_t k = here; k-- > first;)
        if (!premix.pieces[k]) return k;
    return std::nullopt;
}

// Mixes piece `k` of a premix in pieces into a copy of `premix` (dropping the pieces far from the playhead) and
// installs it when its remix is still the newest. Whether it was installed.
bool add_piece(Shared& shared, const Premix& premix, const InPieces& long_mix, std::size_t k) {
    const Shared::Job& job = long_mix.job;
    const std::size_t from = k * long_mix.piece_frames;
    const std::size_t count = std::min(long_mix.piece_frames, long_mix.frames - from);
    auto mixed = std::make_shared<const Channels>(
        job.pieces ? job.pieces(job.doc, job.rate, job.silenced, from, count)
                   : kavro_export::sound::soundtrack_range(job.doc, job.rate, job.silenced, from, count));
    std::size_t most = shared.largest_piece.load();
    while (most < count && !shared.largest_piece.compare_exchange_weak(most, count)) {
    }
    auto next = std::make_shared<Premix>(premix);
    if (!mixed->empty()) next->channels = mixed->size();
    next->pieces[k] = std::move(mixed);
    const auto [first, last] = kept_pieces(shared, long_mix, next->pieces.size());
    for (std::size_t i = 0; i < next->pieces.size(); ++i)
        if ((i < first || i >= last) && i != k) next->pieces[i].reset();
    const std::lock_guard lock(shared.premix_lock);
    if (shared.wanted_mix.load() != job.n) return false;
    shared.premix = std::move(next);
    return true;
}

// Makes the next piece a premix in pieces needs; false when it needs none now (or is no longer the newest).
bool fill_pieces(Shared& shared, const InPieces& long_mix) {
    const auto premix = premix_of(shared);
    if (!premix || premix->mix != long_mix.job.n) return false;
    const auto k = wanted_piece(shared, *premix, long_mix);
    if (!k) return false;
    if (!add_piece(shared, *premix, long_mix, *k)) return false;
    shared.wake();
    return true;
}

// The first install of a premix in pieces: the playhead's piece mixed (until then the premix played before plays
// on), the others left for the mixer to make as play needs them.
std::optional<InPieces> mix_in_pieces(const std::shared_ptr<Shared>& shared, const Shared::Job& job) {
    InPieces long_mix{job, kavro_export::sound::premix_frames(job.doc, job.rate, job.silenced),
                      std::max<std::size_t>(1, static_cast<std::size_t>(PIECE_SECONDS * job.rate))};
    Premix empty;
    empty.frames = long_mix.frames;
    empty.piece_frames = long_mix.piece_frames;
    empty.mix = job.n;
    empty.pieces.resize((long_mix.frames + long_mix.piece_frames - 1) / long_mix.piece_frames);
    if (const auto k = wanted_piece(*shared, empty, long_mix)) {
        if (!add_piece(*shared, empty, long_mix, *k)) return std::nullopt;
    } else {
        const std::lock_guard lock(shared->premix_lock);
        if (shared->wanted_mix.load() != job.n) return std::nullopt;
        shared->premix = std::make_shared<const Premix>(std::move(empty));
    }
    return long_mix;
}

// The worker of one remix: mixes, installs when still the newest, then measures the loudness when it is read. A
// premix in pieces gives what the mixer needs to make its further pieces.
std::optional<InPieces> mix_worker(const std::shared_ptr<Shared>& shared, const Shared::Job& job) {
    const auto& doc = job.doc;
    const auto rate = job.rate;
    const auto& silenced = job.silenced;
    const auto n = job.n;
    // A test's stand-in for the whole mix is always whole; with one for the pieces, the project's length decides.
    const bool whole = (job.mixdown && !job.pieces) || kavro_export::sound::premixed_whole(doc, rate, silenced);
    if (!whole) {
        auto long_mix = mix_in_pieces(shared, job);
        if (!long_mix) return std::nullopt;
        auto missing = kavro_export::sound::missing_sounds(doc, silenced);
        {
            const std::lock_guard lock(shared->missing_lock);
            shared->missing = std::move(missing);
        }
        {
            // A premix in pieces is never measured whole: its figures are none, not an older premix's.
            const std::lock_guard lock(shared->programme_lock);
            shared->programme.reset();
        }
        shared->premixer.forget();  // what a whole premix held goes
        shared->installed_mix.store(n);
        shared->wake();
        return long_mix;
    }
    std::shared_ptr<const Channels> mixed;
    bool changed = true;
    if (job.mixdown) {
        mixed = std::make_shared<const Channels>(job.mixdown(doc, rate, silenced));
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
            return std::nullopt;
        }
        shared->premix = std::make_shared<const Premix>(Premix::whole(mixed, n));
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
        return std::nullopt;
    }
    if (!changed) {
        std::lock_guard lock(shared->programme_lock);
        if (shared->programme) {
            return std::nullopt;  // the same samples: the loudness measured before holds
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
        return std::nullopt;
    }
    {
        const std::lock_guard lock(shared->programme_lock);
        shared->programme = std::make_shared<const meter::Programme>(std::move(*measured));
    }
    shared->wake();
    return std::nullopt;
}

}  // namespace

Premix Premix::whole(std::shared_ptr<const Channels> channels, std::uint64_t mix) {
    Premix p;
    p.mix = mix;
    if (channels && !channels->empty()) {
        p.frames = channels->front().size();
        p.channels = channels->size();
    }
    p.piece_frames = std::max<std::size_t>(p.frames, 1);
    p.pieces.push_back(std::move(channels));
    return p;
}

bool Premix::has(std::size_t i) const {
    if (i >= frames) return false;
    const std::size_t k = i / piece_frames;
    return k < pieces.size() && pieces[k] && !pieces[k]->empty();
}

float Premix::sample(std::size_t c, std::size_t i) const {
    if (i >= frames) return 0;
    const std::size_t k = i / piece_frames;
    if (k >= pieces.size() || !pieces[k] || pieces[k]->empty()) return 0;
    const Channels& piece = *pieces[k];
    const auto& channel = piece[std::min(c, piece.size() - 1)];
    const std::size_t at = i - k * piece_frames;
    return at < channel.size() ? channel[at] : 0.0F;
}

void render(Shared& shared, std::span<float> out, int channels) {
    const std::shared_ptr<const Premix> premix = premix_of(shared);
    if (!shared.sounding.load() || channels <= 0) {
        std::fill(out.begin(), out.end(), 0.0F);
        return;
    }
    if (!premix || premix->pieces.empty() || premix->frames == 0) {
        // No premix yet: silence, but the play clock runs on.
        std::fill(out.begin(), out.end(), 0.0F);
        const std::size_t frames = out.size() / static_cast<std::size_t>(channels);
        shared.position.store(shared.position.load() + static_cast<double>(frames) * shared.step.load());
        return;
    }
    double p = shared.position.load();
    const double s = shared.step.load();
    const std::size_t length = premix->frames;
    const std::size_t frames = out.size() / static_cast<std::size_t>(channels);
    for (std::size_t frame = 0; frame < frames; ++frame) {
        const double fi = std::floor(p);
        const bool inside = fi >= 0 && fi < static_cast<double>(length);
        const auto i = inside ? static_cast<std::size_t>(fi) : 0;
        const auto f = static_cast<float>(p - fi);
        for (int c = 0; c < channels; ++c) {
            const auto ch = static_cast<std::size_t>(c);
            float v = 0;
            if (inside) {
                // The next sample may lie in the next piece: read through the premix, so that play is continuous
                // over a piece's edge.
                const float here = premix->sample(ch, i);
                v = i + 1 < length ? here + (premix->sample(ch, i + 1) - here) * f : here;
            }
            out[frame * static_cast<std::size_t>(channels) + ch] = v;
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
        shared_->next_job =
            Shared::Job{kavro_export::sound::mix_part(doc), silenced, rate_, n, mixdown_, piece_mixdown_};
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
            // A premix in pieces: what the mixer needs to make its further pieces while no remix waits.
            std::optional<InPieces> long_mix;
            for (;;) {
                std::optional<Shared::Job> job;
                {
                    std::unique_lock lock(shared->work_lock);
                    if (!shared->next_job) {
                        shared->working = false;
                    }
                    const auto asked = [&] { return shared->next_job.has_value(); };
                    if (long_mix && !asked()) {
                        // Between remixes, the pieces the playhead needs; then a look now and then at where it is.
                        lock.unlock();
                        bool made = false;
                        {
                            const std::lock_guard gate(one_premix_at_a_time());
                            made = !shared->dropped.load() && fill_pieces(*shared, *long_mix);
                        }
                        lock.lock();
                        if (stop.stop_requested()) return;
                        if (!made) shared->work_wake.wait_for(lock, stop, PIECE_LOOK, asked);
                        if (!asked()) continue;
                    }
                    shared->work_wake.wait(lock, stop, asked);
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
                    const std::lock_guard gate(one_premix_at_a_time());
                    if (!shared->dropped.load() && shared->wanted_mix.load() == job->n) {
                        long_mix = mix_worker(shared, *job);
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
    const double to = std::min(std::floor(t * rate_), static_cast<double>(premix->frames));
    for (std::size_t c = 0; c < premix->channels; ++c) {
        float peak = 0;
        for (double i = from; i < to; ++i) {
            peak = std::max(peak, std::abs(premix->sample(c, static_cast<std::size_t>(i))));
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
