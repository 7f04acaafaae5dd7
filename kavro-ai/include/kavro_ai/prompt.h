#pragma once
// The two texts every chat turn sends: the system prompt (who the assistant is and how it works) and the turn
// prompt (the owner's new message with the project's state and the chat's history). Only the owner-message block
// and earlier owner entries are the owner's words; `neutralize` keeps every wrapped text from closing its block.

#include <boost/json/value.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kavro_ai/history.h"

namespace kavro_ai::prompt {

/// The language the owner chose for replies in Settings.
enum class ReplyLanguage { English, Urdu, RomanUrdu, Hindi, Arabic };

/// The system prompt: 24 lines joined by line feeds, no line feed after the last.
[[nodiscard]] std::string agent_system_prompt(std::optional<ReplyLanguage> language);

/// The turn prompt: the heading, then the state, history and owner-message blocks, one line feed between parts.
[[nodiscard]] std::string build_prompt(std::string_view message, const std::vector<history::HistoryEntry>& history,
                                       const boost::json::value& state);

/// The text without control characters other than tab, line feed and carriage return, and with "<", ">" and "@"
/// in their full-width forms.
[[nodiscard]] std::string neutralize(std::string_view text);

}  // namespace kavro_ai::prompt
