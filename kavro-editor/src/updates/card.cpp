/*
 * Decides whether an update status deserves a card, what the card says, and draws it. follow has
 * to see the statuses in order, because it remembers whether an error came after a version was on
 * offer; card_content combines that memory with the current status into a CardContent, or nothing.
 * card draws the content and returns the button pressed as a CardAct. It carries nothing out
 * itself and doesn't record a dismissal, so both are left to its caller.
 */
#include "kavro_editor/updates/card.h"

#include <fmt/format.h>

#include <algorithm>

#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/updates/notes.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::updates::ui {
namespace {

namespace kui = kavro_editor::ui;
using kavro_net::update::UpdateState;
using kavro_net::update::UpdateStatus;

// The text starts at 40, right of the icon that ends at 30, and 40 + 306 leaves a margin of 14 at
// the right, the same as left of the icon.
constexpr float CARD_W = 360;
constexpr float CARD_TEXT_X = 40;
constexpr float CARD_TEXT_W = 306;

// `line` with every "{title} · " taken out: the card's title already says it.
std::string without_title(std::string line, const std::string& title) {
    const std::string cut = title + " \u00B7 ";
    // The search resumes at the same position because erasing moves the rest of the line there.
    // With the title "Downloading Kavro 1.3.0", a line "Downloading Kavro 1.3.0 · 42%" becomes
    // "42%"; a line that is the title without the separator stays.
    for (std::size_t at = line.find(cut); at != std::string::npos; at = line.find(cut, at)) {
        line.erase(at, cut.size());
    }
    return line;
}

// Forms the first half of a card's key, which is compared with the dismissed one. Two kinds with
// the same name would be dismissed together.
std::string_view state_name(CardKind kind) {
    switch (kind) {
        case CardKind::Downloading:
            return "Downloading";
        case CardKind::Ready:
            return "Ready";
        case CardKind::Failed:
            break;
    }
    return "Error";
}

}  // namespace

// Tells a failed update from a failed check. Available "1.3.0" and then Error sets fetch_failed,
// while an Error with no version before it leaves it false and so shows no card.
void follow(CardMemory& memory, const UpdateStatus& status) {
    switch (status.state) {
        case UpdateState::Available:
        case UpdateState::Downloading:
            // Set even when the status names no version, since a later error only asks whether
            // there was one.
            memory.version = status.new_version.value_or(std::string{});
            memory.fetch_failed = false;
            return;
        case UpdateState::Checking:
            // Leaves the memory alone, so a check between an offer and its error doesn't hide that
            // the offer failed.
            return;
        case UpdateState::Error:
            // A repeated Error finds the version already cleared and keeps fetch_failed as it was,
            // so the card doesn't vanish on the second report.
            if (memory.version) memory.fetch_failed = true;
            memory.version.reset();
            return;
        case UpdateState::Idle:
        case UpdateState::Ready:
        case UpdateState::Latest:
        case UpdateState::Unsupported:
            break;
    }
    memory.version.reset();
    memory.fetch_failed = false;
}

std::optional<CardContent> card_content(const CardMemory& memory, const UpdateStatus& status, bool busy) {
    CardContent out;
    // A download with a manual_url gets no card.
    if (status.state == UpdateState::Downloading && !status.manual_url) {
        out.kind = CardKind::Downloading;
    } else if (status.state == UpdateState::Ready) {
        out.kind = CardKind::Ready;
    } else if (status.state == UpdateState::Error && memory.fetch_failed) {
        out.kind = CardKind::Failed;
    } else {
        return std::nullopt;
    }
    const std::string v = status.new_version.value_or(std::string{});
    // Kind and version together make the key: dismissing "Downloading:1.3.0" doesn't hide
    // "Ready:1.3.0", and a later version shows again.
    out.key = fmt::format("{}:{}", state_name(out.kind), v);
    if (memory.dismissed == out.key) return std::nullopt;
    switch (out.kind) {
        case CardKind::Downloading:
            out.title = fmt::format("Downloading Kavro {}", v);
            if (std::string line = without_title(kavro_net::update::update_line(status), out.title); !line.empty()) {
                out.lines.push_back(std::move(line));
            }
            out.icon = "download";
            out.percent = status.percent;
            break;
        case CardKind::Ready:
            out.title = fmt::format("Kavro {} is ready", v);
            // busy comes before deferred because it also disables the restart button in card, and
            // the line has to explain that.
            if (busy) {
                out.lines.emplace_back(
                    "Something is still working \u2014 restart when it is done, or quit Kavro later to install.");
            } else if (status.deferred) {
                out.lines.push_back(fmt::format("Something is still working, so Kavro {} installs when you quit.", v));
            } else {
                out.lines.emplace_back("It installs when you quit Kavro.");
            }
#ifdef __APPLE__
            // Only a Mac's updater asks for the keychain prompt.
            if (status.keychain_prompt) {
                out.lines.emplace_back(
                    "After the restart macOS asks once to let Kavro read its saved sign-in and keys "
                    "\u2014 click Always Allow.");
            }
#endif
            out.icon = "download";
            break;
        case CardKind::Failed:
            out.title = kavro_net::update::update_line(status);
            out.icon = "circle-alert";
            break;
    }
    return out;
}

