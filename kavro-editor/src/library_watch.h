// The content library kept in the data folder ("library"): its items and index are read at start and read again
// whenever the folder changes, so that items that arrived become kept tiles and the index's new rows show as
// waiting ones without a restart. The reading happens on a thread of its own, never on the interface thread.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "kavro_core/fsx.h"
#include "kavro_core/library.h"
#include "kavro_core/work/job.h"

namespace kavro_editor::library_watch {

/// Installs the library `items` (read with `kavro_qm::library::read_item_folder`) for the engine's effects and
/// filters, the planner's transitions, effect programs and animation recipes, and the text side (motions, caption
/// templates, the text catalogue), keeping the fonts loaded. Gives a sentence for the log for each effect that can
/// never be drawn. Any thread.
[[nodiscard]] std::vector<std::string> install(const kavro_core::library::Library& items);

/// What `install_folder` read and installed, and the installing's sentences for the log.
struct Installed {
    kavro_core::library::Library items;
    std::vector<std::string> problems;
};

/// Reads the data folder's library `folder` (with `kavro_qm::library::read_item_folder`, each problem to `log`) and
/// installs what it holds (`install`). One reading and installing runs at a time in the process, so that the
/// folder's watch and the library service, which both install after the folder changed, never put an older reading
/// over a newer one. Any thread.
[[nodiscard]] Installed install_folder(const std::filesystem::path& folder,
                                       const std::function<void(const std::string&)>& log);

/// What a library folder holds as far as a change goes: the name and mark of each file in it, in its "previews"
/// folder and in its kind folders, in name order. Equal marks: nothing arrived, left or changed.
using FolderMark = std::vector<std::pair<std::string, kavro_core::fsx::FileMark>>;
[[nodiscard]] FolderMark folder_mark(const std::filesystem::path& folder);

/// Looks at `folder` on a thread of its own: at once, `read(true)`; then every `every` while the watch lives, when
/// the folder's mark moved since the look before, `read(false)` and `wake`. The mark is taken before each read, so
/// a change during a read is read again next time. Dropping the watch stops the thread and waits for it.
class Watch {
  public:
    Watch() = default;
    Watch(std::filesystem::path folder, std::chrono::milliseconds every, std::function<void(bool first)> read,
          std::function<void()> wake = {});

  private:
    kavro_core::work::Job job_;
};

/// The watch over the data folder's library `folder`: `prepare` runs once on the watch's thread before anything is
/// read (it may put items into the folder); the items are then installed (`install_folder`) and `first` runs once
/// with those read at start (it loads the fonts with them); every change after installs the items again, each
/// sentence for the log going to `log`, then calls `wake`.
[[nodiscard]] Watch reinstalling(const std::filesystem::path& folder, std::function<void()> prepare,
                                 std::function<void(const kavro_core::library::Library&)> first,
                                 std::function<void(const std::string&)> log, std::function<void()> wake);

}  // namespace kavro_editor::library_watch
