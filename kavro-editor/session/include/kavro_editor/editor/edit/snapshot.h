#pragma once
// The undoable state of the open project: the five timeline lists, the frame settings and four option values.
// Every change of the timeline goes from one `Snapshot` to the next; undo, redo and revert install an earlier one.
//
// A snapshot is a plain value: copies compare equal and changing one never changes another. Its lists share their
// elements (`kavro_core::lists::List`), so a copy, an undo step that keeps it and a comparison with an unchanged
// list cost a pointer each, and a change copies only the elements it changes.

#include <algorithm>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "kavro_core/editor_doc.h"
#include "kavro_core/edits/markers.h"
#include "kavro_core/effects.h"
#include "kavro_core/json.h"
#include "kavro_core/kept_options.h"
#include "kavro_core/lists.h"
#include "kavro_core/model.h"
#include "kavro_core/music.h"
#include "kavro_core/overlays.h"
#include "kavro_core/work/channel.h"
#include "kavro_core/work/job.h"

namespace kavro_editor::editor::edit {

/// The lists of a snapshot: the document's own list type, whose copies share their elements.
template <class T>
using List = kavro_core::lists::List<T>;

/// The frame settings of the project options: its shape, canvas, frame rate and resolution.
struct FrameState {
    std::string orientation;                        ///< "orientation"
    std::optional<std::string> frame;               ///< "frame"
    std::optional<kavro_core::json::Value> canvas;  ///< "canvas"
    std::optional<double> frame_rate;               ///< "frameRate"
    std::string quality;                            ///< "quality": the resolution, "720p" or "1080p"

    bool operator==(const FrameState&) const = default;
};

/// The media bin's two lists as a step that changes them carries them: "bin" (pictures and clips) and "binAudio"
/// (sounds). The bin is not kept whole by every step: entries added without a step (an import) stay when a step of
/// the bin is undone or redone. Installed, the entries the lists hold that the bin lacks are put back at their
/// places, and those `drops` names (by id) leave it: what the step being undone or redone had put in or taken out.
struct BinEntries {
    std::vector<kavro_core::json::Value> media;
    std::vector<kavro_core::json::Value> sounds;
    std::vector<std::string> drops;

    bool operator==(const BinEntries&) const = default;
};

/// The undoable part of a project: its lists, frame settings and the options' kept values (the base).
struct Snapshot : kavro_core::kept_options::Values {
    List<kavro_core::model::Item> items;  ///< the main-track cuts, in track order
    List<kavro_core::overlays::Overlay> overlays;
    List<kavro_core::music::MusicClip> music;
    List<kavro_core::effects::EffectClip> effects;
    List<kavro_core::edits::markers::Marker> markers;
    FrameState frame;
    /// Only in the snapshots of a step that changes the media bin (`edit::Step::bin`) and of its undo and redo.
    std::optional<BinEntries> bin;

    bool operator==(const Snapshot&) const = default;
};

/// The five undoable lists, named once. Each entry reaches its list in a `Snapshot` and in the open document
/// (`EditorDoc`); every walk over the lists (taking and installing snapshots, freeing, tests and benchmarks) goes
/// through `each_list`, so a sixth list is one more entry here and a member of `Snapshot`.
namespace undoable {
template <class S>
inline constexpr bool IS_DOC = std::is_same_v<std::remove_const_t<S>, kavro_core::editor_doc::EditorDoc>;

struct Items {
    template <class S>
    static auto& of(S& s) {
        if constexpr (IS_DOC<S>) {
            return s.project.items;
        } else {
            return s.items;
        }
    }
};
struct Overlays {
    template <class S>
    static auto& of(S& s) {
        return s.overlays;
    }
};
struct Music {
    template <class S>
    static auto& of(S& s) {
        return s.music;
    }
};
struct Effects {
    template <class S>
    static auto& of(S& s) {
        return s.effects;
    }
};
struct Markers {
    template <class S>
    static auto& of(S& s) {
        return s.markers;
    }
};
using All = std::tuple<Items, Overlays, Music, Effects, Markers>;
}  // namespace undoable

/// Calls `f(list)` for each undoable list in track order; `list.of(snapshot)` and `list.of(doc)` reach it.
template <class F>
void each_list(F&& f) {
    [&]<class... L>(std::tuple<L...>*) { (f(L{}), ...); }(static_cast<undoable::All*>(nullptr));
}

/// Frees `s` on a background thread of its own: what only it held goes there, never on the caller's thread. The
/// elements it shares with lists still in use stay (their counts are atomic).
void free_elsewhere(Snapshot&& s);

/// Values the editor let go of (dropped undo steps), kept until frames without an edit free them a piece at a time,
/// so that freeing the elements only a dropped step held never lengthens an edit or a frame. At most `LIMIT` wait;
/// beyond that (edits with no quiet frame between, as with a held key) the oldest is freed on a background thread.
class Graveyard {
  public:
    static constexpr std::size_t LIMIT = 8;
    /// Elements of a list freed per piece.
    static constexpr std::size_t PIECE = 500;

