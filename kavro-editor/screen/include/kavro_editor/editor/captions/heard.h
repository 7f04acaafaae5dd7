#pragma once
// Automatic captions from the speech, heard on this computer or by the ElevenLabs service: the UI thread asks, copies
// the project's sound document and starts one recognition job; the job mixes the speech to 16 kHz, runs the user's
// whisper model on it (or sends it to the service with the user's key) and reports over its own channel; every frame
// `collect` drains that channel and, when words arrive, writes them as the heard words of the caption track that was
// shown at the start, as one undo step "Captions from the speech".

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include <tl/expected.hpp>

#include "kavro_core/editor_doc.h"
#include "kavro_core/work/channel.h"
#include "kavro_core/work/disposer.h"
#include "kavro_core/work/job.h"
#include "kavro_net/http.h"
#include "kavro_net/models.h"
#include "kavro_net/scribe.h"
#include "kavro_speech/transcribe.h"

namespace kavro_editor::editor {
class Session;
}

namespace kavro_editor::editor::captions::heard {

/// Why no words came: the service's kinds 0 to 3 by number, then this computer's.
enum class Problem : std::uint8_t {
    NoKey = 0,
    NoCredits = 1,
    BadSound = 2,
    Unreachable = 3,
    NoSpeech = 4,
    Message = 5,  ///< its own text
    LocalFailed = 6,
};

struct Failure {
    Problem problem = Problem::LocalFailed;
    std::string text;  ///< for `Message`
    bool operator==(const Failure&) const = default;
};

/// The sentence shown for a failure.
[[nodiscard]] std::string problem_text(const Failure& failure);

/// What the page shows.
struct Idle {
    bool operator==(const Idle&) const = default;
};
struct Asking {
    double seconds = 0;  ///< the project's length when Generate was pressed
    bool operator==(const Asking&) const = default;
};
/// The on-device model is being downloaded: bytes received so far, of the file's size.
struct Downloading {
    std::uint64_t done = 0;
    std::uint64_t total = 0;
    bool operator==(const Downloading&) const = default;
};
struct Preparing {
    bool operator==(const Preparing&) const = default;
};
struct Listening {
    std::optional<int> percent;
    bool operator==(const Listening&) const = default;
};
struct Done {
    std::string language;
    std::size_t words = 0;
    bool operator==(const Done&) const = default;
};
using HeardState = std::variant<Idle, Asking, Downloading, Preparing, Listening, Done, Failure>;

/// One message of a job: progress, or its one result.
struct Msg {
    std::uint64_t job = 0;
    std::variant<Downloading, Listening, tl::expected<kavro_speech::Heard, Failure>> what;
};
using MsgChannel = kavro_core::work::Channel<Msg>;

/// What the on-device worker listens with: the data folder, the speech model's descriptor and how to download it.
struct Local {
    std::filesystem::path data_folder;
    kavro_net::models::SpeechModel model;
    kavro_net::models::DownloadOptions download;
};

/// The speech model of each quality: 0 Fast, 1 Better (any other value counts as Better).
[[nodiscard]] const kavro_net::models::SpeechModel& speech_model(std::uint8_t quality);

/// The on-device worker's body: takes the model kept in the data folder, else downloads it first (a file placed
/// there by hand is used only when it is the published model), sending `Downloading` each time a million more bytes
/// arrived and when the file is whole; then mixes the speech of `doc` to 16 kHz mono, sends `Listening` at 0 % and then
/// each percent the recogniser reports, and ends with exactly one result message: the heard words, a download or model
/// failure as a `Message`, or `LocalFailed`. Calls `wake` after every message (none: nobody). A send refused because
/// the receiver went is ignored. Blocks: for a job.
void local_worker(const kavro_core::editor_doc::EditorDoc& doc, const Local& local, const std::string& language,
                  std::uint64_t job, MsgChannel& out, const kavro_net::models::Cancel& stop,
                  const std::function<void()>& wake);

/// What the cloud worker needs: the transport, the user's ElevenLabs key and the service's address.
struct Cloud {
    std::shared_ptr<kavro_net::http::Http> http;
    std::string key;
    std::string base = std::string(kavro_net::scribe::DEFAULT_BASE);
};

/// The problem of the service's failure kind (the same number; its own sentence is dropped).
[[nodiscard]] Problem problem_of(kavro_net::scribe::ScribeKind kind);

/// The cloud worker's body: mixes the speech of `doc` to 16 kHz mono, sends `Preparing`'s follow-up `Listening`
/// (no percent) and ends with exactly one result message: the service's words and language, or the problem of its
/// failure. Blocks: for a job.
void cloud_worker(const kavro_core::editor_doc::EditorDoc& doc, const Cloud& cloud, const std::string& language,
                  std::uint64_t job, MsgChannel& out, const std::function<void()>& wake);

/// One started job: its stop flag, its channel and its thread; dropping it stops the work and waits for it.
struct Running {
    std::shared_ptr<std::atomic<bool>> stop;
    std::shared_ptr<MsgChannel> channel;
    kavro_core::work::Job job;  // last: joined before the rest goes
    Running() = default;
    Running(Running&&) = delete;
    ~Running();
};

/// The automatic-captions state of the captions panel.
struct HeardUi {
    std::string language;                                ///< empty: detect the language
    std::uint8_t quality = 0;                            ///< 0 Fast, 1 Better
    std::uint8_t engine = 0;                             ///< 0 this computer, 1 ElevenLabs
    bool languages_open = false;                         ///< the spoken-language list is open
    std::optional<std::filesystem::path> models_folder;  ///< the application's data folder, set by the tab
    HeardState state;
    std::size_t target = 0;        ///< the caption track the running job writes
    std::uint64_t job_number = 0;  ///< raised by every start and by `stop`
    std::unique_ptr<Running> running;
    /// Jobs let go of while they still run end on this one's thread, so the UI thread never waits for them.
    std::unique_ptr<kavro_core::work::Disposer<std::unique_ptr<Running>>> retired;

