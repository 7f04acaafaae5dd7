#include "kavro_editor/updates/must_update.h"

#include <fmt/format.h>
#include <imgui.h>

#include <optional>
#include <string>

#include "detail/draw.h"

#include "kavro_editor/account/dots.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/theme.h"
#include "kavro_editor/updates/front.h"
#include "kavro_editor/widgets.h"
#include "kavro_net/update/status.h"
#include "kavro_os/system_words.h"

namespace kavro_editor::updates::ui {
namespace {

namespace kui = kavro_editor::ui;

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

}  // namespace

std::string must_update_lead(std::string_view version) {
    // This system's copies are updated by the package they came from, not by the program itself.
    return fmt::format("This version ({}) is no longer supported. {}", version, kavro_os::words::UPDATE_HOW);
}

namespace {

// The card's words: the lead, the server's note and how the updater stands; returns where they end.
float update_words(const Ui& ui, const kavro_net::update::UpdateStatus& status, std::string_view message, float x,
                   float y, float w) {
    y += widgets::paragraph(ui, must_update_lead(status.version), fonts::sf(400, 13), kui::Color{136, 136, 136, 255}, x,
                            y, w);
    if (const std::string_view note = trimmed(message); !note.empty()) {
        y += 10 + widgets::paragraph(ui, note, fonts::sf(400, 13), kui::Color{255, 255, 255, 255}, x, y + 10, w);
    }
    // A copy without an updater of its own has said how it is updated in the first paragraph.
    const std::string line = status.state == kavro_net::update::UpdateState::Unsupported
                                 ? std::string{}
                                 : kavro_net::update::update_line(status);
    if (!line.empty()) {
        y += 10 + widgets::paragraph(ui, line, fonts::sf(400, 13), kui::Color{136, 136, 136, 255}, x, y + 10, w);
    }
    return y + (line.empty() ? 10 : 12);
}

// The card's buttons at `y`; the address to download from when "Download" was clicked.
std::optional<std::string> update_buttons(Updates& front, const Ui& ui, const theme::Palette& p,
                                          const kavro_net::update::UpdateStatus& status, bool busy, float x, float y,
                                          float w) {
    // This system's updater never installs by itself: what the button offers follows the updater's state.
    using kavro_net::update::UpdateState;
    const bool ready = status.state == UpdateState::Ready;
    const bool working =
        front.busy() || status.state == UpdateState::Checking || status.state == UpdateState::Downloading;
    // A newer version found with where to get it is downloaded from there, as the About page's "Download" does;
    // "Check again" stays beside it, for a server that has lowered its lowest version meanwhile.
    const bool offered = !working && status.state == UpdateState::Available && status.manual_url;
    std::optional<std::string> download;
    const float again_left = offered ? x + w / 2 + 4 : x;
    if (offered && widgets::button(ui, p, {x, y, x + w / 2 - 4, y + 40}, "Download", std::nullopt,
                                   widgets::ButtonKind::Primary, false, true)
                       .clicked) {
        download = *status.manual_url;
    }
    const char* label = ready ? "Restart to update" : working ? "Checking\u2026" : "Check again";
    if (widgets::button(ui, p, {again_left, y, x + w, y + 40}, label, std::nullopt,
                        offered ? widgets::ButtonKind::Outline : widgets::ButtonKind::Primary, false, ready || !working)
            .clicked) {
        if (ready) {
            (void)front.install(busy);
        } else {
            front.check(false);
        }
    }
    return download;
}

}  // namespace

std::optional<std::string> must_update(Updates& front, const Ui& ui, const Rect& screen, std::string_view message,
                                       bool busy, std::chrono::steady_clock::time_point shown_since,
                                       std::string_view unopened) {
    const theme::Palette p = theme::Palette::of(true);
    kui::fill_rect(ui, screen, kui::Color{0, 0, 0, 255});
    // The dots field asks for its own next frame.
    (void)account::dots::paint(ui, screen, shown_since);
    // Nothing under the screen answers the pointer.
    (void)widgets::hit_below(ui, screen, ui.id_of("must-update-screen"), "");
    const kavro_net::update::UpdateStatus status = front.status();
    const float left = screen.center_x() - 200;
    const float top = screen.center_y() - 190;
    const float x = left + 32;
    const float w = 336;

    // The card's height is known once its contents are laid out: paint them on a later channel of the list.
    ImDrawList* dl = kui::detail::draw_list(ui);
    dl->ChannelsSplit(2);
    dl->ChannelsSetCurrent(1);
    icons::logo(ui, {screen.center_x() - 22, top + 32, screen.center_x() + 22, top + 76}, 44);
    widgets::text(ui, widgets::CENTER, "Update Kavro to go on", fonts::sf(590, 21.5f), kui::Color{255, 255, 255, 255},
                  screen.center_x(), top + 102, 0);
    const float y = update_words(ui, status, message, x, top + 122, w);
    std::optional<std::string> download = update_buttons(front, ui, p, status, busy, x, y, w);
    // The screen draws no toasts: a download nothing could open is said here, with its address.
    float bottom = y + 68;
    if (!unopened.empty()) {
        bottom = y + 40 + 10 +
                 widgets::paragraph(ui, unopened, fonts::sf(400, 13), kui::Color{255, 255, 255, 255}, x, y + 50, w) +
                 28;
    }

    dl->ChannelsSetCurrent(0);
    const Rect card{left, top, left + 400, bottom};
    kui::fill_rect(ui, card, kui::Color{18, 18, 18, 255}, 12);
    kui::stroke_rect(ui, card, kui::Color{34, 34, 34, 255}, 12, 1);
    dl->ChannelsMerge();
    return download;
}

}  // namespace kavro_editor::updates::ui