// The caller has to pass the same busy value that card_content got, or the text and the restart
// button disagree.
CardAct card(const kui::Ui& ui, const theme::Palette& p, const kui::Rect& screen, float top, const CardContent& content,
             bool busy) {
    const fonts::FontId title_font = fonts::jk(700, 13);
    const fonts::FontId line_font = fonts::sf(400, 12);
    // The height is known before anything is drawn, so the shadow and fill go under the words.
    float h = widgets::wrapped_size(title_font, content.title, CARD_TEXT_W).second + 14;
    for (const std::string& line : content.lines) h += widgets::wrapped_size(line_font, line, CARD_TEXT_W).second + 3;
    // These sums mirror the steps of y further down and have to change with them. The bar needs 14
    // and a row of buttons 42, plus 14 at the bottom. A title 18 high and one line of 16 give 14 +
    // 18 + 19 + 14 + 14 = 79 while downloading, and 107 with buttons.
    h += (content.kind == CardKind::Downloading ? 14 : 42) + 14;
    const kui::Rect r{screen.max_x - 16 - CARD_W, top + 12, screen.max_x - 16, top + 12 + h};

    CardAct act = CardAct::None;
    const kui::Ui area = kui::begin_floating(ui.gui(), "update-card", r);
    (void)widgets::hit_below(area, r, area.id_of("update-card"), "");
    kui::shadow(area, r, p.shadow, 12, 0, 6, 18);
    kui::fill_rect(area, r, p.card, 12);
    kui::stroke_rect(area, r, p.line, 12, 1);
    icons::paint(area, kui::Rect{r.min_x + 14, r.min_y + 14, r.min_x + 30, r.min_y + 30}, content.icon,
                 content.kind == CardKind::Failed ? p.danger : p.muted, 16);
    const float x = r.min_x + CARD_TEXT_X;
    float y = r.min_y + 14;
    y += para(area, content.title, title_font, p.text, x, y, CARD_TEXT_W);
    for (const std::string& line : content.lines) y += 3 + para(area, line, line_font, p.muted, x, y + 3, CARD_TEXT_W);

    switch (content.kind) {
        case CardKind::Downloading: {
            // Shows at least 3 percent, also when no figure is known, and at most a full bar: none
            // gives 0.03, 42 gives 0.42, 130 gives 1.0.
            const float part = std::min(static_cast<float>(std::max(content.percent.value_or(3), 3u)) / 100.0f, 1.0f);
            kui::fill_rect(area, kui::Rect{x, y + 8, x + CARD_TEXT_W, y + 12}, p.control, 2);
            kui::fill_rect(area, kui::Rect{x, y + 8, x + CARD_TEXT_W * part, y + 12}, p.accent, 2);
            break;
        }
        case CardKind::Ready: {
            float bx = x;
            if (small_button(area, p, "Restart to update", ButtonStyle::Primary, !busy, bx, y + 10)) {
                act = CardAct::Restart;
            }
            // The next button starts 8 after the measured width of this one, so the label measured
            // here has to be the label drawn above.
            bx += widgets::small_button_width(area, "Restart to update") + 8;
            if (small_button(area, p, "What\u2019s new", ButtonStyle::Secondary, true, bx, y + 10)) {
                act = CardAct::WhatsNew;
            }
            bx += widgets::small_button_width(area, "What\u2019s new") + 8;
            if (small_button(area, p, "Later", ButtonStyle::Quiet, true, bx, y + 10)) act = CardAct::Later;
            break;
        }
        case CardKind::Failed:
            if (small_button(area, p, "Try again", ButtonStyle::Secondary, true, x, y + 10)) act = CardAct::TryAgain;
            break;
    }
    // The Ready card has its own "Later" button; the others get a cross in the corner that returns
    // the same CardAct::Later.
    if (content.kind != CardKind::Ready) {
        // The clickable square is 24 wide, larger than the cross of 14 drawn in its middle.
        const kui::Rect close{r.max_x - 34, r.min_y + 10, r.max_x - 10, r.min_y + 34};
        const kui::Response hit =
            widgets::hit(area, close, area.id_of("update-card-later"), "Later", widgets::Sense::Click);
        icons::paint(area,
                     kui::Rect{close.center_x() - 7, close.center_y() - 7, close.center_x() + 7, close.center_y() + 7},
                     "x", hit.hovered ? p.text : p.muted, 14);
        if (hit.clicked) act = CardAct::Later;
    }
    kui::end_floating();
    return act;
}

}  // namespace kavro_editor::updates::ui
