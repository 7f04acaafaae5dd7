#include "detail/model_file.h"

#include <ggml.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <optional>

#include "kavro_speech/transcribe.h"

namespace kavro_speech {
namespace {

constexpr std::uint32_t MAGIC = 0x67676d6c;  // "ggml"
constexpr std::string_view NOT_A_MODEL = "this file isn't a whisper speech model";
constexpr std::string_view OTHER_KIND = "this speech model is of a kind this build can't use";
constexpr std::string_view DAMAGED = "this speech model is damaged";

// The recogniser's spectrogram takes the bins of a 400-sample FFT, 0 to the Nyquist bin.
constexpr std::int32_t FFT_BINS = 201;

// The eleven sizes after the magic, in file order.
struct Sizes {
    std::int32_t n_vocab, n_audio_ctx, n_audio_state, n_audio_head, n_audio_layer, n_text_ctx, n_text_state,
        n_text_head, n_text_layer, n_mels, ftype;
};

std::int32_t word_at(std::span<const std::uint8_t> b, std::size_t i) {
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 4; ++k) {
        v |= static_cast<std::uint32_t>(b[i * 4 + k]) << (8 * k);
    }
    std::int32_t out = 0;
    std::memcpy(&out, &v, 4);
    return out;
}

bool within(std::int32_t v, std::int32_t lo, std::int32_t hi) { return v >= lo && v <= hi; }

// The type of the big weight matrices a model's file type stands for: the kinds the published models and the
// quantising tool make. Any other file type stops the recogniser outright, in its own table of file types.
std::optional<ggml_type> weight_type(std::int32_t ftype) {
    switch (ftype % GGML_QNT_VERSION_FACTOR) {
        case GGML_FTYPE_MOSTLY_F16:
            return GGML_TYPE_F16;
        case GGML_FTYPE_MOSTLY_Q4_0:
            return GGML_TYPE_Q4_0;
        case GGML_FTYPE_MOSTLY_Q4_1:
            return GGML_TYPE_Q4_1;
        case GGML_FTYPE_MOSTLY_Q5_0:
            return GGML_TYPE_Q5_0;
        case GGML_FTYPE_MOSTLY_Q5_1:
            return GGML_TYPE_Q5_1;
        case GGML_FTYPE_MOSTLY_Q8_0:
            return GGML_TYPE_Q8_0;
        case GGML_FTYPE_MOSTLY_Q2_K:
            return GGML_TYPE_Q2_K;
        case GGML_FTYPE_MOSTLY_Q3_K:
            return GGML_TYPE_Q3_K;
        case GGML_FTYPE_MOSTLY_Q4_K:
            return GGML_TYPE_Q4_K;
        case GGML_FTYPE_MOSTLY_Q5_K:
            return GGML_TYPE_Q5_K;
        case GGML_FTYPE_MOSTLY_Q6_K:
            return GGML_TYPE_Q6_K;
        default:
            // A model of 32-bit floats throughout (type 0) keeps its sound kernels in floats, which the
            // recogniser's convolution stops the program at; published models are 16-bit or quantised.
            return std::nullopt;
    }
}

tl::expected<Sizes, SpeechError> sizes_of(std::span<const std::uint8_t> head) {
    if (head.size() < MODEL_HEADER_BYTES || static_cast<std::uint32_t>(word_at(head, 0)) != MAGIC) {
        return tl::make_unexpected(SpeechError{std::string(NOT_A_MODEL)});
    }
    std::array<std::int32_t, 11> w{};
    for (std::size_t i = 0; i < w.size(); ++i) {
        w[i] = word_at(head, i + 1);
    }
    const Sizes s{w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9], w[10]};
    // The published models: English-only 51864 tokens, multilingual 51865, the third large model 51866; at most
    // 1500 sound and 448 text positions, 1280 wide, 20 heads, 32 layers, 80 or 128 mel bands.
    const bool ok = within(s.n_vocab, 51864, 51866) && within(s.n_audio_ctx, 1, 1500) && within(s.n_text_ctx, 1, 448) &&
                    within(s.n_audio_state, 1, 1280) && s.n_text_state == s.n_audio_state &&
                    within(s.n_audio_head, 1, 20) && within(s.n_text_head, 1, 20) &&
                    s.n_audio_state % s.n_audio_head == 0 && s.n_text_state % s.n_text_head == 0 &&
                    within(s.n_audio_layer, 1, 32) && within(s.n_text_layer, 1, 32) &&
                    (s.n_mels == 80 || s.n_mels == 128) && within(s.ftype, 1, 100 * GGML_QNT_VERSION_FACTOR);
    const auto wtype = ok ? weight_type(s.ftype) : std::nullopt;
    // Quantised weights come in blocks along a matrix's rows, and every row of a weight matrix is the model's
    // width (or four times it) long: the recogniser stops the program at a row that ends inside a block.
    if (!wtype || s.n_audio_state % ggml_blck_size(*wtype) != 0) {
        return tl::make_unexpected(SpeechError{std::string(OTHER_KIND)});
    }
    return s;
}

