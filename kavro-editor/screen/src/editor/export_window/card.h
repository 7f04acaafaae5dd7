// The export card's views and what the per-frame pass hands them: the settings view with its form, the running
// view and the finished view. Each draws inside the card's frame and asks for larger actions through `CardOut`.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/export_window/kit.h"
#include "kavro_editor/editor/export_win.h"

namespace kavro_editor::editor::export_window {

/// What the card needs to know about the project each frame.
struct CardIn {
    double duration = 0;
    std::string frame;
    std::size_t markers = 0;
    bool captions = false;  ///< the project has captions to export
    std::optional<double> mark_in;
    std::optional<double> mark_out;
    std::vector<std::string> rows;  ///< the rows an export leaves out, as `rows_left_out` says them
};

/// What the card asked for while drawing; the pass carries it out afterwards.
struct CardOut {
    std::optional<std::string> action;
    std::optional<std::filesystem::path> reveal;
    std::vector<Select> pending;
};

/// The seconds an export of the window's range lasts, on the export's frame grid.
[[nodiscard]] double export_seconds(const ExportWin& win, const CardIn& in);
/// "up to {} MB" / "up to {} GB" of an estimate in bytes: the most the files take at the chosen bit rate.
[[nodiscard]] std::string estimate_text(std::uint64_t bytes);
/// The still count of the settings: 0 off, the markers for "markers", else 1.
[[nodiscard]] std::size_t stills_of(const ExportSettings& s, std::size_t markers);
/// The files of a result in the order the finished view lists them; the first is the one "reveal" shows.
[[nodiscard]] std::vector<std::filesystem::path> result_list(const ExportResult& r);

/// Whether `key` was pressed this frame, by ImGui or as the window's key named `name`.
[[nodiscard]] bool key_pressed(const ui::Ui& ui, ImGuiKey key, std::string_view name);
/// The settings view's left column inside `card`: the preview, its cover slider, the files it writes and the
/// last export's outcome.
void settings_left(const ui::Ui& ui, const Ed& ed, const ui::Rect& card, ExportWin& win, const CardIn& in);
/// The settings view's right column: the form, scrolled within the card above its footer.
void settings_right(const ui::Ui& ui, const Ed& ed, const ui::Rect& card, ExportWin& win, const CardIn& in,
                    CardOut& out);
/// The settings view's footer: the estimate and free space, Cancel and Export.
void settings_footer(const ui::Ui& ui, const Ed& ed, const ui::Rect& card, ExportWin& win, const CardIn& in,
                     CardOut& out);
/// The settings form in the right column; returns the height it used.
float form(const ui::Ui& ui, const Ed& ed, ExportWin& win, const CardIn& in, CardOut& out, float x, float y,
           float width);
/// The running view inside `card` (its own size, see `running_height`).
void running_view(const ui::Ui& ui, const Ed& ed, const ui::Rect& card, ExportWin& win, const CardIn& in, CardOut& out);
/// The height of the running card for the window's run and frame shape.
[[nodiscard]] float running_height(const Running& run, std::string_view frame);
/// The finished view inside `card`.
void finished_view(const ui::Ui& ui, const Ed& ed, const ui::Rect& card, ExportWin& win, const CardIn& in,
                   CardOut& out);

}  // namespace kavro_editor::editor::export_window
