// The export settings form: the right column of the settings view. Name, folder, range and preset rows, then the
// Video, Audio, Captions, Still frame and GIF sections and the done-sound check box. Text fields and check boxes
// change the window directly; drop-down choices go through `apply` once the dialog has drawn the list.
#include <fmt/format.h>
#include <imgui.h>
#include "editor/export_window/form_parts.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "editor/export_window/card.h"
#include "editor/export_window/kit.h"
#include "kavro_core/frames.h"
#include "kavro_core/text.h"
#include "kavro_core/utf8.h"
#include "kavro_editor/editor/export_window.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"

namespace kavro_editor::editor::export_window {

namespace settings = kavro_export::settings;

namespace {

using form_parts::Form;
using form_parts::VALUE;

/// The longest export name and preset name, in characters.
constexpr std::size_t NAME_CHARS = 120;
constexpr std::size_t PRESET_CHARS = 40;

// Keeps a text field within its character limit.
void limit(std::string& text, std::size_t chars) {
    // Counts characters, not bytes, so accented or non-Latin names get the same room as plain
    // ones. Text within the limit is left untouched.
    if (kavro_core::utf8::count(text) > chars) {
        std::size_t at = 0;
        std::size_t n = 0;
        while (at < text.size() && n < chars) {
            // Steps over one lead byte, then over its continuation bytes (those of the form
            // 10xxxxxx), so the cut never splits a character. With a limit of 2, "aéb" stops at
            // byte 3 and becomes "aé".
            ++at;
            while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
            ++n;
        }
        text.resize(at);
    }
}

[[gnu::noinline]] void name_row(const Form& f, float y) {
    f.label("Name", y);
    const ui::Rect box = f.value(y);
    ui::fill_rect(f.ui, box, f.ed.field, 6);
    widgets::text_edit(f.ui, {box.min_x + 8, box.min_y, box.max_x - 8, box.max_y}, f.ui.id_of("ed-ex-name"), f.win.name,
                       fonts::sf(400, 12.5f), f.ed.text_strong, "Export name", false);
    // Runs after the field has taken this frame's input, so an overlong paste is already cut when
    // the frame ends.
    limit(f.win.name, NAME_CHARS);
}

[[gnu::noinline]] void folder_row(const Form& f, float y) {
    f.label("Export to", y);
    const ui::Rect box = f.value(y, 36);
    // A folder's name need not be valid UTF-8, so it is converted before it reaches the hit area
    // and the tooltip.
    const std::string full = kavro_core::utf8::lossy(f.win.folder.string());
    const auto r = widgets::hit(f.ui, box, f.ui.id_of("ed-ex-folder-field"), full, widgets::Sense::Click);
    ui::fill_rect(f.ui, box, f.ed.field, 6);
    icons::paint(f.ui, {box.min_x + 10, box.center_y() - 6.5f, box.min_x + 23, box.center_y() + 6.5f}, "folder",
                 f.ed.text_muted, 13);
    ui::push_clip(f.ui, {box.min_x + 2, box.min_y, box.max_x - 4, box.max_y});
    view::text(f.ui, widgets::LEFT_CENTER, short_path(f.win.folder, 40), 400, f.ed.text, box.min_x + 30, box.center_y(),
               12);
    ui::pop_clip(f.ui);
    if (r.hovered) ui::tooltip(f.ui, full);
    const bool button = view::icon_btn(f.ui, f.ed, {box.max_x + 6, y + 1, box.max_x + 34, y + 29}, "folder-open",
                                       "Change export folder", f.ed.text_muted, 15, true)
                            .clicked;
    // The field and the button ask for the same thing. The folder doesn't change here: the request
    // goes out through `CardOut` and is carried out after drawing.
    if (r.clicked || button) f.out.action = "folder";
}

[[gnu::noinline]] void range_row(const Form& f, float y) {
    f.label("Range", y);
    std::vector<Opt> options;
    options.push_back(
        {"all", "Whole video", fmt::format("{} long", settings::format_duration(f.in.duration)), std::nullopt});
    // The out mark must lie after the in mark: with only one mark set, or both at the same time,
    // the choice isn't offered.
    const bool inout = f.in.mark_in && f.in.mark_out && *f.in.mark_out > *f.in.mark_in;
    if (inout) {
        options.push_back({"inout", fmt::format("In to out ({}\u2013{})", mm_ss(*f.in.mark_in), mm_ss(*f.in.mark_out)),
                           std::nullopt, std::nullopt});
    }
    if (f.win.span) {
        options.push_back(
            {"selection",
             fmt::format("Selected clips ({}\u2013{})", mm_ss(f.win.span->first), mm_ss(f.win.span->second)),
             std::nullopt, std::nullopt});
    }
    const bool each = f.win.spans.size() >= 2;
    if (each) {
        options.push_back(
            {"each", fmt::format("Each selected clip ({} files)", f.win.spans.size()), std::nullopt, std::nullopt});
    }
    // The stored flags count only while their option is offered, tested in the order each,
    // selection, in to out. If `each` is still set but just one clip is selected, the row falls
    // back to the next flag that applies, and at last to the whole video. These tests mirror the
    // ones that added the options, so `current` is always in the list.
    std::string current = "all";
    if (each && f.win.each) {
        current = "each";
    } else if (f.win.span && f.win.selection) {
        current = "selection";
    } else if (inout && f.win.in_out) {
        current = "inout";
    }
    std::string shown;
    for (const auto& o : options) {
        if (o.value == current) shown = o.title;
    }
    f.drop("range", f.value(y), shown, current, std::move(options));
}

// Naming the settings as a new preset: the name's box, Save (or Enter) and Cancel.
void preset_name_row(const Form& f, float y) {
    auto& win = f.win;
    // The 150 kept free on the right holds both buttons exactly: 6 of gap, 68 for Save, 6 of gap
    // and 70 for Cancel.
    const ui::Rect box{f.x + VALUE, y, f.x + f.w - 150, y + 30};
    ui::fill_rect(f.ui, box, f.ed.field, 6);
    const std::uint32_t id = f.ui.id_of("ed-ex-preset-name");
    // Focus is asked for only while the name is empty and nothing else holds the keyboard, so this
    // row doesn't pull the keyboard away from another field in use.
    const bool ask_focus = win.preset_name->empty() && !ui::keyboard_taken();
    const auto edit =
        widgets::text_edit(f.ui, {box.min_x + 8, box.min_y, box.max_x - 8, box.max_y}, id, *win.preset_name,
                           fonts::sf(400, 12.5f), f.ed.text_strong, "Preset name", ask_focus);
    limit(*win.preset_name, PRESET_CHARS);
    if (win.preset_name->empty() && !edit.focused) {
        view::text(f.ui, widgets::LEFT_CENTER, "Preset name", 400, f.ed.text_muted, box.min_x + 8, box.center_y(),
                   12.5f);
    }
    // A name of nothing but spaces, tabs or newlines counts as no name, which disables Save and
    // makes Enter do nothing.
    const bool named = !kavro_core::text::trim_space_tab_newline(*win.preset_name).empty();
    // Enter is recognised as the field losing focus in the frame the key is down. Testing the key
    // alone would also save when Enter was meant for something else, and a field left with Escape
    // is ruled out.
    if (button_icon(f.ui, f.ed, {box.max_x + 6, y, box.max_x + 74, y + 30}, "Save", std::nullopt, true, named) ||
        (named && edit.lost_focus && !edit.escaped && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter)))) {
        f.out.action = "savepreset";
    }
    if (button_icon(f.ui, f.ed, {box.max_x + 80, y, box.max_x + 150, y + 30}, "Cancel", std::nullopt, false, true)) {
        // Emptying the optional is what leaves naming mode: `preset_row` shows its drop-down again
        // from the next frame. It has to stay the last use of the name in this function.
        win.preset_name.reset();
    }
}

