// A weightless whisper speech model written at test time: the real ggml layout (header, mel filters, vocabulary
// and every tensor the recogniser expects, at their real shapes) with one layer each way, 64 wide, a vocabulary of
// made-up words, and every weight 0, stored as a 16-bit model is. No published model can be had here; this one proves
// the loading, running and word-timing code. `write_whisper` also writes it quantised, of other sizes, or with
// chosen records changed, for the structure check's tests and the fuzz target's seeds.
#pragma once

#include <sched.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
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

/// One tensor record as the file holds it: name, dimensions (innermost first) and ggml type number.
struct Record {
    std::string name;
    std::vector<std::int32_t> ne;
    std::int32_t type = 0;
};

/// The ggml type numbers the writer knows, with their block of weights and its bytes.
inline constexpr std::int32_t F32 = 0, F16 = 1, Q4_0 = 2, Q5_0 = 6, Q5_1 = 7, Q8_0 = 8;

/// The weights of one block of a type, and the bytes of that block.
inline std::pair<std::size_t, std::size_t> block_of(std::int32_t type) {
    switch (type) {
        case F32:
            return {1, 4};
        case F16:
            return {1, 2};
        case Q4_0:
            return {32, 18};
        case Q5_0:
            return {32, 22};
        case Q5_1:
            return {32, 24};
        case Q8_0:
            return {32, 34};
        default:
            return {1, 1};
    }
}

/// What a written model looks like. The defaults give the model described at the top: 16-bit, 64 wide, one layer
/// each way, the full vocabulary.
struct Shape {
    std::int32_t ftype = 1;  ///< the header's file type: 1 16-bit, 2 q4_0, 7 q8_0, 8 q5_0, 9 q5_1 …
    std::int32_t state = 64;
    std::int32_t audio_ctx = 1500;
    std::int32_t text_ctx = 448;
    std::int32_t mel_bands = 80;     ///< of the header (the encoder's input)
    std::int32_t filter_bands = 80;  ///< of the mel filters
    std::int32_t fft_bins = 201;     ///< of the mel filters
    std::int32_t tokens = 50257;     ///< text tokens listed (the recogniser makes up the others)
    Decoding decoding = Decoding::Zero;
    /// Changes the tensor records (their names, dimensions, types, which and how many) before they are written;
    /// each record's data is then as long as its dimensions and type call for.
    std::function<void(std::vector<Record>&)> edit;
};

/// The ggml type of a model's weight matrices for its file type.
inline std::int32_t matrix_type(std::int32_t ftype) {
    switch (ftype % 1000) {  // the thousands count quantisation versions
        case 2:
            return Q4_0;
        case 7:
            return Q8_0;
        case 8:
            return Q5_0;
        case 9:
            return Q5_1;
        default:
            return F16;
    }
}

inline void write_whisper(const std::filesystem::path& path, const Shape& shape) {
    constexpr std::int32_t VOCAB = 51865, HEADS = 1, LAYERS = 1;
    const std::int32_t s = shape.state;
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
    for (const std::int32_t v :
         {VOCAB, shape.audio_ctx, s, HEADS, LAYERS, shape.text_ctx, s, HEADS, LAYERS, shape.mel_bands, shape.ftype}) {
        i32(v);
    }
    i32(shape.filter_bands);  // mel filters: bands × FFT bins
    i32(shape.fft_bins);
    zeros(static_cast<std::size_t>(shape.filter_bands) * static_cast<std::size_t>(shape.fft_bins) * 4);
    // The text tokens of a multilingual model (the recogniser names the special tokens after them itself): the
    // blank, " -" and " '" it looks up by text where the real vocabulary has them, the others words of their own.
    i32(shape.tokens);
    for (std::int32_t i = 0; i < shape.tokens; ++i) {
        const std::string text = i == 220 ? " " : i == 532 ? " -" : i == 705 ? " '" : " w" + std::to_string(i);
        i32(static_cast<std::int32_t>(text.size()));
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    // The records as the recogniser expects them: the weight matrices in the file type's own type, the kernels in
    // half floats, everything else in floats.
    const std::int32_t matrices = matrix_type(shape.ftype);
    std::vector<Record> records;
    const auto tensor = [&](const std::string& name, std::vector<std::int32_t> ne) {
        const bool weight = name.ends_with("weight");
        const std::int32_t type = weight && ne.size() == 2 ? matrices : weight && ne.size() == 3 ? F16 : F32;
        records.push_back({name, std::move(ne), type});
    };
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
    tensor("encoder.positional_embedding", {s, shape.audio_ctx});
    tensor("encoder.conv1.weight", {3, shape.mel_bands, s});
    tensor("encoder.conv1.bias", {1, s});
    tensor("encoder.conv2.weight", {3, s, s});
    tensor("encoder.conv2.bias", {1, s});
    tensor("encoder.ln_post.weight", {s});
    tensor("encoder.ln_post.bias", {s});
    for (int i = 0; i < LAYERS; ++i) {
        block("encoder.blocks." + std::to_string(i) + ".", false);
    }
    tensor("decoder.positional_embedding", {s, shape.text_ctx});
    tensor("decoder.token_embedding.weight", {s, VOCAB});
    tensor("decoder.ln.weight", {s});
    tensor("decoder.ln.bias", {s});
    for (int i = 0; i < LAYERS; ++i) {
        block("decoder.blocks." + std::to_string(i) + ".", true);
    }
    if (shape.edit) {
        shape.edit(records);
    }
    // One value set in a tensor of zeros: its element and its stored bytes.
    struct Set {
        std::size_t at = 0;
        std::uint32_t bits = 0;
    };
    const bool ends = shape.decoding == Decoding::EndsAtOnce;
    constexpr std::int32_t END_OF_TEXT = 50257;  // of a multilingual vocabulary
    constexpr std::uint32_t ONE_F32 = 0x3f800000, TWENTY_F16 = 0x4d00;
    for (const Record& r : records) {
        i32(static_cast<std::int32_t>(r.ne.size()));
        i32(static_cast<std::int32_t>(r.name.size()));
        i32(r.type);
        std::size_t n = 1;
        for (const std::int32_t d : r.ne) {
            i32(d);
            n *= static_cast<std::size_t>(d);
        }
        out.write(r.name.data(), static_cast<std::streamsize>(r.name.size()));
        const auto [weights, bytes] = block_of(r.type);
        std::optional<Set> set;
        if (ends && r.name == "decoder.token_embedding.weight" && r.type == F16) {
            set = Set{std::size_t{END_OF_TEXT} * static_cast<std::size_t>(s), TWENTY_F16};
        } else if (ends && r.name == "decoder.ln.bias" && r.type == F32) {
            set = Set{0, ONE_F32};
        }
        if (!set) {
            zeros(n / weights * bytes);
            continue;
        }
        zeros(set->at * bytes);
        for (std::size_t k = 0; k < bytes; ++k) {
            out.put(static_cast<char>((set->bits >> (8 * k)) & 0xff));
        }
        zeros((n - set->at - 1) * bytes);
    }
}

inline void write_weightless_whisper(const std::filesystem::path& path, Decoding decoding = Decoding::Zero) {
    Shape shape;
    shape.decoding = decoding;
    write_whisper(path, shape);
}

}  // namespace kavro_speech::testing
