/*
 * Makes an enlarged copy of a short clip with a picture under 720 lines on its shorter side.
 * upscale_video_file runs write_upscaled and deletes the output if that fails. For each frame,
 * write_upscaled makes a plain enlargement with resize, asks the model for a picture four times as
 * wide and high, brings that to the same output size and blends the two by strength. Pictures are
 * pushed first, then the sound, then the writer is finished. Success gives the length of the copy
 * in seconds.
 */
#include "kavro_media/upscale.h"
#include "kavro_os/fs.h"

#include "detail/clip_sound.h"
#include "kavro_core/frame_grid.h"
#include "kavro_media/decode.h"
#include "kavro_media/encode.h"

#include <algorithm>
#include <cmath>
#include <system_error>

namespace kavro_media::upscale {
namespace {

using detail::CLIP_SOUND_RATE;

MediaError stopped() { return plain("The upscale was stopped."); }

// Rounds to the nearest whole number, then clears the lowest bit, so odd sizes go down by one:
// 1921 becomes 1920. Never gives less than 2.
std::uint32_t even_side(double v) {
    const auto rounded = static_cast<std::uint32_t>(std::llround(v));
    return std::max<std::uint32_t>(rounded & ~1u, 2);
}

// Rounding and clamping come before the cast, because casting a double outside 0 to 255 to a byte
// is undefined.
std::uint8_t channel(double v) { return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0, 255.0)); }

tl::expected<double, MediaError> write_upscaled(const std::filesystem::path& source,
                                                const std::filesystem::path& output, const ModelFn& model,
                                                const ProgressFn& progress, double strength,
                                                const std::atomic<bool>& cancel) {
    auto reader = decode::VideoReader::open(source, 4096, 4096, decode::Decoding::Preferred);
    if (!reader) return tl::make_unexpected(plain("The clip has no picture."));
    const double length = reader->duration();
    // Written as a negated comparison so that a NaN length is refused too.
    if (!(length > 0)) return tl::make_unexpected(plain("The clip has no length."));
    if (length > LONGEST_SECONDS) return tl::make_unexpected(plain("AI upscale works on clips up to 3 minutes."));
    const std::uint32_t w = reader->out_width();
    const std::uint32_t h = reader->out_height();
    const std::uint32_t s = std::min(w, h);
    // The shorter side decides, so 1280x720 and 720x1280 are both refused while 854x480 passes.
    if (s == 0 || s >= 720) {
        return tl::make_unexpected(
            plain("This clip is already HD \u2014 AI upscale is for low-quality clips (under 720p)."));
    }
    const auto [out_w, out_h] = upscaled_size(w, h);
    const double fps = reader->fps();
    const std::size_t frames = static_cast<std::size_t>(kavro_core::frame_grid::copy_frames(length, fps));
    // Taken from the whole number of frames rather than the source's length, so that the sound
    // below is cut to the pictures: 75 frames at 30 fps give 2.5 s.
    const double copy_length = static_cast<double>(frames) / fps;

    const auto samples = static_cast<std::size_t>(std::llround(copy_length * CLIP_SOUND_RATE));
    auto sound = detail::clip_sound(source, samples, false);
    encode::EncodeSpec spec = detail::copy_spec({out_w, out_h, fps, 0.2, 4'000'000.0, 40'000'000.0, 0.5});
    // A clip that yields no sound is still copied, only without a sound stream.
    if (sound) spec.sound = encode::SoundSpec{CLIP_SOUND_RATE, static_cast<std::uint16_t>(sound->size())};
    auto writer = encode::VideoWriter::create(output, spec);
    if (!writer) return tl::make_unexpected(writer.error());

    // With sound, the frames fill the first 98% of the progress and the rest waits until the
    // writer has finished.
    const double share = sound ? 0.98 : 1.0;
    // std::clamp lets NaN through, so any strength that isn't finite becomes 0 first. At 0 the
    // model is never called and the copy is the plain enlargement.
    const double mix = std::clamp(std::isfinite(strength) ? strength : 0.0, 0.0, 1.0);
    std::vector<std::uint8_t> buffer;
    for (std::size_t i = 0; i < frames; ++i) {
        // Read once per frame, so a model call already running ends before the stop takes effect.
        // After the last frame the flag is no longer looked at.
        if (cancel.load()) return tl::make_unexpected(stopped());
        auto frame = reader->take_at(static_cast<double>(i) / fps, std::move(buffer));
        // resize and the model are told w and h, so a frame of another size would have its rows
        // read at the wrong offsets.
        if (!frame || frame->width != w || frame->height != h) {
            return tl::make_unexpected(plain("A frame of the clip couldn't be read."));
        }
        std::vector<std::uint8_t> out = resize(frame->rgba, w, h, out_w, out_h);
        if (mix > 0) {
            auto big = model(frame->rgba, w, h);
            if (!big) return tl::make_unexpected(plain(big.error().text));
            // 4w by 4h pixels of 4 bytes each make 64 bytes per source pixel.
            if (big->size() != std::size_t{w} * h * 64) {
                return tl::make_unexpected(plain("The AI model gave a picture of the wrong size."));
            }
            const std::vector<std::uint8_t> enlarged = resize(*big, 4 * w, 4 * h, out_w, out_h);
            for (std::size_t k = 0; k < out.size(); ++k) {
                // With a mix of 0.25, a model value of 200 over a plain 100 gives 125. Alpha is
                // 255 on both sides and stays so.
                out[k] = channel(enlarged[k] * mix + out[k] * (1 - mix));
            }
        }
        if (auto pushed = writer->push_frame(out); !pushed) return tl::make_unexpected(pushed.error());
        // Hands the frame's memory to the next take_at; frame->rgba must not be used after this.
        buffer = std::move(frame->rgba);
        if (progress) progress(static_cast<double>(i + 1) / static_cast<double>(frames) * share);
    }
    if (sound) {
        if (auto pushed = detail::push_clip_sound(*writer, *sound, nullptr, stopped()); !pushed) {
            return tl::make_unexpected(pushed.error());
        }
    }
    if (auto finished = writer->finish(); !finished) return tl::make_unexpected(finished.error());
    if (progress) progress(1.0);
    return copy_length;
}

}  // namespace

