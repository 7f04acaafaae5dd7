// One attempt of a turn with one provider: an API key's chat, the Codex command-line agent or the Claude one, each
// command-line agent in a request folder of its own; and the Claude models the signed-in account may use.
#include "chat/agent_attempts.h"

#include <fmt/format.h>

#include <system_error>
#include <thread>

#include "kavro_core/fsx.h"
#include "kavro_core/json.h"
#include "kavro_net/app_http.h"
#include "kavro_net/http.h"
#include "kavro_os/fs.h"

namespace kavro_editor::chat::agent_run {

namespace {

// The final return covers a value outside the listed providers. `of_outcome` puts this text in the
// failure that it marks with ErrorCode::Limit.
std::string_view limit_message(Provider p) {
    switch (p) {
        case Provider::ClaudeCli:
            return "Claude's limit is reached.";
        case Provider::CodexCli:
            return "ChatGPT's limit is reached.";
        case Provider::GeminiKey:
            return "Gemini's limit is reached for today.";
        case Provider::AnthropicKey:
            return "Your Anthropic API key's limit is reached.";
        case Provider::OpenaiKey:
            return "Your OpenAI API key's limit is reached.";
    }
    return "The limit is reached.";
}

// Two outcomes sound alike but end differently: CutShort is a stop with the reason "limit", while
// LimitReached is a failure that carries the provider's limit text. The last line takes Failed for
// granted, so a new kind of outcome needs its own branch above it, or std::get throws.
TurnEnd of_outcome(Provider p, const kavro_ai::claude::Outcome& outcome) {
    namespace cl = kavro_ai::claude;
    if (std::holds_alternative<cl::Done>(outcome)) return TurnEnd{TurnEnd::Done{}};
    if (std::holds_alternative<cl::Cancelled>(outcome)) return TurnEnd{TurnEnd::Stopped{"owner"}};
    if (std::holds_alternative<cl::CutShort>(outcome)) return TurnEnd{TurnEnd::Stopped{"limit"}};
    if (std::holds_alternative<cl::LimitReached>(outcome)) {
        return TurnEnd{TurnEnd::Failed{std::string(limit_message(p)), ErrorCode::Limit, std::nullopt}};
    }
    return failed(std::get<cl::Failed>(outcome).message);
}

// A command-line agent's request folder, removed when the attempt ends.
struct RequestFolder {
    // Stays empty until `make` succeeds, and the destructor takes empty as nothing to remove.
    // Copying is deleted because two owners would each remove the same folder, the first while the
    // other still used it.
    std::filesystem::path path;
    RequestFolder() = default;
    RequestFolder(const RequestFolder&) = delete;
    RequestFolder& operator=(const RequestFolder&) = delete;
    ~RequestFolder() {
        if (path.empty()) return;
        // The error_code form keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    /// Makes the folder and its "work" sub-folder; false when the folder could not be made.
    bool make() {
        auto dir = tempfile_dir();
        if (!dir) return false;
        // Set before the sub-folder is made, so from here on the destructor cleans up whatever
        // happens next.
        path = std::move(*dir);
        (void)kavro_os::make_folders(work());
        return true;
    }
    [[nodiscard]] std::filesystem::path work() const { return path / "work"; }
};

constexpr std::string_view NO_REQUEST_FOLDER = "Kavro AI couldn't make the request's folder.";

// The Codex counterpart of the mapping above. It has one more outcome, Blocked, which keeps its
// own message and is reported as NotSetup.
TurnEnd of_outcome(const kavro_ai::codex::Outcome& outcome) {
    namespace cx = kavro_ai::codex;
    if (std::holds_alternative<cx::Done>(outcome)) return TurnEnd{TurnEnd::Done{}};
    if (std::holds_alternative<cx::Cancelled>(outcome)) return TurnEnd{TurnEnd::Stopped{"owner"}};
    if (std::holds_alternative<cx::CutShort>(outcome)) return TurnEnd{TurnEnd::Stopped{"limit"}};
    if (std::holds_alternative<cx::LimitReached>(outcome)) {
        return TurnEnd{TurnEnd::Failed{std::string(limit_message(Provider::CodexCli)), ErrorCode::Limit, std::nullopt}};
    }
    if (const auto* b = std::get_if<cx::Blocked>(&outcome)) {
        return TurnEnd{TurnEnd::Failed{b->message, ErrorCode::NotSetup, std::nullopt}};
    }
    return failed(std::get<cx::Failed>(outcome).message);
}

}  // namespace

namespace detail {

TurnEnd key_attempt(Provider p, const std::string& model, const TurnRequest& request,
                    const kavro_ai::tools::ToolBridge& bridge, const kavro_ai::CancelFlag& stop, Out& out,
                    const kavro_ai::key_ais::Hosts& hosts) {
    std::string key;
    // The keys are a list of pairs, and the first one for this provider wins.
    for (const auto& [which, k] : request.keys) {
        if (which == p) {
            key = k;
            break;
        }
    }
    const auto transport =
        std::make_shared<kavro_net::http::HttpClient>(kavro_net::http::app_options(std::chrono::seconds(300)));
    const kavro_ai::key_ais::KeyTurn turn{*transport, key, request.prompt, request.system, model, "Kavro AI", hosts};
    // Sleeps in slices of at most 100 ms and looks at the stop flag between them, so a stop
    // needn't sit out a long wait. A wait of 250 ms becomes about 100, 100 and 50. The steady
    // clock keeps changes to the system time from stretching or cutting it.
    const kavro_ai::key_ais::Wait wait = [&stop](std::chrono::milliseconds d) {
        const auto until = std::chrono::steady_clock::now() + d;
        while (!stop->raised() && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
                std::chrono::milliseconds(100), until - std::chrono::steady_clock::now()));
        }
    };
    // Whatever isn't Gemini or Anthropic goes to the OpenAI turn, so `p` must be one of the three
    // key providers.
    kavro_ai::key_ais::TurnResult r =
        p == Provider::GeminiKey      ? kavro_ai::key_ais::gemini_turn(turn, bridge, stop, out, wait)
        : p == Provider::AnthropicKey ? kavro_ai::key_ais::anthropic_turn(turn, bridge, stop, out, wait)
                                      : kavro_ai::key_ais::openai_turn(turn, bridge, stop, out, wait);
    if (!r) return failed(r.error().message);
    return of_outcome(p, *r);
}

TurnEnd codex_attempt(const std::string& model, const TurnRequest& request, kavro_ai::tools::ToolBridge& bridge,
                      const kavro_ai::CancelFlag& stop, Out& out) {
    namespace cx = kavro_ai::codex;
    // Declared before everything that uses it and so destroyed last: the folder is there until
    // `run_turn` has returned, and each early return removes it as well.
    RequestFolder dir;
    if (!dir.make()) return failed(NO_REQUEST_FOLDER);
    const auto status = cx::status();
    if (!status.path) return failed("ChatGPT \u00b7 Codex CLI was not found.");
    const auto servers = cx::mcp_names(*status.path);
    // An unreadable server list ends the attempt, because the names are part of the turn's input.
    // A list that was read but is empty passes this test.
    if (!servers) {
        return TurnEnd{TurnEnd::Failed{"Kavro AI couldn't read your Codex MCP servers, so it won't run ChatGPT.",
                                       ErrorCode::Failed, std::nullopt}};
    }
    // The app server gets the chat tools from the driver itself, not through the socket.
    const cx::TurnInput input{*servers, *status.path, dir.work(), request.prompt, request.system, model, "Kavro AI"};
    return of_outcome(cx::run_turn(input, bridge, stop, std::chrono::seconds(1200), out));
}

TurnEnd claude_attempt(const std::string& model, const TurnRequest& request, kavro_ai::tools::ToolBridge& bridge,
                       const kavro_ai::CancelFlag& stop, Out& out, tools_socket::ToolsServer& server) {
    namespace cl = kavro_ai::claude;
    RequestFolder folder;
    if (!folder.make()) return failed(NO_REQUEST_FOLDER);
    const auto& dir = folder.path;
    const auto work = folder.work();
    const auto status = cl::status();
    // A missing program or sign-in is checked before the version, so the user is told to set
    // Claude up before being told to update it.
    if (!status.path || !status.logged_in) {
        return TurnEnd{TurnEnd::Failed{"Claude isn't set up. Settings → AI & keys → Add provider → Claude.",
                                       ErrorCode::NotSetup, std::nullopt}};
    }
    if (!claude_ready(status)) {
        return TurnEnd{
            TurnEnd::Failed{"Update Claude Code — Kavro AI needs 2.1.290 or newer.", ErrorCode::OldCli, std::nullopt}};
    }
    const std::string token = tools_socket::new_token();
    // The turn is opened under a fresh token before the agent starts, because the agent may reach
    // for its tools at once. The same token goes into the arguments in mcp.json, which ties the
    // tools process to this turn's bridge.
    server.open_turn(token, bridge.clone());
    const std::string program = request.program.string();
    // Lies beside the "work" folder, not in it, so it isn't among the files in the agent's working
    // folder. It holds the turn's token and goes away with the request folder.
    const auto mcp = dir / "mcp.json";
    (void)kavro_core::fsx::atomic_write(
        mcp, kavro_core::json::to_text(cl::mcp_config({program, "--chat-tools", token, server.path().string()})));
    const auto settings = cl::settings_json({program, "--agent-gate"});
    const auto args = cl::turn_args(model, request.system, mcp, settings);
    const auto outcome = cl::run_turn(*status.path, args, work, request.prompt, stop, std::chrono::seconds(1200), out);
    return of_outcome(Provider::ClaudeCli, outcome);
}

}  // namespace detail

// Uses the same start-up as a turn, but with an empty set of MCP servers, so no tools server or
// token is needed. A status that isn't ready, a folder that can't be made and a file that can't be
// written all give no value. Here the write is checked, whereas a turn goes on without looking at
// it.
std::optional<std::vector<kavro_ai::claude::ModelEntry>> claude_models(const std::filesystem::path& program) {
    namespace cl = kavro_ai::claude;
    const auto status = cl::status();
    if (!claude_ready(status)) return std::nullopt;
    RequestFolder folder;
    if (!folder.make()) return std::nullopt;
    const auto mcp = folder.path / "mcp.json";
    if (!kavro_core::fsx::atomic_write(mcp, R"({"mcpServers":{}})")) return std::nullopt;
    const auto settings = cl::settings_json({program.string(), "--agent-gate"});
    const auto args = cl::turn_args("default", "", mcp, settings);
    return cl::models(*status.path, args, folder.work(), std::chrono::seconds(20));
}

}  // namespace kavro_editor::chat::agent_run
