#include "kavro_editor/voice/voice_step.h"

#include <kavro_core/fsx.h>
#include <kavro_media/audio.h>
#include <kavro_net/models.h>
#include <kavro_speech/wav2vec2.h>
#include <kavro_voice/chunks.h>
#include <kavro_voice/elevenlabs.h>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <system_error>
#include <thread>
#include <utility>

namespace kavro_editor::voice {

namespace fs = std::filesystem;
namespace gen = kavro_voice::generate;
namespace el = kavro_voice::elevenlabs;

namespace {

// The voiceover library's failure sentences that say more than that a service failed.
constexpr std::string_view CANCELLED = "Voiceover generation was cancelled.";
constexpr std::string_view EMPTY_SCRIPT = "The script is empty.";
constexpr std::string_view SETTINGS_UNREADABLE = "The ElevenLabs voice settings can't be read.";

// The speech model as the word timing reaches it.
class KeptModel final : public kavro_voice::emissions::RunModel {
  public:
    explicit KeptModel(kavro_speech::wav2vec2::Wav2Vec2 model) : model_(std::move(model)) {}
    tl::expected<std::pair<std::vector<float>, std::size_t>, kavro_voice::VoiceError> run(
        std::span<const float> window) override {
        return model_.run(window).map_error(
            [](kavro_speech::SpeechError e) { return kavro_voice::VoiceError(std::move(e.message)); });
    }

