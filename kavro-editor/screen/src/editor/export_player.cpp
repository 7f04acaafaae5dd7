#include "kavro_editor/editor/export_player.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <stop_token>
#include <vector>

#include "detail/interact.h"
#include "kavro_editor/editor/view.h"
#include "kavro_media/audio.h"

namespace kavro_editor::editor::export_player {

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t RATE = 48000;
// Seconds of sound decoded at a time: short enough that a seek is heard soon and that dropping the player waits
// little for the decoder, long enough that each piece's file opening and seeking costs little.
constexpr std::size_t PIECE_SECONDS = 4;

std::string clock_text(double t) {
    const auto s = static_cast<std::int64_t>(std::floor(std::max(t, 0.0)));
    return fmt::format("{}:{:02}", s / 60, s % 60);
}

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

// What the player's thread and the UI thread share. The thread owns the reader; the UI asks for a time and takes
// the newest picture. The lock is held for a copy or a swap only.
struct ResultPlayer::Pictures {
    struct Picture {
        std::uint64_t serial = 0;
        int width = 0;
        int height = 0;
        std::vector<std::uint8_t> rgba;
    };
    std::mutex lock;
    std::condition_variable_any wake_up;
    bool opened = false;  ///< the fields below it are set
    bool broken = false;
    double duration = 0;
    std::optional<double> want;     ///< the time of the picture asked for
    std::optional<Picture> latest;  ///< the newest picture not yet taken
    std::function<void()> wake;     ///< asks the UI for a frame
};

namespace {

void decode_pictures(const fs::path& path, Wish wish, ResultPlayer::Pictures& shared, const std::stop_token& stop) {
    std::optional<kavro_media::decode::VideoReader> reader;
    double duration = 0;
    bool failed = false;
    if (wish.pictures) {
        auto opened = kavro_media::decode::VideoReader::open(path, wish.max_width, wish.max_height,
                                                             kavro_media::decode::Decoding::SoftwareOnly);
        if (opened) {
            duration = opened->duration();
            reader = std::move(*opened);
        } else {
            failed = true;
        }
    }
    if (!reader) {
        const auto info = kavro_media::audio::sound_info(path);
        duration = info && *info ? (*info)->duration.value_or(0) : 0;
    }
    {
        const std::lock_guard hold(shared.lock);
        shared.opened = true;
        shared.duration = duration;
        shared.broken = !(duration > 0) || failed;
    }
    if (shared.wake) shared.wake();
    if (!reader) return;
    std::optional<std::uint64_t> last;
    for (;;) {
        double t = 0;
        {
            std::unique_lock hold(shared.lock);
            shared.wake_up.wait(hold, stop, [&] { return shared.want.has_value(); });
            if (stop.stop_requested()) return;
            t = *std::exchange(shared.want, std::nullopt);
        }
        const auto* f = reader->frame_at(std::min(t, std::max(duration - 0.001, 0.0)));
        if (f == nullptr || f->rgba.size() != static_cast<std::size_t>(f->width) * f->height * 4 || f->serial == last) {
            continue;
        }
        last = f->serial;
        ResultPlayer::Pictures::Picture picture{f->serial, static_cast<int>(f->width), static_cast<int>(f->height),
                                                f->rgba};
        {
            const std::lock_guard hold(shared.lock);
            shared.latest = std::move(picture);
        }
        if (shared.wake) shared.wake();
    }
}

}  // namespace

ResultPlayer ResultPlayer::open(const fs::path& path, Wish wish, std::function<void()> wake) {
    ResultPlayer p;
    p.path_ = path;
    p.pictures_ = std::make_shared<Pictures>();
    p.pictures_->wake = std::move(wake);
    p.decoder_ = kavro_core::work::Job([path, wish, shared = p.pictures_](const std::stop_token& stop) {
        decode_pictures(path, wish, *shared, stop);
    });
    return p;
}

ResultPlayer& ResultPlayer::operator=(ResultPlayer&& other) noexcept {
    if (this != &other) {
        halt();
        quit();
        frame_ = std::move(other.frame_);
        path_ = std::move(other.path_);
        pictures_ = std::move(other.pictures_);
        decoder_ = std::move(other.decoder_);
        ready_ = other.ready_;
        asked_ = other.asked_;
        duration_ = other.duration_;
        since_ = std::exchange(other.since_, std::nullopt);
        position_ = other.position_;
        broken_ = other.broken_;
        sound_ = std::move(other.sound_);
        clock_ = std::move(other.clock_);
    }
    return *this;
}

ResultPlayer::~ResultPlayer() {
    halt();
    quit();
}

void ResultPlayer::quit() { decoder_ = {}; }

bool ResultPlayer::ready() {
    if (ready_ || !pictures_) return ready_;
    const std::lock_guard hold(pictures_->lock);
    if (pictures_->opened) {
        ready_ = true;
        broken_ = pictures_->broken;
        duration_ = pictures_->duration;
    }
    return ready_;
}

void ResultPlayer::halt() {
    if (since_) {
        const double elapsed = std::max(0.0, std::chrono::duration<double>(clock_() - *since_).count());
        position_ = std::min(position_ + elapsed, duration_);
        since_.reset();
    }
    if (sound_) sound_->stop();
}

void ResultPlayer::play() {
    if (!ready() || broken_ || since_) return;
    if (position_ >= duration_ - 0.001) position_ = 0;
    if (!sound_) sound_ = std::make_unique<FileSound>(path_, kavro_os::audio::system_output());
    sound_->start(position_);
    since_ = clock_();
}

void ResultPlayer::pause() { halt(); }

void ResultPlayer::seek(double t) {
    const bool was = since_.has_value();
    halt();
    position_ = std::clamp(std::isfinite(t) ? t : 0.0, 0.0, duration_);
    if (was) play();
}

double ResultPlayer::time() {
    if (!since_) return std::min(position_, duration_);
    const double elapsed = std::max(0.0, std::chrono::duration<double>(clock_() - *since_).count());
    const double t = position_ + elapsed;
    if (t >= duration_) {
        halt();
        position_ = duration_;
        return duration_;
    }
    return std::min(t, duration_);
}

void ResultPlayer::free(kavro_os::window::Context& window) {
    if (frame_) {
        window.free_texture(frame_->second.id);
        frame_.reset();
    }
}

void ResultPlayer::show(const ui::Ui& ui, const tokens::Ed& ed, std::optional<ui::Rect> picture,
                        const ui::Rect& controls) {
    const double t = time();
    auto& window = ui.gui().window();
    if (since_) window.repaint_after(std::chrono::milliseconds(0));
    if (picture && ready() && !broken_ && pictures_) {
        std::optional<Pictures::Picture> got;
        {
            const std::lock_guard hold(pictures_->lock);
            if (!asked_ || std::abs(*asked_ - t) > 1e-9) {
                pictures_->want = t;
                asked_ = t;
                pictures_->wake_up.notify_one();
            }
            got = std::exchange(pictures_->latest, std::nullopt);
        }
        if (got) {
            if (frame_ && window.update_texture(frame_->second.id, got->width, got->height, got->rgba)) {
                frame_->first = got->serial;
                frame_->second.width = got->width;
                frame_->second.height = got->height;
            } else {
                free(window);
                if (const auto id =
                        window.load_texture("export-result", {got->width, got->height, std::move(got->rgba)})) {
                    frame_ = std::make_pair(got->serial, ui::Texture{*id, got->width, got->height});
                }
            }
        }
    }
    if (picture) {
        ui::fill_rect(ui, *picture, {0, 0, 0, 255}, 6);
        if (frame_) {
            const float s = std::min(picture->width() / static_cast<float>(frame_->second.width),
                                     picture->height() / static_cast<float>(frame_->second.height));
            const float w = static_cast<float>(frame_->second.width) * s;
            const float h = static_cast<float>(frame_->second.height) * s;
            const float x = picture->center_x() - w / 2;
            const float y = picture->center_y() - h / 2;
            ui::image(ui, frame_->second, {x, y, x + w, y + h}, 0, 0, 1, 1, ui::WHITE);
        }
    }
    const float cy = controls.center_y();
    if (!ready()) {
        view::text(ui, widgets::LEFT_CENTER, "Opening the export\u2026", 400, ed.text_muted, controls.min_x, cy, 12);
        return;
    }
    if (broken_) {
        view::text(ui, widgets::LEFT_CENTER, "This file can\u2019t be played here.", 400, ed.text_muted, controls.min_x,
                   cy, 12);
        return;
    }
    const bool on = since_.has_value();
    if (view::icon_btn(ui, ed, {controls.min_x, cy - 14, controls.min_x + 28, cy + 14}, on ? "pause" : "play",
                       on ? "Pause the export" : "Play the export", ed.text_strong, 16, true)
            .clicked) {
        if (on) {
            pause();
        } else {
            play();
        }
    }
    const ui::Rect bar{controls.min_x + 36, cy - 9, controls.max_x - 84, cy + 9};
    const std::uint32_t id = ui.id_of("ed-export-seek");
    const auto r = widgets::detail::interact(ui, bar, id, widgets::Sense::Click, widgets::detail::Overlap::No);
    ui.gui().a11y().add({id, ui::a11y::Role::Button, "Seek", bar, true, std::nullopt});
    if ((r.clicked || r.dragged) && bar.width() > 0) {
        if (const auto at = ui::pointer()) {
            seek(std::clamp((at->first - bar.min_x) / bar.width(), 0.0f, 1.0f) * duration_);
        }
    }
    const double now = time();
    const float f = duration_ > 0 ? static_cast<float>(std::clamp(now / duration_, 0.0, 1.0)) : 0;
    ui::fill_rect(ui, {bar.min_x, cy - 2, bar.max_x, cy + 2}, ed.field, 2);
    const float kx = bar.min_x + f * bar.width();
    ui::fill_rect(ui, {bar.min_x, cy - 2, kx, cy + 2}, ed.accent, 2);
    ui::fill_rect(ui, {kx - 6, cy - 6, kx + 6, cy + 6}, ui::WHITE, 6);
    view::text(ui, widgets::Anchor{widgets::HAlign::Right, widgets::VAlign::Center},
               fmt::format("{} / {}", clock_text(now), clock_text(duration_)), 400, ed.text_muted, controls.max_x, cy,
               12);
}

}  // namespace kavro_editor::editor::export_player