// One tensor the recogniser makes for the sizes: its type and its four dimensions (unused ones 1). It reads each
// only once; `seen` marks the one read.
struct Tensor {
    ggml_type type;
    std::array<std::int64_t, 4> ne;
    bool seen = false;
};
using Tensors = std::map<std::string, Tensor, std::less<>>;

// Every tensor the recogniser makes for a model of these sizes, by name, exactly as it makes them: the big
// matrices and the token table in the weight type, the convolution kernels in 16-bit floats, everything else in
// 32-bit floats.
Tensors tensors_of(const Sizes& s) {
    const ggml_type w = *weight_type(s.ftype);
    const ggml_type f32 = GGML_TYPE_F32;
    const std::int64_t n = s.n_audio_state;
    Tensors t;
    const auto add = [&t](std::string name, ggml_type type, std::int64_t a, std::int64_t b = 1, std::int64_t c = 1) {
        t.emplace(std::move(name), Tensor{type, {a, b, c, 1}});
    };
    add("encoder.positional_embedding", f32, n, s.n_audio_ctx);
    add("encoder.conv1.weight", GGML_TYPE_F16, 3, s.n_mels, n);
    add("encoder.conv1.bias", f32, 1, n);
    add("encoder.conv2.weight", GGML_TYPE_F16, 3, n, n);
    add("encoder.conv2.bias", f32, 1, n);
    add("encoder.ln_post.weight", f32, n);
    add("encoder.ln_post.bias", f32, n);
    // A layer's attention and feed-forward tensors, under `at` ("encoder.blocks.0.attn" …).
    const auto attention = [&](const std::string& at) {
        add(at + "_ln.weight", f32, n);
        add(at + "_ln.bias", f32, n);
        add(at + ".query.weight", w, n, n);
        add(at + ".query.bias", f32, n);
        add(at + ".key.weight", w, n, n);
        add(at + ".value.weight", w, n, n);
        add(at + ".value.bias", f32, n);
        add(at + ".out.weight", w, n, n);
        add(at + ".out.bias", f32, n);
    };
    const auto layer = [&](const std::string& at) {
        add(at + "mlp_ln.weight", f32, n);
        add(at + "mlp_ln.bias", f32, n);
        add(at + "mlp.0.weight", w, n, 4 * n);
        add(at + "mlp.0.bias", f32, 4 * n);
        add(at + "mlp.2.weight", w, 4 * n, n);
        add(at + "mlp.2.bias", f32, n);
        attention(at + "attn");
    };
    for (std::int32_t i = 0; i < s.n_audio_layer; ++i) {
        layer("encoder.blocks." + std::to_string(i) + ".");
    }
    add("decoder.positional_embedding", f32, n, s.n_text_ctx);
    add("decoder.token_embedding.weight", w, n, s.n_vocab);
    add("decoder.ln.weight", f32, n);
    add("decoder.ln.bias", f32, n);
    for (std::int32_t i = 0; i < s.n_text_layer; ++i) {
        const std::string at = "decoder.blocks." + std::to_string(i) + ".";
        layer(at);
        attention(at + "cross_attn");
    }
    return t;
}

// The bytes of a tensor of `type` and dimensions `ne`, whose rows are whole blocks.
std::uint64_t bytes_of(ggml_type type, const std::array<std::int64_t, 4>& ne) {
    std::uint64_t rows = 1;
    for (std::size_t i = 1; i < ne.size(); ++i) {
        rows *= static_cast<std::uint64_t>(ne[i]);
    }
    return rows * ggml_row_size(type, ne[0]);
}

bool read_i32(std::istream& in, std::int32_t& v) {
    std::array<std::uint8_t, 4> b{};
    if (!in.read(reinterpret_cast<char*>(b.data()), 4)) {
        return false;
    }
    v = word_at(b, 0);
    return true;
}

// Skips `n` bytes that must all be there.
bool skip(std::istream& in, std::uint64_t n, std::uint64_t& left) {
    if (n > left) {
        return false;
    }
    in.seekg(static_cast<std::streamoff>(n), std::ios::cur);
    left -= n;
    return static_cast<bool>(in);
}