  private:
    kavro_speech::wav2vec2::Wav2Vec2 model_;
};

// Every channel summed into one, each divided by the channel count; the first channel's length.
std::vector<float> mono_of(const kavro_media::audio::Sound& sound) {
    if (sound.channels.empty()) return {};
    const std::size_t n = sound.channels.front().size();
    const auto count = static_cast<float>(sound.channels.size());
    std::vector<float> out(n, 0.0F);
    for (const auto& channel : sound.channels) {
        for (std::size_t i = 0; i < n && i < channel.size(); ++i) out[i] += channel[i] / count;
    }
    return out;
}

std::string parts(std::size_t n) { return n == 1 ? "1 part" : fmt::format("{} parts", n); }

}  // namespace

VoiceError voiceover_error(std::string sentence) {
    using Code = VoiceError::Code;
    const Code code = sentence == CANCELLED             ? Code::Cancelled
                      : sentence == EMPTY_SCRIPT        ? Code::EmptyScript
                      : sentence == SETTINGS_UNREADABLE ? Code::Settings
                                                        : Code::Service;
    return VoiceError{code, std::move(sentence)};
}

tl::expected<std::vector<float>, VoiceError> decode_piece(const fs::path& data_folder, const std::string& bytes) {
    using Code = VoiceError::Code;
    const fs::path folder = data_folder / "cache" / "voice";
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return tl::make_unexpected(VoiceError{Code::Files, ec.message()});
    const fs::path file = folder / ("piece-" + kavro_core::fsx::random_hex(6) + ".audio");
    if (auto written = kavro_core::fsx::atomic_write(file, bytes); !written)
        return tl::make_unexpected(VoiceError{Code::Files, written.error().text});
    auto sound = kavro_media::audio::decode_sound_track(file, std::nullopt, gen::SAMPLE_RATE, std::nullopt);
    fs::remove(file, ec);
    if (!sound) return tl::make_unexpected(VoiceError{Code::Decode, sound.error().text});
    if (!*sound) return tl::make_unexpected(VoiceError{Code::NoSound, "The voice service's audio has no sound."});
    return mono_of(**sound);
}

std::optional<std::string> voice_detail(bool ai33, std::span<const gen::ChunkInfo> chunks,
                                        const std::optional<std::string>& why) {
    std::size_t aligned = 0, estimated = 0;
    bool proportional = false;
    for (const auto& c : chunks) {
        if (c.timing == "aligned") ++aligned;
        if (c.timing == "estimated") ++estimated;
        if (c.timing == "estimated" && c.mapping == "proportional") proportional = true;
    }
    std::string reason;
    if (why) {
        reason = *why;
    } else if (!ai33) {
        reason = "the voice's timings didn't match the text";
    } else {
        reason = proportional ? "no transcript" : "the transcript missed words";
    }
    std::vector<std::string> pieces;
    if (ai33) pieces.emplace_back("by AI33 Pro");
    if (aligned > 0) pieces.push_back(fmt::format("word times placed on this computer for {}", parts(aligned)));
    if (estimated > 0) pieces.push_back(fmt::format("word times estimated for {} ({})", parts(estimated), reason));
    if (pieces.empty()) return std::nullopt;
    return fmt::format("{}", fmt::join(pieces, " \u00B7 "));
}

std::unique_ptr<kavro_voice::emissions::RunModel> kept_word_model(
    const fs::path& data_folder, const std::shared_ptr<kavro_net::http::Http>& transport) {
    auto path = kavro_net::models::model_path(data_folder, kavro_net::models::WAV2VEC2);
    if (!path) {
        // Its own stop flag, never set: the voiceover's stop ends the step between chunks instead.
        kavro_net::models::DownloadOptions options = kavro_net::models::app_options();
        if (transport) options.http = transport;
        auto got = kavro_net::models::download(data_folder, kavro_net::models::WAV2VEC2, {},
                                               std::make_shared<std::atomic<bool>>(false), options);
        if (!got) return nullptr;
        path = *got;
    }
    auto model = kavro_speech::wav2vec2::Wav2Vec2::load(*path);
    if (!model) return nullptr;
    return std::make_unique<KeptModel>(std::move(*model));
}

namespace {

// The task loop's waits cut short by a stop, so that a stop between two polls of a task is not held for the wait.
kavro_voice::ai33::Ai33Timing stoppable(kavro_voice::ai33::Ai33Timing timing,
                                        const std::shared_ptr<std::atomic<bool>>& stop) {
    if (!stop) return timing;
    timing.sleep = [stop](std::chrono::milliseconds wait) {
        constexpr std::chrono::milliseconds STEP{25};
        const auto until = std::chrono::steady_clock::now() + wait;
        while (!stop->load(std::memory_order_acquire)) {
            const auto now = std::chrono::steady_clock::now();
            if (now >= until) return;
            std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(STEP, until - now));
        }
    };
    return timing;
}

// The chunks of `script` voiced by `speak`, decoded, timed and joined.
tl::expected<Voiced, VoiceError> voice_with(const VoiceDeps& deps, std::string_view script,
                                            std::span<const kavro_core::lines::ScriptPhrase> phrases,
                                            const gen::Synthesize& speak, bool ai33, const gen::Progress& progress) {
    std::unique_ptr<kavro_voice::emissions::RunModel> model = deps.word_model ? deps.word_model() : nullptr;
    std::optional<gen::ModelAligner> aligner;
    if (model) aligner.emplace(*model);
    const auto chunks = kavro_voice::chunks::plan_voiceover_chunks(script, phrases, CHUNK_CHARS);
    auto decode = [&](const std::string& bytes) -> tl::expected<std::vector<float>, kavro_voice::VoiceError> {
        auto samples = decode_piece(deps.data_folder, bytes);
        if (!samples) return tl::make_unexpected(std::move(samples.error().sentence));
        return std::move(*samples);
    };
    auto made = gen::generate_voiceover(chunks, speak, decode, aligner ? &*aligner : nullptr, deps.stop, progress);
    if (!made) return tl::make_unexpected(voiceover_error(std::move(made.error().message)));
    Voiced out;
    out.words = std::move(made->words);
    out.detail = voice_detail(ai33, made->chunks, made->timing_note);
    out.samples = std::move(made->samples);
    out.seconds = made->seconds;
    out.chunks = std::move(made->chunks);
    return out;
}

}  // namespace

