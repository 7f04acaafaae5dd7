/*
 * Runs a noise-suppression network on streamed audio one hop at a time, and converts sample rates
 * with an interpolated sinc table. The host opens the network on first demand under its mutex, or
 * takes one already loaded, and hands it out as a shared constant. Each stream runner holds that
 * network plus one recurrent state per channel, which a step feeds in and then replaces. Hop and
 * state sizes come from the shapes the network declares.
 */
#include "kavro_speech/denoise.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <numbers>
#include <system_error>
#include <vector>

namespace kavro_speech::denoise {
namespace {

namespace fs = std::filesystem;
namespace ai = kavro_core::sound::denoise::ai;
using kavro_core::sound::Channel;
using kavro_core::sound::Channels;

constexpr std::string_view IN_FRAME = "input_frame";
constexpr std::string_view IN_STATES = "states";
constexpr std::string_view IN_LIMIT = "atten_lim_db";
constexpr std::array<std::string_view, 2> OUTPUTS{"enhanced_audio_frame", "new_states"};

// The network analyses two hops at a time and looks two hops ahead.
constexpr std::size_t WINDOW_HOPS = 2;
constexpr std::size_t LOOKAHEAD_HOPS = 2;

// The resampling kernel: a Kaiser-windowed sinc over ZEROS zero crossings each side, tabulated STEPS per crossing.
constexpr int ZEROS = 16;
constexpr int STEPS = 512;
constexpr double KAISER_BETA = 8.6;

// The power series of the modified Bessel function I0: term k is term k-1 times (x / 2k) squared.
// The arguments here never exceed KAISER_BETA, 8.6, where the last factor is about 0.012, so 39
// terms are ample.
double bessel_i0(double x) {
    double sum = 1, term = 1;
    for (int k = 1; k < 40; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
    }
    return sum;
}

// Built once, on the first call, while other threads wait for it. Only the right half is stored,
// because the kernel is symmetric; entry 512 is one zero crossing from the centre.
const std::vector<double>& kernel() {
    static const std::vector<double> table = [] {
        std::vector<double> t(ZEROS * STEPS + 2, 0.0);
        for (int i = 0; i <= ZEROS * STEPS; ++i) {
            const double u = static_cast<double>(i) / STEPS;
            const double sinc = i == 0 ? 1.0 : std::sin(std::numbers::pi * u) / (std::numbers::pi * u);
            const double r = u / ZEROS;
            t[static_cast<std::size_t>(i)] =
                sinc * bessel_i0(KAISER_BETA * std::sqrt(std::max(0.0, 1 - r * r))) / bessel_i0(KAISER_BETA);
        }
        return t;
    }();
    return table;
}

// Each output sample is a weighted sum of the input around its own time. For 48000 to 16000, fc is
// 0.97 / 3, about 0.323, so the kernel reaches about 49.5 input samples each way; going up, fc is
// 0.97 and the reach about 16.5. Input beyond either end counts as silence.
Channel resample_one(const Channel& x, std::uint32_t from, std::uint32_t to) {
    const auto n = static_cast<std::size_t>(std::llround(static_cast<double>(x.size()) * to / from));
    Channel y(n);
    const std::vector<double>& k = kernel();
    // Below the lower rate's Nyquist frequency, with a little room for the window's transition.
    const double fc = std::min(1.0, static_cast<double>(to) / from) * 0.97;
    const double reach = ZEROS / fc;
    const auto last = static_cast<std::int64_t>(x.size()) - 1;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) * from / to;
        const auto lo = std::max<std::int64_t>(0, static_cast<std::int64_t>(std::ceil(t - reach)));
        const auto hi = std::min<std::int64_t>(last, static_cast<std::int64_t>(std::floor(t + reach)));
        double sum = 0;
        for (std::int64_t j = lo; j <= hi; ++j) {
            const double u = std::fabs(t - static_cast<double>(j)) * fc * STEPS;
            const auto at = static_cast<std::size_t>(u);
            // Rounding can land a sample on the window's edge, index 8192, where the kernel has
            // ended; below that, at + 1 is still a filled entry.
            if (at >= static_cast<std::size_t>(ZEROS * STEPS)) continue;
            const double f = u - static_cast<double>(at);
            sum += x[static_cast<std::size_t>(j)] * (k[at] + (k[at + 1] - k[at]) * f);
        }
        // A lower fc stretches the kernel over about 1 / fc times as many input samples, so the
        // sum is scaled back to keep the level.
        y[i] = static_cast<float>(sum * fc);
    }
    return y;
}

