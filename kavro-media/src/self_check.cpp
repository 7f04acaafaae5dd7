// The media self test: each encoder writes fifteen frames of a test pattern with silence and the file is read
// back; each sound format writes a second of two sine waves and the file is opened for its sound; decoders are
// looked up by name.
#include "kavro_media/self_check.h"

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <string_view>

#include "detail/av.h"
#include "kavro_core/utf8.h"
#include "kavro_media/encode.h"
#include "kavro_media/probe.h"

namespace kavro_media::self_check {
namespace {

namespace enc = kavro_media::encode;

// One row of the video check. `file` is both the name of the file written in the test folder and
// the part in brackets of the report line, so it must differ from row to row.
struct VideoCase {
    std::string_view file;
    enc::Container container;
    enc::VideoCodec::Value codec;
};
constexpr std::array<VideoCase, 5> VIDEO = {{{"h264.mp4", enc::Container::Mp4, enc::VideoCodec::H264},
                                             {"hevc.mp4", enc::Container::Mp4, enc::VideoCodec::Hevc},
                                             {"vp9.webm", enc::Container::WebM, enc::VideoCodec::Vp9},
                                             {"av1.mp4", enc::Container::Mp4, enc::VideoCodec::Av1},
                                             {"prores.mov", enc::Container::Mov, enc::VideoCodec::ProRes}}};
// Each entry serves twice: as the format handed to `write_sound` and as the extension of the file,
// so "mp3" writes sound.mp3.
constexpr std::array<std::string_view, 4> SOUND = {"m4a", "mp3", "flac", "wav"};
// These are FFmpeg's names for decoders, not for formats: "libdav1d" and "mp3float" each ask for
// that one implementation, and another decoder of the same format does not satisfy the lookup.
constexpr std::array<std::string_view, 12> DECODERS = {"h264",     "hevc", "vp9",  "libdav1d",  "prores", "aac",
                                                       "mp3float", "opus", "flac", "pcm_s16le", "png",    "mjpeg"};

constexpr std::uint32_t WIDTH = 320;
constexpr std::uint32_t HEIGHT = 240;
constexpr std::size_t SILENCE = 1'600;  // samples a frame at 48 kHz and 30 frames a second

// Writes the pattern with `case_`'s encoder and reads its first frame back; the error of the first step that
// failed, with the name of the encoder that was asked for or used.
Line video_line(const std::filesystem::path& folder, const VideoCase& c) {
    const enc::VideoCodec codec{c.codec};
    const auto path = folder / c.file;
    enc::EncodeSpec spec;
    spec.width = WIDTH;
    spec.height = HEIGHT;
    spec.fps_num = 30;
    spec.fps_den = 1;
    spec.bitrate = 1'000'000;
    spec.keyframe_seconds = 2.0;
    spec.sound = enc::SoundSpec{48'000, 2};
    spec.container = c.container;
    spec.codec = codec;
    const auto named = [&](std::string_view encoder) { return fmt::format("{} ({})", encoder, c.file); };
    // Without a writer the line can only carry the encoder name the codec gives; once there is
    // one, the name comes from the writer itself, which knows what it opened.
    auto writer = enc::VideoWriter::create(path, spec);
    if (!writer) return {named(codec.encoder_name()), writer.error().text};
    Line line{named(writer->encoder_name()), std::nullopt};
    std::vector<std::uint8_t> rgba(std::size_t{WIDTH} * HEIGHT * 4);
    const std::vector<float> silence(SILENCE, 0.0f);
    // Both channels view the same silent buffer, which therefore has to outlive the loop below.
    const std::array<std::span<const float>, 2> both = {silence, silence};
    // The first error ends the loop, so the line keeps the message of the step that failed first.
    // Fifteen frames at 30 a second make half a second.
    for (int j = 0; j < 15 && !line.error; ++j) {
        for (std::size_t p = 0; p < std::size_t{WIDTH} * HEIGHT; ++p) {
            // Red follows the column and wraps at 256, so column 300 gives 44. Green below steps
            // by 16 a frame and reaches 224 at the last one, within a byte; that makes every frame
            // differ from the one before.
            rgba[p * 4] = static_cast<std::uint8_t>(p % WIDTH);
            rgba[p * 4 + 1] = static_cast<std::uint8_t>(16 * j);
            rgba[p * 4 + 2] = 90;
            rgba[p * 4 + 3] = 255;
        }
        if (auto pushed = writer->push_frame(rgba); !pushed) {
            line.error = pushed.error().text;
        } else if (auto* sound = writer->sound(); sound != nullptr) {
            // Sound goes in after its picture, one frame's worth at a time, and is skipped when
            // the writer has no sound.
            if (auto s = sound->push(writer->output(), both); !s) line.error = s.error().text;
        }
    }
    // Leaving here keeps the first error from being replaced by one from `finish` or from the
    // reading back.
    if (line.error) return line;
    if (auto done = writer->finish(); !done) {
        line.error = done.error().text;
        return line;
    }
    if (!probe::first_frame(path, 64)) line.error = "written but not read back";
    return line;
}

// Writes a second of sine waves as `kind` and opens the file's sound with a decoder.
Line sound_line(const std::filesystem::path& folder, std::string_view kind) {
    Line line{fmt::format("{} sound file", kind), std::nullopt};
    std::vector<std::vector<float>> channels(2, std::vector<float>(48'000));
    for (std::size_t c = 0; c < 2; ++c) {
        for (std::size_t k = 0; k < channels[c].size(); ++k) {
            // The second channel runs one radian ahead of the first, so the two differ. A step of
            // 0.05 radians a sample is about 382 Hz at 48 kHz, at a fifth of full scale.
            channels[c][k] = static_cast<float>(0.2 * std::sin(0.05 * static_cast<double>(k) + static_cast<double>(c)));
        }
    }
    const auto path = folder / fmt::format("sound.{}", kind);
    if (auto written = enc::write_sound(path, kind, channels, 48'000); !written) {
        line.error = written.error().text;
        return line;
    }
    auto input = detail::open_input(path);
    if (!input) {
        line.error = input.error().text;
        return line;
    }
    const AVCodec* decoder = nullptr;
    // Given a place for the decoder, FFmpeg picks a sound stream it can decode, so a negative
    // answer means either no sound stream or no decoder for one.
    const int stream = av_find_best_stream(input->get(), AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (stream < 0 || decoder == nullptr) {
        line.error = "no sound track";
        return line;
    }
    detail::CodecPtr context(avcodec_alloc_context3(decoder));
    if (!context) {
        line.error = detail::av_error(AVERROR(ENOMEM)).text;
        return line;
    }
    // The stream's parameters must be in the context before it is opened, since a decoder may need
    // the setup data they carry. Opening is the whole test: no packet is decoded.
    int code = avcodec_parameters_to_context(context.get(), (*input)->streams[stream]->codecpar);
    if (code >= 0) code = avcodec_open2(context.get(), decoder, nullptr);
    if (code < 0) line.error = detail::av_error(code).text;
    return line;
}

}  // namespace

// Gives one line per case in table order: 5 video, 4 sound and 12 decoder lines, 21 in all. An
// error is kept in its own line and does not stop the later cases.
std::vector<Line> run(const std::filesystem::path& folder) {
    probe::init();
    std::vector<Line> lines;
    for (const VideoCase& c : VIDEO) lines.push_back(video_line(folder, c));
    for (const std::string_view kind : SOUND) lines.push_back(sound_line(folder, kind));
    for (const std::string_view name : DECODERS) {
        // The lookup takes a C string, which a `string_view` does not promise to be, hence the
        // copy.
        const bool found = avcodec_find_decoder_by_name(std::string(name).c_str()) != nullptr;
        lines.push_back(
            {fmt::format("{} decoder", name), found ? std::nullopt : std::optional<std::string>("missing")});
    }
    return lines;
}

std::string ffmpeg_licence() { return kavro_core::utf8::lossy(avcodec_license()); }

}  // namespace kavro_media::self_check
