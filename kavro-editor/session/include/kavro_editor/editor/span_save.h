#pragma once
// "Save as new clip" of the trim window: the span between In and Out cut out of the clip's video file without
// re-encoding into the project's media folder, on a job of its own that reports how far it got and can be
// cancelled; the new clip lands in the media bin when it is in. The project's timeline does not change.

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "kavro_core/work/channel.h"
#include "kavro_core/work/job.h"
#include "kavro_editor/editor/clip_windows.h"
#include "kavro_editor/editor/target.h"
#include "kavro_editor/error.h"
#include "kavro_media/import.h"
#include "kavro_media/trim.h"

namespace kavro_editor::editor {
class Session;
}

namespace kavro_editor::editor::span_save {

/// Said for a clip whose video file is not on this computer.
inline constexpr std::string_view SAVE_NO_FILE = "This clip's file is not on this computer, so it can't be cut";
/// Said while a save is under way.
inline constexpr std::string_view SAVE_BUSY = "A clip is being saved already.";

/// What a save reads and writes, worked out on the UI thread from the project as it stood.
struct SaveAsk {
    std::filesystem::path source;    ///< the clip's video file
    std::filesystem::path folder;    ///< the project folder
    std::filesystem::path relative;  ///< "media/{id}.mp4", inside `folder`
    double in_s = 0;                 ///< seconds of the source
    double out_s = 0;
    std::string name;  ///< the new clip's name in the bin: "{title} {in}–{out}"
};

/// What saving `span` of `target` as a new clip would do; the sentence when it cannot.
[[nodiscard]] tl::expected<SaveAsk, EditorError> save_ask(const Session& s, const details::Target& target,
                                                          const clip_windows::TrimSpan& span);

/// The sentence said for a cut that failed; empty for one the user cancelled.
[[nodiscard]] std::string failure_sentence(kavro_media::trim::TrimError error);

/// Cuts the span into the project folder and reads the new clip's record and bin entry (any thread). Nothing is
/// left in the project folder when it fails.
[[nodiscard]] tl::expected<kavro_media::import::ReadFiles, EditorError> saved_clip(const SaveAsk& ask,
                                                                                   const std::atomic<bool>& cancel,
                                                                                   std::atomic<float>* progress);

/// The one save under way.
class Saving {
  public:
    Saving() = default;
    Saving(const Saving&) = delete;
    Saving& operator=(const Saving&) = delete;
    ~Saving();

    /// Asks for a frame as the cut goes on and when it ends (the screen sets it); none: nobody.
    std::function<void()> wake;

    /// Starts saving `span` of `target`: says why when it cannot, or while a save is under way. True when the cut
    /// started.
    bool start(Session& s, const details::Target& target, const clip_windows::TrimSpan& span);
    /// Whether a cut is under way or waits for `poll`.
    [[nodiscard]] bool busy() const { return job_.started(); }
    /// The share of the span cut so far (0 to 1).
    [[nodiscard]] float progress() const { return progress_->load(); }
    /// Asks the cut under way to stop; `poll` then takes it without a clip.
    void cancel() { cancel_->store(true); }
    /// Waits for a cut under way to end (tests, and a window that goes away).
    void finish() { job_.join(); }
    /// Takes a cut that ended: puts the new clip in the media bin and says so, or says why not (nothing for one
    /// cancelled). None while nothing ended, else whether a clip landed in the bin. UI thread.
    std::optional<bool> poll(Session& s);

  private:
    struct Done {
        SaveAsk ask;
        tl::expected<kavro_media::import::ReadFiles, EditorError> clip;
    };
    std::shared_ptr<kavro_core::work::Channel<Done>> done_ = std::make_shared<kavro_core::work::Channel<Done>>();
    std::shared_ptr<std::atomic<bool>> cancel_ = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<float>> progress_ = std::make_shared<std::atomic<float>>(0);
    kavro_core::work::Job job_;
};

}  // namespace kavro_editor::editor::span_save
