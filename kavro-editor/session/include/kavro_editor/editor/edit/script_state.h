#pragma once
// What a script video holds of the script it was made from, beside its cuts: the script, its phrases, words and
// keywords, the keys its run wrote of the lines' parts and searches, and the video's length (in a script video
// the voiceover's, which an edit of the cuts leaves as it is). None of it is in the undoable lists, yet it goes with
// the cuts and the voiceover a revert brings back, and an undo of that revert takes it back with them.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kavro_core/json.h"
#include "kavro_core/model.h"

namespace kavro_editor::editor::edit {

struct ScriptState {
    std::string script;
    kavro_core::json::Shared<kavro_core::json::Array> phrases;
    kavro_core::json::Shared<kavro_core::json::Array> keywords;
    kavro_core::json::Shared<kavro_core::json::Array> words;
    kavro_core::json::Shared<kavro_core::json::Array> candidates_by_phrase;
    double seed = 0;
    double duration = 0;  ///< seconds
    /// Each of the run's keys with its value; none where the project lacks the key.
    std::vector<std::pair<std::string, std::optional<kavro_core::json::Value>>> kept;
};

/// The script state of `project` (its arrays shared, not copied).
[[nodiscard]] ScriptState script_state_of(const kavro_core::model::Project& project);

/// Puts `state` into `project` (a key the state lacks is removed) and gives back the state it replaced.
[[nodiscard]] ScriptState put_script_state(kavro_core::model::Project& project, ScriptState state);

}  // namespace kavro_editor::editor::edit
