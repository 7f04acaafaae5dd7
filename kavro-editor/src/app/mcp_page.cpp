/*
 * Shows what outside AI applications are doing in the editor window, and draws the settings page
 * where they are connected. `overlay` draws the permission question, the application's pointer and
 * the connection chip from what the hub and the plugin have recorded. `ai_page` stacks its
 * sections downwards, moving `y` by the height each one returns. A change to the settings is made
 * on a copy, put back whole with `put_settings` and then written by `save_prefs`. Slow work, such
 * as checking or adding through a command-line agent, runs on other threads, and its results are
 * picked up from `Server` on a later frame.
 */
#include "kavro_editor/app/mcp_page.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <variant>

#include "detail/draw.h"
#include "detail/fonts.h"
#include "detail/interact.h"
#include "kavro_core/utf8.h"
#include "kavro_editor/account/account_ui.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/app/mcp_tools.h"
#include "kavro_editor/app/page_services.h"
#include "kavro_editor/mcp/connect.h"
#include "kavro_editor/mcp/web_link.h"
#include "kavro_editor/widgets.h"
#include "kavro_net/account.h"
#include "kavro_os/folders.h"

namespace kavro_editor::app::mcp_page {

namespace {

using ui::Rect;
using widgets::Anchor;
using widgets::HAlign;
using widgets::VAlign;

// With this anchor x is the text's left edge and y its middle, so a row passes its top plus half
// its height: `y + 15` for a row 30 high.
constexpr Anchor LEFT_CENTER{HAlign::Left, VAlign::Center};

// Tells the hub first, then records the same answer in the preferences. A name already in the
// chosen list is not added twice.
void keep_answer(KavroApp& app, const std::string& name, bool allowed) {
    app.mcp().hub().answer(name, allowed);
    auto settings = mcp_tools::settings_of(app.prefs());
    auto& list = allowed ? settings.allowed : settings.refused;
    if (std::find(list.begin(), list.end(), name) == list.end()) {
        // `list` refers into the local copy of the settings, so the new name reaches the
        // preferences through `put_settings` and not before.
        list.push_back(name);
    }
    mcp_tools::put_settings(app.prefs(), settings);
    app.save_prefs();
}

}  // namespace

namespace {

using Clock = mcp::Cursor::Clock;

// A `from` later than `to` counts as 0 seconds, so a stamp made just after `now` was read cannot
// give a negative age or a negative spring step.
double seconds_between(Clock::time_point from, Clock::time_point to) {
    return std::max(0.0, std::chrono::duration<double>(to - from).count());
}

// `alpha` is on the 0 to 255 scale and is turned into a fraction here. Callers multiply the fade
// in first: `black(40 * a)` at a = 0.5 is 20/255 of full black.
ui::Color black(float alpha) { return ui::Color{0, 0, 0, 255}.times(alpha / 255.0f); }

// The pill under the pointer's name: two half circles joined, from `left` for `w` × `h` points around `mid_y`.
std::vector<std::pair<float, float>> pill(float left, float mid_y, float w, float h, float grow, float down) {
    // y grows downwards, so the angle π/2 is the bottom. Each arc has 13 points, 15° apart, and
    // the second starts where the first ended, at the top. The 26 points therefore go round the
    // outline in one direction, and the straight sides come from joining the arcs.
    std::vector<std::pair<float, float>> out;
    // `grow` lengthens the radius but leaves the arcs' centres in place, so the shape swells
    // evenly on all sides. With w = 100, h = 26 and grow = 3, the radius is 16 around left + 13
    // and left + 87, reaching from left - 3 to left + 103.
    const float r = h / 2 + grow;
    constexpr float PI = 3.14159265f;
    for (int i = 0; i <= 12; ++i) {
        const float a = PI / 2 + PI * static_cast<float>(i) / 12;  // bottom, left, top
        out.emplace_back(left + h / 2 + r * std::cos(a), mid_y + down + r * std::sin(a));
    }
    for (int i = 0; i <= 12; ++i) {
        const float a = -PI / 2 + PI * static_cast<float>(i) / 12;  // top, right, bottom
        out.emplace_back(left + w - h / 2 + r * std::cos(a), mid_y + down + r * std::sin(a));
    }
    return out;
}

// The arrow at the leading spring, with its shadow and outline, at opacity `a`.
void cursor_arrow(const ui::Ui& layer, const mcp::cursor::CursorAnim& anim, float a) {
    // The offsets of the other three corners are scaled from the tip, so the tip stays exactly on
    // the animated point while the size changes.
    const float s = 1.1071428f * anim.scale;
    const std::pair<float, float> arrow[] = {{anim.x, anim.y},
                                             {anim.x + 18 * s, anim.y + 11 * s},
                                             {anim.x + 9 * s, anim.y + 13 * s},
                                             {anim.x + 6 * s, anim.y + 21 * s}};
    // The third corner is a notch, which makes the four-cornered arrow concave, and `fill_convex`
    // takes convex shapes. It is therefore cut along the line from the tip to the notch into two
    // triangles.
    const auto triangles = [&](float down, ui::Color c) {
        const std::pair<float, float> one[] = {{arrow[0].first, arrow[0].second + down},
                                               {arrow[1].first, arrow[1].second + down},
                                               {arrow[2].first, arrow[2].second + down}};
        const std::pair<float, float> two[] = {{arrow[0].first, arrow[0].second + down},
                                               {arrow[2].first, arrow[2].second + down},
                                               {arrow[3].first, arrow[3].second + down}};
        ui::fill_convex(layer, one, c);
        ui::fill_convex(layer, two, c);
    };
    // Painted from back to front: the shadow 1.5 points lower, the white body over it, then the
    // outline on top.
    triangles(1.5f, black(40 * a));
    triangles(0, ui::WHITE.times(a));
    // The remainder joins the fourth corner back to the tip. The cut between the two triangles
    // gets no line, since the loop follows the four outer edges.
    for (int i = 0; i < 4; ++i) {
        const auto& [x0, y0] = arrow[i];
        const auto& [x1, y1] = arrow[(i + 1) % 4];
        ui::line(layer, x0, y0, x1, y1, black(46 * a), 0.8f);
    }
}

// The latest key combination on a card under the name's pill (left `ax`, bottom `pill_bottom`), fading over 1.4 s.
void paint_key_badge(const ui::Ui& layer, const theme::Palette& p, const mcp::Cursor& record, Clock::time_point now,
                     float ax, float pill_bottom, float a) {
    if (!record.key_badge) {
        return;
    }
    const double u = seconds_between(record.key_badge->second, now);
    if (u >= 1.4) {
        return;
    }
    // The cube keeps the badge nearly solid at first and drops it quickly at the end: 0.875 after
    // 0.7 s, about 0.27 after 1.26 s. The return above at 1.4 s keeps this from going below zero.
    // Multiplying by `a` makes the badge fade with the pointer as well.
    const float f = static_cast<float>(1 - std::pow(u / 1.4, 3)) * a;
    const fonts::FontId badge_font = fonts::sf(590, 14);
    // A wrap width of 10000 keeps the combination on one line. The same width has to be given when
    // painting, or the measured size would not match.
    const auto [bw, bh] = widgets::wrapped_size(badge_font, record.key_badge->first, 10000);
    // The card is 28 high and starts 6 below the pill. The 18 added to the text's width leaves 9
    // on either side, because the text is centred.
    const Rect badge{ax, pill_bottom + 6, ax + bw + 18, pill_bottom + 34};
    ui::fill_rect(layer, badge, p.card.times(f), 7);
    ui::stroke_rect(layer, badge, p.line.times(f), 7, 1);
    widgets::paint_wrapped(layer, badge_font, badge.center_x() - bw / 2, badge.center_y() - bh / 2, p.text.times(f),
                           record.key_badge->first, 10000);
}

// The outside application's pointer, where the input replay last put it: a drawn arrow with the application's
// name, springing after each move, with the latest key combination under it for a moment; gone 6 s after the
// latest synthetic input.
void automation_pointer(KavroApp& app, const ui::Ui& ui, const theme::Palette& p) {
    auto& plugin = app.mcp().plugin();
    const auto& record = plugin.cursor();
    if (!record) {
        return;
    }
    const auto now = Clock::now();
    const double t = seconds_between(record->latest, now);
    // Forgetting the animation time while hidden makes the next appearance start with a step of 0
    // seconds, where keeping it would feed the whole hidden time to the springs at once.
    if (t > 6 || record->x < 0) {
        plugin.anim_time.reset();
        return;
    }
    // Full opacity for the first 5 seconds, then a straight fade over the sixth: 0.5 at 5.5 s and
    // 0 at 6 s. The test above has already returned for anything later, so the value stays between
    // 0 and 1.
    const float a = t < 5 ? 1.0f : static_cast<float>(1 - (t - 5));
    auto& anim = plugin.anim;
    const float dt = plugin.anim_time ? static_cast<float>(seconds_between(*plugin.anim_time, now)) : 0.0f;
    plugin.anim_time = now;
    // The springs are moved before anything is drawn, since the arrow, the pill and the badge all
    // take their places from `anim` in this same frame.
    anim.step(record->pressed, record->x, record->y, dt);

    const ui::Ui layer = ui.child("mcp-cursor", ui::Layer::Tooltip);
    cursor_arrow(layer, anim, a);

    // The name, on a white pill hanging from the slower trailing spring.
    const float k = anim.scale;
    // The base size comes to 13.33 points, above the floor of 7, and is then multiplied by the
    // animated scale so that the name grows and shrinks with the arrow.
    const fonts::FontId name_font = fonts::sf(590, std::max(31 * 0.43f, 7.0f) * k);
    const auto [tw, th] = widgets::wrapped_size(name_font, record->label, 10000);
    const float ax = anim.trail_x + 22.364286f;
    const float ay = anim.trail_y + 21.790073f;
    const float w = k * (tw + 22.32f);
    const float h = 25.823f * k;
    // Two dark shapes make the soft shadow: a wide one 3 points larger and 4 lower, then a tight
    // one half a point larger and 1 lower. The white pill has to come last to cover their middles.
    ui::fill_convex(layer, pill(ax, ay, w, h, 3, 4), black(22 * a));
    ui::fill_convex(layer, pill(ax, ay, w, h, 0.5f, 1), black(20 * a));
    ui::fill_convex(layer, pill(ax, ay, w, h, 0, 0), ui::WHITE.times(a));
    // The left margin of 11.16 is half of the 22.32 added to the pill's width above, so the two
    // numbers have to change together.
    widgets::paint_wrapped(layer, name_font, ax + 11.16f * k, ay - th / 2, black(255 * a), record->label, 10000);

    paint_key_badge(layer, p, *record, now, ax, ay + h / 2, a);
    // The fade and the springs move on every frame while the pointer shows.
    ui.gui().window().repaint_after(std::chrono::milliseconds(16));
}

}  // namespace

// Declared ahead of its body because `overlay` calls it first.
void question(KavroApp& app, const ui::Ui& ui, const Rect& content);

std::string question_title(std::string_view name) { return fmt::format("{} wants to edit your videos", name); }

// Works from its arguments alone, with the time passed in as well. Connected names that are not in
// `allowed` are dropped, and with none left there is no text and so no chip. With A and B
// connected and B allowed it gives "B connected"; a recent call of `set_clip` by B gives "B is
// working · set clip".
std::optional<std::string> chip_text(const std::vector<std::string>& connected, const std::vector<std::string>& allowed,
                                     const std::optional<mcp::Shared::LastCall>& last,
                                     std::chrono::steady_clock::time_point now) {
    std::vector<std::string> shown;
    for (const auto& name : connected) {
        if (std::find(allowed.begin(), allowed.end(), name) != allowed.end()) {
            shown.push_back(name);
        }
    }
    if (shown.empty()) {
        return std::nullopt;
    }
    // The age must be strictly less than `CHIP_WORKING_FOR`; at exactly that age the text is
    // already the connected one.
    if (last && now - last->at < CHIP_WORKING_FOR) {
        std::string tool = last->tool;
        std::replace(tool.begin(), tool.end(), '_', ' ');
        return fmt::format("{} is working \u00b7 {}", last->app, tool);
    }
    return fmt::format("{} connected", fmt::join(shown, ", "));
}

namespace {

constexpr ui::Color CHIP_IDLE{61, 184, 107, 255};
constexpr ui::Color CHIP_WORKING{241, 92, 41, 255};

// The pill at the top of the window while allowed applications are connected: who, or who works on what, and
// "Stop", which switches AI connections off.
void connection_chip(KavroApp& app, const ui::Ui& ui, const Rect& content) {
    const auto settings = mcp_tools::settings_of(app.prefs());
    if (!settings.on) {
        return;
    }
    const auto& shared = app.mcp().hub().shared();
    // The last call and the time are read once and used for both the words and the dot's colour.
    // Reading them again could let a call arrive or expire in between, and the two would disagree.
    const auto last = shared->last_call();
    const auto now = std::chrono::steady_clock::now();
    const auto text = chip_text(shared->connected(), settings.allowed, last, now);
    if (!text) {
        return;
    }
    // The same test as in `chip_text`, on the same values, so the working colour goes with the
    // working text.
    const bool working = last && now - last->at < CHIP_WORKING_FOR;
    const theme::Palette p = app.palette();
    const fonts::FontId font = fonts::sf(590, 12);
    // The 86 is made of 24 before the text for the dot, and 62 after it: a gap of 12, the 46 wide
    // "Stop" button and 4 at the edge. Moving any of these means changing the number, and also the
    // `w - 86` below that recovers the text's width.
    const float w = widgets::text_width(ui, *text, font) + 86;
    const Rect chip{content.center_x() - w / 2, content.min_y + 5, content.center_x() + w / 2, content.min_y + 31};
    const ui::Ui area = ui::begin_floating(ui.gui(), "mcp-chip", chip);
    ui::fill_rect(area, chip, p.card, 13);
    ui::stroke_rect(area, chip, p.line, 13, 1);
    const float mid = chip.center_y();
    // A square of 8 points with a corner radius of 4 comes out as a round dot.
    ui::fill_rect(area, Rect{chip.min_x + 10, mid - 4, chip.min_x + 18, mid + 4}, working ? CHIP_WORKING : CHIP_IDLE,
                  4);
    widgets::text(area, LEFT_CENTER, *text, font, p.text, chip.min_x + 24, mid, 0);
    widgets::readable(area, Rect{chip.min_x + 24, chip.min_y, chip.min_x + 24 + w - 86, chip.max_y}, *text);
    const Rect stop{chip.max_x - 50, chip.min_y + 3, chip.max_x - 4, chip.min_y + 23};
    const auto hit = widgets::hit(area, stop, area.id_of("mcp-stop"), "Stop AI connections", widgets::Sense::Click);
    if (hit.hovered) {
        ui::pointing_hand();
    }
    ui::fill_rect(area, stop, hit.hovered ? p.danger_soft : p.control, 10);
    widgets::text(area, widgets::CENTER, "Stop", fonts::sf(590, 11.5f), p.danger, stop.center_x(), stop.center_y(), 0);
    ui::end_floating();
    // Stopping changes `on` alone in the copy, so the allowed and refused lists are kept and
    // switching on again does not lose the answers already given. The change is saved before the
    // connections are closed.
    if (hit.clicked) {
        auto off = settings;
        off.on = false;
        mcp_tools::put_settings(app.prefs(), off);
        app.save_prefs();
        shared->close_all();
        app.toast(CONNECTIONS_OFF, false);
    }
    // The working text turns back into the connected one once the call is old enough.
    ui.gui().window().repaint_after(std::chrono::milliseconds(500));
}

}  // namespace

void overlay(KavroApp& app, const ui::Ui& ui, const Rect& content) {
    // Nothing shows while no one is signed in: AI connections are off then.
    const auto* account = app.account_ui();
    if (account == nullptr || !account->local_use()) {
        return;
    }
    question(app, ui, content);
    automation_pointer(app, ui, app.palette());
    connection_chip(app, ui, content);
}

// The name is read once at the top, used for the title and passed on with the answer, so the
// answer belongs to the application the person saw on the card even if the hub has moved on by
// then.
void question(KavroApp& app, const ui::Ui& ui, const Rect& content) {
    const auto asking = app.mcp().hub().asking();
    if (!asking) {
        return;
    }
    const theme::Palette p = app.palette();
    // Starting 62 below the top keeps the card clear of the connection chip, which ends at 31.
    const Rect card = Rect::xywh(content.center_x() - 230, content.min_y + 62, 460, 176);
    const ui::Ui area = ui::begin_floating(ui.gui(), "mcp-allow", card);
    ui::shadow(area, card, p.shadow, 14, 0, 10, 28);
    // The card itself takes clicks over its whole area, and the result is not used. It is
    // registered before the buttons and with overlap allowed, because "Allow" and "Don't allow"
    // lie on top of it.
    widgets::detail::interact(area, card, area.id_of("mcp-allow-card"), widgets::Sense::Click,
                              widgets::detail::Overlap::Yes);
    ui::fill_rect(area, card, p.bg_soft, 14);
    ui::stroke_rect(area, card, p.line, 14, 1);
    const std::string title = question_title(*asking);
    widgets::text(area, LEFT_CENTER, title, fonts::jk(700, 15), p.text, card.min_x + 24, card.min_y + 36, 0);
    widgets::readable(area, Rect::xywh(card.min_x + 24, card.min_y + 26, card.width() - 48, 20), title);
    const fonts::FontId body = fonts::jk(500, 12.5f);
    const auto [bw, bh] = widgets::wrapped_size(body, QUESTION_BODY, card.width() - 48);
    widgets::paint_wrapped(area, body, card.min_x + 24, card.min_y + 62, p.muted, QUESTION_BODY, card.width() - 48);
    widgets::readable(area, Rect::xywh(card.min_x + 24, card.min_y + 62, bw, bh), QUESTION_BODY);
    const fonts::FontId label = fonts::jk(700, 12);
    const float allow_w = widgets::text_width(area, "Allow", label) + 24;
    // The buttons are laid out from the right edge: "Allow" ends 24 from it, and "Don't allow"
    // ends 10 to the left of "Allow". Each is as wide as its label plus 24, so a longer label
    // pushes leftwards.
    const Rect allow{card.max_x - 24 - allow_w, card.max_y - 46, card.max_x - 24, card.max_y - 16};
    const float deny_w = widgets::text_width(area, "Don't allow", label) + 24;
    const Rect deny{allow.min_x - 10 - deny_w, allow.min_y, allow.min_x - 10, allow.max_y};
    const bool yes =
        widgets::button(area, p, allow, "Allow", std::nullopt, widgets::ButtonKind::Primary, true, true).clicked;
    const bool no =
        widgets::button(area, p, deny, "Don't allow", std::nullopt, widgets::ButtonKind::Plain, true, true).clicked;
    ui::end_floating();
    // With neither button pressed nothing is recorded. When "Don't allow" is pressed `yes` is
    // false, and that is what sends the name to the refused list.
    if (yes || no) {
        keep_answer(app, *asking, yes);
    }
}

}  // namespace kavro_editor::app::mcp_page

