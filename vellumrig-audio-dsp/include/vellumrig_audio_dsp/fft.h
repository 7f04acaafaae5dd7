// Complex FFT of one power-of-two size, unscaled in both directions (through libavutil's transforms).
#pragma once

#include <cstddef>
#include <memory>
#include <span>

namespace vellumrig_audio_dsp::fft {

class Fft {
  public:
    /// A transform of size n; n below 2 or not a power of two stops the program
    /// ("FFT size must be a power of two").
    explicit Fft(std::size_t n);
    ~Fft();
    Fft(Fft&&) noexcept;
    Fft& operator=(Fft&&) noexcept;

    /// Transforms the first n complex values (re[k], im[k]) in place: forward X[k] = sum x[j] e^(-2 pi i jk/n),
    /// inverse with e^(+2 pi i jk/n), neither scaled. Both runs must hold at least n values.
    void run(std::span<float> re, std::span<float> im, bool inverse);

    [[nodiscard]] std::size_t size() const { return n_; }

  private:
    struct Plans;
    std::size_t n_;
    std::unique_ptr<Plans> plans_;
};

}  // namespace vellumrig_audio_dsp::fft
