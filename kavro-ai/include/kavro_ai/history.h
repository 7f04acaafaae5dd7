#pragma once
// The two context blocks of a turn prompt, read from a chat's saved record: the history (a bounded list of what
// was said and done earlier) and the state block (the project's facts now and the assistant's own recent edits).

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kavro_ai/facts.h"
#include "kavro_core/chats.h"

namespace kavro_ai::history {

/// One line of the history.
struct HistoryEntry {
    std::optional<std::uint32_t> n;  ///< the owner message's number, from 1; only on the owner's messages
    std::string text;
    std::string role;  ///< "owner", "kavro" or "note"

    bool operator==(const HistoryEntry&) const = default;
};

/// One earlier reply that changed the project.
struct AgentEdit {
    std::string summary;      ///< at most 300 UTF-16 units
    std::uint32_t reply = 0;  ///< 1 is the latest edit reply
    std::size_t event = 0;    ///< the reply's index in the chat's events
    bool undone = false;

    bool operator==(const AgentEdit&) const = default;
};

/// What the app is doing with the chat's project.
enum class Busy { Run, Export, None };

struct StateInput {
    std::optional<std::string> project;  ///< the open project's name
    std::string turn;                    ///< the turn being prepared
    std::optional<facts::Facts> facts;
    const kavro_core::chats::ChatRecord* record = nullptr;
    Busy busy = Busy::None;
    std::optional<bool> voice_saved;  ///< absent when unknown
};

/// The history of the first `count` events: at most 30 entries and 39,900 UTF-16 units of JSON, led by an
/// "(earlier messages left out)" note when anything was dropped.
[[nodiscard]] std::vector<HistoryEntry> history_entries(const kavro_core::chats::ChatRecord& record, std::size_t count);

/// The one-line note of an event that is not a message; none for messages and replies.
[[nodiscard]] std::optional<std::string> note_for(const kavro_core::chats::ChatEvent& event);

/// The replies other than `turn` that made edits, newest first.
[[nodiscard]] std::vector<AgentEdit> agent_edits(const kavro_core::chats::ChatRecord& record, std::string_view turn);

/// {"project", "video", "voiceSaved", "busy", "agentEdits"}.
[[nodiscard]] boost::json::object state_block(const StateInput& input);

/// {"role", "n", "text"} per entry ("n" only when present), in order.
[[nodiscard]] boost::json::array entries_json(const std::vector<HistoryEntry>& entries);

}  // namespace kavro_ai::history
