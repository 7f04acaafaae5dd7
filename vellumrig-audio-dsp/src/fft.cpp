/*
 * Runs complex FFTs of one fixed power-of-two size through libavutil, on separate real and
 * imaginary arrays. The constructor makes a plan for each direction and two aligned buffers; run
 * gathers the caller's values into one buffer, transforms them into the other and writes them back
 * in place. Because the buffers belong to the object, two runs on the same object must not overlap
 * in time.
 */
#include "vellumrig_audio_dsp/fft.h"

#include <cstdio>
#include <cstdlib>

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/tx.h>
}

namespace vellumrig_audio_dsp::fft {

namespace {

[[noreturn]] void fail(const char* message) {
    std::fprintf(stderr, "%s\n", message);
    std::abort();
}

struct TxFree {
    void operator()(AVTXContext* c) const { av_tx_uninit(&c); }
};
using Tx = std::unique_ptr<AVTXContext, TxFree>;

Tx make_plan(std::size_t n, bool inverse, av_tx_fn& fn) {
    AVTXContext* ctx = nullptr;
    // Neither direction is scaled, so a forward run followed by an inverse one returns the input
    // times n.
    const float scale = 1.0f;
    if (av_tx_init(&ctx, &fn, AV_TX_FLOAT_FFT, inverse ? 1 : 0, static_cast<int>(n), &scale, 0) < 0 || !ctx) {
        fail("FFT plan could not be made");
    }
    return Tx(ctx);
}

}  // namespace

struct AvFree {
    void operator()(AVComplexFloat* p) const { av_free(p); }
};
// The transforms' SIMD code needs buffers aligned as av_malloc aligns them; a vector's are not.
using Buffer = std::unique_ptr<AVComplexFloat[], AvFree>;

Buffer make_buffer(std::size_t n) {
    auto* p = static_cast<AVComplexFloat*>(av_malloc(n * sizeof(AVComplexFloat)));
    if (!p) fail("out of memory for an FFT buffer");
    return Buffer(p);
}

struct Fft::Plans {
    Tx forward, inverse;
    // av_tx_init fills these in; each goes only with the context made beside it.
    av_tx_fn forward_fn = nullptr, inverse_fn = nullptr;
    Buffer in, out;
};

Fft::Fft(std::size_t n) : n_(n) {
    if (n < 2 || (n & (n - 1)) != 0) fail("FFT size must be a power of two");
    plans_ = std::make_unique<Plans>();
    plans_->forward = make_plan(n, false, plans_->forward_fn);
    plans_->inverse = make_plan(n, true, plans_->inverse_fn);
    plans_->in = make_buffer(n);
    plans_->out = make_buffer(n);
}

Fft::~Fft() = default;
Fft::Fft(Fft&&) noexcept = default;
Fft& Fft::operator=(Fft&&) noexcept = default;

void Fft::run(std::span<float> re, std::span<float> im, bool inverse) {
    // Longer spans are accepted, and values past n_ are left as they are.
    if (re.size() < n_ || im.size() < n_) fail("FFT runs shorter than the transform");
    Plans& p = *plans_;
    for (std::size_t k = 0; k < n_; ++k) p.in[k] = AVComplexFloat{re[k], im[k]};
    if (inverse) {
        p.inverse_fn(p.inverse.get(), p.out.get(), p.in.get(), sizeof(AVComplexFloat));
    } else {
        p.forward_fn(p.forward.get(), p.out.get(), p.in.get(), sizeof(AVComplexFloat));
    }
    for (std::size_t k = 0; k < n_; ++k) {
        re[k] = p.out[k].re;
        im[k] = p.out[k].im;
    }
}

}  // namespace vellumrig_audio_dsp::fft
