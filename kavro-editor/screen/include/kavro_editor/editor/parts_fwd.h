#pragma once
// The narrow parts each panel of the editor screen takes instead of the whole editor state, declared for the
// state's builders (each part is defined in its panel's own header).

namespace kavro_editor::editor {

namespace isolate {
struct Parts;
}
namespace details {
struct MaskParts;
struct Parts;
struct QualityParts;
}  // namespace details
namespace colour {
struct FiltersParts;
struct Parts;
}  // namespace colour
namespace timelines {
struct Parts;
}
namespace timeline {
struct Parts;
}
namespace player_row {
struct Parts;
}
namespace handles {
struct Parts;
}
namespace player {
struct Parts;
}
namespace demos {
struct Demos;
struct Stage;
}  // namespace demos
namespace clip_tools {
struct Parts;
}
struct TransitionsTabParts;
namespace effects {
struct TabParts;
}
namespace audio {
struct Parts;
}
namespace bin_panel {
struct Parts;
}
namespace export_window {
struct Parts;
}
namespace text {
struct TabParts;
}
namespace menus {
struct Parts;
}
namespace view {
struct TopBarParts;
}
namespace keys {
struct Parts;
}
namespace screen_commands {
struct Parts;
}

}  // namespace kavro_editor::editor
