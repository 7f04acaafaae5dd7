#pragma once
// One attempt of a turn with one provider (agent_attempts.cpp), for the providers that `built_in` makes.

#include <string>

#include "kavro_editor/chat/agent_run.h"

namespace kavro_editor::chat::agent_run::detail {

/// A turn through an API key's chat (Gemini, Anthropic or OpenAI): the request's key for `p`, the model and hosts.
[[nodiscard]] TurnEnd key_attempt(Provider p, const std::string& model, const TurnRequest& request,
                                  const kavro_ai::tools::ToolBridge& bridge, const kavro_ai::CancelFlag& stop, Out& out,
                                  const kavro_ai::key_ais::Hosts& hosts);
/// A turn through the Codex command-line agent, in a request folder of its own.
[[nodiscard]] TurnEnd codex_attempt(const std::string& model, const TurnRequest& request,
                                    kavro_ai::tools::ToolBridge& bridge, const kavro_ai::CancelFlag& stop, Out& out);
/// A turn through the Claude command-line agent, its chat tools reached through `server`.
[[nodiscard]] TurnEnd claude_attempt(const std::string& model, const TurnRequest& request,
                                     kavro_ai::tools::ToolBridge& bridge, const kavro_ai::CancelFlag& stop, Out& out,
                                     tools_socket::ToolsServer& server);

}  // namespace kavro_editor::chat::agent_run::detail
