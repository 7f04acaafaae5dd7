#pragma once
// What the edit transaction keeps between changes about the lists it saw: the facts of the main track and the
// index of each clip list, each for the few lists seen last (an undo installs one of them again). An entry holds its
// list, so a list is known by its table (`List::shares`) and never mistaken for a later one at the same address.

#include <deque>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "kavro_core/edits/link.h"
#include "kavro_core/own_track.h"
#include "kavro_editor/editor/edit/snapshot.h"

namespace kavro_editor::editor::edit {

/// Facts about the last few lists of one kind, newest first.
template <class T, class Facts>
class Recent {
  public:
    static constexpr std::size_t SIZE = 4;

    /// `dropped`: where the lists of entries pushed out by newer ones go (see `Memo::dropped`).
    explicit Recent(std::vector<Snapshot>& dropped) : dropped_(dropped) {}
    Recent(const Recent&) = delete;
    Recent& operator=(const Recent&) = delete;
    ~Recent() {
        while (!entries_.empty()) {
            free_elsewhere(take_last());
        }
    }

    /// The facts of `list`, when it is one of the lists kept.
    [[nodiscard]] const Facts* find(const List<T>& list) {
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->first.shares(list)) {
                if (it != entries_.begin()) {
                    std::rotate(entries_.begin(), it, std::next(it));
                }
                return &entries_.front().second;
            }
        }
        return nullptr;
    }

    /// Keeps `facts` as those of `list`, in place of any it had.
    const Facts& remember(const List<T>& list, Facts facts) {
        if (const Facts* known = find(list)) {
            entries_.front().second = std::move(facts);
            return *known;
        }
        entries_.emplace_front(list, std::move(facts));
        if (entries_.size() > SIZE) {
            drop_last();
        }
        return entries_.front().second;
    }

  private:
    // The list of the oldest entry may be the last holder of its table (the copies a ripple made of every later cut):
    // it waits for the editor's quiet frames rather than being freed while the edit that dropped it goes on.
    void drop_last() { dropped_.push_back(take_last()); }

    Snapshot take_last() {
        Snapshot s;
        each_list([&](auto l) {
            if constexpr (std::is_same_v<std::remove_cvref_t<decltype(l.of(s))>, List<T>>) {
                l.of(s) = std::move(entries_.back().first);
            }
        });
        entries_.pop_back();
        return s;
    }

    std::vector<Snapshot>& dropped_;
    std::deque<std::pair<List<T>, Facts>> entries_;
};

struct Memo {
    Memo() = default;
    Memo(const Memo&) = delete;
    Memo& operator=(const Memo&) = delete;
    ~Memo() {
        for (Snapshot& s : dropped) {
            free_elsewhere(std::move(s));
        }
    }

    /// The lists of entries pushed out since the session last took them (`SessionCore::bury_dropped`), which hands
    /// them to its graveyard. Freed on a background thread at once, the copies a ripple of a long track made were
    /// let go while the next edit copied the same cuts again: both threads then wrote the same shared counts, and
    /// the edit waited for each of them to come back from the other processor.
    std::vector<Snapshot> dropped;
    Recent<kavro_core::model::Item, kavro_core::own_track::TrackFacts> tracks{dropped};
    Recent<kavro_core::overlays::Overlay, kavro_core::edits::link::ClipIndex> layers{dropped};
    Recent<kavro_core::music::MusicClip, kavro_core::edits::link::ClipIndex> music{dropped};
    Recent<kavro_core::effects::EffectClip, kavro_core::edits::link::ClipIndex> effects{dropped};
    /// A track a change made of the track before by places: the positions a ripple took out
    /// (`own_track::Track::dropped`), or those where it put new cuts in.
    struct Rippled {
        List<kavro_core::model::Item> track;
        std::vector<std::size_t> positions;
        bool put_in = false;
    };
    /// While a transaction runs: the track its change made so, so that following finds the moved cuts by their
    /// places.
    std::optional<Rippled> rippled;
};

}  // namespace kavro_editor::editor::edit
