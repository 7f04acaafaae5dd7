#include "detail/model_file.h"

#include <ggml.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>

#include "kavro_speech/transcribe.h"

namespace kavro_speech {
namespace {

constexpr std::uint32_t MAGIC = 0x67676d6c;  // "ggml"
constexpr std::string_view NOT_A_MODEL = "this file isn't a whisper speech model";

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
    const bool ok =
        within(s.n_vocab, 51864, 51866) && within(s.n_audio_ctx, 1, 1500) && within(s.n_text_ctx, 1, 448) &&
        within(s.n_audio_state, 1, 1280) && s.n_text_state == s.n_audio_state && within(s.n_audio_head, 1, 20) &&
        within(s.n_text_head, 1, 20) && s.n_audio_state % s.n_audio_head == 0 && s.n_text_state % s.n_text_head == 0 &&
        within(s.n_audio_layer, 1, 32) && within(s.n_text_layer, 1, 32) && (s.n_mels == 80 || s.n_mels == 128) &&
        within(s.ftype, 1, 100 * GGML_QNT_VERSION_FACTOR) && s.ftype % GGML_QNT_VERSION_FACTOR != 0;
    // A model of 32-bit floats throughout (type 0) keeps its sound kernels in floats, which the recogniser's
    // convolution stops the program at; published models are 16-bit or quantised.
    if (!ok) {
        return tl::make_unexpected(SpeechError{"this speech model is of a kind this build can't use"});
    }
    return s;
}

// The weights of the big matrices the sizes call for: the token table and, per layer, the attention and the
// feed-forward matrices (4 + 8 of the width squared in the encoder, 8 + 8 in the decoder).
std::uint64_t weight_count(const Sizes& s) {
    const auto w = static_cast<std::uint64_t>(s.n_audio_state);
    return static_cast<std::uint64_t>(s.n_vocab) * w + static_cast<std::uint64_t>(s.n_audio_layer) * 12 * w * w +
           static_cast<std::uint64_t>(s.n_text_layer) * 16 * w * w;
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

// One tensor record: n_dims, name length, type, the dimensions, the name and the data. False when damaged.
bool tensor_record(std::istream& in, std::uint64_t& left) {
    std::int32_t dims = 0, name_len = 0, type = 0;
    if (left < 12 || !read_i32(in, dims) || !read_i32(in, name_len) || !read_i32(in, type)) {
        return false;
    }
    left -= 12;
    if (!within(dims, 1, 4) || !within(name_len, 1, 256) || !within(type, 0, GGML_TYPE_COUNT - 1)) {
        return false;
    }
    const auto t = static_cast<ggml_type>(type);
    const std::size_t type_size = ggml_type_size(t);
    const std::int64_t block = ggml_blck_size(t);
    if (type_size == 0 || block <= 0) {
        return false;
    }
    std::int64_t elements = 1;
    for (std::int32_t i = 0; i < dims; ++i) {
        std::int32_t ne = 0;
        if (left < 4 || !read_i32(in, ne)) {
            return false;
        }
        left -= 4;
        // The recogniser counts elements in 32 bits.
        if (ne < 1 || elements > std::numeric_limits<std::int32_t>::max() / ne) {
            return false;
        }
        elements *= ne;
    }
    if (elements % block != 0) {
        return false;
    }
    const auto bytes = static_cast<std::uint64_t>(elements / block) * type_size;
    return skip(in, static_cast<std::uint64_t>(name_len), left) && skip(in, bytes, left);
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
    const auto damaged = [] { return tl::make_unexpected(SpeechError{"this speech model is damaged"}); };
    std::int32_t n_mel = 0, n_fft = 0, n_tokens = 0;
    if (left < 8 || !read_i32(in, n_mel) || !read_i32(in, n_fft)) {
        return damaged();
    }
    left -= 8;
    if (!within(n_mel, 1, 256) || !within(n_fft, 1, 1024) ||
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
    // Every published model has a few hundred tensors at most; a thousand bounds the walk.
    int records = 0;
    const std::uint64_t weights_from = left;
    while (left > 0) {
        if (++records > 1000 || !tensor_record(in, left)) {
            return damaged();
        }
    }
    // The recogniser sets aside room for every weight the sizes call for before it reads them; a short file that
    // claims a large model would have it take gigabytes. Even the most compressed models keep a quarter byte a
    // weight.
    if (records == 0 || weights_from < weight_count(*sizes) / 4) {
        return damaged();
    }
    in.clear();
    in.seekg(start);
    return {};
}

}  // namespace detail
}  // namespace kavro_speech