// Under the preset row, when the vertical platforms' preset is chosen for a project that is not vertical: the file
// keeps the project's shape, and where to make it vertical. The height it took.
float vertical_note(const Form& f, float y) {
    const auto r = kavro_core::frames::ratio(f.in.frame);
    // A square project gets the note too, since only a height above the width counts as vertical.
    // With the video switched off there is no shape to explain.
    if (!f.win.settings.video || r.height > r.width) return 0;
    const auto [w, h] = video_size(f.win.settings.resolution, f.in.frame);
    const std::string note = fmt::format(
        "The video keeps this project\u2019s {} shape ({}\u00d7{}). To make it vertical, choose 9:16 with the shape "
        "button under the player or in Project settings.",
        f.in.frame, w, h);
    const float x = f.x + VALUE;
    const float height = para(f.ui, note, f.ed.text_muted, x, y, 11.5f, f.w - VALUE);
    widgets::readable(f.ui, {x, y, f.x + f.w, y + height}, note);
    // The 8 is the gap below the note; it is part of the returned height, so the form moves
    // everything after it down by the same amount.
    return height + 8;
}

// The preset row; the height it took beyond the row.
[[gnu::noinline]] float preset_row(const Form& f, float y) {
    f.label("Preset", y);
    auto& win = f.win;
    if (win.preset_name) {
        preset_name_row(f, y);
        return 0;
    }
    std::optional<std::size_t> own;
    // The user's presets are compared before the ready ones and the first match wins. One that
    // holds the same values as a ready preset is therefore shown under the user's name, with its
    // delete button.
    for (std::size_t i = 0; i < win.presets.size() && !own; ++i) {
        if (settings::is_preset(win.settings, win.presets[i].second)) own = i;
    }
    const auto ready = settings::ready_presets();
    // Stays when no preset matches the settings. `current` is then empty, which equals no option's
    // value, so no entry counts as the chosen one.
    std::string shown = "Your own settings";
    std::string current;
    if (own) {
        shown = win.presets[*own].first;
        current = fmt::format("own:{}", *own);
    } else {
        for (const auto& p : ready) {
            if (settings::is_preset(win.settings, kavro_core::json::Value(p.values))) {
                shown = p.label;
                current = fmt::format("ready:{}", p.id);
                break;
            }
        }
    }
    std::vector<Opt> options;
    for (const auto& p : ready) {
        options.push_back({fmt::format("ready:{}", p.id), p.label, std::nullopt, std::nullopt});
    }
    for (std::size_t i = 0; i < win.presets.size(); ++i) {
        // The value carries the position in `win.presets`, not the name, so two presets of the
        // same name stay apart. A value holds only as long as the list keeps its order.
        options.push_back({fmt::format("own:{}", i), win.presets[i].first, "Yours", std::nullopt});
    }
    options.push_back({"save", "Save these settings as a preset\u2026", std::nullopt, std::nullopt});
    // The field gives up 36 on the right only when a preset of the user's is chosen, as room for
    // the delete button.
    const ui::Rect field = f.value(y, own ? 36 : 0);
    f.drop("preset", field, shown, current, std::move(options));
    if (own && view::icon_btn(f.ui, f.ed, {field.max_x + 6, y + 1, field.max_x + 34, y + 29}, "trash-2",
                              "Delete this preset", f.ed.text_muted, 15, true)
                   .clicked) {
        // The list changes at once, and the "presets" action tells the pass that it did. `own`
        // must not be used as an index after this.
        win.presets.erase(win.presets.begin() + static_cast<std::ptrdiff_t>(*own));
        f.out.action = "presets";
    }
    return current == fmt::format("ready:{}", settings::VERTICAL_PRESET) ? vertical_note(f, y + 38) : 0;
}

}  // namespace

