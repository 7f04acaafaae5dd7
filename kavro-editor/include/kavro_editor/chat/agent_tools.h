#pragma once
// The chat tools at work: what they need of the application (`ChatWorld`), and their executor (`ChatTools`), built
// for one call over a world, the running turn's context and the per-reply change record. Edits reach the project
// only through the world's `edit`, each as one undoable step.

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "kavro_ai/changes.h"
#include "kavro_ai/facts.h"
#include "kavro_ai/tools/bridge.h"
#include "kavro_ai/turn.h"
#include "kavro_core/chats.h"
#include "kavro_core/model.h"

namespace kavro_editor::chat::agent_tools {

using kavro_ai::tools::ToolOutcome;
using kavro_core::chats::ChatRecord;
using kavro_core::model::Project;
using Items = kavro_core::lists::List<kavro_core::model::Item>;

/// What an edit does to the project's captions.
struct CaptionsEdit {
    struct Keep {};
    struct Remove {};
    struct Set {
        kavro_core::json::Value value;
    };
    std::variant<Keep, Remove, Set> what;
};

/// A change of the main track: the track it becomes, made from the track as the change finds it.
using TrackChange = std::function<Items(const Items&)>;

/// The application as the chat tools see it.
class ChatWorld {
  public:
    virtual ~ChatWorld() = default;
    /// A copy of the chat; none when it is gone.
    [[nodiscard]] virtual std::optional<ChatRecord> chat() = 0;
    /// The chat's project as it is now.
    [[nodiscard]] virtual std::optional<Project> project() = 0;
    [[nodiscard]] virtual std::optional<std::string> project_name() = 0;
    /// Whether the project's voiceover is saved; none when that cannot be told.
    [[nodiscard]] virtual std::optional<bool> voice_saved() = 0;
    /// "run", "export" or "none".
    [[nodiscard]] virtual std::string_view busy() = 0;
    [[nodiscard]] virtual bool own_project() = 0;
    /// Changes the main track by `track` (when given) and the captions as one change named `label`. `track` is run
    /// on the track the change itself starts from, so that what keeps in step with the cuts (the layers linked to
    /// them) follows what it does. The main track as the change left it; none when the change was refused or
    /// changed nothing.
    virtual std::optional<Items> edit(std::string_view label, const TrackChange& track, CaptionsEdit captions) = 0;
    /// Records that the event at `index` is now undone (or not).
    virtual void mark_undone(std::size_t index, bool undone) = 0;
    /// Told which main-track cuts (from 1) a tool changed.
    virtual void changed(const std::vector<std::uint32_t>& cuts) = 0;
};

/// The executor of the chat tools for one call.
class ChatTools final : public kavro_ai::tools::ToolHost {
  public:
    ChatTools(ChatWorld& world, kavro_ai::turn::TurnCtx& turn, kavro_ai::changes::TurnChanges& changes)
        : world_(world), turn_(turn), changes_(changes) {}

    [[nodiscard]] ToolOutcome call(std::string_view name, const boost::json::value& args) override;

    /// Undoes or redoes the edits of the reply at event `index`.
    [[nodiscard]] ToolOutcome turn_back(const ChatRecord& chat, std::size_t index, bool undo, std::string_view label);
    [[nodiscard]] ToolOutcome start_video(const boost::json::object& args);
    /// The facts of the chat's video, and the live project when there is one.
    [[nodiscard]] std::optional<std::pair<kavro_ai::facts::Facts, std::optional<Project>>> facts(
        const ChatRecord& chat);
    /// Records what an applied edit changed, for the reply's undo and its picture notes.
    std::size_t after(const Items& before, const Items& after);

  private:
    ToolOutcome get_snapshot();
    ToolOutcome get_cut(const boost::json::object& args);
    ToolOutcome use_candidate(const boost::json::object& args);
    ToolOutcome set_transitions(const boost::json::object& args);
    ToolOutcome history(const boost::json::object& args);
    ToolOutcome open_editor(const boost::json::object& args);
    ToolOutcome open_export();
    ToolOutcome start_lyric_video(const boost::json::object& args);
    /// The captions tool: the chat project's caption settings changed as one undoable step.
    ToolOutcome set_captions(const boost::json::value& args);
    /// Records a change of the captions for the reply's undo.
    void note_captions(const std::optional<kavro_core::json::Value>& before, const kavro_core::json::Value& after);
    std::variant<std::uint32_t, ToolOutcome> needs_video();
    std::variant<std::pair<ChatRecord, Project>, ToolOutcome> for_edit();
    std::optional<ToolOutcome> busy_refusal();

    ChatWorld& world_;
    kavro_ai::turn::TurnCtx& turn_;
    kavro_ai::changes::TurnChanges& changes_;
};

/// The text a refusal quotes an argument by: "undefined" when missing or null, a text as it is, else compact JSON.
[[nodiscard]] std::string arg_text(const boost::json::value* value);
/// A whole, finite JSON number; none for anything else.
[[nodiscard]] std::optional<double> whole_number(const boost::json::value* value);
/// The transition id a name stands for: an id itself, else a display name in any letter case.
[[nodiscard]] std::optional<std::string> find_transition(std::string_view name);
/// At most 8 display names close to a name that matched none.
[[nodiscard]] std::vector<std::string> close_transitions(std::string_view name);
/// The index of the owner's message the arguments name ("message", from 1), else the one the turn answers.
[[nodiscard]] std::optional<std::size_t> owner_message(const kavro_ai::turn::TurnCtx& turn,
                                                       const std::vector<kavro_core::chats::ChatEvent>& events,
                                                       const boost::json::object& args);

}  // namespace kavro_editor::chat::agent_tools
