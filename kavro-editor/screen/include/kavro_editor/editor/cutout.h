#pragma once
// Background cut-out: a clip keeps the person in it and clears the rest of the picture, by the on-device segmenter
// ("Fast") or the larger matting network ("Better"). The section writes the clip's "cutout" value (true for Fast,
// "better" for Better, absent when off); the frame sources of the player and the export do the cut-out.

#include <filesystem>
#include <optional>
#include <string_view>

#include "kavro_core/json.h"
#include "kavro_editor/editor/cutout_ui.h"
#include "kavro_editor/editor/panels.h"
#include "kavro_editor/editor/target.h"

namespace kavro_editor::ui {
class Ui;
}

namespace kavro_editor::editor {
class Session;
namespace tokens {
struct Ed;
}
}  // namespace kavro_editor::editor

namespace kavro_editor::editor::cutout {

/// The switch's label on a clip's Picture page.
inline constexpr std::string_view CLIP_LABEL = "Keep the person (AI)";
/// The better network's size as the Download button gives it.
inline constexpr unsigned BETTER_MB = 25;

/// Makes the person cut-out of clips that ask for it work in the player and the export: the segmenter's network
/// and, when downloaded, the better matting network, from `data_folder`'s models folder. The cut-out function goes
/// to the renderer once per process.
void install_models(const std::filesystem::path& data_folder);

/// The cut-out mode of a clip's values: 0 off, 1 Fast, 2 Better.
[[nodiscard]] int mode_of(const kavro_core::json::Object& values);

/// Whether the better matting network `cui` uses is kept on this computer, its marker vouching for it (none
/// without a data folder).
[[nodiscard]] bool better_here(const std::optional<std::filesystem::path>& data_folder, const CutoutUi& cui);

/// Starts the better matting network's download on a worker of its own, unless one runs or there is no data folder;
/// `collect` takes its progress and its end.
void start_download(CutoutUi& cui, const std::optional<std::filesystem::path>& data_folder);

/// Once a frame on the UI thread: the running download's progress; once it has kept the file, installs it, makes
/// frames cut out again with it and says "The better cut-out is ready"; a failure is shown with "Try again", a stop
/// ends quietly.
void collect(Session& session, CutoutUi& cui);

/// Draws the section (the switch, the Fast / Better choice, the better network's status) at (x, y), `width` wide,
/// and applies what the user did; gives the height used.
float section(const ui::Ui& ui, const tokens::Ed& ed, Session& session, CutoutUi& cui,
              const std::optional<std::filesystem::path>& data_folder, const details::Target& target,
              const kavro_core::json::Object& values, std::string_view label, float x, float y, float width);

}  // namespace kavro_editor::editor::cutout
