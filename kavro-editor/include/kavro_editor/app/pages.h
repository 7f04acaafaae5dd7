#pragma once
// The application's pages and the frame every page outside the editor is drawn in.

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

#include "kavro_editor/ui.h"

namespace kavro_editor::app {

namespace page {
struct Home {
    bool operator==(const Home&) const = default;
};
struct Templates {
    bool operator==(const Templates&) const = default;
};
struct Projects {
    bool operator==(const Projects&) const = default;
};
struct Project {
    std::string id;
    bool operator==(const Project&) const = default;
};
}  // namespace page
using Page = std::variant<page::Home, page::Templates, page::Projects, page::Project>;
/// The page's name for crash reports ("/", "/templates", "/projects", "/project").
[[nodiscard]] std::string_view page_name(const Page& page);

/// Frame layout of a page, in points.
inline constexpr float DRAG_STRIP_HEIGHT = 28;
inline constexpr float TOP_BAR_HEIGHT = 64;
inline constexpr float RAIL_WIDTH = 84;
struct PageLayout {
    ui::Rect drag_strip;
    ui::Rect top_bar;
    ui::Rect rail;
    ui::Rect page;
};
[[nodiscard]] PageLayout page_layout(const ui::Rect& content);

/// The status text of a job adding files: "Adding 1 file…", "Adding {n} files…".
[[nodiscard]] std::string adding(std::size_t files);

/// How long the home lists stay before the frame loop reads them again.
inline constexpr std::chrono::seconds REFRESH_EVERY{3};

}  // namespace kavro_editor::app
