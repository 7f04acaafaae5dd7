// The command table: rows looked up by id, the run that fills in what the session said, and the shown keys.
#include <fmt/format.h>

#include <algorithm>
#include <charconv>

#include "kavro_editor/editor/commands.h"
#include "kavro_editor/editor/keymap.h"
#include "kavro_editor/editor/session.h"

namespace kavro_editor::editor::commands {

void Table::add(Command command) {
    const auto same = std::find_if(rows_.begin(), rows_.end(), [&](const Command& c) { return c.id == command.id; });
    if (same != rows_.end()) {
        *same = std::move(command);
    } else {
        rows_.push_back(std::move(command));
    }
}

const Command* Table::find(std::string_view id) const {
    const auto row = std::find_if(rows_.begin(), rows_.end(), [&](const Command& c) { return c.id == id; });
    return row == rows_.end() ? nullptr : &*row;
}

bool Table::enabled(const Session& session, std::string_view id) const {
    const Command* command = find(id);
    return command != nullptr && (!command->enabled || command->enabled(session));
}

namespace {

// Whether row `id` may run while a step is being made on a job: playing, the player's view, the panels and
// copying touch no document, so they need not wait for it; every other row may edit, and waits.
bool runs_during_step(std::string_view id) {
    if (id == "copy" || id == "copyAttrs" || id == "find") return true;
    const auto* def = keymap::def(id);
    return def != nullptr && (def->group == 0 || def->group == 5 || def->group == 6);
}

}  // namespace

Result Table::run(Session& session, std::string_view id, const Args& args) const {
    const Command* command = find(id);
    if (command == nullptr) {
        return tl::make_unexpected(CommandError{fmt::format("There is no action \"{}\".", id)});
    }
    if (const auto* free = std::get_if<AppRun>(&command->run)) {
        return (*free)(args);
    }
    if (session.step_under_way() && !runs_during_step(id)) {
        // Ctrl+Z pressed while a freeze reads its frame undoes the freeze once it lands, not the step before it.
        // The menu a run came from is gone by then: the row runs on what the session picks.
        session.after_step([this, id = std::string(id), tail = std::string(args.tail), now = args.now](Session& s) {
            (void)run(s, id, {now, tail, nullptr});
        });
        return Done{};
    }
    const std::size_t said_before = session.messages.size();
    Result result = std::get<SessionRun>(command->run)(session, args);
    if (result && session.messages.size() > said_before) {
        result->said = session.messages.back();
    }
    return result;
}

Result Table::run_without_session(std::string_view id, const Args& args) const {
    const Command* command = find(id);
    if (command == nullptr) {
        return tl::make_unexpected(CommandError{fmt::format("There is no action \"{}\".", id)});
    }
    if (const auto* free = std::get_if<AppRun>(&command->run)) {
        return (*free)(args);
    }
    return tl::make_unexpected(CommandError{"No project is open in the editor."});
}

std::string not_built(std::string_view label) { return fmt::format("{}: not in this build yet.", label); }

std::pair<std::string_view, std::string_view> head_and_tail(std::string_view id) {
    const auto colon = id.find(':');
    if (colon == std::string_view::npos) {
        return {id, {}};
    }
    return {id.substr(0, colon), id.substr(colon + 1)};
}

std::vector<std::string> key_labels(std::string_view id) {
    std::vector<std::string> out;
    for (const std::string& combo : keymap::current().keys_of(id)) {
        out.push_back(keymap::combo_label(combo));
    }
    return out;
}

Result checked(Session& session, std::size_t said_before, std::string_view label, bool worked) {
    if (worked) {
        return Done{};
    }
    if (session.messages.size() > said_before) {
        return tl::make_unexpected(CommandError{session.messages.back()});
    }
    return tl::make_unexpected(CommandError{fmt::format("{}: there was nothing to act on.", label)});
}

std::optional<std::uint64_t> whole_arg(std::string_view text) {
    std::uint64_t n = 0;
    const auto done = std::from_chars(text.data(), text.data() + text.size(), n);
    if (done.ec != std::errc{} || done.ptr != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return n;
}

std::optional<double> seconds_arg(std::string_view text) {
    double v = 0;
    const auto done = std::from_chars(text.data(), text.data() + text.size(), v);
    if (done.ec != std::errc{} || done.ptr != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return v;
}

}  // namespace kavro_editor::editor::commands
