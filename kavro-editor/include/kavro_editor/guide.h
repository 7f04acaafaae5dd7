#pragma once
// The program's built-in manual: a window with a searchable list of topics on the left and the chosen topic on
// the right, its numbered steps and tips, and on some topics buttons that open other windows. Everything it shows
// is built into the program.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kavro_editor/theme.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::app {
class PageServices;
}

namespace kavro_editor::guide {

/// What a topic's button opens.
enum class GuideAction : std::uint8_t { Check = 0, Shortcuts = 1, Feedback = 2, WhatsNew = 3 };

/// One step; `number` 0 is an unnumbered tip.
struct Step {
    std::uint8_t number = 0;
    std::string_view text;
};

struct Link {
    GuideAction action = GuideAction::Check;
    std::string_view label;
};

struct Topic {
    std::string_view key;
    std::string_view title;
    std::string_view icon;
    std::string_view lead;
    std::vector<Step> steps;
    std::vector<Link> links;
};

/// The sixteen topics, in their order.
[[nodiscard]] std::span<const Topic> topics();

/// The topics whose title, lead or a step holds `query` (trimmed, any letter case), as indexes in table order;
/// every topic for an empty query.
[[nodiscard]] std::vector<std::size_t> found(std::string_view query);

/// A step's text with this system's names for its marks: "{Mod}B" reads "Ctrl+B" here, "{Shift}{Mod}Z"
/// "Shift+Ctrl+Z", "{Backspace}" "Backspace", "{Files}" the file manager.
[[nodiscard]] std::string keys_here(std::string_view text);

/// The guide's state for the whole run.
struct GuideUi {
    bool open = false;
    std::string search;  ///< kept while the program runs, also while the guide is closed
    std::size_t topic = 0;
};

/// A numbered badge of radius `radius` centred on (cx, cy).
void badge(const kavro_editor::ui::Ui& ui, unsigned number, float cx, float cy, float radius);

/// Draws the open guide over `screen` and carries out what was clicked; Escape closes it. Nothing while it is
/// closed.
void window(app::PageServices& app, GuideUi& state, const kavro_editor::ui::Ui& ui,
            const kavro_editor::ui::Rect& screen);

}  // namespace kavro_editor::guide
