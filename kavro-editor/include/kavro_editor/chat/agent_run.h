#pragma once
// One assistant turn off the UI thread: which provider answers (the chosen one when it is ready, else the first
// ready one), one retry with the next ready provider after a silent failure, and the turn's messages to the UI
// thread. Tool calls travel on the turn's tool bridge, never on its event channel.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "kavro_ai/cancel.h"
#include "kavro_ai/claude.h"
#include "kavro_ai/codex.h"
#include "kavro_ai/key_ais.h"
#include "kavro_ai/tools/bridge.h"
#include "kavro_core/work/channel.h"
#include "kavro_editor/chat/tools_socket.h"

namespace kavro_editor::chat::agent_run {

/// The five ways the assistant answers, in the order fallback tries them.
enum class Provider : std::uint8_t { ClaudeCli, CodexCli, GeminiKey, AnthropicKey, OpenaiKey };
inline constexpr Provider PROVIDERS[] = {Provider::ClaudeCli, Provider::CodexCli, Provider::GeminiKey,
                                         Provider::AnthropicKey, Provider::OpenaiKey};

/// "Claude", "ChatGPT", "Gemini", "Claude (API key)", "OpenAI (API key)".
[[nodiscard]] std::string_view label(Provider p);
/// The id a chat stores: "claude-cli", "codex-cli", "gemini-api", "anthropic-api", "openai-api".
[[nodiscard]] std::string_view provider_id(Provider p);
/// The provider of a stored id.
[[nodiscard]] std::optional<Provider> provider_of(std::string_view id);
/// The model asked for when fallback chose the provider ("" leaves it to the provider).
[[nodiscard]] std::string_view fallback_model(Provider p);

enum class ErrorCode : std::uint8_t { NotSetup, OldCli, Limit, Failed };
/// "not-setup", "old-cli", "limit", "failed".
[[nodiscard]] std::string_view code_text(ErrorCode c);

/// How a turn ended.
struct TurnEnd {
    struct Failed {
        std::string message;
        ErrorCode code = ErrorCode::Failed;
        std::optional<Provider> also_failed;
    };
    struct Done {};
    struct Stopped {
        std::string reason;  ///< "owner" or "limit"
    };
    std::variant<Failed, Done, Stopped> how;
};

/// A turn's messages to the UI thread; exactly one `End` closes every turn.
struct RunEvent {
    struct Attempt {
        Provider provider = Provider::ClaudeCli;
        std::string model;
        std::optional<std::string> note;
    };
    struct Text {
        std::string text;
    };
    struct End {
        TurnEnd end;
    };
    /// The owner's limits as a driver reported them.
    struct Limits {
        std::variant<kavro_ai::codex::ChatgptLimits, kavro_ai::claude::ClaudeLimits> limits;
    };
    std::variant<Attempt, Text, End, Limits> what;
};

using Events = kavro_core::work::Channel<RunEvent>;

/// The UI side of a running turn.
struct Turn {
    std::shared_ptr<Events> events;
    kavro_ai::tools::CallQueue calls;
    kavro_ai::CancelFlag stop;
};

/// What one turn is asked.
struct TurnRequest {
    std::string model;
    std::string prompt;
    std::string system;
    std::vector<std::pair<Provider, std::string>> keys;  ///< the owner's API keys, none blank
    std::filesystem::path program;                       ///< this executable, for a command-line agent's relay
    std::filesystem::path data_dir;
    Provider provider = Provider::ClaudeCli;
};

/// Where one attempt's answer goes, whichever driver gives it: each piece of text marks the turn as having streamed
/// and is sent on; limits and the drivers' other reports are not the chat's.
class Out final : public kavro_ai::key_ais::Sink, public kavro_ai::claude::Sink, public kavro_ai::codex::Sink {
  public:
    Out(std::shared_ptr<Events> events, std::shared_ptr<std::atomic<bool>> streamed)
        : events_(std::move(events)), streamed_(std::move(streamed)) {}
    void text(std::string_view piece) override;
    void limits(const kavro_ai::claude::ClaudeLimits& l) override;
    void limits(const kavro_ai::codex::ChatgptLimits& l) override;

