// A weightless whisper speech model written at test time: the real ggml layout (header, mel filters, vocabulary
// and every tensor the recogniser expects, at their real shapes) with one layer each way, 64 wide, a vocabulary of
// made-up words, and every weight 0, stored as a 16-bit model is. No published model can be had here; this one proves
// the loading, running and word-timing code.
#pragma once

#include <sched.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kavro_speech::testing {

/// How the model's decoder behaves: with every weight 0 it hears made-up words out of any sound; `EndsAtOnce` makes
/// it end every window at once (the end-of-text token's embedding lies along a constant last hidden state), so
/// it hears nothing, quickly.
enum class Decoding { Zero, EndsAtOnce };

/// The calling thread, and the threads it starts, kept to two processors while the value lives, as on a two-core
/// machine: the recogniser then runs on one thread, which a machine busy with other work cannot hold up at the
/// barriers between the steps of its graph.
class TwoCores {
  public:
    TwoCores() {
        CPU_ZERO(&saved_);
        if (::sched_getaffinity(0, sizeof saved_, &saved_) != 0) {
            return;
        }
        cpu_set_t two;
        CPU_ZERO(&two);
        int kept = 0;
        for (int c = 0; c < CPU_SETSIZE && kept < 2; ++c) {
            if (CPU_ISSET(c, &saved_)) {
                CPU_SET(c, &two);
                ++kept;
            }
        }
        pinned_ = ::sched_setaffinity(0, sizeof two, &two) == 0;
    }
    TwoCores(const TwoCores&) = delete;
    TwoCores& operator=(const TwoCores&) = delete;
    ~TwoCores() {
        if (pinned_) {
            (void)::sched_setaffinity(0, sizeof saved_, &saved_);
        }
    }

  private:
    cpu_set_t saved_{};
    bool pinned_ = false;
};

inline void write_weightless_whisper(const std::filesystem::path& path, Decoding decoding = Decoding::Zero) {
    constexpr std::int32_t VOCAB = 51865, AUDIO_CTX = 1500, STATE = 64, HEADS = 1, LAYERS = 1, TEXT_CTX = 448,
                           MELS = 80, F32 = 0, F16 = 1;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const auto i32 = [&out](std::int32_t v) {
        for (int k = 0; k < 4; ++k) {
            out.put(static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * k)) & 0xff));
        }
    };
    const auto zeros = [&out](std::size_t bytes) {
        static const std::vector<char> block(1 << 16, 0);
        while (bytes > 0) {
            const std::size_t n = std::min(bytes, block.size());
            out.write(block.data(), static_cast<std::streamsize>(n));
            bytes -= n;
        }
    };
    i32(0x67676d6c);
    for (const std::int32_t v : {VOCAB, AUDIO_CTX, STATE, HEADS, LAYERS, TEXT_CTX, STATE, HEADS, LAYERS, MELS, F16}) {
        i32(v);
    }
    i32(MELS);  // mel filters: bands × FFT bins
    i32(201);
    zeros(std::size_t{MELS} * 201 * 4);
    // The text tokens of a multilingual model (the recogniser names the special tokens after them itself): the
    // blank, " -" and " '" it looks up by text where the real vocabulary has them, the others words of their own.
    constexpr std::int32_t TEXT_TOKENS = 50257;
    i32(TEXT_TOKENS);
    for (std::int32_t i = 0; i < TEXT_TOKENS; ++i) {
        const std::string text = i == 220 ? " " : i == 532 ? " -" : i == 705 ? " '" : " w" + std::to_string(i);
        i32(static_cast<std::int32_t>(text.size()));
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    // One value set in a tensor of zeros: its element and its stored bytes.
    struct Set {
        std::size_t at = 0;
        std::uint32_t bits = 0;
    };
    const auto tensor = [&](const std::string& name, std::vector<std::int32_t> ne, std::optional<Set> set = {}) {
        i32(static_cast<std::int32_t>(ne.size()));
        i32(static_cast<std::int32_t>(name.size()));
        // As in a 16-bit model: the weight matrices and kernels in half floats, everything else in floats.
        const bool half = ne.size() >= 2 && name.ends_with("weight");
        i32(half ? F16 : F32);
        std::size_t n = 1;
        for (const std::int32_t d : ne) {
            i32(d);
            n *= static_cast<std::size_t>(d);
        }
        out.write(name.data(), static_cast<std::streamsize>(name.size()));
        const std::size_t width = half ? 2 : 4;
        if (!set) {
            zeros(n * width);
            return;
        }
        zeros(set->at * width);
        for (std::size_t k = 0; k < width; ++k) {
            out.put(static_cast<char>((set->bits >> (8 * k)) & 0xff));
        }
        zeros((n - set->at - 1) * width);
    };
    const bool ends = decoding == Decoding::EndsAtOnce;
    constexpr std::int32_t END_OF_TEXT = 50257;  // of a multilingual vocabulary
    constexpr std::uint32_t ONE_F32 = 0x3f800000, TWENTY_F16 = 0x4d00;
    const std::int32_t s = STATE;
    const auto block = [&](const std::string& at, bool cross) {
        const std::vector<std::pair<std::string, std::vector<std::int32_t>>> self = {
            {"mlp_ln.weight", {s}},   {"mlp_ln.bias", {s}},         {"mlp.0.weight", {s, 4 * s}},
            {"mlp.0.bias", {4 * s}},  {"mlp.2.weight", {4 * s, s}}, {"mlp.2.bias", {s}},
            {"attn_ln.weight", {s}},  {"attn_ln.bias", {s}},        {"attn.query.weight", {s, s}},
            {"attn.query.bias", {s}}, {"attn.key.weight", {s, s}},  {"attn.value.weight", {s, s}},
            {"attn.value.bias", {s}}, {"attn.out.weight", {s, s}},  {"attn.out.bias", {s}},
        };
        for (const auto& [name, ne] : self) {
            tensor(at + name, ne);
            if (cross && name.starts_with("attn")) {
                tensor(at + "cross_" + name, ne);
            }
        }
    };
    tensor("encoder.positional_embedding", {s, AUDIO_CTX});
    tensor("encoder.conv1.weight", {3, MELS, s});
    tensor("encoder.conv1.bias", {1, s});
    tensor("encoder.conv2.weight", {3, s, s});
    tensor("encoder.conv2.bias", {1, s});
    tensor("encoder.ln_post.weight", {s});
    tensor("encoder.ln_post.bias", {s});
    for (int i = 0; i < LAYERS; ++i) {
        block("encoder.blocks." + std::to_string(i) + ".", false);
    }
    tensor("decoder.positional_embedding", {s, TEXT_CTX});
    tensor("decoder.token_embedding.weight", {s, VOCAB},
           ends ? std::optional<Set>(Set{std::size_t{END_OF_TEXT} * s, TWENTY_F16}) : std::nullopt);
    tensor("decoder.ln.weight", {s});
    tensor("decoder.ln.bias", {s}, ends ? std::optional<Set>(Set{0, ONE_F32}) : std::nullopt);
    for (int i = 0; i < LAYERS; ++i) {
        block("decoder.blocks." + std::to_string(i) + ".", true);
    }
}

}  // namespace kavro_speech::testing
