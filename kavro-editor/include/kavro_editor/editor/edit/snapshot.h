#pragma once
// The undoable state of the open project: the five timeline lists, the frame settings and four option values.
// Every change of the timeline goes from one `Snapshot` to the next; undo, redo and revert install an earlier one.
//
// A snapshot is a plain value: copies compare equal and changing one never changes another. Its lists are held
// as shared immutable storage (`List`), so a copy, an undo step that keeps it and a comparison with an unchanged
// list cost a pointer each; a list is copied only when it is changed while another snapshot still holds it.

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "kavro_core/editor_doc.h"
#include "kavro_core/edits/markers.h"
#include "kavro_core/effects.h"
#include "kavro_core/json.h"
#include "kavro_core/model.h"
#include "kavro_core/music.h"
#include "kavro_core/overlays.h"

namespace kavro_editor::editor::edit {

/// A list of a snapshot: read through `*` and `->`, replaced by assigning a new `std::vector`, changed by taking
/// it out (`take`) and putting the result back. Equal lists compare equal whether or not they share storage.
template <class T>
class List {
    struct Spare {
        std::vector<T>* from = nullptr;
        bool taken = false;
    };

  public:
    List() : data_(std::make_shared<std::vector<T>>()) {}
    // Implicit, so that `s.items = split_at_frame(s.items.take(), …)` reads as it should.
    List(std::vector<T> items) : data_(std::make_shared<std::vector<T>>(std::move(items))) {}  // NOLINT

    [[nodiscard]] const std::vector<T>& operator*() const { return *data_; }
    [[nodiscard]] const std::vector<T>* operator->() const { return data_.get(); }

    /// The list to change, leaving this one empty: its own storage when nothing else shares it, else a copy
    /// (or the equal list lent to it, see `lend`).
    [[nodiscard]] std::vector<T> take() {
        std::vector<T> out;
        if (data_.use_count() == 1) {
            out = std::move(*data_);
        } else if (spare_ && spare_->from != nullptr) {
            out = std::move(*spare_->from);
            spare_->from = nullptr;
            spare_->taken = true;
        } else {
            out = *data_;
        }
        data_ = std::make_shared<std::vector<T>>();
        spare_.reset();
        return out;
    }

    /// Whether no other list shares this one's storage, so that `take` copies nothing.
    [[nodiscard]] bool alone() const { return data_.use_count() == 1; }
    /// Whether both lists use the same storage (and so are equal).
    [[nodiscard]] bool shares(const List& other) const { return data_ == other.data_; }

    /// Names this list's storage without holding it, to ask later whether a list still uses it (`is`).
    using Watch = std::weak_ptr<std::vector<T>>;
    [[nodiscard]] Watch watch() const { return data_; }
    [[nodiscard]] bool is(const Watch& w) const { return !w.expired() && w.lock() == data_; }

    /// A loan of an equal list that `take` moves out instead of copying shared storage: the edit transaction
    /// lends the document's own list to the working snapshot. `end` closes it; afterwards no list can use it.
    class Loan {
      public:
        /// Whether a `take` moved the lent list out (it is then empty).
        [[nodiscard]] bool used() const { return spare_ && spare_->taken; }
        void end() {
            if (spare_) {
                spare_->from = nullptr;
            }
        }

      private:
        friend class List;
        std::shared_ptr<Spare> spare_;
    };
    /// Lends `equal`, which must hold the same elements as this list and outlive the loan's `end`. Copies of this
    /// list share the loan; the first `take` uses it.
    [[nodiscard]] Loan lend(std::vector<T>& equal) {
        spare_ = std::make_shared<Spare>();
        spare_->from = &equal;
        Loan loan;
        loan.spare_ = spare_;
        return loan;
    }

    friend bool operator==(const List& a, const List& b) { return a.data_ == b.data_ || *a.data_ == *b.data_; }

  private:
    std::shared_ptr<std::vector<T>> data_;  // never null; never changed while another list shares it
    std::shared_ptr<Spare> spare_;
};

/// The frame settings of the project options.
struct FrameState {
    std::string orientation;                        ///< "orientation"
    std::optional<std::string> frame;               ///< "frame"
    std::optional<kavro_core::json::Value> canvas;  ///< "canvas"
    std::optional<double> frame_rate;               ///< "frameRate"

