// The assistant's Video page: what a new video starts with (its questions' preselection, the length of its cuts
// and transitions), kept in the preferences that a chat video run reads when it starts (the Voice page is in
// ai_voice_page.cpp).
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "ai_page_widgets.h"
#include "kavro_editor/account/ai_pages.h"
#include "kavro_editor/account/prefs_widgets.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::account::ai_pages {
namespace {

using detail::reset_card;
using ui::Rect;

std::string seconds_text(double s) { return fmt::format("{:.1f} s", s); }

// ---- Video ------------------------------------------------------------------------------------------------------

float format_card(const ui::Ui& ui, const theme::Palette& p, prefs::AiVideo& v, bool& changed, float x, float y,
                  float width) {
    // The intro's height plus a gap of 14 places the rows, and the same sum goes into the returned
    // height. Change both together, or the height no longer matches what was drawn.
    const float intro = widgets::paragraph(ui, "What the chat preselects. Each project keeps its own.",
                                           fonts::sf(400, 12.5f), p.muted, x, y, width);
    prefs_pages::Rows rows(ui, p, x, y + intro + 14, width);
    {
        // The position in this list is what gets kept (0 is 16:9, 1 is 9:16), so reordering it
        // changes the meaning of saved preferences.
        static constexpr std::array<std::string_view, 2> FRAMES = {"16:9", "9:16"};
        const float top = rows.next();
        const auto [h, picked] =
            prefs_pages::choice_row_tip(ui, p, "Frame", "16:9 for YouTube, 9:16 for Shorts and Reels.", "", x, top,
                                        width, FRAMES, v.frame, "ai-frame");
        // A click on the choice already in force is ignored, so changed is raised only for a real
        // edit.
        if (picked && *picked != v.frame) {
            v.frame = static_cast<std::uint32_t>(*picked);
            changed = true;
        }
        rows.end(h, prefs_pages::CHOICE_ROW);
    }
    {
        static constexpr std::array<std::string_view, 2> QUALITIES = {"720p", "1080p \u00b7 Recommended"};
        const float top = rows.next();
        const auto [h, picked] = prefs_pages::choice_row_tip(ui, p, "Quality", "Stock footage and export.", "", x, top,
                                                             width, QUALITIES, v.quality, "ai-quality");
        if (picked && *picked != v.quality) {
            v.quality = static_cast<std::uint32_t>(*picked);
            changed = true;
        }
        rows.end(h, prefs_pages::CHOICE_ROW);
    }
    return intro + 14 + rows.height();
}

// Keeps three rules: shortest is at least 0.5, longest is at most 10, and the two stay at least
// 0.5 apart. The stepper flags and the clamps below spell out the same limits, so they have to
// change together.
float cuts_card(const ui::Ui& ui, const theme::Palette& p, prefs::AiVideo& v, bool& changed, float x, float y,
                float width) {
    const float right = x + width;
    const float h =
        prefs_pages::label_tip(ui, p, "From \u2013 to", "Long parts are split into cuts of this length, on the words.",
                               "", x, y, width * 0.9f);
    // The 1e-6 margins absorb the rounding error of repeated 0.1 steps: a longest of 9.9999999999
    // counts as being at 10 and can't be raised.
    const auto longer = prefs_pages::stepper(ui, p, "Longest cut", seconds_text(v.longest),
                                             v.longest > v.shortest + 0.5 + 1e-6, v.longest < 10 - 1e-6, right, y);
    widgets::text(ui, widgets::CENTER, "to", fonts::sf(400, 12.5f), p.muted, right - 128 - 14, y + 12, 0);
    const auto shorter =
        prefs_pages::stepper(ui, p, "Shortest split length", seconds_text(v.shortest), v.shortest > 0.5 + 1e-6,
                             v.shortest < v.longest - 0.5 - 1e-6, right - 156, y);
    if (longer) {
        // With shortest at 1.5, a longest of 3.0 goes to 2.9 on one step down and can't pass 2.0.
        // std::clamp needs its low bound no higher than its high one, which holds while shortest
        // is at most 9.5.
        v.longest = std::clamp(v.longest + 0.1 * *longer, v.shortest + 0.5, 10.0);
    }
    if (shorter) {
        // Uses the longest that the step above may just have changed, so the gap holds even if
        // both steps came in one frame.
        v.shortest = std::clamp(v.shortest + 0.1 * *shorter, 0.5, v.longest - 0.5);
    }
    if (longer || shorter) {
        // Set before clean(), which returns the struct that replaces v, so the mark is part of
        // what it works on.
        v.cuts_set = true;
        v = v.clean();
        changed = true;
    }
    return std::max(h, prefs_pages::CHOICE_ROW);
}

float transitions_card(const ui::Ui& ui, const theme::Palette& p, prefs::AiVideo& v, bool& changed, float x, float y,
                       float width) {
    prefs_pages::Rows rows(ui, p, x, y, width);
    {
        // Kept by position, like the frame and quality lists: 0 is off.
        static constexpr std::array<std::string_view, 3> BETWEEN = {"Off", "Dissolve", "Fade through black"};
        const float top = rows.next();
        const auto [h, picked] = prefs_pages::choice_row_tip(
            ui, p, "Between lines", "Added where each new line starts. Projects keep their own.", "", x, top, width,
            BETWEEN, v.between, "ai-between");
        if (picked && *picked != v.between) {
            v.between = static_cast<std::uint32_t>(*picked);
            changed = true;
        }
        rows.end(h, prefs_pages::CHOICE_ROW);
    }
    {
        const float top = rows.next();
        const auto step = prefs_pages::stepper(ui, p, "Transition length", seconds_text(v.transition),
                                               v.transition > 0.2 + 1e-6, v.transition < 1.2 - 1e-6, x + width, top);
        if (step) {
            v.transition = std::clamp(v.transition + 0.1 * *step, 0.2, 1.2);
            v = v.clean();
            changed = true;
        }
        rows.end(prefs_pages::label_tip(ui, p, "Length", "How long each transition lasts.", "", x, top, width),
                 prefs_pages::CHOICE_ROW);
    }
    return rows.height();
}

}  // namespace