// Scales the shorter side to 1080 but never beyond the model's factor of 4: 640x360 becomes
// 1920x1080, 320x180 only 1280x720. Each side is evened separately, so 854x480 gives 1922x1080.
std::pair<std::uint32_t, std::uint32_t> upscaled_size(std::uint32_t width, std::uint32_t height) {
    const double s = std::max<std::uint32_t>(std::min(width, height), 1);
    const double f = std::min(1080.0 / s, 4.0);
    return {even_side(f * width), even_side(f * height)};
}

// Averages source pixels if either axis shrinks, otherwise interpolates between four neighbours.
// Alpha isn't read: the result is opaque. A zero side or too short an input gives an empty vector.
std::vector<std::uint8_t> resize(std::span<const std::uint8_t> rgba, std::uint32_t w, std::uint32_t h,
                                 std::uint32_t new_w, std::uint32_t new_h) {
    if (new_w == 0 || new_h == 0 || w == 0 || h == 0 || rgba.size() < std::size_t{w} * h * 4) return {};
    std::vector<std::uint8_t> out(std::size_t{new_w} * new_h * 4, 255);
    const double a = static_cast<double>(w) / new_w;
    const double b = static_cast<double>(h) / new_h;
    const auto px = [&](std::size_t x, std::size_t y) { return rgba.data() + (y * w + x) * 4; };
    if (a > 1 || b > 1) {
        for (std::uint32_t Y = 0; Y < new_h; ++Y) {
            // The block covers every source row the output row touches, all at equal weight.
            // Shrinking 1440 rows to 1080, output row 1 spans 1.33 to 2.67 and averages rows 1 and
            // 2. The limits keep at least one row inside the picture, so n is never 0.
            const auto y0 = std::min<std::size_t>(static_cast<std::size_t>(std::floor(b * Y)), h - 1);
            const auto y1 = std::max<std::size_t>(
                std::min<std::size_t>(static_cast<std::size_t>(std::ceil(b * (Y + 1))), h), y0 + 1);
            for (std::uint32_t X = 0; X < new_w; ++X) {
                const auto x0 = std::min<std::size_t>(static_cast<std::size_t>(std::floor(a * X)), w - 1);
                const auto x1 = std::max<std::size_t>(
                    std::min<std::size_t>(static_cast<std::size_t>(std::ceil(a * (X + 1))), w), x0 + 1);
                double sum[3] = {0, 0, 0};
                for (std::size_t y = y0; y < y1; ++y) {
                    for (std::size_t x = x0; x < x1; ++x) {
                        const std::uint8_t* p = px(x, y);
                        sum[0] += p[0];
                        sum[1] += p[1];
                        sum[2] += p[2];
                    }
                }
                const double n = static_cast<double>((y1 - y0) * (x1 - x0));
                std::uint8_t* q = out.data() + (std::size_t{Y} * new_w + X) * 4;
                for (int c = 0; c < 3; ++c) q[c] = channel(sum[c] / n);
            }
        }
        return out;
    }
    for (std::uint32_t Y = 0; Y < new_h; ++Y) {
        // Lines up pixel centres rather than corners. Doubling a row of 2 pixels samples at 0,
        // 0.25, 0.75 and 1.25; the first is raised from -0.25, and the last repeats the edge pixel
        // because x1 stops at w - 1. At equal sizes the colours come through unchanged.
        const double sy = std::max(b * (Y + 0.5) - 0.5, 0.0);
        const auto y0 = std::min<std::size_t>(static_cast<std::size_t>(std::floor(sy)), h - 1);
        const std::size_t y1 = std::min<std::size_t>(y0 + 1, h - 1);
        const double fy = sy - std::floor(sy);
        for (std::uint32_t X = 0; X < new_w; ++X) {
            const double sx = std::max(a * (X + 0.5) - 0.5, 0.0);
            const auto x0 = std::min<std::size_t>(static_cast<std::size_t>(std::floor(sx)), w - 1);
            const std::size_t x1 = std::min<std::size_t>(x0 + 1, w - 1);
            const double fx = sx - std::floor(sx);
            const std::uint8_t* p00 = px(x0, y0);
            const std::uint8_t* p10 = px(x1, y0);
            const std::uint8_t* p01 = px(x0, y1);
            const std::uint8_t* p11 = px(x1, y1);
            std::uint8_t* q = out.data() + (std::size_t{Y} * new_w + X) * 4;
            for (int c = 0; c < 3; ++c) {
                q[c] = channel((1 - fy) * ((1 - fx) * p00[c] + fx * p10[c]) + fy * ((1 - fx) * p01[c] + fx * p11[c]));
            }
        }
    }
    return out;
}

tl::expected<double, MediaError> upscale_video_file(const std::filesystem::path& source,
                                                    const std::filesystem::path& output, const ModelFn& model,
                                                    const ProgressFn& progress, double strength,
                                                    const std::atomic<bool>& cancel) {
    auto made = write_upscaled(source, output, model, progress, strength, cancel);
    // By now write_upscaled has returned and its writer is destroyed, so this one place covers
    // every early return, a stop included.
    if (!made) kavro_os::remove_quietly(output);
    return made;
}

}  // namespace kavro_media::upscale
