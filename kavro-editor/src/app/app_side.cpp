// What the application answers the rooms below it beyond the pages' services: the chat's asks (the account
// server, the settings sheet's pages) and the settings sheet's AI connections page, which the MCP side draws.

#include <cstdint>
#include <optional>
#include <string_view>

#include "kavro_editor/account/account_ui.h"
#include "kavro_editor/account/ai_pages.h"
#include "kavro_editor/account/settings_sheet.h"
#include "kavro_editor/app/app_parts.h"
#include "kavro_editor/app/mcp_page.h"

namespace kavro_editor::app {

bool AppParts::no_account_server() const { return account_ != nullptr && account_->no_server; }

std::optional<int> AppParts::settings_page_named(std::string_view name) const {
    for (const auto& group : account::nav_groups()) {
        for (const auto& row : group.rows) {
            if (row.label == name) return row.page;
        }
    }
    return std::nullopt;
}

void AppParts::open_ai_keys(std::optional<std::uint8_t> tab) {
    settings_->open_settings(account::AI_KEYS_PAGE);
    if (tab) settings_->ai.keys_tab = *tab;
}

std::optional<PageServices::DrawnPage> AppParts::ai_connections_page(const ui::Ui& ui, const theme::Palette& p, float x,
                                                                     float y, float width) {
    mcp_tools::Server* server = mcp_server();
    if (server == nullptr) return std::nullopt;
    auto drawn = mcp_page::ai_page(*this, *server, ui, p, x, y, width);
    return DrawnPage{drawn.height, std::move(drawn.notice)};
}

}  // namespace kavro_editor::app