std::string file_key(const fs::path& file) {
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    const auto time = fs::last_write_time(file, ec).time_since_epoch().count();
    return fmt::format("{}:{}", size, time);
}

}  // namespace

// The opened network and the facts its inputs declare.
struct ModelHost::Network {
    Model model;
    std::size_t hop = 0;
    std::size_t state = 0;
    std::vector<std::int64_t> limit_shape;  // a scalar or one value, as the network declares it
};

namespace {

// A fixed positive dimension of a one-dimensional input; 0 otherwise.
std::size_t one_dim(const std::optional<std::vector<std::int64_t>>& shape) {
    // A scalar has no dimensions and gives 0. Otherwise they are multiplied: {1, 480} gives 480,
    // and a lone -1 gives 0.
    if (!shape || shape->empty()) return 0;
    std::int64_t n = 1;
    for (const std::int64_t d : *shape) n *= d;
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

tl::expected<std::shared_ptr<const ModelHost::Network>, SpeechError> open_network(Model model) {
    const std::size_t hop = one_dim(model.input_shape(IN_FRAME));
    const std::size_t state = one_dim(model.input_shape(IN_STATES));
    const auto limit = model.input_shape(IN_LIMIT);
    if (hop == 0 || state == 0 || !limit) {
        return tl::make_unexpected(SpeechError{
            fmt::format("the model lacks the fixed-size inputs {}, {} and {}", IN_FRAME, IN_STATES, IN_LIMIT)});
    }
    // An empty shape stays a scalar; any other becomes one value, since step() supplies a single
    // number.
    std::vector<std::int64_t> limit_shape = limit->empty() ? std::vector<std::int64_t>{} : std::vector<std::int64_t>{1};
    return std::make_shared<const ModelHost::Network>(
        ModelHost::Network{std::move(model), hop, state, std::move(limit_shape)});
}

class StreamRunner final : public ai::Runner {
  public:
    StreamRunner(std::shared_ptr<const ModelHost::Network> net, const ai::RunnerSettings& settings);

    ai::Framing framing() const override;
    bool step(std::span<const float> input, std::span<float> output) override;

  private:
    // Must stay declared before states_: members are initialised in this order, and the
    // constructor sizes states_ through net_ after its argument has been moved from.
    std::shared_ptr<const ModelHost::Network> net_;
    ai::RunnerSettings settings_;
    std::vector<std::vector<float>> states_;  // one per channel
};

}  // namespace

fs::path model_path(const fs::path& data_folder) { return data_folder / "models" / MODEL_FOLDER / MODEL_FILE; }

Channels resample(const Channels& channels, std::uint32_t from, std::uint32_t to) {
    if (from == to || from == 0 || to == 0) return channels;
    Channels out;
    out.reserve(channels.size());
    for (const Channel& c : channels) out.push_back(resample_one(c, from, to));
    return out;
}

ModelHost::ModelHost(fs::path data_folder) : data_folder_(std::move(data_folder)) {}

// A constructor can't return the error, so it is kept in failed_, and network() hands it out
// because data_folder_ stays empty here.
ModelHost::ModelHost(Model model) {
    if (auto net = open_network(std::move(model))) {
        network_ = std::move(*net);
        opened_.store(true);
    } else {
        failed_ = net.error().message;
    }
}

// The lock is held through the whole load, so callers that arrive together wait for one load and
// share its result. A missing file isn't recorded as a failure, so the next call looks again.
tl::expected<std::shared_ptr<const ModelHost::Network>, SpeechError> ModelHost::network() const {
    std::lock_guard lock(mutex_);
    if (network_) return network_;
    if (data_folder_.empty()) return tl::make_unexpected(SpeechError{failed_});
    const fs::path file = model_path(data_folder_);
    std::error_code ec;
    // No copy of the network's weights comes with this build, so the file is the one the user put there.
    if (!fs::is_regular_file(file, ec)) {
        fs::create_directories(file.parent_path(), ec);
        return tl::make_unexpected(
            SpeechError{fmt::format("the noise-suppression model isn't on this computer (put {} in {})", MODEL_FILE,
                                    file.parent_path().string())});
    }
    // A file that failed once is tried again only when it has changed.
    const std::string key = file_key(file);
    if (!failed_.empty() && key == failed_key_) return tl::make_unexpected(SpeechError{failed_});
    // The key was taken before this open, so a file replaced meanwhile has another key and gets a
    // new try.
    auto opened = Model::from_file(file, {1, DevicePolicy::PreferCpu});
    tl::expected<std::shared_ptr<const Network>, SpeechError> net =
        opened ? open_network(std::move(*opened)) : tl::make_unexpected(opened.error());
    if (!net) {
        failed_ = fmt::format("the noise-suppression model in {} could not be opened: {}", file.string(),
                              net.error().message);
        failed_key_ = key;
        return tl::make_unexpected(SpeechError{failed_});
    }
    network_ = *net;
    opened_.store(true);
    return network_;
}

tl::expected<std::unique_ptr<ai::Runner>, kavro_core::CoreError> ModelHost::runner(
    const ai::RunnerSettings& settings) const {
    auto net = network();
    if (!net) return tl::make_unexpected(kavro_core::CoreError{net.error().message});
    if (settings.channels == 0) return tl::make_unexpected(kavro_core::CoreError{"no channels to clean"});
    return std::make_unique<StreamRunner>(std::move(*net), settings);
}

// Takes no lock, because network() may hold the mutex for a whole load. Without an open network it
// only says whether the file is there, not that it will open, and the answer can be about a second
// old.
bool ModelHost::ready() const {
    if (opened_.load()) return true;
    if (data_folder_.empty()) return false;
    const auto now_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    if (now_ms - looked_ms_.load() >= 1000) {
        std::error_code ec;
        file_seen_.store(fs::is_regular_file(model_path(data_folder_), ec));
        // Stored after the answer, so a caller that sees the new time also sees the answer that
        // goes with it.
        looked_ms_.store(now_ms);
    }
    return file_seen_.load();
}

// Unlike resample(), which returns its input for a zero rate, this reports it as no result.
std::optional<Channels> ModelHost::resampled(const Channels& channels, std::uint32_t from, std::uint32_t to) const {
    if (from == 0 || to == 0) return std::nullopt;
    return resample(channels, from, to);
}

StreamRunner::StreamRunner(std::shared_ptr<const ModelHost::Network> net, const ai::RunnerSettings& settings)
    : net_(std::move(net)), settings_(settings), states_(settings.channels, std::vector<float>(net_->state, 0.0f)) {}

ai::Framing StreamRunner::framing() const { return {net_->hop, WINDOW_HOPS * net_->hop, LOOKAHEAD_HOPS}; }

// Channels lie one after another: with two channels and a hop of 480, input holds 960 values and
// the second channel starts at 480. When a run fails, the channels before it are already written
// and their states advanced.
bool StreamRunner::step(std::span<const float> input, std::span<float> output) {
    const std::size_t hop = net_->hop;
    if (input.size() != states_.size() * hop || output.size() != input.size()) return false;
    const float limit = static_cast<float>(settings_.attenuation_limit_db);
    for (std::size_t c = 0; c < states_.size(); ++c) {
        const std::array<FloatInput, 3> inputs{{
            {IN_FRAME, {static_cast<std::int64_t>(hop)}, input.subspan(c * hop, hop)},
            {IN_STATES, {static_cast<std::int64_t>(net_->state)}, states_[c]},
            {IN_LIMIT, net_->limit_shape, std::span<const float>(&limit, 1)},
        }};
        auto got = net_->model.run(inputs, OUTPUTS);
        if (!got || (*got)[0].size() != hop || (*got)[1].size() != net_->state) return false;
        std::copy((*got)[0].begin(), (*got)[0].end(), output.begin() + static_cast<std::ptrdiff_t>(c * hop));
        // Replaced only after the run, which reads the old state through a span, and after the
        // size check, so the next step passes the declared length.
        states_[c] = std::move((*got)[1]);
    }
    return true;
}

}  // namespace kavro_speech::denoise
