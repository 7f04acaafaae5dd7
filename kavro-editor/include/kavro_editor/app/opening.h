#pragma once
// A project's opening under way: the job reading it, what it read, and the editor being built from that a step per
// frame before it becomes the open project's editor.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "kavro_core/lists.h"
#include "kavro_core/model.h"
#include "kavro_editor/app/jobs.h"
#include "kavro_editor/editor/editor_ptr.h"

namespace kavro_editor::app {

struct EditorOpening {
    /// The project being opened; none when no opening is under way.
    std::optional<std::string> id;
    /// Raised by every opening, so a result that a later opening overtook is told apart.
    std::uint64_t ticket = 0;
    /// The stop flag of the opening's job.
    std::shared_ptr<std::atomic<bool>> stop;
    /// What the last opening read for the editor, until the editor is built from it.
    std::optional<done::Opening::Ready> ready;
    /// The editor being built from `ready`, a step per frame.
    struct Building {
        editor::EditorPtr state;
    };
    std::optional<Building> building;
};

}  // namespace kavro_editor::app
