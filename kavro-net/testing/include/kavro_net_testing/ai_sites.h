// An AI service's chat turns on a loopback server, for the chat's tests and for trying the assistant without the
// internet: an answer that calls one chat tool, then closes with a sentence once the call is answered — Gemini's
// streamed answer, Anthropic's message and OpenAI's response, each in its service's own shape.
#pragma once

#include "kavro_net_testing/test_server.h"

#include <string>

namespace kavro_net::testing {

/// What a scripted turn says and calls.
struct ScriptedTurn {
    std::string before;     ///< the text before the call
    std::string tool;       ///< the chat tool it calls
    std::string arguments;  ///< the call's arguments, a JSON object
    std::string after;      ///< the text once the request carries the tool's answer
};
using GeminiTurn = ScriptedTurn;

/// The answer to one "…:streamGenerateContent" request: 403 without an "x-goog-api-key" header; the call while the
/// request's last turn answers no call, else the closing text; each as one server-sent event.
[[nodiscard]] Answer gemini_turn_answer(const Asked& asked, const ScriptedTurn& turn);

/// The answer to one "/v1/messages" request: 401 without an "x-api-key" header; a text and a "tool_use" block while
/// the last message carries no "tool_result", else the closing text.
[[nodiscard]] Answer anthropic_turn_answer(const Asked& asked, const ScriptedTurn& turn);

/// The answer to one "/responses" request: 401 without a bearer token; a message and a "function_call" while the
/// input carries no "function_call_output", else the closing message.
[[nodiscard]] Answer openai_turn_answer(const Asked& asked, const ScriptedTurn& turn);

/// The answer to "/models" of the OpenAI API: one text model.
[[nodiscard]] Answer openai_models_answer(const Asked& asked);

}  // namespace kavro_net::testing
