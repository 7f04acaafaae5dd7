/*
 * Runs speech recognition on the session's sound as a background job and puts the resulting words
 * on a caption track. listen and listen_local retire the earlier job, take a new job number and
 * start a worker with its own copy of the document. The worker touches neither the session nor
 * HeardUi: it reports progress and one final result through a channel, numbered with its job.
 * collect has to be called repeatedly to drain that channel; it moves the shown state along and,
 * once a good result is in, lets apply write the words through the session.
 */
#include "kavro_editor/editor/captions/heard.h"
#include "kavro_core/format.h"

#include <fmt/format.h>

#include <cmath>
#include <system_error>

#include "kavro_core/caption_words.h"
#include "kavro_core/json.h"
#include "kavro_core/text.h"
#include "kavro_editor/editor/captions/actions.h"
#include "kavro_editor/editor/session.h"
#include "kavro_export/sound.h"
#include "kavro_text/captions/track_words.h"

namespace kavro_editor::editor::captions::heard {
namespace {

namespace fs = std::filesystem;
namespace json = kavro_core::json;

using Result = tl::expected<kavro_speech::Heard, Failure>;

// The message goes into the channel before wake is called, so whoever is woken can already find it
// there.
void send(MsgChannel& out, const std::function<void()>& wake, Msg msg) {
    (void)out.send(std::move(msg));
    // Calling an empty std::function throws, so the check lets a caller do without a wake.
    if (wake) {
        wake();
    }
}

// Hands a running job to the disposer, so that its end is not waited for here.
void retire(HeardUi& heard) {
    if (!heard.running) {
        return;
    }
    *heard.running->stop = true;
    heard.running->channel->stop();
    // A job that has already ended is destroyed on the spot. One still at work goes to the
    // disposer, which is made on first need.
    if (!heard.running->job.running()) {
        heard.running.reset();
        return;
    }
    if (!heard.retired) {
        heard.retired = std::make_unique<kavro_core::work::Disposer<std::unique_ptr<Running>>>();
    }
    heard.retired->take(std::move(heard.running));
}

// The words as a track keeps them: {"t", "s", "e"} each, in speaking order.
json::Array stored_words(const std::vector<kavro_speech::Word>& words) {
    json::Array out;
    out.reserve(words.size());
    for (const auto& w : words) {
        kavro_core::caption_words::StoredWord stored;
        stored.text = w.text;
        stored.start = w.start;
        stored.end = w.end;
        out.emplace_back(kavro_core::caption_words::entry_of(stored));
    }
    return out;
}

// Ends in one of three states: NoSpeech for an empty list, a message for too many words, Done
// otherwise. The first two return before the settings are touched, so the track keeps the captions
// it had.
void apply(Session& session, HeardUi& heard, const kavro_speech::Heard& result) {
    if (result.words.empty()) {
        heard.state = Failure{Problem::NoSpeech, {}};
        return;
    }
    // The sentence below spells the limit out, so it has to change together with the constant.
    if (result.words.size() > kavro_text::captions::track_words::MAX_TRACK_WORDS) {
        heard.state = Failure{Problem::Message, "More than 50,000 words were heard; a caption track holds no more."};
        return;
    }
    // Starts from the track's present settings, so what is not set below stays as it was.
    auto settings = settings_of(session, heard.target);
    settings.on = true;
    json::Object heard_value;
    heard_value["lang"] = result.language;
    heard_value["words"] = stored_words(result.words);
    settings.heard = json::Value(std::move(heard_value));
    // Edits made on the earlier words go with them, since the list of words is replaced as a
    // whole.
    settings.edits.reset();
    (void)change_settings(session, heard.target, settings, "Captions from the speech");
    heard.state = Done{result.language, result.words.size()};
}

}  // namespace

// Raising the flag lets a local worker that is still busy end early. A default-built Running has
// no flag until a listen function gives it one, hence the check.
Running::~Running() {
    if (stop) {
        *stop = true;
    }
}

std::string problem_text(const Failure& failure) {
    switch (failure.problem) {
        case Problem::NoKey:
            return "Add or check your ElevenLabs key in Settings \u203a Keys.";
        case Problem::NoCredits:
            return "Your ElevenLabs account has no credits left, or is busy \u2014 try again later.";
        case Problem::BadSound:
            return "ElevenLabs couldn't read this video's sound.";
        case Problem::Unreachable:
            return "Couldn't reach ElevenLabs \u2014 try again.";
        case Problem::NoSpeech:
            return "No speech was heard in this video.";
        case Problem::Message:
            return failure.text;
        case Problem::LocalFailed:
            // Leaves the switch for the return below it, which also covers a value that matches no
            // case.
            break;
    }
    return "The speech couldn't be heard on this computer. Try again, or try Better.";
}

namespace {

// The sentence of a model file that failed its structure check.
std::string unusable_model(const fs::path& file, const kavro_speech::SpeechError& why) {
    return fmt::format(
        "\u201c{}\u201d isn't the speech model Kavro expects ({}), so it was not used. Put the "
        "published file in {}.",
        file.filename().string(), why.message, file.parent_path().string());
}

}  // namespace

// Quality 0 gives the first model and any other value the second, so the index stays within 0 and
// 1 whatever is stored.
const kavro_net::models::SpeechModel& speech_model(std::uint8_t quality) {
    return kavro_net::models::WHISPER_MODELS[quality == 0 ? 0 : 1];
}

namespace {

// The sentence of a failed speech-model download.
std::string download_failed(const kavro_net::models::DownloadError& error) {
    // Only a wrong checksum and a failed save have their own sentence; every other reason is told
    // as a failed download.
    if (std::holds_alternative<kavro_net::models::Mismatch>(error.why)) {
        return "The speech model's download didn't match the checksum built into Kavro, so it was not kept.";
    }
    if (std::holds_alternative<kavro_net::models::Save>(error.why)) {
        return "The speech model couldn't be saved on this computer \u2014 check the free space.";
    }
    return "The speech model couldn't be downloaded. Check the internet connection and try again.";
}

// The model file to listen with: the kept one, else the one the download gives (a file placed by hand is taken
// there only when it is the published model; anything else is set aside and the model fetched); a failure as the
// sentence to show.
tl::expected<fs::path, std::string> model_file(const Local& local, std::uint64_t job, MsgChannel& out,
                                               const kavro_net::models::Cancel& stop,
                                               const std::function<void()>& wake) {
    namespace models = kavro_net::models;
    if (auto kept = models::model_path(local.data_folder, local.model)) return *kept;
    const std::uint64_t total = local.model.size;
    // The byte count last reported. Progress goes out once at least 1,000,000 bytes have come
    // since then, or when the total is reached: from 0, a count of 999,999 is skipped and
    // 1,000,000 is sent. This keeps a fast download from flooding the channel.
    std::uint64_t reported = 0;
    const auto got = models::download(
        local.data_folder, local.model,
        [&](std::uint64_t count) {
            if (count != total && count - reported <= 999'999) return;
            reported = count;
            send(out, wake, {job, Downloading{count, total}});
        },
        stop, local.download);
    if (!got) return tl::make_unexpected(download_failed(got.error()));
    return *got;
}

}  // namespace

// Runs on the job's thread. Each way out sends exactly one Result as its last message, because
// collect keeps the job as running until a Result arrives.
void local_worker(const kavro_core::editor_doc::EditorDoc& doc, const Local& local, const std::string& language,
                  std::uint64_t job, MsgChannel& out, const kavro_net::models::Cancel& stop,
                  const std::function<void()>& wake) {
    const auto model = model_file(local, job, out, stop, wake);
    if (!model) {
        send(out, wake, {job, Result(tl::make_unexpected(Failure{Problem::Message, model.error()}))});
        return;
    }
    // A file placed by hand that is damaged or no model at all is refused with why, not as a failed listening.
    if (const auto checked = kavro_speech::check_model_file(*model); !checked) {
        send(out, wake,
             {job, Result(tl::make_unexpected(Failure{Problem::Message, unusable_model(*model, checked.error())}))});
        return;
    }
    // The sound is made only once the model is in place and has passed its check, so a failed
    // download costs no sound work.
    const kavro_export::sound::SpeechTrack track = kavro_export::sound::speech_track(doc);
    send(out, wake, {job, Listening{0}});
    const auto heard = kavro_speech::transcribe_on(
        *model, track.samples, language.empty() ? std::nullopt : std::optional<std::string_view>(language),
        [&](int percent) {
            send(out, wake, {job, Listening{percent}});
        },
        *stop);
    if (!heard) {
        send(out, wake, {job, Result(tl::make_unexpected(Failure{Problem::LocalFailed, {}}))});
        return;
    }
    send(out, wake, {job, Result(*heard)});
}

// Kinds without a sentence of their own, Other among them, are told as Unreachable.
Problem problem_of(kavro_net::scribe::ScribeKind kind) {
    switch (kind) {
        case kavro_net::scribe::ScribeKind::KeyRefused:
            return Problem::NoKey;
        case kavro_net::scribe::ScribeKind::Credits:
            return Problem::NoCredits;
        case kavro_net::scribe::ScribeKind::SoundUnreadable:
            return Problem::BadSound;
        case kavro_net::scribe::ScribeKind::Other:
            break;
    }
    return Problem::Unreachable;
}

// The network counterpart of local_worker, with the same rule that one Result ends every path. It
// takes no stop flag, so a retired job runs on until its request returns.
void cloud_worker(const kavro_core::editor_doc::EditorDoc& doc, const Cloud& cloud, const std::string& language,
                  std::uint64_t job, MsgChannel& out, const std::function<void()>& wake) {
    std::string wav;
    {
        // The inner block frees the samples before the request; only the WAV bytes are held while
        // waiting for the answer.
        const kavro_export::sound::SpeechTrack track = kavro_export::sound::speech_track(doc);
        wav = kavro_export::sound::speech_wav(track.samples);
    }
    send(out, wake, {job, Listening{}});
    if (!cloud.http) {
        send(out, wake, {job, Result(tl::make_unexpected(Failure{Problem::Unreachable, {}}))});
        return;
    }
    const auto heard = kavro_net::scribe::transcribe(
        *cloud.http, cloud.key, wav, language.empty() ? std::nullopt : std::optional<std::string>(language),
        cloud.base);
    if (!heard) {
        send(out, wake, {job, Result(tl::make_unexpected(Failure{problem_of(heard.error().kind), {}}))});
        return;
    }
    // The service's words are copied into the type the local model gives, so collect and apply
    // handle both sources alike.
    kavro_speech::Heard words{heard->language, {}};
    words.words.reserve(heard->words.size());
    for (const auto& w : heard->words) words.words.push_back({w.text, w.start, w.end});
    send(out, wake, {job, Result(std::move(words))});
}

// A model set explicitly goes before the one the quality picks.
const kavro_net::models::SpeechModel& HeardUi::chosen_model() const { return model ? *model : speech_model(quality); }

bool HeardUi::model_here() const {
    return models_folder && kavro_net::models::model_path(*models_folder, chosen_model()).has_value();
}

// Asking does not count: nothing runs until the question is answered.
bool HeardUi::busy() const {
    return std::holds_alternative<Downloading>(state) || std::holds_alternative<Preparing>(state) ||
           std::holds_alternative<Listening>(state);
}

std::string confirm_local_words(const HeardUi& heard, double seconds) {
    std::string words =
        fmt::format("Listen to this video\u2019s sound ({}) on this computer \u2014 free, nothing leaves it.",
                    kavro_core::format::length_text(seconds));
    // The download is mentioned only while the model file is not here yet.
    if (!heard.model_here()) {
        words +=
            fmt::format(" The first time, Kavro downloads the speech model ({} MB).", heard.quality == 0 ? 60 : 190);
    }
    return words;
}

std::string confirm_words(double seconds) {
    return fmt::format("Listen to this video\u2019s sound ({}) with ElevenLabs \u2014 {} from your ElevenLabs account.",
                       kavro_core::format::length_text(seconds), kavro_export::sound::scribe_cost(seconds));
}

void ask(HeardUi& heard, double seconds) { heard.state = Asking{seconds}; }

void listen(const Session& session, HeardUi& heard, std::size_t shown, Cloud cloud, std::function<void()> wake) {
    heard.target = shown;
    // Trimming first makes a key of nothing but blanks count as no key, so it ends in NoKey
    // without starting a job.
    cloud.key = std::string(kavro_core::text::trim(cloud.key));
    if (cloud.key.empty()) {
        heard.state = Failure{Problem::NoKey, {}};
        return;
    }
    retire(heard);
    // Messages carry this number, and collect skips those whose number is not the latest.
    const std::uint64_t job = ++heard.job_number;
    auto running = std::make_unique<Running>();
    running->stop = std::make_shared<std::atomic<bool>>(false);
    running->channel = std::make_shared<MsgChannel>();
    heard.state = Preparing{};
    try {
        // The captures are made here, before the worker starts, so it reads a copy of the document
        // while editing goes on. The channel is shared, so it lives as long as either side holds
        // it.
        running->job =
            kavro_core::work::Job([doc = kavro_export::sound::speech_doc(session.doc), cloud = std::move(cloud),
                                   language = heard.language, job, channel = running->channel, wake = std::move(wake)] {
                cloud_worker(doc, cloud, language, job, *channel, wake);
            });
    } catch (const std::system_error&) {
        heard.state = Failure{Problem::Unreachable, {}};
        return;
    }
    // Stored only after the job has started. Had that thrown, nothing would be running and collect
    // would not wait for a result.
    heard.running = std::move(running);
}

void listen_local(const Session& session, HeardUi& heard, std::size_t shown, std::function<void()> wake) {
    heard.target = shown;
    if (!heard.models_folder) {
        return;
    }
    retire(heard);
    const std::uint64_t job = ++heard.job_number;
    auto running = std::make_unique<Running>();
    running->stop = std::make_shared<std::atomic<bool>>(false);
    running->channel = std::make_shared<MsgChannel>();
    Local local{*heard.models_folder, heard.chosen_model(),
                heard.download ? *heard.download : kavro_net::models::app_options()};
    // Has to come before the job is made, since local is moved into it. A missing model starts at
    // 0 of its full size, so the download shows before the first report.
    heard.state = heard.model_here() ? HeardState(Preparing{}) : HeardState(Downloading{0, local.model.size});
    try {
        running->job = kavro_core::work::Job(
            [doc = kavro_export::sound::speech_doc(session.doc), local = std::move(local), language = heard.language,
             job, channel = running->channel, stop = running->stop,
             wake = std::move(wake)] { local_worker(doc, local, language, job, *channel, stop, wake); });
    } catch (const std::system_error&) {
        heard.state = Failure{Problem::LocalFailed, {}};
        return;
    }
    heard.running = std::move(running);
}

// Does nothing without a running job, and leaves the job in place while only progress has come in.
void collect(Session& session, HeardUi& heard) {
    if (!heard.running) {
        return;
    }
    std::optional<Result> result;
    for (Msg& msg : heard.running->channel->drain()) {
        if (msg.job != heard.job_number) {
            continue;
        }
        // Progress messages are taken in order, so the last one drained is the state that shows.
        if (auto* fetched = std::get_if<Downloading>(&msg.what)) {
            heard.state = *fetched;
        } else if (auto* progress = std::get_if<Listening>(&msg.what)) {
            heard.state = *progress;
        } else {
            result = std::move(std::get<Result>(msg.what));
        }
    }
    if (!result) {
        return;
    }
    // The result was moved out of the message above, so it outlives the job that is let go here.
    heard.running.reset();
    if (!*result) {
        heard.state = result->error();
        return;
    }
    apply(session, heard, **result);
}

// Raising the number as well makes anything the stopped job still sends out of date.
void stop(HeardUi& heard) {
    retire(heard);
    ++heard.job_number;
    heard.state = Idle{};
}

}  // namespace kavro_editor::editor::captions::heard
