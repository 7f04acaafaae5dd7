// An AI service's chat turns on a loopback server, for the chat's tests and for trying the assistant without the
// internet: a streamed Gemini answer that calls one chat tool, then closes with a sentence once the call is answered.
#pragma once

#include "kavro_net_testing/test_server.h"

#include <string>

namespace kavro_net::testing {

/// What a scripted Gemini turn says and calls.
struct GeminiTurn {
    std::string before;     ///< the text before the call
    std::string tool;       ///< the chat tool it calls
    std::string arguments;  ///< the call's arguments, a JSON object
    std::string after;      ///< the text once the request carries the tool's answer
};

/// The answer to one "…:streamGenerateContent" request: 403 without an "x-goog-api-key" header; the call while the
/// request's last turn answers no call, else the closing text; each as one server-sent event.
[[nodiscard]] Answer gemini_turn_answer(const Asked& asked, const GeminiTurn& turn);

}  // namespace kavro_net::testing
