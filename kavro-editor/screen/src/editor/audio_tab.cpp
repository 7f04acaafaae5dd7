// The Audio tab: it reads every sound of the project's bin and adds them through the session.
#include "kavro_editor/editor/audio_tab.h"

#include <fmt/format.h>

#include "kavro_editor/editor/bin_view.h"
#include "kavro_editor/editor/commands.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor {
namespace {

// "3:05" for a length in seconds.
std::string length_text(double seconds) {
    const auto s = static_cast<long long>(std::max(seconds, 0.0) + 0.5);
    return fmt::format("{}:{:02}", s / 60, s % 60);
}

}  // namespace

void audio_tab(const Services& host, const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, EditorState& state) {
    const float x = rect.min_x + 14;
    const float w = rect.width() - 28;
    float y = rect.min_y + 12;
    widgets::text(ui, widgets::LEFT_CENTER, "Audio", fonts::sf(590, 14), ed.text_strong, x, y + 10, w);
    y += 30;
    // The search of the free services needs the network: the box says so instead of taking words it cannot use.
    ui::fill_rect(ui, {x, y, x + w, y + 30}, ed.field, 8);
    widgets::text(ui, widgets::LEFT_CENTER, "Search music and sounds", fonts::sf(400, 12), ed.text_disabled, x + 12,
                  y + 15, w - 24);
    y += 36;
    y += widgets::paragraph(ui, AUDIO_SEARCH_LATER, fonts::sf(400, 11.5f), ed.text_muted, x, y, w) + 12;

    const float half = (w - 8) / 2;
    if (view::btn(ui, ed, {x, y, x + half, y + 30}, "Import music", "upload", "audio-import").clicked) {
        host.project.import_dialog();
    }
    if (view::btn(ui, ed, {x + half + 8, y, x + w, y + 30}, "Sound of a video", "film", "audio-from-video").clicked) {
        state.say(commands::not_built("Sound of a video"));
    }
    y += 44;

    widgets::text(ui, widgets::LEFT_CENTER, "Your music", fonts::sf(590, 12.5f), ed.text_strong, x, y + 9, w);
    y += 26;
    const auto scroll = ui::begin_scroll(ui, "audio-yours", {rect.min_x, y, rect.max_x, rect.max_y});
    float row = scroll.top;
    std::size_t shown = 0;
    // Every sound of the bin, whatever folder and filter the bin has open.
    for (const auto& item : bin_view::bin_sounds(state.doc.project.extra, state.bin)) {
        const auto* sound = std::get_if<kavro_core::json::Object>(&item.source);
        if (sound == nullptr) continue;
        ++shown;
        widgets::text(scroll.ui, widgets::LEFT_CENTER, item.title, fonts::sf(510, 12), ed.text, x, row + 14, w - 130);
        widgets::text(scroll.ui, widgets::LEFT_CENTER, length_text(item.duration), fonts::sf(400, 11.5f), ed.text_muted,
                      x + w - 120, row + 14, 40);
        const std::string name = fmt::format("audio-add-{}", item.id);
        if (view::btn(scroll.ui, ed, {x + w - 70, row, x + w, row + 28}, "Add", "plus", name).clicked) {
            (void)state.add_sound(*sound, std::nullopt, state.playhead);
        }
        row += 34;
    }
    if (shown == 0) {
        row += widgets::paragraph(scroll.ui, "Songs and sounds you import show here, ready to add at the playhead.",
                                  fonts::sf(400, 11.5f), ed.text_muted, x, row, w);
    }
    ui::end_scroll(row - scroll.top + 12);
}

}  // namespace kavro_editor::editor
