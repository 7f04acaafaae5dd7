#pragma once
// What the editor keeps of voice isolation: the one separation job of the open project, what the section shows of
// it, and which source it is about.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "kavro_core/work/channel.h"
#include "kavro_core/work/job.h"
#include "kavro_net/models.h"

namespace kavro_editor::editor::isolate {

/// A source file and the sound track inside it (none: the file's own choice, as for music clips).
using SourceKey = std::pair<std::filesystem::path, std::optional<std::uint64_t>>;

/// What the section shows.
struct Idle {
    bool operator==(const Idle&) const = default;
};
/// Isolation is wanted for the job's source but the model is not on this computer: the section offers its download.
struct AskDownload {
    bool operator==(const AskDownload&) const = default;
};
/// The model is being downloaded: the bytes received so far.
struct Downloading {
    std::uint64_t bytes = 0;
    bool operator==(const Downloading&) const = default;
};
/// The worker is separating; the share done, 0 to 1.
struct Isolating {
    double fraction = 0;
    bool operator==(const Isolating&) const = default;
};
/// The last job failed with this sentence; shown until "Try again".
struct Failed {
    std::string sentence;
    bool operator==(const Failed&) const = default;
};
/// The user stopped the last job: nothing starts again until "Try again" or a new choice.
struct Stopped {
    bool operator==(const Stopped&) const = default;
};
using Step = std::variant<Idle, AskDownload, Downloading, Isolating, Failed, Stopped>;

/// The worker's messages: the model's bytes downloaded, the share done, the end, or why it ended early (an empty
/// sentence: it was stopped).
struct Downloaded {
    std::uint64_t bytes = 0;
};
struct Progress {
    double fraction = 0;
};
struct Finished {};
struct Error {
    std::string sentence;
};
using Msg = std::variant<Downloaded, Progress, Finished, Error>;

struct IsolateUi {
    std::shared_ptr<kavro_core::work::Channel<Msg>> rx;  ///< the job under way; none when none is
    std::shared_ptr<std::atomic<bool>> stop;             ///< set to stop it; each job gets a fresh flag
    Step step = Idle{};
    std::optional<SourceKey> job;  ///< which source the job or the model question is about
    /// Workers started; one replaced (its receiver dropped) runs to its end here, and all are stopped and joined
    /// when the editor closes.
    std::vector<kavro_core::work::Job> workers;
    /// The separation model to use instead of the built-in one (a stand-in of the same name); none: the built-in.
    std::optional<kavro_net::models::SpeechModel> model;
};

}  // namespace kavro_editor::editor::isolate
