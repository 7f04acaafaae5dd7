// The application world of the chat tools: the project a chat edits, the editor's while it is open on it and the
// stored one otherwise, edited alike through the editor's edit step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kavro_core/chats.h"
#include "kavro_core/preferences.h"
#include "kavro_editor/chat/agent_chat.h"
#include "kavro_editor/chat/agent_tools.h"

namespace kavro_editor::chat::agent_chat {

/// The application world: the chat's project is the editor's when it is open on it (edits become undo steps),
/// else the stored project (an edit is the same step on it, in a session of its own, saved as the editor saves,
/// with the editing switches of the owner's editor preferences `editing`).
class AppWorld final : public agent_tools::ChatWorld {
  public:
    AppWorld(kavro_core::chats::ChatRecord record, Marks& marks, editor::SessionCore* editor,
             editor::edit::ProjectStore& store, kavro_core::preferences::EditorGroup editing = {})
        : record_(std::move(record)), marks_(marks), editor_(editor), store_(store), editing_(std::move(editing)) {}

    std::optional<kavro_core::chats::ChatRecord> chat() override { return record_; }
    std::optional<kavro_core::model::Project> project() override;
    std::optional<std::string> project_name() override;
    std::optional<bool> voice_saved() override;
    std::string_view busy() override { return "none"; }
    bool own_project() override;
    std::optional<agent_tools::Items> edit(std::string_view label, const agent_tools::TrackChange& track,
                                           agent_tools::CaptionsEdit captions) override;
    void mark_undone(std::size_t index, bool undone) override { marks_.emplace_back(index, undone); }
    void changed(const std::vector<std::uint32_t>&) override {}

  private:
    [[nodiscard]] bool editor_on_it() const;
    kavro_core::chats::ChatRecord record_;
    Marks& marks_;
    editor::SessionCore* editor_;
    editor::edit::ProjectStore& store_;
    kavro_core::preferences::EditorGroup editing_;
};

}  // namespace kavro_editor::chat::agent_chat