float form(const ui::Ui& ui, const Ed& ed, ExportWin& win, const CardIn& in, CardOut& out, float x, float y,
           float width) {
    // `Form` bundles what the rows share, so each row needs only its top. Its width is 12 less
    // than the column's.
    const Form f{ui, ed, win, in, out, x, width - 12};
    const float top = y;
    name_row(f, y);
    folder_row(f, y + 40);
    range_row(f, y + 80);
    // `preset_row` gets its top from the old `y`, before the sum is added. Without a note the form
    // moves on by 166; a note of 28 returns 36 with its gap and makes that 202.
    y += preset_row(f, y + 120) + 120 + 46;
    f.separator(y);
    // Each section takes its top and returns where it ended, so the sections can change height
    // freely, but they must be called in the order they appear.
    y = form_parts::video_section(f, y + 12);
    f.separator(y);
    y = form_parts::audio_section(f, y + 12);
    f.separator(y);
    y = form_parts::captions_section(f, y + 12);
    f.separator(y);
    y = form_parts::still_section(f, y + 12);
    f.separator(y);
    y = form_parts::gif_section(f, y + 12);
    f.separator(y);
    y += 12;
    if (check_enabled(ui, ed, {x, y, x + 240, y + 30}, "Play a sound when done", win.settings.done_sound, false,
                      true)) {
        win.settings.done_sound = !win.settings.done_sound;
    }
    // Turns the final position into a height: 36 for the check box row, less the starting `y`.
    // Rows added below must be counted here, or the reported height falls short of what was drawn.
    return y + 36 - top;
}

}  // namespace kavro_editor::editor::export_window