// Draws one tab's card per frame and writes edits straight into video; out.changed tells the
// caller that something was edited.
PageResult video_page(const ui::Ui& ui, const theme::Palette& p, AiPagesUi& state, prefs::AiVideo& video, float x,
                      float y, float width) {
    PageResult out;
    const float top = y;
    y += prefs_pages::lead(ui, p, "Video", "", x, y, width);
    static constexpr std::array<std::string_view, 3> TABS = {"Format", "Cuts", "Transitions"};
    const auto tabs = widgets::pills(ui, p, TABS, state.video_tab, "ai-video-tabs", x, y);
    // Taken before the switch, so the new tab's card is drawn in the same frame as the click.
    if (tabs.clicked) state.video_tab = static_cast<std::uint8_t>(*tabs.clicked);
    y += 46;
    bool changed = false;
    switch (state.video_tab) {
        case 0:
            y += prefs_pages::group(
                ui, p, "clapperboard", "Format",
                [&](const ui::Ui& u, float cx, float cy, float cw) {
                    return format_card(u, p, video, changed, cx, cy, cw);
                },
                x, y, width);
            break;
        case 1:
            y += prefs_pages::group(
                ui, p, "scissors", "Cuts",
                [&](const ui::Ui& u, float cx, float cy, float cw) {
                    return cuts_card(u, p, video, changed, cx, cy, cw);
                },
                x, y, width);
            break;
        // Covers 2 and also any value past the list, so a stray video_tab still shows a card.
        default:
            y += prefs_pages::group(
                ui, p, "blend", "Transitions",
                [&](const ui::Ui& u, float cx, float cy, float cw) {
                    return transitions_card(u, p, video, changed, cx, cy, cw);
                },
                x, y, width);
            break;
    }
    bool reset = false;
    // This summary is typed out, not read from prefs::AiVideo, so a change to the defaults there
    // needs a change here too.
    y += reset_card(ui, p, "Reset video defaults", "16:9 \u00b7 1080p \u00b7 1.5\u20133.0 s \u00b7 Dissolve 0.5 s",
                    reset, x, y, width);
    if (reset) {
        // Replaces the whole struct, so the settings on the tabs not shown are reset as well. The
        // card above was already drawn with the old values; the new ones show from the next frame.
        video = prefs::AiVideo{};
        changed = true;
        out.act = AiAct::say("Video defaults reset.");
    }
    out.changed = changed;
    out.height = y - top;
    return out;
}

}  // namespace kavro_editor::account::ai_pages
