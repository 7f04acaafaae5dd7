/*
 * Removes noise with a neural model supplied by a host, and falls back to the spectral reducer
 * when the model can't do the job. reduce_noise_ai is the entry that chooses: it calls
 * remove_noise, which resamples to the model's rate, runs the model hop by hop and resamples back,
 * and on failure it hands the untouched channels to the reducer. The host and a note of the last
 * remover used sit in one mutex-guarded state shared by the whole process. remover_outlook and
 * remover_sentence turn that state into what a user can be told.
 */
#include "kavro_core/sound/denoise/ai.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace kavro_core::sound::denoise::ai {
namespace {

// The mutex covers both fields. Work with the model happens outside it, on a copy of the host
// pointer.
struct Shared {
    std::mutex mutex;
    std::shared_ptr<const RunnerHost> host;
    RemoverNote last;
};

Shared& shared() {
    static Shared s;
    return s;
}

void note(Remover remover, std::string why) {
    std::lock_guard lock(shared().mutex);
    shared().last = {remover, std::move(why)};
}

// Returns false in every case so that callers can report and return in one statement; `why` may be
// null. The text ends up after "because" in remover_sentence, so write it as a clause without a
// capital or a full stop.
bool fail(std::string* why, std::string text) {
    if (why) *why = std::move(text);
    return false;
}

std::optional<Channels> none(std::string* why, std::string text) {
    fail(why, std::move(text));
    return std::nullopt;
}

// The channels padded with zeros to `width` columns and run hop by hop; the output with the latency removed.
std::optional<Channels> run_padded(Runner& runner, const Channels& input, std::string* why) {
    const Framing f = runner.framing();
    // A hop of 0 would divide by zero in the width below and keep the loop from advancing.
    if (f.hop == 0) return none(why, "the noise-suppression model reported no hop");
    const std::size_t n = input.front().size();
    const std::size_t ch = input.size();
    const std::size_t delay = f.latency();
    // Rounds delay + n up to whole hops, so the last input sample has time to come out of the
    // model. With a delay of 960, 1000 samples and a hop of 480, 1960 becomes 5 hops, or 2400
    // columns.
    const std::size_t width = (delay + n + f.hop - 1) / f.hop * f.hop;
    std::vector<float> in(ch * f.hop), out(ch * f.hop);
    Channels result(ch, Channel(n, 0.0f));
    for (std::size_t at = 0; at < width; at += f.hop) {
        for (std::size_t c = 0; c < ch; ++c) {
            const Channel& x = input[c];
            // Buffers hold one channel's whole hop after another, not interleaved samples. Columns
            // past the end of the input are fed as zeros.
            for (std::size_t j = 0; j < f.hop; ++j) in[c * f.hop + j] = at + j < n ? x[at + j] : 0.0f;
        }
        std::fill(out.begin(), out.end(), 0.0f);
        if (!runner.step(in, out)) return none(why, "a step of the noise-suppression model failed");
        // Output column at + j is input column at + j - delay.
        for (std::size_t j = 0; j < f.hop; ++j) {
            const std::size_t col = at + j;
            // Drops the model's start-up output and the padding at the end. The first test must
            // come first, because col - delay is unsigned and would wrap.
            if (col < delay || col - delay >= n) continue;
            for (std::size_t c = 0; c < ch; ++c) result[c][col - delay] = out[c * f.hop + j];
        }
    }
    return result;
}

}  // namespace

void use_runner_host(std::shared_ptr<const RunnerHost> host) {
    std::lock_guard lock(shared().mutex);
    shared().host = std::move(host);
}

// Returns a shared copy, so a host in use stays alive even if use_runner_host replaces it
// meanwhile.
std::shared_ptr<const RunnerHost> runner_host() {
    std::lock_guard lock(shared().mutex);
    return shared().host;
}

bool model_ready() {
    const auto host = runner_host();
    return host && host->ready();
}

// Strength serves directly as the attenuation limit in decibels: 30 allows up to 30 dB, and
// anything above 100 is held at 100.
RunnerSettings settings_for(std::size_t channels, double strength) {
    RunnerSettings s;
    s.channels = channels;
    s.attenuation_limit_db = std::min(strength, 100.0);
    return s;
}

