// The finished export's sound in the result player: decoded in pieces of a few seconds on a job of its own, from
// the piece wanted on, and played from the pieces that are ready.
#include "kavro_editor/editor/export_player.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <stop_token>
#include <vector>

#include "kavro_media/audio.h"

namespace kavro_editor::editor::export_player {

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t RATE = 48000;
// Seconds of sound decoded at a time: short enough that a seek is heard soon and that dropping the player waits
// little for the decoder, long enough that each piece's file opening and seeking costs little.
constexpr std::size_t PIECE_SECONDS = 4;

}  // namespace

// Decoded sound in pieces of a fixed length. The decoder thread sizes the list once and fills pieces; the audio
// thread reads a piece only after its `ready` is seen set, and a seek request through `seek_to`, so that the
// render function neither locks nor allocates.
struct FileSound::Feed {
    struct Piece {
        std::vector<std::vector<float>> channels;
        std::atomic<bool> ready{false};
    };
    std::uint32_t rate = RATE;
    std::vector<Piece> pieces;  // sized by the decoder before `sized`
    std::atomic<bool> sized{false};
    std::atomic<bool> playing{false};
    std::atomic<std::int64_t> seek_to{-1};  // the next start, in samples; taken by the audio thread
    std::int64_t at = 0;                    // the audio thread's position, in samples

    std::atomic<bool> failed{false};       // no sound output here: the picture plays on without sound
    std::atomic<std::int64_t> end_at{-1};  // the file's length in samples, once known
    std::atomic<bool> played_out{false};   // the audio thread has played past the end
    // Without an output: when the file would have played out, on the steady clock (set before `failed`).
    std::atomic<FileSound::Clock::rep> silent_until{0};

    std::mutex lock;
    std::condition_variable_any wake;
    std::size_t want = 0;  // the piece the decoder starts from (guarded by `lock`)
    bool opened = false;   // the stream is open and `rate` is its rate (guarded by `lock`)
    // The last start made before the stream opened, and when (guarded by `lock`).
    double join_from = 0;
    FileSound::Clock::time_point join_since;

    [[nodiscard]] std::size_t piece_frames() const { return static_cast<std::size_t>(rate) * PIECE_SECONDS; }

    [[nodiscard]] static std::size_t piece_of(double seconds) {
        return static_cast<std::size_t>(std::max(seconds, 0.0) / PIECE_SECONDS);
    }

    void render(std::span<float> out, int channels) {
        const auto step = static_cast<std::size_t>(std::max(channels, 1));
        if (!playing.load() || !sized.load(std::memory_order_acquire)) {
            std::fill(out.begin(), out.end(), 0.0f);
            return;
        }
        if (const std::int64_t to = seek_to.exchange(-1); to >= 0) at = to;
        const std::size_t per = piece_frames();
        for (std::size_t i = 0; i < out.size() / step; ++i, ++at) {
            const auto k = static_cast<std::size_t>(at) / per;
            const Piece* piece =
                k < pieces.size() && pieces[k].ready.load(std::memory_order_acquire) ? &pieces[k] : nullptr;
            const std::size_t off = static_cast<std::size_t>(at) % per;
            for (std::size_t c = 0; c < step; ++c) {
                float v = 0.0f;
                if (piece != nullptr && !piece->channels.empty()) {
                    const auto& ch = piece->channels[std::min(c, piece->channels.size() - 1)];
                    v = off < ch.size() ? ch[off] : 0.0f;
                }
                out[i * step + c] = v;
            }
        }
        if (const std::int64_t end = end_at.load(); end >= 0 && at >= end) played_out.store(true);
    }
};