    /// How the on-device model is downloaded; none: the application's downloads (`kavro_net::models::app_options`).
    std::optional<kavro_net::models::DownloadOptions> download;

    /// The speech model to listen with instead of the chosen quality's (a stand-in); none: the quality's.
    std::optional<kavro_net::models::SpeechModel> model;

    /// The descriptor listening uses: `model`, else the chosen quality's.
    [[nodiscard]] const kavro_net::models::SpeechModel& chosen_model() const;
    /// Whether the model listening uses is kept in the models folder, its marker vouching for the file. A file
    /// placed there by hand is checked by the download first.
    [[nodiscard]] bool model_here() const;
    /// Downloading, preparing or listening.
    [[nodiscard]] bool busy() const;
};

/// The question before listening on this computer; when the model is missing it says it is downloaded first.
[[nodiscard]] std::string confirm_local_words(const HeardUi& heard, double seconds);

/// The question before sending the speech to ElevenLabs, with its length and what it costs.
[[nodiscard]] std::string confirm_words(double seconds);

/// Generate was pressed: the question, with the project's length.
void ask(HeardUi& heard, double seconds);

/// Starts on-device listening to the open project for caption track `shown`: nothing when the models folder is not
/// set. `wake` asks for a frame from the job's thread.
void listen_local(const Session& session, HeardUi& heard, std::size_t shown, std::function<void()> wake = {});

/// Starts listening with ElevenLabs to the open project for caption track `shown`: a blank key (after trimming)
/// fails with `NoKey` at once and starts nothing. `wake` asks for a frame from the job's thread.
void listen(const Session& session, HeardUi& heard, std::size_t shown, Cloud cloud, std::function<void()> wake = {});

/// Takes what the running job sent, without waiting: progress, and a finished result, which is written into the
/// job's caption track (captions on, the heard words and their language, the word edits gone) as one step
/// "Captions from the speech". A result without words becomes `NoSpeech` and touches nothing. UI thread.
void collect(Session& session, HeardUi& heard);

/// Abandons the running job: its stop flag set, its messages dropped, the state back to idle. Returns at once.
void stop(HeardUi& heard);

}  // namespace kavro_editor::editor::captions::heard
