// The result player of a finished export: its pictures decoded on a thread of their own, and the player's
// picture and controls. Its sound is in export_player_sound.cpp.
#include "kavro_editor/editor/export_player.h"
#include "kavro_core/format.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <vector>

#include "detail/interact.h"
#include "kavro_editor/editor/view.h"
#include "kavro_media/audio.h"

namespace kavro_editor::editor::export_player {

namespace fs = std::filesystem;

namespace {}  // namespace

// What the player's thread and the UI thread share. The thread owns the reader; the UI asks for a time and takes
// the newest picture. The lock is held for a copy or a swap only.
struct ResultPlayer::Pictures {
    // One decoded picture. The decoder publishes it only when `rgba` holds exactly width * height
    // * 4 bytes, so the UI can upload it without checking again.
    struct Picture {
        std::uint64_t serial = 0;
        int width = 0;
        int height = 0;
        std::vector<std::uint8_t> rgba;
    };
    std::mutex lock;
    std::condition_variable_any wake_up;
    bool opened = false;  ///< the fields below it are set
    // Set when the video did not open or no duration above zero was found; the player then refuses
    // to play.
    bool broken = false;
    double duration = 0;
    // Holds one request, not a queue: a newer time replaces one the thread has not taken yet, so a
    // slow decoder skips pictures instead of falling behind.
    std::optional<double> want;     ///< the time of the picture asked for
    std::optional<Picture> latest;  ///< the newest picture not yet taken
    std::function<void()> wake;     ///< asks the UI for a frame
};

namespace {

// The thread's whole run: open the file, publish the duration and whether it can be played, then
// serve one wanted time after another until stopped. `shared.wake` is called outside the lock, so
// a frame it brings about need not wait for this thread to let go.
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
    // Without a reader the length comes from the sound. A video that failed to open still ends up
    // broken, even if its sound has a length, because `failed` stays set.
    if (!reader) {
        const auto info = kavro_media::audio::sound_info(path);
        duration = info && *info ? (*info)->duration.value_or(0) : 0;
    }
    {
        const std::lock_guard hold(shared.lock);
        shared.opened = true;
        shared.duration = duration;
        // Written as a negation so that a NaN duration counts as broken too.
        shared.broken = !(duration > 0) || failed;
    }
    if (shared.wake) shared.wake();
    // With no pictures to serve the thread ends here; the published duration is all the player
    // needs for sound alone.
    if (!reader) return;
    std::optional<std::uint64_t> last;
    for (;;) {
        double t = 0;
        {
            std::unique_lock hold(shared.lock);
            // The wait also returns on a stop request, possibly with `want` empty, so the stop
            // check must come before `want` is dereferenced.
            shared.wake_up.wait(hold, stop, [&] { return shared.want.has_value(); });
            if (stop.stop_requested()) return;
            t = *std::exchange(shared.want, std::nullopt);
        }
        // Keeps the request a millisecond short of the end: with a duration of 10, a player
        // resting at 10 asks for 9.999 and still gets a picture.
        const auto* f = reader->frame_at(std::min(t, std::max(duration - 0.001, 0.0)));
        // Neighbouring times often fall on the same frame. A repeated serial is dropped here,
        // which saves the copy, the upload and a needless UI frame. The cast comes first so that
        // the product is computed in size_t.
        if (f == nullptr || f->rgba.size() != static_cast<std::size_t>(f->width) * f->height * 4 || f->serial == last) {
            continue;
        }
        last = f->serial;
        // The pixels are copied before the lock is taken, so that only a move happens under it.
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
    // Must be set before the job starts, since the thread reads `wake` without the lock.
    p.pictures_->wake = std::move(wake);
    // The job holds its own share of the pictures and copies of the path and wish, never a pointer
    // to the player, so the player can be moved while the thread runs.
    p.decoder_ = kavro_core::work::Job([path, wish, shared = p.pictures_](const std::stop_token& stop) {
        decode_pictures(path, wish, *shared, stop);
    });
    return p;
}

// Halts and drops this player's own job before taking over the other's state. Emptying
// `other.since_` matters: the other's destructor calls halt(), which would otherwise call a clock
// that has been moved away.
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

// Copies the decoder's findings once, under the lock, and then answers from the player's own
// fields. `broken_` and `duration_` mean nothing until this has returned true.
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

// Folds the time played since the last start into `position_`, so that a stopped player needs no
// clock. Started at 3 and halted 2 seconds later, it rests at 5, or at the duration if that is
// less. Harmless when already stopped.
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
    // Playing from the end starts over: with a duration of 10, a position of 9.9995 becomes 0.
    if (position_ >= duration_ - 0.001) position_ = 0;
    // The sound is made on the first play, so a player that is only looked at opens no sound
    // output.
    if (!sound_) sound_ = std::make_unique<FileSound>(path_, kavro_os::audio::system_output());
    sound_->start(position_);
    since_ = clock_();
}

void ResultPlayer::pause() { halt(); }

void ResultPlayer::seek(double t) {
    // Remembered before halt() clears `since_`, so that a seek keeps a playing player playing and
    // a paused one paused. A time that is not finite counts as 0, as clamp would let NaN through.
    const bool was = since_.has_value();
    halt();
    position_ = std::clamp(std::isfinite(t) ? t : 0.0, 0.0, duration_);
    if (was) play();
}

// The position by the clock, not by the sound, so pictures move on where no sound can be heard. It
// is not a plain getter: on reaching the end it halts the player and stops the sound.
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

// The texture needs the window to be released, and the destructor has none, so the owner calls
// this before dropping the player.
void ResultPlayer::free(kavro_os::window::Context& window) {
    if (frame_) {
        window.free_texture(frame_->second.id);
        frame_.reset();
    }
}

namespace {

// Asks the decoder for the picture at `t` when it is not the one asked for last, and takes the newest it made.
std::optional<ResultPlayer::Pictures::Picture> ask_and_take(ResultPlayer::Pictures& pictures,
                                                            std::optional<double>& asked, double t) {
    const std::lock_guard hold(pictures.lock);
    // While paused the same time comes in every frame; skipping it lets the decoder sleep. The
    // picture returned may belong to an earlier request, and none at all means the shown one
    // stays.
    if (!asked || std::abs(*asked - t) > 1e-9) {
        pictures.want = t;
        asked = t;
        pictures.wake_up.notify_one();
    }
    return std::exchange(pictures.latest, std::nullopt);
}

// The shown frame fitted into the picture's box, on black.
void paint_fitted(const ui::Ui& ui, const ui::Rect& picture,
                  const std::optional<std::pair<std::uint64_t, ui::Texture>>& frame) {
    ui::fill_rect(ui, picture, {0, 0, 0, 255}, 6);
    if (frame) {
        // The smaller ratio keeps the whole frame inside: 1920 x 1080 in a 400 x 300 box is drawn
        // 400 x 225, with 37.5 of black above and below.
        const float s = std::min(picture.width() / static_cast<float>(frame->second.width),
                                 picture.height() / static_cast<float>(frame->second.height));
        const float w = static_cast<float>(frame->second.width) * s;
        const float h = static_cast<float>(frame->second.height) * s;
        const float x = picture.center_x() - w / 2;
        const float y = picture.center_y() - h / 2;
        ui::image(ui, frame->second, {x, y, x + w, y + h}, 0, 0, 1, 1, ui::WHITE);
    }
}

// The control row: play or pause, the seek bar and the clock; a sentence instead while the file opens or when it
// can't be played.
void result_controls(ResultPlayer& player, const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& controls) {
    const float cy = controls.center_y();
    // ready() also fetches the broken flag and the duration, so it has to be asked before either
    // is used.
    if (!player.ready()) {
        view::text(ui, widgets::LEFT_CENTER, "Opening the export\u2026", 400, ed.text_muted, controls.min_x, cy, 12);
        return;
    }
    if (player.broken()) {
        view::text(ui, widgets::LEFT_CENTER, "This file can\u2019t be played here.", 400, ed.text_muted, controls.min_x,
                   cy, 12);
        return;
    }
    const bool on = player.playing();
    if (view::icon_btn(ui, ed, {controls.min_x, cy - 14, controls.min_x + 28, cy + 14}, on ? "pause" : "play",
                       on ? "Pause the export" : "Play the export", ed.text_strong, 16, true)
            .clicked) {
        if (on) {
            player.pause();
        } else {
            player.play();
        }
    }
    const double duration = player.duration();
    // Leaves 36 on the left for the button and its gap, and 84 on the right for the clock text.
    const ui::Rect bar{controls.min_x + 36, cy - 9, controls.max_x - 84, cy + 9};
    const std::uint32_t id = ui.id_of("ed-export-seek");
    const auto r = widgets::detail::interact(ui, bar, id, widgets::Sense::Click, widgets::detail::Overlap::No);
    ui.gui().a11y().add({id, ui::a11y::Role::Button, "Seek", bar, true, std::nullopt});
    if ((r.clicked || r.dragged) && bar.width() > 0) {
        if (const auto at = ui::pointer()) {
            // The pointer's share of the bar becomes a time: at 150 on a bar from 100 to 300, a 40
            // second file goes to 10 seconds. The clamp covers drags past the ends.
            player.seek(std::clamp((at->first - bar.min_x) / bar.width(), 0.0f, 1.0f) * duration);
        }
    }
    // Read after the button and the bar were handled, so the knob and the clock show a seek in the
    // same frame.
    const double now = player.time();
    const float f = duration > 0 ? static_cast<float>(std::clamp(now / duration, 0.0, 1.0)) : 0;
    ui::fill_rect(ui, {bar.min_x, cy - 2, bar.max_x, cy + 2}, ed.field, 2);
    const float kx = bar.min_x + f * bar.width();
    ui::fill_rect(ui, {bar.min_x, cy - 2, kx, cy + 2}, ed.accent, 2);
    ui::fill_rect(ui, {kx - 6, cy - 6, kx + 6, cy + 6}, ui::WHITE, 6);
    view::text(ui, widgets::Anchor{widgets::HAlign::Right, widgets::VAlign::Center},
               fmt::format("{} / {}", kavro_core::format::length_text(now), kavro_core::format::length_text(duration)),
               400, ed.text_muted, controls.max_x, cy, 12);
}

}  // namespace

void ResultPlayer::show(const ui::Ui& ui, const tokens::Ed& ed, std::optional<ui::Rect> picture,
                        const ui::Rect& controls) {
    // Comes first because it may end playback; the check of `since_` below then asks for no
    // further frames.
    const double t = time();
    auto& window = ui.gui().window();
    if (since_) window.repaint_after(std::chrono::milliseconds(0));
    if (picture && ready() && !broken_ && pictures_) {
        if (auto got = ask_and_take(*pictures_, asked_, t)) {
            // Reuses the texture when the window accepts the new pixels. Otherwise the old one is
            // freed before another is loaded, and if loading fails too, `frame_` stays empty and
            // the box is plain black.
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
        paint_fitted(ui, *picture, frame_);
    }
    result_controls(*this, ui, ed, controls);
}

}  // namespace kavro_editor::editor::export_player