tl::expected<Voiced, VoiceError> voice_eleven(const VoiceDeps& deps, std::string_view script,
                                              std::span<const kavro_core::lines::ScriptPhrase> phrases,
                                              const gen::Progress& progress) {
    const auto options = el::read_options(deps.eleven_settings);
    auto speak =
        [&](const kavro_voice::chunks::VoiceoverChunk& c) -> tl::expected<gen::Spoken, kavro_voice::VoiceError> {
        if (!options) return tl::make_unexpected(std::string(SETTINGS_UNREADABLE));
        // A stop reaches the request under way through the transport (the run's ends its requests at its Stop).
        auto speech = el::speech_with_timestamps(
            *deps.transport, {deps.eleven_key, "", *options, c.text, c.previous_text, c.next_text}, deps.eleven_base);
        if (!speech) return tl::make_unexpected(std::move(speech.error()));
        return gen::Spoken{std::move(*speech)};
    };
    return voice_with(deps, script, phrases, speak, false, progress);
}

tl::expected<Voiced, VoiceError> voice_ai33(const VoiceDeps& deps, const kavro_core::json::Value& settings,
                                            std::string_view script,
                                            std::span<const kavro_core::lines::ScriptPhrase> phrases,
                                            const gen::Progress& progress) {
    std::string voice_id;
    double speed = 1;
    if (const auto* o = settings.if_object()) {
        if (const auto id = kavro_core::json::str_of(*o, "voiceId")) voice_id = std::string(*id);
        if (const auto sp = kavro_core::json::num_of(*o, "speed")) speed = *sp;
    }
    const auto timing =
        deps.ai33_timing ? *deps.ai33_timing : stoppable(kavro_voice::ai33::Ai33Timing::real(), deps.stop);
    auto speak =
        [&](const kavro_voice::chunks::VoiceoverChunk& c) -> tl::expected<gen::Spoken, kavro_voice::VoiceError> {
        auto speech = kavro_voice::ai33::speech_with_transcript(
            *deps.transport, {deps.ai33_key, voice_id, c.text, speed}, deps.ai33_base, timing, deps.stop);
        if (!speech) return tl::make_unexpected(std::move(speech.error()));
        return gen::Spoken{std::move(*speech)};
    };
    return voice_with(deps, script, phrases, speak, true, progress);
}

namespace {

// Whole seconds as m:ss, or h:mm:ss from an hour.
std::string clock_text(double seconds) {
    const auto s = seconds > 0 ? static_cast<std::uint64_t>(seconds) : 0;
    if (s < 3600) return fmt::format("{}:{:02}", s / 60, s % 60);
    return fmt::format("{}:{:02}:{:02}", s / 3600, s / 60 % 60, s % 60);
}

}  // namespace

std::string upload_detail(const std::optional<std::string>& why, double length, double placed) {
    const std::string reason = why ? fmt::format(" ({})", *why) : std::string();
    std::string how;
    if (placed >= length) {
        how = "word times placed on this computer";
    } else if (placed > 0) {
        how = fmt::format("word times placed on this computer up to {}, estimated after that{}", clock_text(placed),
                          reason);
    } else {
        how = "word times estimated" + reason;
    }
    return "your recording \u00b7 " + how;
}

tl::expected<Voiced, VoiceError> voice_upload(const VoiceDeps& deps, const fs::path& path, std::string_view script) {
    auto sound = kavro_media::audio::decode_sound_track(path, std::nullopt, gen::SAMPLE_RATE, std::nullopt);
    if (!sound) return tl::make_unexpected(VoiceError{VoiceError::Code::Decode, sound.error().text});
    if (!*sound) return tl::make_unexpected(VoiceError{VoiceError::Code::NoSound, "The recording has no sound."});
    auto mono = mono_of(**sound);
    std::unique_ptr<kavro_voice::emissions::RunModel> model = deps.word_model ? deps.word_model() : nullptr;
    std::optional<gen::ModelAligner> aligner;
    if (model) aligner.emplace(*model);
    auto made =
        gen::time_uploaded_voice(script, std::move(mono), gen::SAMPLE_RATE, aligner ? &*aligner : nullptr, deps.stop);
    if (!made) return tl::make_unexpected(voiceover_error(std::move(made.error().message)));
    Voiced out;
    out.words = std::move(made->words);
    out.detail = upload_detail(made->timing_note, made->seconds, made->aligned_until);
    out.samples = std::move(made->samples);
    out.seconds = made->seconds;
    out.chunks = std::move(made->chunks);
    return out;
}

}  // namespace kavro_editor::voice
