/*
 * Plays a media file inside the editor, with a seek bar and optional pictures. The position is a
 * stored base plus the time elapsed since since_ was set, so time() works it out on demand. play()
 * runs the sound function on a detached thread that shares nothing with the player but a stop
 * flag; halt() raises that flag and folds the elapsed time into the base. Pausing, seeking, move
 * assignment and destruction go through halt(). show() asks time() for the moment, uploads the
 * matching frame when it is new and draws the controls.
 */
#include "kavro_editor/editor/export_player.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

#include "detail/interact.h"
#include "kavro_editor/editor/view.h"
#include "kavro_media/audio.h"
#include "kavro_os/audio.h"

namespace kavro_editor::editor::export_player {

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t RATE = 48000;

// Rounds down to whole seconds and treats negative times as 0. Minutes do not roll over into
// hours: 75.9 gives "1:15" and 3600 gives "60:00".
std::string clock_text(double t) {
    const auto s = static_cast<std::int64_t>(std::floor(std::max(t, 0.0)));
    return fmt::format("{}:{:02}", s / 60, s % 60);
}

}  // namespace

// Blocks until the sound ends, the stop flag is raised or the output is lost, so it belongs on a
// thread of its own. The flag is also checked around the decoding, so a stop during it opens no
// output.
void play_file(const fs::path& path, std::shared_ptr<std::atomic<bool>> stop, double from) {
    auto info = kavro_media::audio::sound_info(path);
    if (!info || !*info) return;
    // An unknown duration falls back to the start itself, which makes the range empty and ends the
    // call without sound.
    const double end = (*info)->duration.value_or(from);
    if (end <= from || stop->load()) return;
    auto sound = kavro_media::audio::decode_sound_track(path, std::make_pair(from, end), RATE, std::nullopt);
    if (!sound || !*sound || stop->load()) return;
    // Shared by the output callback and the waiting loop below. The channels are filled before the
    // stream opens and only read afterwards; the atomic position is what passes between the two.
    struct Feed {
        std::vector<std::vector<float>> channels;
        std::atomic<std::size_t> at{0};
    };
    auto feed = std::make_shared<Feed>();
    feed->channels = std::move((*sound)->channels);
    if (feed->channels.empty()) return;
    const std::size_t frames = feed->channels.front().size();
    auto output = kavro_os::audio::system_output();
    auto stream = output->open(std::nullopt, [feed, frames](std::span<float> out, int channels) {
        // The buffer is interleaved: 960 samples for 2 channels are 480 frames. The max() keeps a
        // channel count of 0 from dividing by zero.
        const std::size_t n = out.size() / static_cast<std::size_t>(std::max(channels, 1));
        std::size_t at = feed->at.load();
        for (std::size_t i = 0; i < n; ++i, ++at) {
            for (int c = 0; c < channels; ++c) {
                // Outputs beyond the file's channels repeat its last one, so a mono file is heard
                // on both sides of a stereo output.
                const auto& ch =
                    feed->channels[std::min<std::size_t>(static_cast<std::size_t>(c), feed->channels.size() - 1)];
                out[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] = at < frames ? ch[at] : 0.0f;
            }
        }
        // The position keeps growing while silence is written past the end, which lets the loop
        // below see that the sound is over.
        feed->at.store(at);
    });
    if (!stream) return;
    while (!stop->load() && feed->at.load() < frames && !(*stream)->lost()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

ResultPlayer ResultPlayer::open(const fs::path& path, Wish wish) {
    ResultPlayer p;
    p.path_ = path;
    bool reader_failed = false;
    if (wish.pictures) {
        auto reader = kavro_media::decode::VideoReader::open(path, wish.max_width, wish.max_height,
                                                             kavro_media::decode::Decoding::SoftwareOnly);
        if (reader) {
            p.duration_ = reader->duration();
            p.reader_ = std::move(*reader);
        } else {
            reader_failed = true;
        }
    }
    if (!p.reader_) {
        const auto info = kavro_media::audio::sound_info(path);
        p.duration_ = info && *info ? (*info)->duration.value_or(0) : 0;
    }
    // Written as a negated comparison so that a not-a-number duration counts as broken too. A
    // failed picture reader also marks the file broken, even if its sound has a length.
    p.broken_ = !(p.duration_ > 0) || reader_failed;
    return p;
}

ResultPlayer& ResultPlayer::operator=(ResultPlayer&& other) noexcept {
    if (this != &other) {
        // The running sound has to be stopped before stop_ is replaced, or no one would hold the
        // flag that ends its thread.
        halt();
        frame_ = std::move(other.frame_);
        path_ = std::move(other.path_);
        reader_ = std::move(other.reader_);
        duration_ = other.duration_;
        // A moved-from optional still counts as set, so it is emptied explicitly; otherwise the
        // other player would still believe it is playing.
        since_ = std::exchange(other.since_, std::nullopt);
        position_ = other.position_;
        stop_ = std::move(other.stop_);
        broken_ = other.broken_;
        sound_ = std::move(other.sound_);
        clock_ = std::move(other.clock_);
    }
    return *this;
}

ResultPlayer::~ResultPlayer() { halt(); }

void ResultPlayer::halt() {
    if (since_) {
        // Starting at 10 s and halting 2.5 s later leaves the position at 12.5 s. A clock that
        // went backwards counts as no time passed.
        const double elapsed = std::max(0.0, std::chrono::duration<double>(clock_() - *since_).count());
        position_ = std::min(position_ + elapsed, duration_);
        since_.reset();
    }
    if (stop_) {
        stop_->store(true);
        stop_.reset();
    }
}

void ResultPlayer::play() {
    if (broken_ || since_) return;
    // Within a millisecond of the end, playing starts over from the beginning.
    if (position_ >= duration_ - 0.001) position_ = 0;
    // Each run gets a new flag, so an earlier thread that is still winding down keeps its raised
    // one. The thread works on copies and never touches the player, which may be moved or
    // destroyed meanwhile.
    auto stop = std::make_shared<std::atomic<bool>>(false);
    std::thread([sound = sound_, path = path_, stop, from = position_] { sound(path, stop, from); }).detach();
    stop_ = std::move(stop);
    since_ = clock_();
}

void ResultPlayer::pause() { halt(); }

void ResultPlayer::seek(double t) {
    const bool was = since_.has_value();
    // Must come before the new position is stored, because halt() writes position_ itself.
    halt();
    position_ = std::clamp(std::isfinite(t) ? t : 0.0, 0.0, duration_);
    if (was) play();
}

double ResultPlayer::time() {
    if (!since_) return std::min(position_, duration_);
    const double elapsed = std::max(0.0, std::chrono::duration<double>(clock_() - *since_).count());
    const double t = position_ + elapsed;
    // Asking for the time is also what ends playback: past the duration this stops the sound and
    // rests at the end.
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
    // Read before since_ is tested, so no further repaint is requested once the end is reached.
    const double t = time();
    auto& window = ui.gui().window();
    if (since_) window.repaint_after(std::chrono::milliseconds(0));
    if (picture && reader_) {
        // The time is held a millisecond short of the end so that a finished file still asks for a
        // picture within it. A frame is uploaded only if its buffer holds four bytes per pixel and
        // its serial differs from the one shown.
        if (const auto* f = reader_->frame_at(std::min(t, std::max(duration_ - 0.001, 0.0)));
            f != nullptr && f->rgba.size() == static_cast<std::size_t>(f->width) * f->height * 4 &&
            (!frame_ || frame_->first != f->serial)) {
            const int w = static_cast<int>(f->width);
            const int h = static_cast<int>(f->height);
            if (frame_ && window.update_texture(frame_->second.id, w, h, f->rgba)) {
                frame_->first = f->serial;
                frame_->second.width = w;
                frame_->second.height = h;
            } else {
                free(window);
                if (const auto id = window.load_texture("export-result", {w, h, f->rgba})) {
                    frame_ = std::make_pair(f->serial, ui::Texture{*id, w, h});
                }
            }
        }
        ui::fill_rect(ui, *picture, {0, 0, 0, 255}, 6);
        if (frame_) {
            // The smaller ratio fits the whole picture: 1920×1080 in a 400×400 area becomes
            // 400×225, centred over the black fill.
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
    // A click 150 units into a bar 600 wide seeks to a quarter of the duration. The width test
    // guards the division.
    if ((r.clicked || r.dragged) && bar.width() > 0) {
        if (const auto at = ui::pointer()) {
            seek(std::clamp((at->first - bar.min_x) / bar.width(), 0.0f, 1.0f) * duration_);
        }
    }
    // Read again because the button or the bar may have changed the position since the top of this
    // function.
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
