#pragma once
// Every place where the user picks or saves a file goes through `Dialogs`, named by purpose so that the same
// question always looks the same. With canned answers it shows no window and answers from paths given
// beforehand, so that tests and automation can drive the interface.

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kavro_core/work/job.h"
#include "kavro_os/dialogs.h"

namespace kavro_editor::editor {

namespace fs = std::filesystem;

/// Whether the final name component has one of the media extensions (jpg, jpeg, png, webp, heic, heif, mp4, mov,
/// webm, mp3, m4a, wav), compared in lower case. A name whose only dot is its first character, "..", a name
/// ending in a dot and a path without a final name have no extension.
[[nodiscard]] bool is_media(const fs::path& path);
/// The lower-case extension of the final name component by the rule of `is_media`; empty when it has none.
[[nodiscard]] std::string extension_of(const fs::path& path);

class Dialogs {
  public:
    /// Real dialogs of this desktop.
    Dialogs();
    /// Real dialogs through `native`.
    explicit Dialogs(std::unique_ptr<kavro_os::dialogs::Native> native);
    /// No window: file pickers answer from `queue` in order, folder pickers and save dialogs from `folder`, the
    /// project package picker from `package` (taken once).
    [[nodiscard]] static Dialogs canned(std::deque<fs::path> queue, std::optional<fs::path> folder,
                                        std::optional<fs::path> package = std::nullopt);

    /// Pictures and videos (and sounds) to add, several at once ("Choose pictures and videos"); canned: every
    /// queued media file, which leaves the queue empty. Empty on cancel.
    [[nodiscard]] std::vector<fs::path> pick_media();
    /// A folder to import ("Import a folder"); canned: the first queued existing folder, taken off the queue.
    [[nodiscard]] std::optional<fs::path> pick_import_folder();
    [[nodiscard]] std::optional<fs::path> pick_folder();
    [[nodiscard]] std::optional<fs::path> pick_presets_folder();
    [[nodiscard]] std::optional<fs::path> pick_projects_folder();
    [[nodiscard]] std::optional<fs::path> pick_picture();
    /// An own music file ("Choose a music file": mp3, m4a or wav); canned: the first queued file of those kinds.
    [[nodiscard]] std::optional<fs::path> pick_music();
    /// A video to take the sound of ("Choose a video"); canned: the first queued path that is an existing file and
    /// neither a sound (mp3, m4a, wav) nor a picture (jpg, jpeg, png, webp, heic, heif), whatever its extension.
    [[nodiscard]] std::optional<fs::path> pick_video();
    /// A sound recording; canned: the first queued sound file (the other paths stay queued).
    [[nodiscard]] std::optional<fs::path> pick_recording();
    /// Where to save captions of the given extension, offering `file_name`.
    [[nodiscard]] std::optional<fs::path> save_captions(std::string_view file_name, std::string_view extension);
    [[nodiscard]] std::optional<fs::path> save_png(std::string_view file_name);
    /// A project package to open; canned: the canned package, which is then used up.
    [[nodiscard]] std::optional<fs::path> pick_package();
    /// Where to write a project package, offering `file_name`; canned: the canned folder joined with the name.
    [[nodiscard]] std::optional<fs::path> save_package(std::string_view file_name);
    /// Shows the file (selected in its folder) or the folder in the file manager, on a job of its own; canned:
    /// recorded in `revealed`. When nothing on this computer could show it, `take_unrevealed` gives the path.
    void reveal(const fs::path& path);
    /// A path `reveal` could not show, once its job has ended (the oldest first); none otherwise. Taking it
    /// forgets it.
    [[nodiscard]] std::optional<fs::path> take_unrevealed();
    /// Opens a web address in the browser, on a job of its own; canned: recorded in `opened`. When nothing on this
    /// computer could open it, `take_unopened` gives the address.
    void open_address(const std::string& url);
    /// An address `open_address` could not open, once its job has ended (the oldest first); none otherwise. Taking
    /// it forgets it.
    [[nodiscard]] std::optional<std::string> take_unopened();
    /// Whether a `reveal` or an `open_address` is still being tried.
    [[nodiscard]] bool revealing() const;
    /// Called from a reveal's job when it has ended, to ask for a frame.
    void set_wake(std::function<void()> wake) { wake_ = std::move(wake); }
    [[nodiscard]] const std::function<void()>& wake() const { return wake_; }
    /// Called with true as a system dialog opens and with false once it has closed: the person alone can answer
    /// it, and until then the rest of the application waits.
    void set_showing(std::function<void(bool)> showing) { showing_ = std::move(showing); }
    [[nodiscard]] const std::function<void(bool)>& showing() const { return showing_; }

    /// Any other question: canned, an open dialog takes the first queued path whose extension is in its filters
    /// (any path when it has none), a folder dialog the first queued existing folder, a multi-file dialog every
    /// queued path, a save dialog the canned folder joined with the offered name.
    [[nodiscard]] std::vector<fs::path> ask(const kavro_os::dialogs::Request& request);

    [[nodiscard]] bool is_canned() const { return canned_; }
    /// The sentence to show when a dialog was asked for and none could be shown (no dialog tool on this
    /// desktop); none otherwise. Taking it clears it.
    [[nodiscard]] std::optional<std::string> take_problem() { return std::exchange(problem_, std::nullopt); }
    [[nodiscard]] const std::deque<fs::path>& queue() const { return queue_; }
    [[nodiscard]] const std::vector<fs::path>& revealed() const { return revealed_; }
    [[nodiscard]] const std::vector<std::string>& opened() const { return opened_; }

    /// The filter name of a caption extension ("srt" → "SRT", … any other → "Captions").
    [[nodiscard]] static std::string_view caption_filter(std::string_view extension);

  private:
    std::optional<fs::path> one(const kavro_os::dialogs::Request& request);
    /// Takes the first queued path `fits` accepts off the queue.
    std::optional<fs::path> take_first(const std::function<bool(const fs::path&)>& fits);
    std::vector<fs::path> native(const kavro_os::dialogs::Request& request);
    [[nodiscard]] std::optional<fs::path> in_folder(std::string_view file_name) const;

    std::unique_ptr<kavro_os::dialogs::Native> native_;
    bool canned_ = false;
    std::deque<fs::path> queue_;
    std::optional<fs::path> folder_;
    std::optional<fs::path> package_;
    std::vector<fs::path> revealed_;
    std::optional<std::string> problem_;
    // The reveals being tried and what they could not show. Shared with their jobs, so that the dialogs can move.
    std::shared_ptr<kavro_core::work::Channel<std::optional<fs::path>>> unshown_ =
        std::make_shared<kavro_core::work::Channel<std::optional<fs::path>>>();
    std::shared_ptr<kavro_core::work::Channel<std::optional<std::string>>> unopened_ =
        std::make_shared<kavro_core::work::Channel<std::optional<std::string>>>();
    std::vector<std::string> opened_;
    std::vector<kavro_core::work::Job> reveals_;
    std::function<void()> wake_;
    std::function<void(bool)> showing_;
    int showing_count_ = 0;  // dialogs open now (a second one asked for meanwhile is refused by the system's side)
};

}  // namespace kavro_editor::editor
