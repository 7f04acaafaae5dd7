// The application's side of the web link: which account it runs for, decided once a frame.
#include <string>

#include "kavro_editor/account/account_ui.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/app/mcp_tools.h"
#include "kavro_editor/applog.h"
#include "kavro_net/account.h"
#include "kavro_net/feedback.h"
#include "kavro_net/mcp_link.h"
#include "kavro_os/folders.h"

namespace kavro_editor::app::mcp_tools {

void Server::drive_web_link(KavroApp& app, const Settings& settings) {
    if (!web_link_.log) {
        web_link_.log = [](std::string_view line) { applog::line(line); };
    }
    if (relay_base.empty()) {
        const auto given = kavro_os::folders::env("KAVRO_MCP_RELAY_BASE");
        relay_base = given && !given->empty() ? *given : std::string(kavro_net::mcp_link::default_base());
    }
    // The link runs for an account of the maker's server only: the local test account has no client.
    auto* account = app.account_ui();
    const auto* user = account != nullptr ? account->user() : nullptr;
    if (user == nullptr || account->client == nullptr || user->id.empty() || !settings.on || !settings.web) {
        web_link_.stop();
        return;
    }
    if (web_link_.account_key() && *web_link_.account_key() != user->id) {
        web_link_.stop();
    }
    if (!web_link_.running()) {
        web_link_.start(
            user->id, mcp::web_link::link_api(account->client, relay_base), hub_.shared(),
            mcp::web_link::Device{kavro_net::account::device_id(app.folders().data),
                                  [] { return mcp::web_link::computer_name(kavro_net::feedback::computer_facts()); }});
    }
}

}  // namespace kavro_editor::app::mcp_tools