    bool operator==(const FrameState&) const = default;
};

/// The undoable part of a project. Option values are absent exactly when their key is absent from the options;
/// JSON values compare as JSON (any key order; 1 and 1.0 differ).
struct Snapshot {
    List<kavro_core::model::Item> items;  ///< the main-track cuts, in track order
    List<kavro_core::overlays::Overlay> overlays;
    List<kavro_core::music::MusicClip> music;
    List<kavro_core::effects::EffectClip> effects;
    List<kavro_core::edits::markers::Marker> markers;
    FrameState frame;
    std::optional<kavro_core::json::Value> captions;           ///< options "captions"
    std::optional<kavro_core::json::Value> caption_languages;  ///< options "captionLanguages"
    std::optional<kavro_core::json::Value> voice_audio;        ///< options "voiceAudio"
    std::optional<kavro_core::json::Value> lane_volume;        ///< options "laneVolume"

    bool operator==(const Snapshot&) const = default;
};

/// The editor's shared copies of the open document's five lists, kept so that taking a snapshot copies nothing.
/// A list held here equals the document's; an absent one is held by the document alone (as after an edit that
/// changed it) and is copied the next time a snapshot needs it, or a piece at a time in frames without an edit
/// (`copies` holds the pieces taken so far: always the start of the document's list).
struct Shared {
    std::optional<List<kavro_core::model::Item>> items;
    std::optional<List<kavro_core::overlays::Overlay>> overlays;
    std::optional<List<kavro_core::music::MusicClip>> music;
    std::optional<List<kavro_core::effects::EffectClip>> effects;
    std::optional<List<kavro_core::edits::markers::Marker>> markers;

    struct Copies {
        std::vector<kavro_core::model::Item> items;
        std::vector<kavro_core::overlays::Overlay> overlays;
        std::vector<kavro_core::music::MusicClip> music;
        std::vector<kavro_core::effects::EffectClip> effects;
        std::vector<kavro_core::edits::markers::Marker> markers;
    } copies;
};

/// Values the editor let go of (dropped undo steps, replaced lists), kept until frames without an edit free them a
/// piece at a time, so that freeing the old copy of a large list never lengthens an edit or a frame. At most
/// `LIMIT` wait; beyond that the oldest is freed at once.
class Graveyard {
  public:
    static constexpr std::size_t LIMIT = 8;
    /// Elements of a kept list freed per piece.
    static constexpr std::size_t PIECE = 500;

    /// Keeps a value; a list is freed `piece` elements at a time.
    template <class T>
    void keep(T&& value, std::size_t piece = PIECE) {
        using V = std::decay_t<T>;
        auto held = std::make_shared<V>(std::forward<T>(value));
        if constexpr (is_list<V>::value) {
            if (held->empty() && held->capacity() == 0) {
                return;
            }
            piece = std::max<std::size_t>(piece, 1);
            put([held, piece]() {
                held->erase(held->end() - static_cast<std::ptrdiff_t>(std::min(piece, held->size())), held->end());
                return !held->empty();
            });
        } else {
            put([held]() mutable {
                held.reset();
                return false;
            });
        }
    }
    /// Keeps the lists only this snapshot holds, each freed a piece at a time; shared ones are merely let go.
    void keep(Snapshot&& s) {
        keep_alone(s.items);
        keep_alone(s.overlays);
        keep_alone(s.music);
        keep_alone(s.effects);
        keep_alone(s.markers);
    }
    [[nodiscard]] bool empty() const { return graves_.empty(); }
    /// Frees a piece of the value kept longest.
    void free_piece() {
        if (!graves_.empty() && !graves_.front()()) {
            graves_.pop_front();
        }
    }

  private:
    template <class V>
    struct is_list : std::false_type {};
    template <class E, class A>
    struct is_list<std::vector<E, A>> : std::true_type {};

    template <class T>
    void keep_alone(List<T>& list) {
        if (list.alone()) {
            keep(list.take());
        }
    }

    void put(std::function<bool()> grave) {
        if (graves_.size() >= LIMIT) {
            graves_.pop_front();
        }
        graves_.push_back(std::move(grave));
    }

    /// Each frees a piece of its value when called; true while some is left.
    std::deque<std::function<bool()>> graves_;
};

/// The options keys of the four JSON values of a snapshot, in the order they are written back.
inline constexpr const char* CAPTIONS = "captions";
inline constexpr const char* CAPTION_LANGUAGES = "captionLanguages";
inline constexpr const char* VOICE_AUDIO = "voiceAudio";
inline constexpr const char* LANE_VOLUME = "laneVolume";

/// A new snapshot of the open document: copies of its lists, frame settings and option values. Reads only.
/// The editor keeps its lists shared and takes its own snapshots without copying (`EditorState::snapshot`).
[[nodiscard]] Snapshot snapshot_of(const kavro_core::editor_doc::EditorDoc& doc);

/// The frame settings and option values of a project's options (the lists left empty).
[[nodiscard]] Snapshot settings_of(const kavro_core::model::Options& options);

}  // namespace kavro_editor::editor::edit