  private:
    std::shared_ptr<Events> events_;
    std::shared_ptr<std::atomic<bool>> streamed_;
};

/// How providers are reached: whether one is ready, and one attempt of one provider with a model. The turn thread
/// calls both; the provider drivers fill them in.
struct Providers {
    std::function<bool(Provider, const std::vector<std::pair<Provider, std::string>>& keys)> ready;
    std::function<TurnEnd(Provider, const std::string& model, const TurnRequest&, kavro_ai::tools::ToolBridge&,
                          const kavro_ai::CancelFlag& stop, Out&)>
        attempt;
    /// The chat-tools socket a command-line agent reaches the tools through; its turn is closed when a turn ends.
    std::shared_ptr<tools_socket::ToolsServer> server;
};

/// The provider that answers when `chosen` is asked, and the model it is asked for.
struct Answerer {
    Provider provider = Provider::ClaudeCli;
    std::string model;
    bool stands_in = false;  ///< the chosen provider is not ready and this one answers for it
};

/// Who answers: the chosen provider with the owner's model while it is ready, else (for a command-line AI) the same
/// maker's API key when it is saved, else the first ready one of the others in fallback order; a stand-in is asked
/// for its fallback model. None when no provider is ready. Every way an AI is asked (a chat turn,
/// a video run's parts) decides through this, with its own readiness test.
[[nodiscard]] std::optional<Answerer> answerer(Provider chosen, std::string_view model,
                                               const std::function<bool(Provider)>& ready);

/// Who takes over when `first`, answering for `chosen`, fails: the first ready one of the others in fallback order.
/// A chat turn and a video run's parts both fall back through this, as Settings says.
[[nodiscard]] std::optional<Provider> taking_over(Provider chosen, Provider first,
                                                  const std::function<bool(Provider)>& ready);

/// The providers as the drivers reach them: the key providers at `hosts`, the Claude Code CLI when it is installed,
/// signed in and new enough, and the Codex CLI likewise.
[[nodiscard]] Providers built_in(std::shared_ptr<tools_socket::ToolsServer> server,
                                 kavro_ai::key_ais::Hosts hosts = {});

/// Whether the installed Claude Code CLI can answer: found, signed in, version 2.1.290 or newer.
[[nodiscard]] bool claude_ready(const kavro_ai::claude::ClaudeStatus& status);

/// Whether the installed Codex CLI can answer: found, signed in, version 0.157.1 or newer.
[[nodiscard]] bool codex_ready(const kavro_ai::codex::CodexStatus& status);

/// A failure with code `Failed` whose message is redacted and cut to 500 characters.
[[nodiscard]] TurnEnd failed(std::string_view message);

/// Starts the turn thread (detached) and gives the UI side of the turn.
[[nodiscard]] Turn start(TurnRequest request, Providers providers);

/// The turn thread's work, on the calling thread: choice, attempts and the one `End`.
void run(const TurnRequest& request, const Providers& providers, kavro_ai::tools::ToolBridge bridge,
         const std::shared_ptr<Events>& events, const kavro_ai::CancelFlag& stop);

/// The program the agents' CLIs start for the tool relay and the tool gate: the one `KAVRO_AI_BIN` names when it is
/// set and not empty, else this executable.
[[nodiscard]] std::filesystem::path agent_program();

/// The models the installed Claude Code CLI offers; none when it is not ready or does not answer within 20 s.
[[nodiscard]] std::optional<std::vector<kavro_ai::claude::ModelEntry>> claude_models(
    const std::filesystem::path& program);

/// A fresh request folder "kavro-ai-turn-{32 hex digits}" in the system's temporary folder.
[[nodiscard]] std::optional<std::filesystem::path> tempfile_dir();

}  // namespace kavro_editor::chat::agent_run