// One tensor record: n_dims, name length, type, the dimensions, the name and the data. It must be one of the
// tensors the sizes call for, not read before, of its type and dimensions, with all of its data in the file.
bool tensor_record(std::istream& in, std::uint64_t& left, Tensors& tensors) {
    std::int32_t dims = 0, name_len = 0, type = 0;
    if (left < 12 || !read_i32(in, dims) || !read_i32(in, name_len) || !read_i32(in, type)) {
        return false;
    }
    left -= 12;
    // The longest name of a published model is 45 bytes.
    if (!within(dims, 1, 4) || !within(name_len, 1, 64)) {
        return false;
    }
    std::array<std::int64_t, 4> ne{1, 1, 1, 1};
    for (std::int32_t i = 0; i < dims; ++i) {
        std::int32_t d = 0;
        if (left < 4 || !read_i32(in, d)) {
            return false;
        }
        left -= 4;
        ne[static_cast<std::size_t>(i)] = d;
    }
    std::string name(static_cast<std::size_t>(name_len), '\0');
    if (left < name.size() || !in.read(name.data(), name_len)) {
        return false;
    }
    left -= name.size();
    const auto it = tensors.find(name);
    if (it == tensors.end() || it->second.seen || it->second.ne != ne || type != it->second.type) {
        return false;
    }
    it->second.seen = true;
    return skip(in, bytes_of(it->second.type, ne), left);
}

}  // namespace

tl::expected<void, SpeechError> check_model_header(std::span<const std::uint8_t> head) {
    return sizes_of(head).map([](const Sizes&) {});
}

namespace detail {

whisper_model_loader loader_of(std::istream& in) {
    whisper_model_loader l{};
    l.context = &in;
    l.read = [](void* ctx, void* out, std::size_t n) -> std::size_t {
        auto& s = *static_cast<std::istream*>(ctx);
        s.read(static_cast<char*>(out), static_cast<std::streamsize>(n));
        return static_cast<std::size_t>(s.gcount());
    };
    l.eof = [](void* ctx) -> bool {
        auto& s = *static_cast<std::istream*>(ctx);
        return s.peek() == std::char_traits<char>::eof();
    };
    l.close = [](void*) {};
    return l;
}

tl::expected<void, SpeechError> check_model_stream(std::istream& in) {
    const std::streampos start = in.tellg();
    in.seekg(0, std::ios::end);
    const std::streampos end = in.tellg();
    in.seekg(start);
    if (!in || end < start) {
        return tl::make_unexpected(SpeechError{"the speech model couldn't be read"});
    }
    std::uint64_t left = static_cast<std::uint64_t>(end - start);
    std::array<std::uint8_t, MODEL_HEADER_BYTES> head{};
    if (left < head.size() || !in.read(reinterpret_cast<char*>(head.data()), head.size())) {
        return tl::make_unexpected(SpeechError{std::string(NOT_A_MODEL)});
    }
    left -= head.size();
    const auto sizes = sizes_of(head);
    if (!sizes) {
        return tl::make_unexpected(sizes.error());
    }
    const auto damaged = [] { return tl::make_unexpected(SpeechError{std::string(DAMAGED)}); };
    // The mel filters: one row of FFT bins per band the encoder takes.
    std::int32_t n_mel = 0, n_fft = 0, n_tokens = 0;
    if (left < 8 || !read_i32(in, n_mel) || !read_i32(in, n_fft)) {
        return damaged();
    }
    left -= 8;
    if (n_mel != sizes->n_mels || n_fft != FFT_BINS ||
        !skip(in, static_cast<std::uint64_t>(n_mel) * static_cast<std::uint64_t>(n_fft) * 4, left)) {
        return damaged();
    }
    if (left < 4 || !read_i32(in, n_tokens) || !within(n_tokens, 0, sizes->n_vocab)) {
        return damaged();
    }
    left -= 4;
    for (std::int32_t i = 0; i < n_tokens; ++i) {
        std::int32_t len = 0;
        if (left < 4 || !read_i32(in, len) || !within(len, 0, 1024)) {
            return damaged();
        }
        left -= 4;
        if (!skip(in, static_cast<std::uint64_t>(len), left)) {
            return damaged();
        }
    }
    // The recogniser sets aside room for every tensor of the sizes before it reads any, and loads what the file
    // holds in any order; a tensor it never reads stays as it was set aside. So the file must hold each of them
    // exactly once, whole, and nothing else: then what it sets aside is what the file holds.
    Tensors tensors = tensors_of(*sizes);
    std::size_t read = 0;
    while (left > 0) {
        if (read == tensors.size() || !tensor_record(in, left, tensors)) {
            return damaged();
        }
        ++read;
    }
    if (read != tensors.size()) {
        return damaged();
    }
    in.clear();
    in.seekg(start);
    return {};
}

}  // namespace detail
}  // namespace kavro_speech
