#pragma once
// The program's built-in manual: a window with a searchable list of topics on the left and the chosen topic on
// the right, its numbered steps and tips, and on some topics buttons that open other windows. Everything it shows
// is built into the program.

#include <cstdint>
#include <map>
#include <optional>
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

/// A numbered badge on a picture, at (x, y) of a space 1600 units wide laid over it (both axes scaled alike).
struct Mark {
    unsigned number = 0;
    float x = 0;
    float y = 0;
};

/// The width of the space marks are placed in.
inline constexpr float MARK_SPACE_WIDTH = 1600;

/// A screenshot of the program built into it: a 1280 × 800 WebP picture, its caption (also its accessibility
/// label) and its badges.
struct Picture {
    std::string_view name;  ///< unique among all pictures; its texture's key
    std::span<const std::uint8_t> bytes;
    std::string_view caption;
    std::vector<Mark> marks;
};

struct Topic {
    std::string_view key;
    std::string_view title;
    std::string_view icon;
    std::string_view lead;
    std::vector<Picture> pictures;
    std::vector<Step> steps;
    std::vector<Link> links;
};

/// The edition's topics, in their order: the editor's sixteen, or Kavro AI's own five.
[[nodiscard]] std::span<const Topic> topics();

/// The topics whose title, lead or a step holds `query` (trimmed, any letter case), as indexes in table order;
/// every topic for an empty query.
[[nodiscard]] std::vector<std::size_t> found(std::string_view query);

/// A step's text with this system's names for its marks: "{Mod}B" reads "Ctrl+B" here, "{Shift}{Mod}Z"
/// "Shift+Ctrl+Z", "{Backspace}" "Backspace", "{Files}" the file manager.
[[nodiscard]] std::string keys_here(std::string_view text);

/// Where a topic's steps go: under each picture that is drawn the steps its marks number (in table order), and
/// after the pictures the rest: tips, and steps that no drawn picture marks (a picture that could not be shown
/// leaves its steps to this list rather than hiding them).
struct StepPlaces {
    std::vector<std::vector<const Step*>> under;  ///< one list per picture of the topic
    std::vector<const Step*> after;
};
[[nodiscard]] StepPlaces place_steps(const Topic& topic, const std::vector<bool>& drawn);

/// The radius of the badges on a picture drawn `width` points wide: 13 at 820 points, kept within 10–15.
[[nodiscard]] float badge_radius(float width);

/// The guide's state for the whole run.
struct GuideUi {
    bool open = false;
    std::string search;  ///< kept while the program runs, also while the guide is closed
    std::size_t topic = 0;
    /// Loaded pictures by name: absent not tried yet, empty when the picture did not decode (not tried again).
    std::map<std::string, std::optional<kavro_editor::ui::Texture>, std::less<>> textures;

    /// Draws `picture` `width` points wide from (x, y) in a 1-point frame of `frame`, with its badges, and records
    /// it for accessibility as an image labelled with its caption; decodes and loads it the first time. Its drawn
    /// height, or none when it cannot be shown.
    std::optional<float> picture(const kavro_editor::ui::Ui& ui, const Picture& picture, kavro_editor::ui::Color frame,
                                 float x, float y, float width);
    /// The picture's texture, decoded and loaded the first time it is asked for; none when it does not decode.
    std::optional<kavro_editor::ui::Texture> texture(const kavro_editor::ui::Ui& ui, const Picture& picture);
};

/// A numbered badge of radius `radius` centred on (cx, cy).
void badge(const kavro_editor::ui::Ui& ui, unsigned number, float cx, float cy, float radius);

/// Draws the open guide over `screen` and carries out what was clicked; Escape closes it. Nothing while it is
/// closed.
void window(app::PageServices& app, GuideUi& state, const kavro_editor::ui::Ui& ui,
            const kavro_editor::ui::Rect& screen);

}  // namespace kavro_editor::guide
