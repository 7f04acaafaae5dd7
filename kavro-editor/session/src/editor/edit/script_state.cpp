#include "kavro_editor/editor/edit/script_state.h"

#include <array>
#include <string_view>

namespace kavro_editor::editor::edit {
namespace {

namespace json = kavro_core::json;

// The keys a video run writes beside the script: the lines' items and parts are checked against its phrases when
// the project is read, so they never stay behind when another script's phrases come in.
constexpr std::array<std::string_view, 11> RUN_KEYS = {
    "sources",         "candidateOrder", "lineItems",       "candidatesByItem", "lineParts",   "candidatesByPart",
    "searchedQueries", "topic",          "topicCandidates", "topicSheet",       "partsVersion"};

}  // namespace

ScriptState script_state_of(const kavro_core::model::Project& project) {
    ScriptState s{project.script,
                  project.phrases,
                  project.keywords,
                  project.words,
                  project.candidates_by_phrase,
                  project.seed,
                  project.duration,
                  {}};
    for (const std::string_view key : RUN_KEYS) {
        const json::Value* v = project.extra.if_contains(key);
        s.kept.emplace_back(std::string(key), v != nullptr ? std::optional<json::Value>(*v) : std::nullopt);
    }
    return s;
}

ScriptState put_script_state(kavro_core::model::Project& project, ScriptState state) {
    ScriptState before = script_state_of(project);
    project.script = std::move(state.script);
    project.phrases = std::move(state.phrases);
    project.keywords = std::move(state.keywords);
    project.words = std::move(state.words);
    project.candidates_by_phrase = std::move(state.candidates_by_phrase);
    project.seed = state.seed;
    // An own project's length follows its cuts as every snapshot is installed.
    if (!kavro_core::model::is_own(project)) project.duration = state.duration;
    for (auto& [key, value] : state.kept) {
        if (value) {
            json::set(project.extra, key, std::move(*value));
        } else {
            json::remove(project.extra, key);
        }
    }
    return before;
}

}  // namespace kavro_editor::editor::edit
