// Panel actions that need a library item this computer does not keep yet: the action waits, the library service is
// asked for the item, and the action runs once the item is kept (or is dropped with one sentence when its download
// failed). Everything here runs on the UI thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kavro_core/json.h"
#include "kavro_core/library_uses/project.h"

namespace kavro_editor::editor {
class Session;
namespace edit {
struct Snapshot;
}
}  // namespace kavro_editor::editor

namespace kavro_editor::library {
class LibraryHub;
}

namespace kavro_editor::library::wanted {

/// A library item as (kind, app id).
using kavro_core::library_uses::ItemPair;

/// What of a snapshot names library items, as the project file writes it: "items", "effects", "overlays", then
/// "captions" and "captionLanguages" (null when the snapshot has none). Music, markers and the frame are left out.
[[nodiscard]] kavro_core::json::Object project_json(const editor::edit::Snapshot& snapshot);

/// The family of a caption font id ("dm-serif-text" gives "DM Serif Text"); none for an id of no caption font.
[[nodiscard]] std::optional<std::string> caption_font(std::string_view id);

/// The library items whose use count rose from `before` to `after` (fonts found through the hub's index and
/// kept library).
[[nodiscard]] std::vector<ItemPair> uses_of_edit(const editor::edit::Snapshot& before,
                                                 const editor::edit::Snapshot& after, const LibraryHub& hub);

/// What the edit transaction tells of each accepted edit (`SessionCore::on_edit`): the items whose use it raised
/// are recorded with `hub` at the time of the edit. The counts of the snapshot after one edit are kept for the next.
[[nodiscard]] std::function<void(const editor::edit::Snapshot&, const editor::edit::Snapshot&)> use_counter(
    LibraryHub& hub);

/// The library items a project (its JSON object, as `project_json` gives it) needs, each once: those it names,
/// the animations of its shown caption tracks' templates, and the library fonts of its text, titles and captions.
[[nodiscard]] std::vector<ItemPair> wanted(const kavro_core::json::Object& project, const LibraryHub& hub);

/// The part of `wanted` this computer must download: the items the published index lists that the kept library
/// lacks or holds in an older version. An item the index does not list is never missing.
[[nodiscard]] std::vector<ItemPair> missing(const kavro_core::json::Object& project, const LibraryHub& hub);

/// The download of what an open project uses that this computer lacks: asked for again whenever the document,
/// the kept library or the published index changed; its progress is a line, and each item that could not be had
/// is said once. Nothing of the project changes while items are missing: they show as they can until they arrive.
struct ProjectNeeds {
    std::uint64_t edits = 0;
    std::uint64_t generation = 0;
    const void* index = nullptr;
    bool looked = false;
    std::vector<ItemPair> asked;   ///< what this round asked for, in the project's order
    std::vector<ItemPair> failed;  ///< said once each
};

/// One frame's look at the open project (`edits` is its edit count): when it, the kept library or the index
/// changed, `missing` items are asked for; items marked failed since are said in one sentence. UI thread.
void check_needs(ProjectNeeds& needs, LibraryHub* hub, editor::Session& session, std::uint64_t edits);

/// "Downloading 2 of 5 library items this project uses…" while any asked item waits; empty otherwise.
[[nodiscard]] std::string needs_line(const ProjectNeeds& needs, const LibraryHub* hub);

/// One waiting action: the item (kind, app id), its name as the panel shows it, and what to do once it is kept.
struct Pending {
    std::string kind;
    std::string id;
    std::string label;
    std::function<void(editor::Session&)> then;
};

/// Said when an item cannot be downloaded because the server cannot be reached.
inline constexpr std::string_view NEEDS_INTERNET =
    "This one needs internet to download. The downloaded ones work offline.";

/// Runs `then` once `kind`:`id` (shown as `label`) is kept. Without a running service (`hub` none or off) it says
/// the item is not downloaded and drops `then`. Online, or for an item whose last download failed, it queues `then`
/// (an older request for the same item is dropped), asks the service for the item and runs what is ready at once.
/// Offline it says so and drops `then`.
void download_then(LibraryHub* hub, std::vector<Pending>& pending, editor::Session& session, std::string_view kind,
                   std::string_view id, std::string_view label, std::function<void(editor::Session&)> then);

/// Said when an item's download was taken by the server and then stopped coming: "The download of “{label}”
/// stopped coming in. Try again."
[[nodiscard]] std::string stopped_coming(std::string_view label);

/// Runs, once each and in their order, the waiting actions whose items the live library keeps now; drops those
/// whose download did not bring the item with one sentence (`stopped_coming` when it stalled, else the failure
/// while online, else `NEEDS_INTERNET`). Returns at once when nothing waits.
void run_pending(LibraryHub* hub, std::vector<Pending>& pending, editor::Session& session);

}  // namespace kavro_editor::library::wanted
