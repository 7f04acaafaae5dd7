#pragma once
// What the MCP server shows in the window: the question whether an outside AI application may edit, drawn over
// the page (not modal: the rest of the window stays usable while it shows).

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kavro_editor/mcp/hub.h"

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

/// How long after a call that acts the connection chip says who is working on what.
inline constexpr std::chrono::milliseconds CHIP_WORKING_FOR{2500};
inline constexpr std::string_view CONNECTIONS_OFF =
    "AI connections off \u2014 switch them on again in Settings \u203a AI connections.";

/// The connection chip's words: "{app} is working · {tool}" (underscores as spaces) for 2.5 s after the latest
/// call that acts, else the connected applications that are allowed, "A, B connected"; none when no allowed
/// application is connected.
[[nodiscard]] std::optional<std::string> chip_text(const std::vector<std::string>& connected,
                                                   const std::vector<std::string>& allowed,
                                                   const std::optional<mcp::Shared::LastCall>& last,
                                                   std::chrono::steady_clock::time_point now);

/// Once a frame after the toasts, and only while someone is signed in: the permission card of the first application
/// whose question is open, with "Allow" and "Don't allow" (an answer is told to the hub, kept in "mcpAllowed" or
/// "mcpRefused" and saved); then the outside application's pointer while its input plays, on a layer that takes no
/// input; then the connection chip while AI connections are on and an allowed application is connected.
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
