// The assistant's Remote page: whether the phone remote may reach this computer through the maker's server, and
// where the phone's app comes from.
#include <fmt/format.h>

#include <algorithm>

#include "kavro_core/weburl.h"
#include "kavro_editor/account/ai_pages.h"
#include "kavro_editor/account/prefs_widgets.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/widgets.h"
#include "kavro_net/account.h"

namespace kavro_editor::account::ai_pages {

std::string server_name(std::optional<std::string_view> base) {
    if (!base) return std::string(MAKERS_SERVER);
    const auto url = kavro_core::weburl::WebUrl::parse(*base);
    if (!url) return std::string(*base);
    if (url->host == MAKERS_SERVER || url->host.ends_with(fmt::format(".{}", MAKERS_SERVER))) {
        return std::string(MAKERS_SERVER);
    }
    return url->host;
}

std::string remote_lead(std::optional<std::string_view> server) {
    // Without an account server there is none to go through: the card below says the remote is off.
    const std::string through = !server ? std::string("through an account server, which this copy of Kavro lacks")
                                : *server == MAKERS_SERVER
                                    ? fmt::format("through Kavro\u2019s own server at {}", *server)
                                    : fmt::format("through the account server set up for this copy, {}", *server);
    return fmt::format(
        "Use Kavro AI from your phone: sign in to Kavro Remote for Android with this account to watch videos being "
        "made, send a message or a script, answer the cards, and stop or try again \u2014 {}.",
        through);
}

std::string remote_tip(std::string_view server) {
    return fmt::format("While this is on and you are signed in, this computer stays connected to {} for your phones.",
                       server);
}

PageResult remote_page(const ui::Ui& ui, const theme::Palette& p, AiPagesUi& state, bool no_server,
                       std::string_view server, float x, float y, float width) {
    PageResult out;
    out.height = prefs_pages::group(
        ui, p, "smartphone", REMOTE_APP,
        [&](const ui::Ui& u, float cx, float cy, float cw) {
            prefs_pages::Rows rows(u, p, cx, cy, cw);
            const float right = cx + cw;
            {
                const float top = rows.next();
                // With no account server there is nothing to stay connected to: the remote is off and has no
                // switch, and its row says why.
                const float h = prefs_pages::label_tip(u, p, REMOTE_APP,
                                                       no_server ? std::string(REMOTE_NO_SERVER) : remote_tip(server),
                                                       "", cx, top, cw - 180);
                if (!no_server && prefs_pages::toggle(u, p, REMOTE_APP, state.remote_on, right, top)) {
                    state.remote_on = !state.remote_on;
                }
                // The switch's state, not a connection: nothing here reports whether a phone is reached.
                const bool on = state.remote_on && !no_server;
                const std::string_view word = on ? "On" : "Off";
                const float left = pill(u, p, word, on ? 1 : 0, right - 52, top + 12);
                widgets::readable(u, {left, top + 1, right - 52, top + 23}, fmt::format("{}: {}", REMOTE_APP, word));
                rows.end(h, prefs_pages::SWITCH_ROW);
            }
            {
                const float top = rows.next();
                const float h = prefs_pages::label_tip(
                    u, p, fmt::format("{} for Android", REMOTE_APP),
                    "Install the app on your phone and sign in with the same Kavro account. No code to scan.", "", cx,
                    top, std::min(cw, cw * 1.6f));
                rows.end(h, 0);
            }
            float h = rows.height();
            if (no_server) {
                h += 12 + widgets::paragraph(u, kavro_net::account::NO_SERVER_WORDS, fonts::sf(400, 12.5f), p.muted, cx,
                                             cy + h + 12, cw);
            }
            return h;
        },
        x, y, width);
    return out;
}

}  // namespace kavro_editor::account::ai_pages