    /// Keeps the lists of a snapshot; they are let go a piece at a time.
    void keep(Snapshot&& s) {
        if (graves_.size() >= LIMIT) {
            free_elsewhere(std::move(graves_.front()));
            graves_.pop_front();
        }
        graves_.push_back(std::move(s));
    }
    [[nodiscard]] bool empty() const { return graves_.empty(); }
    /// Frees a piece of the snapshot kept longest: up to `PIECE` elements from the end of its first non-empty list.
    void free_piece() {
        if (graves_.empty()) {
            return;
        }
        bool done = false;
        each_list([&](auto list) {
            auto& l = list.of(graves_.front());
            if (done || l.empty()) {
                return;
            }
            // A table another list shares is only let go; one held here alone gives its elements up in pieces.
            if (l.alone()) {
                l.truncate(l.size() - std::min(PIECE, l.size()));
            } else {
                l.clear();
            }
            done = true;
        });
        if (!done) {
            graves_.pop_front();
        }
    }

  private:
    std::deque<Snapshot> graves_;
};

/// The options' kept values as shared trees, copied on a job of their own from the options an install left (in the
/// first quiet frame after it), so that the next snapshot shares them instead of copying a long caption track's
/// words on the UI thread. The copy holds the options' tree it reads: any later write to the options' kept keys
/// copies that tree first, so a copy made of it stands for the options exactly while they still hold it. UI thread
/// only.
class KeptCopy {
  public:
    /// Starts copying the kept values of `options`; a copy under way is let go.
    void start(const kavro_core::model::Options& options);
    /// Takes the copy once its job has sent it, never waiting for the job; true while it is still under way.
    bool take();
    /// Whether a copy was started and not yet taken.
    [[nodiscard]] bool under_way() const;
    /// Whether a copy of the values `options` hold is made or under way.
    [[nodiscard]] bool made_of(const kavro_core::model::Options& options) const;
    /// The kept values of `options`: the copy when it was made of the tree they hold (waited for while under way,
    /// which the quiet frames taking it spare an edit), else a copy made here.
    [[nodiscard]] kavro_core::kept_options::Values values_of(const kavro_core::model::Options& options);

  private:
    using Channel = kavro_core::work::Channel<kavro_core::kept_options::Values>;
    kavro_core::json::Kept extra_;  ///< the tree the copy is made of
    std::shared_ptr<Channel> made_;
    kavro_core::work::Job job_;
    std::optional<kavro_core::kept_options::Values> values_;  ///< the copy, once taken from the job
};

/// What earlier edit transactions learned about the lists they installed (private to the transaction).
struct Memo;

/// A new snapshot of the open document: shared copies of its lists, copies of its frame settings and option values.
[[nodiscard]] Snapshot snapshot_of(const kavro_core::editor_doc::EditorDoc& doc);

/// The frame settings and option values of a project's options (the lists left empty).
[[nodiscard]] Snapshot settings_of(const kavro_core::model::Options& options);
/// The length of `project` once `next` is installed in it: an own video's is where its pictures end.
[[nodiscard]] double duration_once_installed(const kavro_core::model::Project& project, const Snapshot& next);
/// `snapshot_of` with the option values `values` (those of the document, shared).
[[nodiscard]] Snapshot snapshot_of(const kavro_core::editor_doc::EditorDoc& doc,
                                   kavro_core::kept_options::Values values);

/// The media bin's lists as the document holds them, with nothing to drop.
[[nodiscard]] BinEntries bin_entries_of(const kavro_core::editor_doc::EditorDoc& doc);
/// Names in `to.drops` the entries `from` holds that `to` lacks: installing `to` where `from` was takes them out.
void note_drops(BinEntries& to, const BinEntries& from);
/// Installs `entries` in the document's bin: those it drops leave, those the bin lacks come back at their places,
/// and every other entry of the bin stays as it is.
void put_bin_entries(kavro_core::editor_doc::EditorDoc& doc, BinEntries entries);

}  // namespace kavro_editor::editor::edit
