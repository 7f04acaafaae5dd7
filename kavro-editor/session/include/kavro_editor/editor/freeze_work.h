#pragma once
// The freeze frame: the picture of the video cut under the playhead read from its file, stored in the project as a
// picture and put on the main track as a still — inserted for 3 s in an own project, taking the rest of the cut
// elsewhere — as one undoable step. Reading and storing the frame runs as a job off the UI thread; `poll` makes the
// step when the picture is in.

#include "kavro_editor/error.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "kavro_core/json.h"
#include "kavro_core/model.h"
#include "kavro_core/work/channel.h"
#include "kavro_core/work/job.h"
#include "kavro_editor/editor/job_clip.h"
#include "kavro_media/import.h"

namespace kavro_editor::editor {
class Session;
}

namespace kavro_editor::editor::speed_tab {

/// What a freeze reads, worked out on the UI thread from the project as it stood.
struct FreezeAsk {
    std::size_t index = 0;                             ///< the main-track cut frozen, by its place then
    double time = 0;                                   ///< the playhead snapped down to its frame, seconds
    JobClip clip;                                      ///< that cut as it was: the still lands on it wherever it now is
    std::filesystem::path folder;                      ///< the project folder the picture goes into
    std::filesystem::path file;                        ///< the cut's video file
    double source_time = 0;                            ///< seconds into the file of the frozen frame
    std::string name;                                  ///< "{title} — frame {time}"
    std::optional<kavro_core::json::Object> frame_of;  ///< the "frameOf" of a still made from stock footage
};

/// The still's title from its source visual: a local file's name without a short extension, else its "title",
/// else the cut's keyword; trimmed, at most 60 characters, "Clip" when empty.
[[nodiscard]] std::string still_title(const kavro_core::model::Visual& visual, std::string_view keyword);

/// What freezing the frame under the playhead of `s` would read; the sentence to say when it cannot (empty in a
/// lyric video, which says nothing).
[[nodiscard]] tl::expected<FreezeAsk, EditorError> freeze_ask(const Session& s);

/// Reads the frame and stores it as a PNG picture in the project (any thread): the picture's visual with "frameOf",
/// and whether this store wrote its file (the same frame stored before is kept once). `FREEZE_UNREAD` when any step
/// fails.
[[nodiscard]] tl::expected<kavro_media::import::StoredPicture, EditorError> frozen_picture(const FreezeAsk& ask);

/// Puts `still` on the track as the freeze of `ask` asks, as one step "Froze cut {n} at {time}", and picks it.
bool put_freeze(Session& s, const FreezeAsk& ask, kavro_core::model::Visual still);

/// The one freeze under way.
class Freezing {
  public:
    Freezing() = default;
    Freezing(const Freezing&) = delete;
    Freezing& operator=(const Freezing&) = delete;
    ~Freezing();

    /// Asks for a frame when a read ends (the screen sets it); none: nobody.
    std::function<void()> wake;

    /// Starts freezing the frame under the playhead: says why when it cannot, or while a freeze is being read.
    /// True when the read started.
    bool start(Session& s);
    /// Whether a frame is being read whose step is still to land (a dropped read no longer counts).
    [[nodiscard]] bool busy() const { return pending_; }
    /// Waits for a read under way, and those dropped, to end (tests, and a session that goes away).
    void finish();
    /// Takes a read that ended: makes the step, or says why not. Whether one ended. UI thread.
    bool poll(Session& s);
    /// Drops the read under way: its step never lands, and `busy` is false at once. The read itself is asked to
    /// stop and let go of without waiting for it. False when none was under way.
    bool drop();

    /// The stills the reads wrote into the project's media folder, shared with the reads: one a read wrote is
    /// removed once no read uses it and no freeze that landed holds it, so a freeze that does not land leaves no
    /// file, and one that lands the same frame as another shares its file.
    class Stills {
      public:
        /// Reads and stores the frame of `ask` for a read, which then uses the still until it lands or lets go.
        [[nodiscard]] tl::expected<kavro_core::model::Visual, EditorError> store(const FreezeAsk& ask);
        /// A freeze landed with `still`: its file stays.
        void landed(const kavro_core::model::Visual& still);
        /// A read's `still` does not land: its file goes when this store's reads made it and nothing else holds it.
        void let_go(const std::filesystem::path& folder, const kavro_core::model::Visual& still);

      private:
        struct Use {
            int reads = 0;        // reads using it that have neither landed nor let go
            bool landed = false;  // a freeze holds it
            bool made = false;    // a read of this store wrote it
        };
        std::mutex mutex_;
        std::map<std::string, Use, std::less<>> uses_;  // by the still's place in the project folder
    };

  private:
    struct Read {
        std::uint64_t serial = 0;  ///< which start it answers: a dropped one's read is let go of unused
        FreezeAsk ask;
        tl::expected<kavro_core::model::Visual, EditorError> still;
    };
    void let_go(const Read& read);
    std::shared_ptr<Stills> stills_ = std::make_shared<Stills>();
    std::shared_ptr<kavro_core::work::Channel<Read>> done_ = std::make_shared<kavro_core::work::Channel<Read>>();
    kavro_core::work::Job job_;
    std::uint64_t serial_ = 0;  ///< of the latest start; a drop moves it on, so that no read answers it
    bool pending_ = false;      ///< a read started whose step has neither landed nor been dropped
    /// Dropped reads still running, joined once they have returned.
    std::vector<kavro_core::work::Job> leaving_;
};

}  // namespace kavro_editor::editor::speed_tab
