#pragma once
// The chat video run of the assistant edition: a script sent in the chat is checked, greeted and asked about, its
// voice is approved, and the auto-video run works on a thread of its own; its progress, its end and its project are
// written into the chat, and the owner's presses on the cards (allow, not now, stop, try again, open) are carried
// out once a frame.

#include <array>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kavro_core/json.h"
#include "kavro_editor/chat/agent_chat.h"
#include "kavro_editor/chat/pick_card.h"
#include "kavro_editor/chat/run_setup.h"
#include "kavro_editor/chat/run_worker.h"
#include "kavro_editor/prefs.h"
#include "kavro_net/keys.h"
#include "kavro_run/run.h"

namespace kavro_editor::chat::pick_card {
class PickPictures;
}

namespace kavro_editor::chat::video_run {

namespace fs = std::filesystem;
using agent_chat::ChatFile;

/// A press on a video-run card.
enum class Press : std::uint8_t {
    Allow = 0,
    Decline = 1,
    VoiceAgain = 2,
    OwnRecording = 3,
    TryAgain = 4,
    Stop = 5,
    OpenEditor = 6,
    Export = 7,
    Continue = 8,
};

/// A press queued by a card: the chat it came from, the press, and with `OpenEditor` the editor command to run once
/// the editor shows the chat's project (`then`, a command id with its argument: "goToCut:2"; empty: none).
struct Queued {
    Queued(std::string chat_id, Press what, std::string then_run = {})
        : chat(std::move(chat_id)), press(what), then(std::move(then_run)) {}
    std::string chat;
    Press press;
    std::string then;
};

/// An editor command that waits for the editor to show `project` ("export" after "Export video").
struct AfterOpen {
    std::string project, command;
};

/// The chat page's state of the chat video run.
struct VideoRun {
    std::optional<Working> working;
    /// Answers of question cards: the card key ("{chat id}-{suffix}") and the six choice indices.
    std::vector<std::pair<std::string, std::array<std::size_t, 6>>> answers;
    std::vector<Queued> presses;
    std::shared_ptr<SharedCache> cache = std::make_shared<SharedCache>();
    /// The command of the command table run once the editor shows its project.
    std::optional<AfterOpen> after_open;
    /// The pick card while the run waits for the owner; a new question replaces it.
    std::optional<pick_card::PickCard> card;
    /// The pick card's thumbnails, made by the first card drawn and kept for the later ones.
    std::shared_ptr<pick_card::PickPictures> pictures;
    /// Last, so it is joined first when the page goes.
    RunThread thread;
};

/// What the chat video run needs of the application.
class VideoHost {
  public:
    virtual ~VideoHost() = default;
    virtual VideoRun& video() = 0;
    virtual void toast(std::string_view text) = 0;
    [[nodiscard]] virtual fs::path data_dir() = 0;
    [[nodiscard]] virtual fs::path projects_root() = 0;
    /// The chat file on screen and the id of the chat shown.
    virtual std::optional<ChatFile>& held() = 0;
    virtual std::optional<std::string>& open_chat() = 0;
    /// The owner's own chat file with this id, read from disk; none when it is not one.
    [[nodiscard]] virtual std::optional<ChatFile> own_file(std::string_view id) = 0;
    [[nodiscard]] virtual kavro_net::keys::OwnKeys keys() = 0;
    /// The owner's own recording for the voiceover ("Use my recording"); none when the dialog was cancelled.
    [[nodiscard]] virtual std::optional<fs::path> pick_recording() = 0;
    /// The composer's provider and model.
    [[nodiscard]] virtual std::pair<agent_run::Provider, std::string> choice() = 0;
    /// The chat agent's state, with the command-line AIs last found ready: who makes a run's parts is decided from it
    /// as the composer's pill decides who answers.
    virtual agent_chat::AgentChat& agent() = 0;
    /// The owner's voice preference: {"service", "eleven", "ai33", "name"}.
    [[nodiscard]] virtual kavro_core::json::Object voice_prefs() = 0;
    /// The owner's video defaults.
    [[nodiscard]] virtual prefs::AiVideo video_prefs() { return {}; }
    /// The owner's picture check settings.
    [[nodiscard]] virtual prefs::AiCheck check_prefs() { return {}; }
    /// The run's dependencies over the application's services: the parts asked of `provider` with `model`, and of
    /// `fallback` (with its own model) when that fails.
    [[nodiscard]] virtual std::unique_ptr<kavro_run::run::RunDeps> deps(const VoiceChoice& voice,
                                                                        agent_run::Provider provider, std::string model,
                                                                        std::optional<agent_run::Provider> fallback,
                                                                        kavro_net::keys::OwnKeys keys,
                                                                        std::shared_ptr<std::atomic<bool>> cancel) = 0;
    /// What the run needs once its project is saved.
    using AfterSave = video_run::AfterSave;
    [[nodiscard]] virtual AfterSave after_save() = 0;
    /// Whether the editor shows the project.
    [[nodiscard]] virtual bool editor_shows(std::string_view id) = 0;
    /// Runs `command` (an id of the command table with its argument) on the project the editor shows; the sentence
    /// of its refusal, none when it did its work.
    [[nodiscard]] virtual std::optional<std::string> run_in_editor(std::string_view command) = 0;
    virtual void invalidate_thread() = 0;
    virtual void reread_chats() = 0;
    virtual void redraw_within(std::chrono::milliseconds ms) = 0;
    /// Seconds of a monotonic clock.
    [[nodiscard]] virtual double clock() = 0;
    virtual void open_project(std::string_view id) = 0;
};

/// Starts the video flow for a script the owner sent; false when it refuses (one toast).
bool send_script(VideoHost& host, std::string_view script);
/// Starts the flow again for the script of owner message `index` of the shown chat.
void start_script(VideoHost& host, std::size_t index, std::string_view script);
/// The checks (length, stock key, an AI for the parts), then the greeting and the question card.
void continue_with_script(VideoHost& host, ChatFile& file, std::string_view script);
/// A voice already made starts the run; else the voice card.
void voice_step(VideoHost& host, ChatFile file, std::string_view script);
/// Starts the run of chat `chat_id` with `voice`.
void start_run(VideoHost& host, std::string_view chat_id, VoiceChoice voice);
/// The voice from the owner's preference.
/// Whether a new voice speaks with AI33 Pro: the preferred `service` ("ai33pro" is AI33 Pro, anything else
/// ElevenLabs), unless only the other service's key is saved, when the other one speaks: what is offered is what
/// the saved keys allow.
[[nodiscard]] bool speaks_ai33(std::string_view service, const kavro_net::keys::OwnKeys& keys);
[[nodiscard]] VoiceChoice voice_choice(VideoHost& host);
/// "ElevenLabs · {name}" or "AI33 Pro · {name}".
[[nodiscard]] std::string voice_label(VideoHost& host);
/// The script of the latest owner message that has one.
[[nodiscard]] std::optional<std::string> script_of(const ChatFile& file);

/// One frame's work: the answers and presses, then the run's messages.
void tick(VideoHost& host);

/// The chat file to write to: the one shown, or a new one.
[[nodiscard]] tl::expected<ChatFile, ChatError> open_file(VideoHost& host, std::string_view title);
/// Stamps, saves and shows the chat; true when saved.
bool keep(VideoHost& host, ChatFile file);
/// The run's chat with its run event rebuilt (not saved).
[[nodiscard]] std::optional<ChatFile> write_run(VideoHost& host, const Working& run,
                                                const std::optional<std::string>& ended_at,
                                                std::optional<kavro_core::json::Object> steps,
                                                std::optional<std::vector<std::string>> lines);
/// The current UTC time as "%Y-%m-%dT%H:%M:%S.mmmZ".
[[nodiscard]] std::string now_iso();

/// The words of a count with thousands commas ("5,001").
[[nodiscard]] std::string grouped(std::uint64_t n);

}  // namespace kavro_editor::chat::video_run
