// Running the row chosen in the context menu: the id's head names the operation, its tail carries the arguments
// ("closeGap:3", "deleteMarkersIn:0.5:3"). Every change is one undo step of the operation it calls.
#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <limits>

#include "editor/menus/facts.h"
#include "kavro_core/json.h"
#include "kavro_editor/editor/menus.h"

namespace kavro_editor::editor::menus {
namespace {

using Kind = MenuTarget::Kind;
using kavro_core::edits::layers::ArrangeStep;

std::optional<std::uint64_t> whole(std::string_view text) { return commands::whole_arg(text); }

std::optional<details::Target> clip_of(const MenuTarget& target) {
    if (target.kind == Kind::Cut) {
        return details::Cut{target.index};
    }
    if (target.kind == Kind::Layer) {
        return details::Layer{target.id};
    }
    return std::nullopt;
}

void remove_picked_transitions(EditorState& state) {
    const auto cuts = state.editing.pick.cuts();
    state.edit(fmt::format("Removed the transitions of {} cuts", cuts.size()), [cuts](Snapshot s) {
        for (const std::uint64_t i : cuts) {
            if (i < s.items.size() && s.items[i].extra.contains("transitionIn")) {
                s.items.edit(i).extra.erase("transitionIn");
            }
        }
        return s;
    });
}

void remove_every_transition(EditorState& state) {
    if (state.edit("Removed all transitions", [](Snapshot s) {
            for (std::size_t i = 0; i < s.items.size(); ++i) {
                if (s.items[i].extra.contains("transitionIn")) {
                    s.items.edit(i).extra.erase("transitionIn");
                }
            }
            return s;
        })) {
        state.say("Removed all transitions");
    }
}

void clear_beats(EditorState& state, const std::string& id) {
    state.edit("Cleared beats", [id](Snapshot s) {
        for (std::size_t i = 0; i < s.music.size(); ++i) {
            if (s.music[i].id == id) {
                auto& clip = s.music.edit(i);
                clip.beats.reset();
                clip.beat_every.reset();
            }
        }
        return s;
    });
}

// Plays the project around a cut, from a second before it.
void play_around(EditorState& state, std::uint64_t index) {
    const auto& cuts = state.doc.project.items;
    if (index >= cuts.size()) {
        return;
    }
    state.stop();
    state.seek(std::max(cuts[index].start - 1, 0.0));
    state.play();
}

void reveal(EditorState& state, const MenuTarget& target) {
    std::optional<std::filesystem::path> file;
    if (target.kind == Kind::Music) {
        file = state.own_music_file_of(target.id);
    } else if (const auto clip = clip_of(target)) {
        file = state.own_file_of(*clip);
    }
    if (file) {
        state.reveal_request = std::move(*file);
    }
}

// The rows only the context menus have, which need the menu's target; false when the head is none of them.
bool run_arranging(EditorState& state, const MenuTarget& target, std::string_view head, std::string_view tail) {
    if (head == "removeTransitions") {
        remove_picked_transitions(state);
    } else if (head == "removeAllTransitions") {
        remove_every_transition(state);
    } else if (head == "playAround") {
        if (const auto n = whole(tail)) {
            play_around(state, *n);
        }
    } else if (head == "clearBeats") {
        if (target.kind == Kind::Music) {
            clear_beats(state, target.id);
        }
    } else if (head == "revealFile" || head == "revealMusic") {
        reveal(state, target);
    } else if (head == "editCaptions") {
        if (target.kind == Kind::Caption) {
            state.editing.pick = Pick{};
            state.editing.pick.caption_row = target.index;
        }
    } else {
        return false;
    }
    return true;
}

}  // namespace

std::optional<MenuAsk> run(EditorState& state, const MenuTarget& target, std::string_view id) {
    const auto colon = id.find(':');
    const std::string_view head = id.substr(0, colon);
    const std::string_view tail = colon == std::string_view::npos ? std::string_view() : id.substr(colon + 1);
    if (head == "replace") {
        if (const auto clip = clip_of(target)) {
            return Replace{*clip};
        }
        return std::nullopt;
    }
    if (head == "exportClips") {
        return ExportSelection{};
    }
    // The editing commands every menu shares run from the command table, with the id's tail as their argument.
    if (state.command_table.find(head) != nullptr) {
        (void)state.command_table.run(state, head, {0, tail});
    } else {
        (void)run_arranging(state, target, head, tail);
    }
    return std::nullopt;
}

std::optional<std::string> detail::export_why(const EditorState&) { return std::nullopt; }

void serve(EditorState& state, const MenuAsk& ask) {
    if (const auto* replace = std::get_if<Replace>(&ask)) {
        state.replace_request = replace->target;
    } else {
        state.export_selection_request = true;
    }
}

}  // namespace kavro_editor::editor::menus
