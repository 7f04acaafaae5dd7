#pragma once
// What the MCP server shows in the window: the question whether an outside AI application may edit, drawn over
// the page (not modal: the rest of the window stays usable while it shows).

#include <optional>
#include <string>
#include <utility>

#include "kavro_editor/theme.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::app {

class KavroApp;
class PageServices;
namespace mcp_tools {
class Server;
}

namespace mcp_page {

/// The title of the question for application `name`.
[[nodiscard]] std::string question_title(std::string_view name);
inline constexpr std::string_view QUESTION_BODY =
    "It will see Kavro, read your projects and the whole timeline, and make changes you can undo. It can't use "
    "Settings, delete projects or files, or sign you out.";

/// Once a frame after the toasts: the permission card of the first application whose question is open, with
/// "Allow" and "Don't allow" (an answer is told to the hub, kept in "mcpAllowed" or "mcpRefused" and saved); then
/// the outside application's pointer while its input plays, on a layer that takes no input.
void overlay(KavroApp& app, const ui::Ui& ui, const ui::Rect& content);

/// What the AI connections page drew: its height, and a notice for the settings sheet to show (text, whether it
/// is an error).
struct PageOut {
    float height = 0;
    std::optional<std::pair<std::string, bool>> notice;
};

/// The settings sheet's AI connections page: the switch of AI connections and who is connected, the applications
/// allowed or refused (each removable), and adding Kavro to Claude Desktop's settings file after showing the
/// change, or copying the server entry for any other application.
PageOut ai_page(PageServices& app, mcp_tools::Server& server, const ui::Ui& ui, const theme::Palette& p, float x,
                float y, float width);

}  // namespace mcp_page
}  // namespace kavro_editor::app