bool remove_noise(Channels& channels, double sample_rate, double strength) {
    const auto host = runner_host();
    return remove_noise(host.get(), channels, sample_rate, strength);
}

bool remove_noise(const RunnerHost* host, Channels& channels, double sample_rate, double strength, std::string* why) {
    // Having nothing to do counts as success and is settled before the host is looked at, so it
    // gives true even without a model.
    if (channels.empty() || channels.front().empty() || !std::isfinite(strength) || !(strength > 0)) return true;
    const std::size_t length = channels.front().size();
    for (const Channel& c : channels) {
        if (c.size() != length) return fail(why, "the channels differ in length");
    }
    if (!host) return fail(why, "no noise-suppression model is set up in this program");
    if (!std::isfinite(sample_rate)) return fail(why, "the sample rate is not a number");
    const double rounded = std::max(std::round(sample_rate), 1.0);
    // Keeps the conversion below within 32 bits, whose largest value is 4294967295.
    if (rounded > 4'000'000'000.0) return fail(why, "the sample rate is too high");
    const auto rate = static_cast<std::uint32_t>(rounded);

    auto runner = host->runner(settings_for(channels.size(), strength));
    if (!runner) return fail(why, runner.error().message);
    std::optional<Channels> at_model;
    if (rate != MODEL_RATE) {
        at_model = host->resampled(channels, rate, MODEL_RATE);
        // run_padded reads the first channel straight away, so an empty result has to be stopped
        // here.
        if (!at_model || at_model->empty()) return fail(why, "the sound could not be resampled for the model");
    }
    std::optional<Channels> out = run_padded(**runner, at_model ? *at_model : channels, why);
    if (!out) return false;
    if (rate != MODEL_RATE) {
        out = host->resampled(*out, MODEL_RATE, rate);
        if (!out || out->size() != channels.size()) return fail(why, "the cleaned sound could not be resampled back");
    }
    // Only now are the channels written, so every failure above leaves them as they were.
    for (std::size_t c = 0; c < channels.size(); ++c) {
        Channel& row = (*out)[c];
        // Resampling there and back can change the length by some samples; the row is cut or
        // filled with zeros to match the original.
        row.resize(length, 0.0f);
        channels[c] = std::move(row);
    }
    return true;
}

Remover reduce_noise_ai(Channels& channels, const std::optional<reduce::SpeechSpans>& speech, double sample_rate,
                        double strength) {
    // Returns without a note, so last_remover still tells of the last run that had something to
    // do.
    if (channels.empty() || !(strength > 0) || channels.front().empty()) return Remover::None;
    const auto host = runner_host();
    std::string why;
    if (remove_noise(host.get(), channels, sample_rate, strength, &why)) {
        note(Remover::Model, {});
        return Remover::Model;
    }
    // Can start from the original sound because remove_noise leaves the channels alone when it
    // fails. Only this path uses the speech spans.
    reduce::reduce_noise(channels, speech, sample_rate, strength);
    note(Remover::Spectral, std::move(why));
    return Remover::Spectral;
}

RemoverNote last_remover() {
    std::lock_guard lock(shared().mutex);
    return shared().last;
}

// Predicts what the next run would use. A ready model outweighs any earlier failure; otherwise the
// reason from the last fallback is preferred to the general ones, as it is more specific.
RemoverNote remover_outlook() {
    if (model_ready()) return {Remover::Model, {}};
    RemoverNote last = last_remover();
    if (last.remover == Remover::Spectral && !last.why.empty()) return last;
    return {Remover::Spectral, runner_host() ? "the noise-suppression model isn't on this computer"
                                             : "no noise-suppression model is set up in this program"};
}

std::string remover_sentence(const RemoverNote& note) {
    switch (note.remover) {
        case Remover::Model:
            return "Noise removed by the neural noise-suppression model.";
        case Remover::Spectral:
            if (note.why.empty()) return "Noise reduced by the spectral noise reducer.";
            return fmt::format("Noise reduced by the spectral noise reducer, because {}.", note.why);
        case Remover::None:
            break;
    }
    return {};
}

}  // namespace kavro_core::sound::denoise::ai