namespace {

// Decodes the pieces of `path` from the wanted one on (then the ones before it) until all are done or it is asked
// to stop; a new start moves the wanted piece.
void decode_pieces(const fs::path& path, FileSound::Feed& feed, const std::stop_token& stop) {
    const auto info = kavro_media::audio::sound_info(path);
    const double length = info && *info ? (*info)->duration.value_or(0) : 0;
    const auto count = static_cast<std::size_t>(std::ceil(std::max(length, 0.0) / PIECE_SECONDS));
    feed.pieces = std::vector<FileSound::Feed::Piece>(count);
    feed.end_at.store(std::llround(std::max(length, 0.0) * feed.rate));
    feed.sized.store(true, std::memory_order_release);
    std::size_t next = 0;
    std::size_t last_want = std::numeric_limits<std::size_t>::max();
    for (;;) {
        std::size_t k = count;
        {
            std::unique_lock hold(feed.lock);
            if (stop.stop_requested()) return;
            if (feed.want != last_want) {
                last_want = feed.want;
                next = feed.want;
            }
            for (std::size_t i = 0; i < count; ++i) {
                const std::size_t j = (next + i) % count;
                if (!feed.pieces[j].ready.load()) {
                    k = j;
                    break;
                }
            }
            if (k == count) {
                feed.wake.wait(hold, stop, [&] { return feed.want != last_want; });
                continue;
            }
        }
        const double from = static_cast<double>(k * PIECE_SECONDS);
        auto sound = kavro_media::audio::decode_sound_track(path, std::make_pair(from, from + PIECE_SECONDS), feed.rate,
                                                            std::nullopt);
        if (sound && *sound) feed.pieces[k].channels = std::move((*sound)->channels);
        feed.pieces[k].ready.store(true, std::memory_order_release);  // an unreadable piece is silence
        next = k + 1;
    }
}

}  // namespace

namespace {

// The sound's job: opens the stream, places a start made while it opened where the picture has got to since,
// decodes until asked to stop, then closes the stream.
void open_and_decode(const fs::path& path, kavro_os::audio::Output& output, const std::optional<std::string>& device,
                     const std::shared_ptr<FileSound::Feed>& shared,
                     const std::function<FileSound::Clock::time_point()>& clock, const std::stop_token& stop) {
    FileSound::Feed& feed = *shared;
    auto stream = output.open(device, [shared](std::span<float> out, int channels) { shared->render(out, channels); });
    if (!stream) {
        // Nothing can be heard, but a preview still lasts as long as its file, as it would have sounded.
        const auto info = kavro_media::audio::sound_info(path);
        const double length = info && *info ? std::max((*info)->duration.value_or(0), 0.0) : 0;
        feed.silent_until.store((FileSound::Clock::now() + std::chrono::duration_cast<FileSound::Clock::duration>(
                                                               std::chrono::duration<double>(length)))
                                    .time_since_epoch()
                                    .count());
        feed.failed.store(true);
        return;
    }
    {
        const std::lock_guard hold(feed.lock);
        if (stop.stop_requested()) return;
        feed.rate = std::max<std::uint32_t>((*stream)->format().rate, 1);
        feed.opened = true;
        if (feed.playing.load()) {
            const double since = std::chrono::duration<double>(clock() - feed.join_since).count();
            const double t = feed.join_from + std::max(since, 0.0);
            feed.want = FileSound::Feed::piece_of(t);
            feed.seek_to.store(static_cast<std::int64_t>(std::llround(t * feed.rate)));
        }
    }
    decode_pieces(path, feed, stop);
    stream->reset();  // no render call after this
}

}  // namespace

FileSound::FileSound(fs::path path, std::shared_ptr<kavro_os::audio::Output> output,
                     std::function<Clock::time_point()> clock, std::optional<std::string> device)
    : path_(std::move(path)),
      output_(std::move(output)),
      device_(std::move(device)),
      feed_(std::make_shared<Feed>()),
      clock_(std::move(clock)) {}

FileSound::~FileSound() = default;

void FileSound::start(double from) {
    if (feed_->failed.load()) return;
    if (!decoder_.started()) {
        decoder_ = kavro_core::work::Job([path = path_, output = output_, device = device_, feed = feed_,
                                          clock = clock_](const std::stop_token& stop) {
            open_and_decode(path, *output, device, feed, clock, stop);
        });
    }
    from = std::max(from, 0.0);
    {
        const std::lock_guard hold(feed_->lock);
        feed_->want = Feed::piece_of(from);
        if (feed_->opened) {
            feed_->seek_to.store(static_cast<std::int64_t>(std::llround(from * feed_->rate)));
        } else {
            feed_->join_from = from;
            feed_->join_since = clock_();
        }
        feed_->playing.store(true);
    }
    feed_->wake.notify_all();
}

void FileSound::stop() { feed_->playing.store(false); }

bool FileSound::decoded(double t) const {
    if (!feed_->sized.load(std::memory_order_acquire)) return false;
    const auto k = Feed::piece_of(t);
    return k < feed_->pieces.size() && feed_->pieces[k].ready.load();
}

bool FileSound::finished() const {
    if (feed_->played_out.load()) return true;
    return feed_->failed.load() && Clock::now().time_since_epoch().count() >= feed_->silent_until.load();
}

bool FileSound::opened() const {
    const std::lock_guard hold(feed_->lock);
    return feed_->opened;
}

}  // namespace kavro_editor::editor::export_player
