// The assistant's Usage page: the owner's ChatGPT and Claude limits, the same readings the chat sidebar shows,
// with a Refresh that reads them again.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "kavro_editor/account/ai_pages.h"
#include "kavro_editor/account/prefs_widgets.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::account::ai_pages {
namespace {

using ui::Rect;

// Only a first letter from a to z is changed, so empty text, digits and text that opens with a
// multi-byte character come back as they were.
std::string capitalised(std::string_view text) {
    std::string out(text);
    if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
    return out;
}

// Appends one row per limit, in the order given, and nothing for an empty list. row.percent is set
// only when the limit has a figure; usage_lead skips rows without it and usage_page draws no bar
// for them.
void add_rows(std::vector<UsageRow>& out, std::string_view brand, std::string_view service,
              const std::vector<chat::live::Limit>& limits, Figures figures) {
    for (const auto& l : limits) {
        UsageRow row;
        row.brand = brand;
        // A limit with neither a figure nor a note counts as unread: its row carries the bare
        // service name and leaves the window to the detail.
        const bool read = l.used || !l.note.empty();
        row.name = read ? fmt::format("{} \u00b7 {}", service, l.window == "Week" ? "this week" : l.window)
                        : std::string(service);
        if (figures == Figures::Samples) row.name += " \u00b7 sample";
        row.detail = !l.note.empty() ? capitalised(l.note) : l.window;
        if (l.used) {
            // used is a fraction: 0.426 becomes 42.6 and reads "43% used". The clamp holds 1.2 at
            // 100, which reads "Limit reached".
            const double percent = std::clamp(static_cast<double>(*l.used) * 100, 0.0, 100.0);
            row.percent = percent;
            row.value = percent >= 100 ? "Limit reached" : fmt::format("{}% used", std::lround(percent));
        } else {
            row.value = l.note == "OK" ? "Within the limit" : "\u2014";
            // Replaces the bare "OK" that the note put in the detail a few lines up.
            if (l.note == "OK") row.detail = "Within the limit";
        }
        out.push_back(std::move(row));
    }
}

// The higher threshold has to be tested first. Both are inclusive, so 80 takes the first colour,
// 79.9 the second and 49.9 the accent.
ui::Color bar_colour(const theme::Palette& p, double percent) {
    if (percent >= 80) return {244, 63, 94, 255};
    if (percent >= 50) return {245, 158, 11, 255};
    return p.accent;
}

}  // namespace

std::vector<UsageRow> usage_rows(const std::vector<chat::live::Limit>& chatgpt,
                                 const std::vector<chat::live::Limit>& claude, Figures figures) {
    std::vector<UsageRow> out;
    add_rows(out, "openai", "ChatGPT", chatgpt, figures);
    add_rows(out, "claude", "Claude", claude, figures);
    return out;
}

std::string usage_lead(const std::vector<UsageRow>& rows, Figures figures) {
    if (figures == Figures::Samples) return std::string(USAGE_SAMPLE);
    const UsageRow* tightest = nullptr;
    for (const auto& r : rows) {
        // The strict comparison keeps the earlier row on a tie, so ChatGPT is named before Claude
        // at equal figures.
        if (r.percent && (tightest == nullptr || *r.percent > *tightest->percent)) tightest = &r;
    }
    if (tightest == nullptr) return std::string(USAGE_UNREAD);
    // Rounds the used share first, as the row does, so the two figures add up to 100: 42.6 gives
    // "43% used" there and 57 left here.
    const long left = std::max(0L, 100 - std::lround(*tightest->percent));
    return fmt::format("{} is the tightest: {}% left ({}).", tightest->name, left, tightest->detail);
}

std::string_view usage_title(Figures figures) { return figures == Figures::Samples ? "Sample usage" : "Your usage"; }

std::string usage_refreshed(Figures figures, bool asked, SignIns signed_in) {
    if (figures == Figures::Samples) return std::string(USAGE_SAMPLE);
    // Only the ChatGPT limits have a reader; a Claude login reports its own with each reply.
    const bool claude = signed_in.claude == true;
    // Tested before asked, so a signed-out ChatGPT is reported even when asked is true.
    if (signed_in.chatgpt == false)
        return claude ? fmt::format("{} {}", USAGE_NO_CHATGPT, USAGE_CLAUDE_OWN) : std::string(USAGE_NO_CHATGPT);
    if (!asked) return "Your ChatGPT limits are being read.";
    return claude ? fmt::format("Reading your ChatGPT limits again \u2014 {}", USAGE_CLAUDE_OWN)
                  : "Reading your ChatGPT limits again.";
}

// refresh is overwritten on each call with that frame's click, so the caller has to act on it
// before the next call.
PageResult usage_page(const ui::Ui& ui, const theme::Palette& p, const std::vector<UsageRow>& rows, Figures figures,
                      bool& refresh, float x, float y, float width) {
    PageResult out;
    const float top = y;
    y += prefs_pages::lead(ui, p, "Usage", "", x, y, width);
    const auto [clicked, h] = prefs_pages::group_act(
        ui, p, "gauge", usage_title(figures), std::pair{std::string_view("refresh-cw"), std::string_view("Refresh")},
        [&](const ui::Ui& u, float cx, float cy, float cw) {
            const auto soft = fonts::sf(400, 12.5f);
            float ry = cy + widgets::paragraph(u, usage_lead(rows, figures), soft, p.muted, cx, cy, cw) + 12;
            prefs_pages::Rows list(u, p, cx, ry, cw);
            for (const auto& r : rows) {
                const float row_top = list.next();
                const float right = cx + cw;
                // The text is anchored at its left edge, so it starts its own measured width short
                // of the right side. Measuring and drawing have to use the same font.
                const float vw = widgets::text_width(u, r.value, fonts::sf(510, 12.5f));
                widgets::text(u, widgets::LEFT_CENTER, r.value, fonts::sf(510, 12.5f), p.muted, right - vw,
                              row_top + 12, 0);
                if (r.percent) {
                    const Rect track{right - 124 - 160, row_top + 9, right - 124, row_top + 15};
                    ui::fill_rect(u, track, p.control, 3);
                    // At least 2% is filled, so a reading of 0 still shows a stub 3.2 wide; a
                    // reading of 50 fills 80.
                    const float fill = 160 * static_cast<float>(std::clamp(*r.percent / 100, 0.02, 1.0));
                    ui::fill_rect(u, {track.min_x, track.min_y, track.min_x + fill, track.max_y},
                                  bar_colour(p, *r.percent), 3);
                }
                list.end(brand_row(u, p, r.brand, r.name, r.detail, cx, row_top, cw, 300), 0);
            }
            ry = list.y() - 4;
            ry += widgets::paragraph(u, USAGE_FOOT, soft, p.muted, cx, ry, cw);
            return ry - cy;
        },
        x, y, width);
    refresh = clicked;
    y += h;
    out.height = y - top;
    return out;
}

}  // namespace kavro_editor::account::ai_pages
