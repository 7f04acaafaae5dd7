// The assistant's Picture check page: whether a chat video run checks its stock pictures on this computer, which
// verdicts it places, and how many script lines one picture-plan request asks about; kept in the preferences that
// a run reads when it starts.
#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "kavro_editor/account/ai_pages.h"
#include "kavro_editor/account/prefs_widgets.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/inspector/cards.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::account::ai_pages {
namespace {

// The rows under the switch: shown while the check is on.
float check_rows(const ui::Ui& ui, const theme::Palette& p, prefs::AiCheck& check, const CheckModel& model,
                 bool& changed, float x, float y, float width) {
    prefs_pages::Rows rows(ui, p, x, y, width);
    const float right = x + width;
    {
        static constexpr std::array<std::string_view, 2> TIERS = {"Strong only", "Strong or usable"};
        const float top = rows.next();
        const auto [h, picked] = prefs_pages::choice_row_tip(
            ui, p, "Use pictures that are", "Strong shows the words; Usable is a close match, kept as backup.", "", x,
            top, width, TIERS, check.strong_only ? 0 : 1, "ai-strong");
        if (picked && (*picked == 0) != check.strong_only) {
            check.strong_only = *picked == 0;
            changed = true;
        }
        rows.end(h, prefs_pages::CHOICE_ROW);
    }
    {
        const float top = rows.next();
        const std::string state = model.kept ? fmt::format("Downloaded \u00b7 {}", model.size_text)
                                             : fmt::format("Not on this computer \u00b7 {}", model.size_text);
        const float w = widgets::text_width(ui, state, fonts::sf(510, 12.5f));
        widgets::text(ui, widgets::LEFT_CENTER, state, fonts::sf(510, 12.5f), p.muted, right - w, top + 12, 0);
        widgets::readable(ui, {right - w, top + 4, right, top + 20}, fmt::format("Picture filter model: {}", state));
        float h = prefs_pages::label_tip(ui, p, "Picture filter model",
                                         "SigLIP \u00b7 drops pictures with no subject (bokeh, flares, blank boards)",
                                         "", x, top, width - w - 16);
        if (!model.kept && !model.where.empty()) {
            h += 6 + widgets::paragraph(ui, model.where, fonts::sf(400, 12), p.muted, x, top + h + 6, width);
        }
        rows.end(h, prefs_pages::CHOICE_ROW);
    }
    {
        const float top = rows.next();
        const std::uint32_t n = check.parts_per_request;
        const auto step =
            prefs_pages::stepper(ui, p, "Parts per request", std::to_string(n), n > 1, n < 12, right, top);
        widgets::readable(ui, {right - 96, top, right - 32, top + 24}, fmt::format("Parts per request: {}", n));
        if (step) {
            check.parts_per_request = std::clamp<std::uint32_t>(*step < 0 ? n - 1 : n + 1, 1, 12);
            changed = true;
        }
        rows.end(prefs_pages::label_tip(ui, p, "Parts per request",
                                        "More is faster; fewer is easier on a free tier (1\u201312).", "", x, top,
                                        width - 140),
                 prefs_pages::CHOICE_ROW);
    }
    return rows.height();
}

}  // namespace

PageResult check_page(const ui::Ui& ui, const theme::Palette& p, prefs::AiCheck& check, const CheckModel& model,
                      float x, float y, float width) {
    PageResult out;
    bool changed = false;
    out.height = prefs_pages::group(
        ui, p, "scan-eye", "Picture check",
        [&](const ui::Ui& u, float cx, float cy, float cw) {
            const float h = prefs_pages::label_tip(
                u, p, "Check pictures with AI", "Off: cuts take the best word match, in the stock sites\u2019 order.",
                "", cx, cy, cw - 60);
            if (prefs_pages::toggle(u, p, "Check pictures with AI", check.on, cx + cw, cy)) {
                check.on = !check.on;
                changed = true;
            }
            const float row = std::max(h, prefs_pages::SWITCH_ROW);
            const bool open = check.on;
            const float section = inspector::cards::smooth(
                u, "ai-check-rows", "", cx, cy + row + 14, cw, [&](const ui::Ui& su, float sx, float sy, float sw) {
                    return open ? check_rows(su, p, check, model, changed, sx, sy, sw) : 0.0f;
                });
            // The rows' gap comes and goes with them, so a closed section leaves the card as tall as its switch.
            return row + std::min(section, 14.0f) + section;
        },
        x, y, width);
    out.changed = changed;
    return out;
}

}  // namespace kavro_editor::account::ai_pages
