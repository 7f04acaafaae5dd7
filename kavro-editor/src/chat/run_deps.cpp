/*
 * Supplies a video run with what it needs from the application: a keyword answer from an AI, a
 * voiceover, footage searches and a picture looker. The factory at the end first wraps the
 * transport so that requests stop with the run, then moves the settings into one object that
 * answers both as the run's dependencies and as its search sources. Keyword asks build their
 * providers anew, and voiceovers branch on the voice choice, the owner's recording leaving early.
 * Searches each get a short-lived source object pointing back into the shared settings, so the
 * dependencies must outlive every search made through them.
 */
#include "kavro_editor/chat/run_deps.h"

#include <fmt/format.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "kavro_ai/cli.h"
#include "kavro_ai/json.h"
#include "kavro_ai/key_ais.h"
#include "kavro_ai/oneshot.h"
#include "kavro_editor/applog.h"
#include "kavro_editor/chat/siglip_looker.h"
#include "kavro_editor/voice/voice_step.h"
#include "kavro_net/ytdlp.h"
#include "kavro_run/sources.h"
#include "kavro_voice/ai33.h"
#include "kavro_voice/elevenlabs.h"

namespace kavro_editor::chat::run_deps {

namespace rn = kavro_run::run;
namespace os = kavro_ai::oneshot;
using kavro_net::keys::KeyField;

namespace {

/// A cancel flag of the AI client raised while the run's own flag is set; polled until the call ends.
class CancelBridge {
  public:
    // The thread captures its own copies of the flag and of the run's pointer, never `this`. With
    // a null `run` there is nothing to watch: the loop just sleeps until the bridge is destroyed,
    // and the flag stays down.
    explicit CancelBridge(const std::shared_ptr<std::atomic<bool>>& run) : flag_(kavro_ai::make_cancel()) {
        watcher_ = std::jthread([flag = flag_, run](const std::stop_token& st) {
            while (!st.stop_requested()) {
                if (run && run->load()) {
                    // Raised once, then the thread ends; clearing the run's flag later does not
                    // lower this one.
                    flag->raise();
                    return;
                }
                // Sets both delays: a Stop reaches the AI call up to about 50 ms late, and
                // destroying the bridge can wait as long for the thread to wake and join.
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
    }
    [[nodiscard]] const kavro_ai::CancelFlag& flag() const { return flag_; }

  private:
    kavro_ai::CancelFlag flag_;
    // Declared last, so it is destroyed first: a `std::jthread` asks its thread to stop and joins
    // it, and no watcher outlives its bridge.
    std::jthread watcher_;
};

// The picture check's downloads: the application's (a stand-in hub when one is named), over the run's transport.
kavro_net::models::DownloadOptions picture_download() {
    kavro_net::models::DownloadOptions options = kavro_net::models::app_options();
    options.http = nullptr;
    return options;
}

class Deps final : public rn::RunDeps, public kavro_run::search::Sources {
  public:
    // `d` is already moved from when `looker_` is built, so its arguments are read from `d_`. That
    // works only because `d_` is declared before `looker_`: members are initialised in declaration
    // order, whatever the list here says.
    explicit Deps(AppDeps d)
        : d_(std::move(d)),
          looker_(d_.folder, run_keep::KeepDeps{d_.transport, stand_in_hosts(d_)}, d_.cancel,
                  siglip_looker::ModelSource{d_.picture_model, picture_download()}) {}

    tl::expected<kavro_run::keywords::Answer, kavro_run::RunError> keywords(const std::string& prompt,
                                                                            const boost::json::value& schema) override {
        // Declared before `owned`, so it is destroyed after the providers that were given it by
        // reference.
        const kavro_ai::key_ais::Hosts hosts = kavro_ai::key_ais::Hosts::from_env();
        // The AI picked, then the one Settings says takes over when it fails, as for a chat message.
        const std::string fallback_model = d_.fallback ? std::string(agent_run::fallback_model(*d_.fallback)) : "";
        std::vector<std::unique_ptr<os::Provider>> owned;
        owned.push_back(one_shot(d_.provider, d_.model, hosts));
        if (d_.fallback) owned.push_back(one_shot(*d_.fallback, fallback_model, hosts));
        // Borrowed pointers in the order of `owned`: the picked AI first, then the fallback if
        // there is one. `owned` must stay alive and unchanged until the ask returns.
        std::vector<os::Provider*> providers;
        for (const auto& p : owned) providers.push_back(p.get());
        os::Request request;
        request.limit = std::chrono::seconds(180);
        request.prompt = prompt;
        request.schema = schema;
        // The AI client takes its own kind of flag, so the run's is bridged for the length of this
        // call; the watcher ends when this goes out of scope, on success and failure alike.
        const CancelBridge cancel(d_.cancel);
        auto asked = os::ask(providers, request, kavro_ai::json::shallow_schema(schema), cancel.flag());
        if (!asked) return tl::unexpected(kavro_run::run_error("keywords-failed", asked.error().message));
        kavro_run::keywords::Answer answer;
        const bool took_over = d_.fallback && asked->provider == agent_run::provider_id(*d_.fallback);
        answer.label = answer_label(asked->provider, took_over ? fallback_model : d_.model);
        answer.answer = std::move(asked->value);
        // Kept only beside an answer: when the ask fails, the caller gets the error's message
        // without these notes.
        for (const auto& [label, text] : asked->notes) answer.attempts.push_back(fmt::format("{}: {}", label, text));
        return answer;
    }

    // Makes the voiceover with the service chosen and packs sound, word times and a record of how
    // it was made. An uploaded recording takes its own path; any choice that is neither an upload
    // nor AI33 goes to ElevenLabs.
    tl::expected<rn::Voiced, kavro_run::RunError> voice(
        const std::string& script, std::span<const kavro_run::phrases::ScriptPhrase> phrases,
        const std::function<void(std::uint64_t, std::uint64_t)>& progress) override {
        // `std::get_if` gives null for an alternative not held, so at most one of `eleven`, `ai33`
        // and the `upload` below is set.
        const auto* eleven = std::get_if<video_run::VoiceChoice::Eleven>(&d_.voice.voice);
        const auto* ai33 = std::get_if<video_run::VoiceChoice::Ai33>(&d_.voice.voice);
        voice::VoiceDeps v;
        v.transport = d_.transport;
        v.eleven_key = std::string(d_.keys.get(KeyField::ElevenLabsApiKey));
        // Filled for the other voice choices too, from the application's own ElevenLabs settings.
        v.eleven_settings = eleven ? eleven->settings : d_.eleven;
        v.eleven_base = kavro_voice::elevenlabs::api_base();
        v.ai33_key = std::string(d_.keys.get(KeyField::Ai33ProApiKey));
        v.ai33_base = kavro_voice::ai33::api_base();
        v.data_folder = d_.folder;
        v.stop = d_.cancel;
        // Runs only when the voice step calls it. It captures copies of the folder and transport,
        // so it does not lean on this object.
        v.word_model = [folder = d_.folder, transport = d_.transport] {
            return voice::kept_word_model(folder, transport);
        };
        // Returns before the clock starts and the first log record, so an uploaded recording
        // leaves none of the log lines written below.
        if (const auto* upload = std::get_if<video_run::VoiceChoice::Upload>(&d_.voice.voice))
            return own_recording(v, *upload, script, progress);
        // Adapts the counts' types and holds `progress` by reference, so it is good only during
        // this call.
        const auto step = [&](std::size_t done, std::size_t total) { progress(done, total); };
        constexpr std::string_view target = "kavro_editor::chat::run_deps";
        // A steady clock, so a change of the computer's time during a long voiceover cannot
        // distort the logged duration.
        const auto began = std::chrono::steady_clock::now();
        applog::record(
            applog::Level::Info, target,
            fmt::format("voiceover started: {}, {} bytes of script", ai33 ? "AI33 Pro" : "ElevenLabs", script.size()));
        auto made = ai33 ? voice::voice_ai33(v, ai33->settings, script, phrases, step)
                         : voice::voice_eleven(v, script, phrases, step);
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began).count();
        // The same sentence goes to the log, with the time spent, and to the run as its error.
        if (!made) {
            applog::record(applog::Level::Warn, target,
                           fmt::format("voiceover failed after {} ms: {}", ms, made.error().sentence));
            return tl::unexpected(kavro_run::run_error("voice-failed", made.error().sentence));
        }
        applog::record(applog::Level::Info, target,
                       fmt::format("voiceover finished: {:.1f} s of sound, {} words, {} parts in {} ms", made->seconds,
                                   made->words.size(), made->chunks.size(), ms));
        rn::Voiced out;
        out.words = std::move(made->words);
        out.note = made->detail;
        boost::json::array times;
        for (const auto& c : made->chunks) times.emplace_back(fmt::format("{}: {}", c.index, c.timing));
        // "voice" holds ElevenLabs settings even for an AI33 voiceover; "service" and "ai33" are
        // what tell the two apart. A record without "service" is therefore an ElevenLabs one.
        boost::json::object record{{"script", script},
                                   {"voice", eleven ? eleven->settings : d_.eleven},
                                   {"chunkChars", 0},
                                   {"wordTimes", std::move(times)}};
        if (ai33) {
            record["service"] = "ai33pro";
            record["ai33"] = ai33->settings;
        }
        out.voice = std::move(record);
        // Moves the samples out of `made` into a shared, read-only buffer, so holders share one
        // copy. `made->samples` must not be read after this; the length in seconds and the chunk
        // count are separate fields and still good.
        out.samples = std::make_shared<const std::vector<float>>(std::move(made->samples));
        out.seconds = made->seconds;
        out.voice_parts = made->chunks.size();
        out.sample_rate = kavro_voice::generate::SAMPLE_RATE;
        return out;
    }

    std::string voice_key() override { return video_run::voice_key_text(d_.voice); }
    // The run's searches come back to this same object, so the reference is good only as long as
    // it lives.
    kavro_run::search::Sources& sources() override { return *this; }
    kavro_run::check::Looker* looker() override { return &looker_; }
    // The owner is asked by the chat around these dependencies, not from here.
    std::optional<std::vector<kavro_run::pick::PickAnswer>> choose(
        const std::vector<kavro_run::pick::PickAsk>&) override {
        return std::nullopt;
    }

    // ---- Sources ----
    tl::expected<std::vector<kavro_run::search::Visual>, kavro_run::search::SiteErr> pexels(
        kavro_run::search::Kind kind, const std::string& q, const std::string& orientation,
        const std::string& quality) override {
        return net().pexels(kind, q, orientation, quality);
    }
    tl::expected<std::vector<kavro_run::search::Visual>, kavro_run::search::SiteErr> pixabay(
        kavro_run::search::Kind kind, const std::string& q, const std::string& orientation) override {
        return net().pixabay(kind, q, orientation);
    }
    tl::expected<std::vector<kavro_run::search::Visual>, kavro_run::RunError> youtube(
        const kavro_run::search::YoutubeAsk& ask) override {
        // The reader is looked for on the first web ask, on the run's own thread: a run without web clips never
        // needs it, and a missing reader only means web asks find nothing.
        std::call_once(reader_once_, [this] {
            // The system's reader, else this program's own copy in the data folder (installed now when missing).
            if (auto found = kavro_net::ytdlp::find_reader(d_.folder / "bin")) reader_ = std::move(*found);
        });
        // `std::call_once` has returned by now, so `reader_` is settled and can be read without a
        // lock. A look that found nothing counts as done: `reader_` stays empty and later asks do
        // not look again.
        auto n = net();
        n.reader_program = reader_;
        return n.youtube(ask);
    }
    tl::expected<std::vector<kavro_run::search::Visual>, kavro_run::search::SiteErr> extra(
        kavro_run::search::Extra s, kavro_run::search::Kind kind, const std::string& q, const std::string& orientation,
        const std::string& quality) override {
        auto n = net();
        n.cancel = nullptr;
        return n.extra(s, kind, q, orientation, quality);
    }
    std::vector<kavro_run::search::NamePicture> names(const std::vector<kavro_run::search::NameAsk>& parts,
                                                      const std::optional<std::string>& topic) override {
        return net().names(parts, topic);
    }

  private:
    // The one-shot provider of `p`, with the owner's key for it; `hosts` outlives it.
    std::unique_ptr<os::Provider> one_shot(agent_run::Provider p, const std::string& model,
                                           const kavro_ai::key_ais::Hosts& hosts) {
        using agent_run::Provider;
        // Each key provider dereferences the transport, so it must not be null for them; the two
        // command-line ones do not use it.
        switch (p) {
            case Provider::ClaudeCli:
                // When no binary is found the bare name is passed on, so a missing program shows
                // up when the provider is used, not here.
                return std::make_unique<os::ClaudeOneShot>(kavro_ai::cli::find_binary("claude").value_or("claude"),
                                                           model);
            case Provider::CodexCli:
                return std::make_unique<os::CodexOneShot>(kavro_ai::cli::find_binary("codex").value_or("codex"), model);
            case Provider::GeminiKey:
                return std::make_unique<os::GeminiOneShot>(
                    *d_.transport, std::string(d_.keys.get(KeyField::GeminiApiKey)), model, hosts);
            case Provider::AnthropicKey:
                return std::make_unique<os::KeyOneShot>(os::KeyOneShot::anthropic(
                    *d_.transport, std::string(d_.keys.get(KeyField::AnthropicApiKey)), model, hosts));
            // Leaves the switch for the return after it, which gives the function a result on
            // every path.
            case Provider::OpenaiKey:
                break;
        }
        return std::make_unique<os::KeyOneShot>(
            os::KeyOneShot::openai(*d_.transport, std::string(d_.keys.get(KeyField::OpenaiApiKey)), model, hosts));
    }
    // The owner's recording as the voiceover, its words timed on this computer.
    tl::expected<rn::Voiced, kavro_run::RunError> own_recording(
        const voice::VoiceDeps& v, const video_run::VoiceChoice::Upload& upload, const std::string& script,
        const std::function<void(std::uint64_t, std::uint64_t)>& progress) {
        // The whole recording counts as one step: 0 of 1 now, 1 of 1 once its words are timed.
        // After a failure the progress stays at 0 of 1.
        progress(0, 1);
        auto made = voice::voice_upload(v, upload.path, script);
        if (!made) return tl::unexpected(kavro_run::run_error("voice-failed", made.error().sentence));
        progress(1, 1);
        rn::Voiced out;
        out.words = std::move(made->words);
        out.note = made->detail;
        boost::json::array times;
        for (const auto& c : made->chunks) times.emplace_back(fmt::format("{}: {}", c.index, c.timing));
        // The recording is named by its digest and file name; its path is not put in the record.
        // Boost.JSON turns a braced list of pairs that begin with a string into an object, so
        // "upload" is a nested object, not an array.
        out.voice = boost::json::object{{"script", script},
                                        {"voice", d_.eleven},
                                        {"chunkChars", 0},
                                        {"service", "upload"},
                                        {"upload", {{"id", upload.digest}, {"name", upload.name}}},
                                        {"wordTimes", std::move(times)}};
        out.samples = std::make_shared<const std::vector<float>>(std::move(made->samples));
        out.seconds = made->seconds;
        out.voice_parts = made->chunks.size();
        out.sample_rate = kavro_voice::generate::SAMPLE_RATE;
        // Set only on this path; `voice` leaves the field at its default for made voices.
        out.own_voice = true;
        return out;
    }
    // Static because the constructor calls it before the object is complete. Without a stock
    // source the list is empty.
    static std::vector<std::string> stand_in_hosts(const AppDeps& d) {
        return d.stock ? d.stock->endpoints().stand_in_hosts : std::vector<std::string>{};
    }
    // Built afresh for each search, so a caller can change its copy, as `youtube` does with the
    // reader, without touching other searches. The keys and cancel flag are plain pointers into
    // `d_`: the result must not outlive this object.
    kavro_run::sources::NetSources net() {
        kavro_run::sources::NetSources n;
        n.reader_folder = d_.folder / "cache" / "yt";
        n.stock = d_.stock;
        n.http = d_.transport;
        n.keys = &d_.keys;
        n.cancel = d_.cancel.get();
        return n;
    }
    // Must stay above `looker_`, which is built from it.
    AppDeps d_;
    siglip_looker::SiglipLooker looker_;
    std::once_flag reader_once_;
    std::optional<std::filesystem::path> reader_;
};

}  // namespace

// An empty model gives the label alone; for a label "A" and model "m" the result is "A (m)".
std::string answer_label(std::string_view provider_id, std::string_view model) {
    const std::string label(os::label(provider_id));
    return model.empty() ? label : fmt::format("{} ({})", label, model);
}

// The wrapping must come before `Deps` is built, since its constructor already hands the transport
// to the looker; wrapped later, the looker would keep the one that does not stop.
std::unique_ptr<rn::RunDeps> app_run_deps(AppDeps deps) {
    // Every request of the run ends at its Stop, whatever it waits for (a voice part, a search, the keyword plan):
    // the run then ends at once instead of when the slowest request comes back or times out.
    deps.transport = kavro_net::http::stopping_with(std::move(deps.transport), deps.cancel);
    return std::make_unique<Deps>(std::move(deps));
}

}  // namespace kavro_editor::chat::run_deps
