#pragma once
// What the recording tools (mcp_record_tools.cpp) and the recorder's tools (mcp_recorder_tools.cpp) share: the
// check each makes first, a recording's name in a reply, and the recorder's tools for the one dispatch table.

#include <boost/json/object.hpp>

#include <optional>
#include <string>

#include "kavro_editor/app/mcp_tools.h"
#include "kavro_editor/editor/target.h"
#include "kavro_editor/mcp/hub.h"
#include "kavro_os/window.h"

namespace kavro_editor::app::mcp_tools::kit {

/// The check every recording tool makes first (no project open; with `records`, an input tool's refusals too);
/// none when the tool may go on.
[[nodiscard]] std::optional<std::string> record_refused(KavroApp& app, bool records);
/// A recording's place in a reply: {"cut": index} or {"layer": id}.
[[nodiscard]] boost::json::object piece_json(const editor::details::Target& t);

/// list_screens: the screens and windows the recorder can record.
std::optional<Wait> list_screens(KavroApp& app, kavro_os::window::Context& ctx, mcp::Call call);
/// start_screen_recording: picks the source and the recorder's choices, starts it and waits until it records.
std::optional<Wait> start_recording(KavroApp& app, kavro_os::window::Context& ctx, mcp::Call call);
/// stop_screen_recording: stops the recorder and waits until the recording has landed in the project.
std::optional<Wait> stop_recording(KavroApp& app, kavro_os::window::Context& ctx, mcp::Call call);

}  // namespace kavro_editor::app::mcp_tools::kit