namespace kavro_editor::app::mcp_page {

namespace {

constexpr ui::Color GREEN{47, 179, 107, 255};
// The host the Claude web application is served from, as the page names it.
constexpr std::string_view CLAUDE_WEB_HOST = "claude.ai";

// Tells the relay to forget the account's assistant connections, on a thread of its own; the answer is not read.
void disconnect(const std::shared_ptr<kavro_net::account::Account>& account, const std::string& relay) {
    if (!account) {
        return;
    }
    try {
        // The link object is made here, on the calling thread, and stored in the lambda, so the
        // new thread does not use the `account` and `relay` references after this function has
        // returned. The thread is detached because nobody waits for it.
        std::thread([api = mcp::web_link::link_api(account, relay)] {
            (void)api->send("DELETE", "/v1/mcp/connections", std::nullopt);
        }).detach();
    } catch (const std::system_error&) {
        // No thread: the relay keeps the connections and the person can press again.
    }
}

// Returns the height used, including a gap of 8, for the caller to add to `y`.
float heading(const ui::Ui& ui, const theme::Palette& p, std::string_view text, float x, float y, float width) {
    return widgets::paragraph(ui, text, fonts::jk(700, 14), p.text, x, y, width) + 8;
}

// Returns the height of the text alone, unlike `heading`; callers add the gap they want
// themselves.
float para(const ui::Ui& ui, const theme::Palette& p, std::string_view text, float x, float y, float width) {
    return widgets::paragraph(ui, text, fonts::sf(400, 12), p.muted, x, y, width);
}

// Takes a fixed 18 points: 6 above the line, 1 for the line and 11 below it.
float rule(const ui::Ui& ui, const theme::Palette& p, float x, float y, float width) {
    ui::fill_rect(ui, Rect{x, y + 6, x + width, y + 7}, p.line, 0);
    return 18;
}

// Places a button by its right edge, 30 high. The width is measured from `label`, so it should be
// the same text the button is then drawn with.
Rect right_button(const ui::Ui& ui, std::string_view label, float right, float top) {
    const float w = widgets::small_button_width(ui, label);
    return Rect{right - w, top, right, top + 30};
}

// The host of an address: what lies between "://" and the next "/" (the whole text without "://").
std::string host_of(std::string_view address) {
    const auto scheme = address.find("://");
    if (scheme != std::string_view::npos) {
        address.remove_prefix(scheme + 3);
    }
    return std::string(address.substr(0, address.find('/')));
}

// The web link's status line: its words and colour.
std::pair<std::string, ui::Color> web_status(mcp::web_link::State state, bool on, std::string_view relay,
                                             const theme::Palette& p) {
    using mcp::web_link::State;
    // There is no default case, so a compiler that checks switches can point out a state added
    // later. `SignInRefused` leaves the switch for the return at the end, which also gives the
    // function a result for any other value.
    switch (state) {
        case State::Off:
            // `Off` has two meanings here: with connections switched on it means the account is
            // what is lacking, otherwise it is simply the switch.
            return {on ? "Sign in to Kavro to link Claude." : "Off.", p.muted};
        case State::Connecting:
            return {"Connecting\u2026", p.muted};
        case State::Linked:
            return {"Linked \u2014 this computer answers Claude.", GREEN};
        case State::Elsewhere:
            return {"Another computer signed in to your account answers Claude now.", p.muted};
        case State::Unreachable:
            return {fmt::format("Can't reach {} \u2014 trying again.", host_of(relay)), p.danger};
        case State::SignInRefused:
            break;
    }
    return {"Sign in to Kavro again to link Claude.", p.danger};
}

// "Claude on the web": its switch, and while it is on the connector address to copy and how the link stands.
template <class Save>
float web_section(PageServices& app, mcp_tools::Server& server, const ui::Ui& ui, const theme::Palette& p,
                  mcp_tools::Settings& settings, const Save& save, PageOut& out, float x, float y, float width) {
    const float top = y;
    widgets::text(ui, LEFT_CENTER, "Claude on the web", fonts::sf(590, 13.5f), p.text, x, y + 11, 0);
    if (widgets::toggle(ui, p, "Claude on the web", settings.web, x + width, y)) {
        settings.web = !settings.web;
        // The web link needs connections to be allowed in general, so turning it on turns that
        // switch on too. Turning it off leaves the general switch alone: from both off, one press
        // gives both on, and a second press gives web off with `on` still true.
        settings.on = settings.on || settings.web;
        save();
    }
    y += 26;
    y +=
        para(ui, p,
             fmt::format("Use Kavro from {}, Claude Desktop or the Claude app on your phone, while Kavro is open here.",
                         CLAUDE_WEB_HOST),
             x, y, width - 60) +
        8;
    // Reads the flag the toggle may just have changed, so the section opens or closes in the same
    // frame as the press.
    if (settings.web) {
        // The base is joined as it stands, so one ending in "/" would give a doubled slash in the
        // copied link.
        const std::string link = server.relay_base + "/mcp";
        const fonts::FontId mono = fonts::sf(400, 12.5f);
        widgets::text(ui, LEFT_CENTER, link, mono, p.text, x, y + 15, 0);
        widgets::readable(ui, Rect{x, y, x + widgets::text_width(ui, link, mono), y + 30}, link);
        const Rect copy = right_button(ui, "Copy link", x + width, y);
        if (widgets::named_button(ui, p, copy, "Copy link", "Claude on the web: Copy link", std::nullopt,
                                  widgets::ButtonKind::Primary, true, true)
                .clicked) {
            app.gui().window().set_clipboard_text(link);
            out.notice = {"Link copied \u2014 in Claude: Customize \u203a Connectors \u203a Add custom connector.",
                          false};
        }
        y += 38;
        y += para(ui, p,
                  "In Claude: Customize \u203a Connectors \u203a Add custom connector \u2014 name it Kavro, paste "
                  "the link, Connect, and sign in with your Kavro account.",
                  x, y, width) +
             8;
        auto [words, colour] = web_status(server.web_link().state(), settings.on, server.relay_base, p);
        // `no_server` on the account takes the place of the link's own words, while the colour
        // remains the one chosen for the link's state. It is left out while connections are off,
        // so that "Off." can show.
        if (const auto* a = app.account_ui(); a != nullptr && a->no_server && settings.on) {
            words = std::string(kavro_net::account::NO_SERVER_SHORT);
        }
        widgets::text(ui, LEFT_CENTER, words, fonts::sf(590, 12.5f), colour, x, y + 15, 0);
        // The readable area stops 160 short of the right edge, where the "Disconnect Claude"
        // button goes.
        widgets::readable(ui, Rect{x, y, x + width - 160, y + 30}, words);
        auto* account = app.account_ui();
        if (account != nullptr && account->signed_in()) {
            const Rect b = right_button(ui, "Disconnect Claude", x + width, y);
            if (widgets::named_button(ui, p, b, "Disconnect Claude", "Claude on the web: Disconnect", std::nullopt,
                                      widgets::ButtonKind::Plain, true, true)
                    .clicked) {
                disconnect(account->client, server.relay_base);
                out.notice = {"Claude disconnected \u2014 it asks you to sign in again next time.", false};
            }
        }
        // The row takes 38, the button's 30 and a gap of 8, whether or not the button is shown, so
        // signing in or out does not shift what lies below.
        y += 38;
    }
    y += rule(ui, p, x, y, width);
    return y - top;
}

namespace connect = mcp::connect;

// The order matters: `server.cli_checks[i]` holds the check of `CLIS[i]`. Adding an agent means
// extending both, and also the two loops that count to 2.
constexpr connect::Cli CLIS[] = {connect::Cli::ClaudeCode, connect::Cli::Codex};

// Checks both command-line agents on threads of their own; each asks for a frame when it has its result.
void check_clis(PageServices& app, mcp_tools::Server& server) {
    // Set on every start, so a round begun after a finished addition also counts as the first one
    // and `take_addition` does not start another in the same frame.
    server.cli_checks_started = true;
    for (std::size_t i = 0; i < 2; ++i) {
        connect::start_check(server.find_cli(CLIS[i]), server.cli_checks[i], app.gui().window().waker());
    }
}

// One application of "Connect": its name, whether Kavro is in its settings, and the button (off while an addition
// runs); true when pressed.
bool connect_row(const ui::Ui& ui, const theme::Palette& p, std::string_view name, connect::Added state, bool enabled,
                 float x, float y, float width) {
    widgets::text(ui, LEFT_CENTER, name, fonts::sf(510, 13), p.text, x, y + 20, 0);
    const std::string_view word = state == connect::Added::Yes         ? "Added"
                                  : state == connect::Added::OtherCopy ? "Added \u2014 another Kavro copy"
                                                                       : "Not added";
    widgets::text(ui, LEFT_CENTER, word, fonts::sf(510, 12), state == connect::Added::Yes ? GREEN : p.muted, x + 160,
                  y + 20, 0);
    // The readable text carries the application's name, because the same "Added" or "Not added"
    // can stand in several rows.
    widgets::readable(ui, Rect::xywh(x + 160, y + 5, widgets::text_width(ui, word, fonts::sf(510, 12)), 30),
                      fmt::format("{}: {}", name, word));
    // `OtherCopy` is handled as not yet connected: the row says another copy is there, but the
    // button is still the primary "Connect" that would add this one.
    const std::string_view label = state == connect::Added::Yes ? "Connect again" : "Connect";
    const Rect b = right_button(ui, label, x + width, y + 5);
    return widgets::named_button(
               ui, p, b, label, fmt::format("{}: Connect", name), std::nullopt,
               state == connect::Added::Yes ? widgets::ButtonKind::Plain : widgets::ButtonKind::Primary, true, enabled)
        .clicked;
}

// What the confirmation card says of a pending connection.
std::string change_message(const connect::Connect& pending, const std::string& program) {
    if (const auto* cli = std::get_if<connect::CliAddition>(&pending)) {
        return connect::cli_message(*cli);
    }
    // `std::get` throws if the variant holds anything but a `DesktopAddition`, so a new kind of
    // connection needs its own branch before this line.
    const auto& desktop = std::get<connect::DesktopAddition>(pending);
    std::string message = fmt::format("Adds to Claude Desktop's settings ({}), under mcpServers:\n\n{}",
                                      desktop.file.string(), connect::entry_text(program));
    // The sentence about the other servers and the backup is left out when the settings file has
    // no other server.
    if (desktop.other_servers > 0) {
        message += fmt::format("\n\nYour other {} server(s) stay as they are. A backup of the file is kept.",
                               desktop.other_servers);
    }
    return message;
}

// An addition through an agent that has ended: its outcome, and the rows checked again; the first checks.
void take_addition(PageServices& app, mcp_tools::Server& server, PageOut& out) {
    if (server.adding) {
        // The result has two layers. An empty outer one means the agent is still running and
        // nothing changes this frame; inside is either the agent's message or an error. The second
        // half of the notice is true for an error.
        if (auto result = server.adding->result()) {
            out.notice = *result ? std::pair<std::string, bool>{**result, false}
                                 : std::pair<std::string, bool>{result->error().message, true};
            // Dropping `adding` ends the busy state, and dropping `pending` closes the card, after
            // a failure as well as a success. The checks then run again so that the rows show what
            // the agent really has now.
            server.adding.reset();
            server.pending.reset();
            check_clis(app, server);
        }
    }
    if (!server.cli_checks_started) {
        check_clis(app, server);
    }
}

// The rows of Claude Desktop and the two command-line agents; a pressed "Connect" prepares its change.
float app_rows(mcp_tools::Server& server, const ui::Ui& ui, const theme::Palette& p,
               const connect::ServerCommand& command, bool busy, PageOut& out, float x, float y, float width) {
    const float top = y;
    const std::string& program = command.program;
    const auto config =
        connect::desktop_config(kavro_os::folders::env("HOME"), kavro_os::folders::env("XDG_CONFIG_HOME"));
    // Without a settings path the row reads "Not added", and pressing its button answers "No home
    // folder." below.
    const auto desktop = config ? connect::desktop_state(*config, program) : connect::Added::No;
    // A press only prepares the change and stores it in `pending`; nothing is added until "Add" on
    // the card.
    if (connect_row(ui, p, "Claude Desktop", desktop, !busy, x, y, width) && !busy) {
        // Cleared before preparing, so that if this preparation fails the card of an earlier
        // choice does not stay up beside the new error.
        server.pending.reset();
        if (!config) {
            out.notice = {"No home folder.", true};
        } else if (auto prepared = connect::prepare_desktop(*config, program)) {
            server.pending = std::move(*prepared);
        } else {
            out.notice = {prepared.error().message, true};
        }
    }
    y += 40;
    for (std::size_t i = 0; i < 2; ++i) {
        const auto added = server.cli_checks[i]->added();
        // Only a definite true counts as added. A check that has no answer yet shows "Not added",
        // and these rows do not use `OtherCopy`.
        const auto state = added == true ? connect::Added::Yes : connect::Added::No;
        if (connect_row(ui, p, connect::cli_name(CLIS[i]), state, !busy, x, y, width) && !busy) {
            server.pending.reset();
            if (auto prepared = connect::prepare_cli(CLIS[i], server.find_cli(CLIS[i]), command)) {
                server.pending = std::move(*prepared);
            } else {
                out.notice = {prepared.error().message, true};
            }
        }
        y += 40;
    }
    return y - top;
}

// Any other application: the setup prompt and the server entry to copy.
float copy_rows(PageServices& app, const ui::Ui& ui, const theme::Palette& p, const connect::ServerCommand& command,
                PageOut& out, float x, float y, float width) {
    const float top = y;
    y += para(ui, p,
              "Another AI app (Cursor, Windsurf, VS Code \u2026): copy the prompt and give it to the app \u2014 it "
              "adds Kavro itself.",
              x, y, width) +
         8;
    const Rect prompt = Rect::xywh(x, y, widgets::small_button_width(ui, "Copy setup prompt"), 30);
    if (widgets::button(ui, p, prompt, "Copy setup prompt", std::nullopt, widgets::ButtonKind::Primary, true, true)
            .clicked) {
        app.gui().window().set_clipboard_text(connect::setup_prompt(command));
        out.notice = {"Prompt copied \u2014 paste it into your AI app.", false};
    }
    const Rect copy = Rect::xywh(prompt.max_x + 8, y, widgets::small_button_width(ui, "Copy MCP settings"), 30);
    if (widgets::named_button(ui, p, copy, "Copy MCP settings", "Copy setup for another AI app", std::nullopt,
                              widgets::ButtonKind::Plain, true, true)
            .clicked) {
        // The entry is built from the program alone, while the prompt above is given the whole
        // server command.
        app.gui().window().set_clipboard_text(connect::entry_text(command.program));
        out.notice = {"Copied \u2014 paste it under mcpServers in the AI app's settings.", false};
    }
    y += 30 + 14;
    return y - top;
}

// Makes the prepared change: an agent adds Kavro on a thread of its own, Claude Desktop's settings file is written
// here. AI connections are switched on with it.
template <class Save>
void add_now(PageServices& app, mcp_tools::Server& server, mcp_tools::Settings& settings, const Save& save,
             PageOut& out) {
    // Needs `pending` to be filled, as it is dereferenced without a test; the card that calls this
    // is drawn only while it is.
    if (const auto* cli = std::get_if<connect::CliAddition>(&*server.pending)) {
        // The agent runs on a thread of its own; its outcome is taken on a later frame.
        server.adding = std::make_shared<connect::CliAdding>();
        // The thread shares `adding` with the server. While it is set the page counts as busy, and
        // `pending` is kept so that the card stays up, reading "Adding…", until `take_addition`
        // finds the result.
        connect::start_adding(*cli, server.adding, app.gui().window().waker());
    } else {
        // This runs to its end within the frame, so there is no busy state: the notice is set, the
        // card closed and the agents checked again at once, also when the write failed.
        const auto done = connect::apply_desktop(std::get<connect::DesktopAddition>(*server.pending),
                                                 std::chrono::system_clock::now());
        out.notice = done ? std::pair<std::string, bool>{"Added to Claude Desktop \u2014 quit and open "
                                                         "Claude Desktop again to use Kavro there.",
                                                         false}
                          : std::pair<std::string, bool>{done.error().message, true};
        server.pending.reset();
        check_clis(app, server);
    }
    // Does not wait for the outcome: an agent may still be running at this point. Saving is
    // skipped when the switch is already on.
    if (!settings.on) {
        settings.on = true;
        save();
    }
}

// The card of the change prepared, with "Add" and "Cancel"; the bottom it reached.
template <class Save>
float change_card(PageServices& app, mcp_tools::Server& server, const ui::Ui& ui, const theme::Palette& p,
                  mcp_tools::Settings& settings, const Save& save, const std::string& program, bool busy, PageOut& out,
                  float x, float y, float width) {
    // The text is copied out before the buttons are handled, since `add_now` and "Cancel" can
    // empty `pending` during this call.
    const std::string message = change_message(*server.pending, program);
    const fonts::FontId mono = fonts::sf(400, 11.5f);
    const auto [mw, mh] = widgets::wrapped_size(mono, message, width - 36);
    // The text takes at most 240 points and scrolls beyond that. The card adds 82: 12 above the
    // text, 26 between it and the buttons, 30 for the buttons and 14 below. A text of 500 points
    // gives a card of 322.
    const float shown = std::min(mh, 240.0f);
    const Rect card{x, y, x + width, y + shown + 82};
    ui::fill_rect(ui, card, p.bg_soft, 10);
    ui::stroke_rect(ui, card, p.line, 10, 1);
    {
        // A longer change scrolls inside the card.
        const ui::Scroll area = ui::begin_scroll(ui, "mcp-change", Rect::xywh(x + 12, y + 12, width - 24, shown));
        // Wrapped at the same `width - 36` as when it was measured; a different width would change
        // the line breaks and make `mh` wrong.
        widgets::paint_wrapped(area.ui, mono, area.left, area.top, p.text, message, width - 36);
        widgets::readable(area.ui, Rect::xywh(area.left, area.top, mw, mh), message);
        // Gets the full height of the text, not the part shown, as that is what decides how far it
        // can scroll.
        ui::end_scroll(mh);
    }
    const std::string_view add_label = busy ? "Adding\u2026" : "Add";
    const Rect add = Rect::xywh(x + 12, card.max_y - 44, widgets::small_button_width(ui, add_label), 30);
    const Rect cancel = Rect::xywh(add.max_x + 8, add.min_y, widgets::small_button_width(ui, "Cancel"), 30);
    const bool adding = widgets::named_button(ui, p, add, add_label, "Add Kavro", std::nullopt,
                                              widgets::ButtonKind::Primary, true, !busy)
                            .clicked;
    const bool cancelled = widgets::named_button(ui, p, cancel, "Cancel", "Cancel adding Kavro", std::nullopt,
                                                 widgets::ButtonKind::Plain, true, !busy)
                               .clicked;
    if (adding && !busy) add_now(app, server, settings, save, out);
    // Cancelling is off while an addition runs, so the card's change cannot be dropped from under
    // a running agent.
    if (cancelled && !busy) {
        server.pending.reset();
    }
    // Returns an absolute position, unlike the sections, which return a height. The caller
    // therefore assigns it to `y` and does not add it.
    return card.max_y + 10;
}

// "Connect": the three applications Kavro can be added to, the card of the change before it is made, and the
// prompt and settings to copy for any other application.
template <class Save>
float connect_section(PageServices& app, mcp_tools::Server& server, const ui::Ui& ui, const theme::Palette& p,
                      mcp_tools::Settings& settings, const Save& save, PageOut& out, float x, float y, float width) {
    const float top = y;
    const connect::ServerCommand command = connect::command();
    // Comes before everything else in the section, so that an addition that has just ended already
    // shows as finished in this frame: `busy` is read after it.
    take_addition(app, server, out);

    y += heading(ui, p, "Connect", x, y, width);
    y += para(ui, p, "Adds Kavro to the app. You see the change first.", x, y, width) + 8;
    const bool busy = server.adding != nullptr;
    y += app_rows(server, ui, p, command, busy, out, x, y, width);
    y += copy_rows(app, ui, p, command, out, x, y, width);
    // Tested after the rows are drawn, so pressing "Connect" brings the card up in the same frame.
    if (server.pending) {
        y = change_card(app, server, ui, p, settings, save, command.program, busy, out, x, y, width);
    }
    return y - top;
}

// The switch that allows connections, and while it is on the applications connected now.
template <class Save>
float switch_section(mcp_tools::Server& server, const ui::Ui& ui, const theme::Palette& p,
                     mcp_tools::Settings& settings, const Save& save, float x, float y, float width) {
    const float top = y;
    widgets::text(ui, LEFT_CENTER, "Allow AI connections", fonts::sf(590, 13.5f), p.text, x, y + 11, 0);
    if (widgets::toggle(ui, p, "Allow AI connections", settings.on, x + width, y)) {
        settings.on = !settings.on;
        save();
    }
    y += 26;
    y += para(ui, p, "Each app asks you once before it can edit.", x, y, width - 60) + 6;
    if (settings.on) {
        // The names are fetched once, so the test for an empty list and the loop that joins them
        // see the same connections.
        const auto names = server.hub().shared()->connected();
        std::string line = "On \u2014 no AI app connected now.";
        if (!names.empty()) {
            line = "Connected now: ";
            for (std::size_t i = 0; i < names.size(); ++i) {
                line += (i > 0 ? ", " : "") + names[i];
            }
            line += ".";
        }
        y += widgets::paragraph(ui, line, fonts::sf(590, 12.5f), p.text, x, y, width) + 4;
    }
    return y - top;
}

// "AI apps": each application asked about, allowed or not, with Remove (it asks again when it reconnects).
template <class Save>
float apps_section(mcp_tools::Server& server, const ui::Ui& ui, const theme::Palette& p, mcp_tools::Settings& settings,
                   const Save& save, float x, float y, float width) {
    const float top = y;
    y += heading(ui, p, "AI apps", x, y, width);
    // A pressed "Remove" is only noted here. Erasing inside the loops would change the list being
    // walked and break its iterators.
    std::optional<std::string> removed;
    // Each call draws one row and moves `y` down by 38, so the order of the calls is the order on
    // the page: the allowed names first, then the refused ones.
    const auto app_row = [&](const std::string& name, bool allowed) {
        widgets::text(ui, LEFT_CENTER, name, fonts::sf(510, 13), p.text, x, y + 19, 0);
        widgets::text(ui, LEFT_CENTER, allowed ? "Allowed" : "Not allowed", fonts::sf(400, 12), p.muted, x + 260,
                      y + 19, 0);
        const Rect b = right_button(ui, "Remove", x + width, y + 4);
        if (widgets::named_button(ui, p, b, "Remove", fmt::format("{}: Remove", name), std::nullopt,
                                  widgets::ButtonKind::Plain, true, true)
                .clicked) {
            removed = name;
        }
        y += 38;
    };
    for (const auto& name : settings.allowed) {
        app_row(name, true);
    }
    for (const auto& name : settings.refused) {
        app_row(name, false);
    }
    if (settings.allowed.empty() && settings.refused.empty()) {
        y += para(ui, p, "None yet.", x, y, width) + 4;
    }
    if (removed) {
        // The name is taken out of both lists, so neither an allowance nor a refusal is left
        // behind, whichever row was pressed.
        std::erase(settings.allowed, *removed);
        std::erase(settings.refused, *removed);
        save();
        // It asks again when it reconnects.
        server.hub().shared()->close_all();
    }
    return y - top;
}

}  // namespace

PageOut ai_page(PageServices& app, mcp_tools::Server& server, const ui::Ui& ui, const theme::Palette& p, float x,
                float y, float width) {
    PageOut out;
    const float top = y;
    // One copy of the settings is passed by reference through all sections, so a later one sees
    // what an earlier one changed in this frame. `save` writes the whole copy, and a section has
    // to call it after its change or the change is lost when the page has been drawn.
    auto settings = mcp_tools::settings_of(app.prefs());
    const auto save = [&] {
        mcp_tools::put_settings(app.prefs(), settings);
        app.save_prefs();
    };
    y += switch_section(server, ui, p, settings, save, x, y, width);
    y += rule(ui, p, x, y, width);
    // No rule follows this call because `web_section` draws its own at its end and counts it in
    // the height it returns.
    y += web_section(app, server, ui, p, settings, save, out, x, y, width);
    y += apps_section(server, ui, p, settings, save, x, y, width);
    y += rule(ui, p, x, y, width);
    // Placed last, so the card of a prepared change opens below everything else and moves no other
    // section.
    y += connect_section(app, server, ui, p, settings, save, out, x, y, width);
    // The sum of all the heights returned above, measured after the last section, so an open card
    // is included.
    out.height = y - top;
    return out;
}

}  // namespace kavro_editor::app::mcp_page
