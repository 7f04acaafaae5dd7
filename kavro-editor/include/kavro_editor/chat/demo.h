#pragma once
// The built-in sample data of the assistant's home page: shown while there is nothing real to list (no chats or
// projects of this edition and no earlier edition's data), and the design stills' content. Four projects, five
// chats of no project, usage limits, and a whole thread for every sample chat.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kavro_core/format.h"
#include "kavro_editor/chat/items.h"
#include "kavro_editor/chat/live.h"

namespace kavro_editor::chat::demo {

/// What a sample card's run button says instead of running anything.
inline constexpr std::string_view SAMPLE_ONLY =
    "This is a sample chat \u2014 send a script and your own video shows here.";

/// What a sample row's menu item says instead of acting: "Pin works on your own projects and chats …".
[[nodiscard]] std::string sample_row_act(std::string_view item);

/// The sample projects, chats and limits.
[[nodiscard]] live::Data data();

/// The sample thread of a chat, built afresh on every call; an id of no sample chat gets the short ideas chat.
[[nodiscard]] real_chat::Thread events(std::string_view chat_id);

/// A sample song's twelve timed lines, in order.
[[nodiscard]] std::vector<real_chat::item::LyricLine> stand_in_lines();

/// Whole seconds as "m:ss", or "h:mm:ss" from an hour on (the chat screens' one clock).
[[nodiscard]] inline std::string clock(double seconds) { return kavro_core::format::length_text(seconds); }

/// Whether a sample chat has this id.
[[nodiscard]] bool is_sample_chat(std::string_view chat_id);

/// How many picture indexes the sample data names (threads and project covers).
inline constexpr std::size_t STILLS = 24;

/// The design stills of a folder as a thread's pictures: index i is the i-th (modulo their count) of the
/// folder's files ending exactly in ".jpg", by path; no pictures when the folder is unset, unreadable or holds none.
[[nodiscard]] real_chat::Pics design_stills(const std::optional<std::filesystem::path>& folder);

/// The cover picture of sample project number `index`.
[[nodiscard]] inline std::size_t cover_of(std::size_t index) { return index * 7 + 2; }

}  // namespace kavro_editor::chat::demo
