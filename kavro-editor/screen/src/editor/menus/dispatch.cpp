// Running the row chosen in the context menu: the id's head names the command, its tail carries the arguments
// ("closeGap:3", "deleteMarkersIn:0.5:3"). Every change is one undo step of the command it runs.
#include "editor/menus/facts.h"
#include "kavro_editor/editor/menus.h"
#include "kavro_editor/editor/session.h"

namespace kavro_editor::editor::menus {

std::optional<details::Target> clip_of(const MenuTarget& target) {
    if (target.kind == MenuTarget::Kind::Cut) {
        return details::Cut{target.index};
    }
    if (target.kind == MenuTarget::Kind::Layer) {
        return details::Layer{target.id};
    }
    return std::nullopt;
}

std::optional<MenuAsk> run(const Parts& parts, const MenuTarget& target, std::string_view id) {
    const auto [head, tail] = commands::head_and_tail(id);
    if (head == "replace") {
        if (const auto clip = clip_of(target)) {
            return Replace{*clip};
        }
        return std::nullopt;
    }
    if (head == "exportClips") {
        return ExportSelection{};
    }
    // Every other row runs from the command table, with the id's tail as its argument and the menu's target.
    (void)parts.commands.run(parts.session, head, {0, tail, &target});
    return std::nullopt;
}

std::optional<std::string> detail::export_why(const Parts&) { return std::nullopt; }

std::optional<std::string> detail::reverse_why(const Parts& parts) {
    return parts.reverse ? std::optional<std::string>(speed_tab::REVERSE_BUSY) : std::nullopt;
}

void serve(const Parts& parts, const MenuAsk& ask) {
    if (const auto* replace = std::get_if<Replace>(&ask)) {
        parts.replace_request = replace->target;
    } else {
        parts.export_selection_request = true;
    }
}

}  // namespace kavro_editor::editor::menus
