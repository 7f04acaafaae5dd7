// Runs one registry effect over a WAV file as a command-line filter does: the file is read from disk in blocks,
// de-interleaved, processed and dropped, so its time can be set beside another tool's filter on the same file
// with the reading counted alike on both sides (bench/effects-vs-ffmpeg.sh).
// Usage: vellumrig_audio_dsp_file_run FILE.wav EFFECT_ID [PARAM=VALUE ...]
// Prints the seconds from opening the file to the end of the last block.
#include "vellumrig_audio_dsp/effects/registry.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace vellumrig_audio_dsp;

struct Format {
    std::uint16_t kind = 0, channels = 0, bits = 0;
    std::uint32_t rate = 0;
};

std::uint32_t le32(const char* p) {
    std::uint32_t v = 0;
    std::memcpy(&v, p, 4);
    return v;
}

std::uint16_t le16(const char* p) {
    std::uint16_t v = 0;
    std::memcpy(&v, p, 2);
    return v;
}

// Reads the chunks up to "data"; the stream is left at the first sample. False for anything but 32-bit float
// or 16-bit PCM.
bool read_header(std::ifstream& in, Format& f) {
    std::array<char, 12> riff{};
    if (!in.read(riff.data(), 12) || std::memcmp(riff.data(), "RIFF", 4) != 0 ||
        std::memcmp(riff.data() + 8, "WAVE", 4))
        return false;
    for (;;) {
        std::array<char, 8> head{};
        if (!in.read(head.data(), 8)) return false;
        const std::uint32_t size = le32(head.data() + 4);
        if (std::memcmp(head.data(), "data", 4) == 0) break;
        std::vector<char> body(size + (size & 1));
        if (!in.read(body.data(), static_cast<std::streamsize>(body.size()))) return false;
        if (std::memcmp(head.data(), "fmt ", 4) == 0 && size >= 16) {
            f.kind = le16(body.data());
            f.channels = le16(body.data() + 2);
            f.rate = le32(body.data() + 4);
            f.bits = le16(body.data() + 14);
            if (f.kind == 0xFFFE && size >= 26) f.kind = le16(body.data() + 24);  // the extensible form's sub-format
        }
    }
    return f.channels > 0 && f.rate > 0 && ((f.kind == 3 && f.bits == 32) || (f.kind == 1 && f.bits == 16));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s FILE.wav EFFECT_ID [PARAM=VALUE ...]\n", argv[0]);
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    std::ifstream in(argv[1], std::ios::binary);
    Format f;
    if (!in || !read_header(in, f)) {
        std::fprintf(stderr, "%s: not a 32-bit float or 16-bit PCM WAV file\n", argv[1]);
        return 1;
    }
    const effects::EffectEntry* entry = effects::find_effect(argv[2]);
    if (!entry) {
        std::fprintf(stderr, "%s: no such effect\n", argv[2]);
        return 1;
    }
    auto fx = entry->make(static_cast<float>(f.rate), f.channels);
    for (int i = 3; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const auto eq = arg.find('=');
        if (eq == std::string_view::npos ||
            !fx->set_param(arg.substr(0, eq), std::stof(std::string(arg.substr(eq + 1))))) {
            std::fprintf(stderr, "%s: not a parameter of %s\n", argv[i], argv[2]);
            return 1;
        }
    }
    fx->reset();
    constexpr std::size_t BLOCK = 4096;
    const std::size_t frame_bytes = std::size_t{f.channels} * f.bits / 8;
    std::vector<char> raw(BLOCK * frame_bytes);
    std::vector<std::vector<float>> planes(f.channels, std::vector<float>(BLOCK));
    std::vector<std::span<float>> spans(f.channels);
    double frames = 0, check = 0;
    while (in) {
        in.read(raw.data(), static_cast<std::streamsize>(raw.size()));
        const auto n = static_cast<std::size_t>(in.gcount()) / frame_bytes;
        if (n == 0) break;
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t c = 0; c < f.channels; ++c) {
                const char* p = raw.data() + i * frame_bytes + c * f.bits / 8;
                float v = 0;
                if (f.kind == 3) {
                    std::memcpy(&v, p, 4);
                } else {
                    v = static_cast<float>(static_cast<std::int16_t>(le16(p))) / 32768.0f;
                }
                planes[c][i] = v;
            }
        }
        for (std::size_t c = 0; c < f.channels; ++c) spans[c] = std::span(planes[c]).first(n);
        fx->process(spans);
        check += planes[0][n - 1];
        frames += static_cast<double>(n);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s: %.3f s for %.1f s of sound (%.0f x real time) [%g]\n", argv[2], seconds, frames / f.rate,
                frames / f.rate / seconds, check);
    return 0;
}
