// The helpers the session's editing commands are added with, shared by the files that add their rows.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "kavro_editor/editor/commands.h"
#include "kavro_editor/editor/session.h"

namespace kavro_editor::editor::commands::detail {

using Step = std::function<bool(Session&, const Args&)>;

/// The row's label: the key table's, else `fallback` (rows only the context menus have).
std::string label_of(std::string_view id, std::string_view fallback = {});

/// Adds a row whose step answers whether it did its work (see `checked`).
void act(Table& table, std::string_view id, Step step, std::function<bool(const Session&)> enabled = {},
         std::string_view fallback = {});

/// Adds a row that always does its work.
void always(Table& table, std::string_view id, std::function<void(Session&, const Args&)> step,
            std::string_view fallback = {});

/// The editing steps' rows: history and cuts, nudging, arranging, gaps and transitions, then the clip's.
void add_editing_steps(Table& t);

/// The picked clip's rows: speed, opacity, box and volume, and the commands not in this build.
void add_clip_steps(Table& t);

}  // namespace kavro_editor::editor::commands::detail
