#pragma once
// The command table: every command a person can give the open project by key, menu, palette or toolbar is one row
// — an id, its label, whether it can run now and what running it does — looked up by id, never a chain of id
// comparisons. The session registers the editing commands (`add_editing`); the screen adds the commands that
// need it (play, panels, windows) and the application its own (new project, settings, about …) with closures over
// their own state. A command either did its work or is refused with the one sentence the person sees.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <tl/expected.hpp>

#include "kavro_editor/editor/edit/step.h"
#include "kavro_editor/editor/menu_target.h"

namespace kavro_editor::editor {
class Session;
}

namespace kavro_editor::editor::commands {

/// Why a command did nothing, as one plain sentence for the person ("Freeze frame: not in this build yet.").
struct CommandError {
    std::string sentence;

    bool operator==(const CommandError&) const = default;
    friend bool operator==(const CommandError& e, std::string_view s) { return e.sentence == s; }
    friend std::ostream& operator<<(std::ostream& out, const CommandError& e) { return out << e.sentence; }
};

/// What a command that did its work came to: the text for the system clipboard (copy and cut), and the last
/// sentence the session said while it ran (empty: none).
struct Done {
    std::optional<std::string> clipboard;
    std::string said;
};

/// What one run is given: the toolkit's clock of this frame in seconds (a menu opened by key ignores presses
/// older than it), the argument of a menu row's id after its first ":" ("closeGap:3" → "3"; empty: none), and
/// the clip a context menu was opened for when the run comes from one (null otherwise; it outlives the run).
struct Args {
    double now = 0;
    std::string_view tail;
    const menus::MenuTarget* target = nullptr;
};

using Result = tl::expected<Done, CommandError>;

/// The refusals of undo and redo when the history holds no step to move.
inline constexpr std::string_view NOTHING_TO_UNDO = "There\u2019s nothing to undo.";
inline constexpr std::string_view NOTHING_TO_REDO = "There\u2019s nothing to redo.";

/// The sentence of a command whose window or tool is not in this build ("Freeze frame: not in this build yet.").
[[nodiscard]] std::string not_built(std::string_view label);

/// The run of a command on the open project.
using SessionRun = std::function<Result(Session&, const Args&)>;
/// The run of a command that needs no open project (the application's: new project, settings, about …).
using AppRun = std::function<Result(const Args&)>;

/// One row of the table. `enabled` empty: the command may always run.
struct Command {
    std::string id;
    std::string label;
    std::function<bool(const Session&)> enabled;
    std::variant<SessionRun, AppRun> run;

    /// Whether the row runs without an open project.
    [[nodiscard]] bool needs_no_session() const { return std::holds_alternative<AppRun>(run); }
};

/// A menu id split at its first ":" into the command's id and its argument ("new:9:16" → "new", "9:16").
[[nodiscard]] std::pair<std::string_view, std::string_view> head_and_tail(std::string_view id);

class Table {
  public:
    /// Adds `command`, replacing the row with its id when there is one.
    void add(Command command);
    /// The row of `id`, or null when the table has none.
    [[nodiscard]] const Command* find(std::string_view id) const;
    /// Whether command `id` may run on `session` now: false without such a row, true for a row that is always on.
    [[nodiscard]] bool enabled(const Session& session, std::string_view id) const;
    /// Every row, in the order added.
    [[nodiscard]] std::span<const Command> all() const { return rows_; }
    /// Runs command `id` on `session`: refused with "There is no action \"{id}\"." when the table has no such row.
    /// A run that did its work carries the last sentence the session said meanwhile. While a step is being made on
    /// a job (`Session::step_under_way`), a row that may edit (all but playing, the player's view, the panels and
    /// copying) waits for it and runs once it lands (`Session::after_step`), with no menu target; its result is then
    /// an empty `Done`.
    Result run(Session& session, std::string_view id, const Args& args = {}) const;
    /// Runs command `id` with no project open: a row that needs none runs, a row of the open project is refused
    /// with "No project is open in the editor.", an id without a row as `run` refuses it.
    Result run_without_session(std::string_view id, const Args& args = {}) const;

  private:
    std::vector<Command> rows_;
};

/// The shown labels of the keys bound to command `id` in the keymap in force, first key first, each as
/// `keymap::combo_label` (the one function every shown key goes through) writes it for this desktop.
[[nodiscard]] std::vector<std::string> key_labels(std::string_view id);

/// A menu argument read as a whole number ("3"); none for anything else.
[[nodiscard]] std::optional<std::uint64_t> whole_arg(std::string_view text);
/// A menu argument read as seconds ("0.5"); none for anything else.
[[nodiscard]] std::optional<double> seconds_arg(std::string_view text);

/// The run of a command whose session call answers whether it did its work: refused with what the session said
/// meanwhile, or "{label}: there was nothing to act on." when it said nothing.
[[nodiscard]] Result checked(Session& session, std::size_t said_before, std::string_view label, bool worked);

/// An edit step as the result of the call that made it: done when it was installed, else refused with what was said
/// while it ran (a locked track) or with nothing to say (nothing changed, a lyric project).
[[nodiscard]] inline Result result_of(edit::Stepped step) {
    if (step) {
        return Done{};
    }
    return tl::make_unexpected(CommandError{std::move(step.refusal)});
}

/// Registers the session's editing commands (undo, split, delete, clipboard, selection, markers …) into `table`.
void add_editing(Table& table);

}  // namespace kavro_editor::editor::commands
