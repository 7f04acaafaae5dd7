// The newcomers beyond the last place, told why on the accept thread itself: each waits in a table of a bounded few,
// its requests are answered without the thread ever waiting on it, and its connection ends without a reset.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "kavro_editor/mcp/hub.h"
#include "kavro_os/unix_socket.h"

namespace kavro_editor::mcp {

/// How long a newcomer beyond the last place keeps its row while it sends nothing, however many come after it: a
/// bridge's client sends its application's request within moments of its connect.
inline constexpr std::chrono::milliseconds REFUSED_GRACE{500};

/// Tells connections beyond the last place why they can't be served (`protocol::TOO_MANY_CONNECTIONS`): each
/// request one sends within a moment of its arrival is answered with that error under its id (so that a client
/// waiting for its "initialize" reads it as that answer); one that sends none gets the error with no id. Then its
/// writing side is shut and what it still sends is read and dropped until it closes, or a moment more, so that the
/// close never discards an answer it has not read yet. Nothing here waits on a newcomer: reads and writes take what
/// is there at once. At most `Shared::turning_away_rows` are kept; when another comes, the one furthest on is ended
/// once told, else the one that has kept silent longest past `REFUSED_GRACE` (told without an id), and while none
/// is either the next waits to be taken, so that however many come at once and whatever they do, every one is told,
/// a request sent with its connect (as a bridge's client does) under its own id, in bounded descriptors, memory and
/// no thread of its own. Used by the accept thread only.
class TurnAway {
  public:
    using Clock = std::chrono::steady_clock;

    /// Keeps `shared.turning_away` up to date.
    explicit TurnAway(Shared& shared) : shared_(shared) {}
    TurnAway(const TurnAway&) = delete;
    TurnAway& operator=(const TurnAway&) = delete;

    /// Whether another newcomer can be taken: the table has a free row, or one whose newcomer was told already, or
    /// one whose newcomer has kept silent past `REFUSED_GRACE`. A newcomer that has not sent its request yet keeps
    /// its row for that long however many come after it; they wait in the socket's backlog meanwhile.
    [[nodiscard]] bool has_room(Clock::time_point now) const;
    /// Takes a newcomer and answers what it sent already; `has_room` must hold.
    void take(kavro_os::unix_socket::Stream stream, Clock::time_point now);
    /// The descriptors to wait on, one a newcomer in the order `step` takes them; appended to `out`.
    void descriptors(std::vector<kavro_os::unix_socket::Readable>& out) const;
    /// Reads from the newcomers marked ready (as `descriptors` gave them, not taken since), answers their requests,
    /// and ends those whose moment has passed.
    void step(std::span<const kavro_os::unix_socket::Readable> watched, Clock::time_point now);
    /// How long the accept thread may wait before the next `step` is due: at most `most`.
    [[nodiscard]] std::chrono::milliseconds wait(Clock::time_point now, std::chrono::milliseconds most) const;

  private:
    struct Newcomer {
        kavro_os::unix_socket::Stream stream;
        std::string line;       // the line begun, at most the longest line read
        bool skipping = false;  // a line past the bound is dropped up to its end
        std::size_t answered = 0;
        bool told = false;        // an answer or the error without an id went out
        bool ending = false;      // its writing side is shut: what comes is dropped until the end or `until`
        Clock::time_point until;  // the end of reading its requests, or of waiting for its end
        Clock::time_point came;   // when it was taken
    };

    // Reads what waits from one newcomer; false once it is done with.
    bool read(Newcomer& n, Clock::time_point now);
    // Answers the whole lines of `bytes`; false when an answer couldn't be written.
    bool answer(Newcomer& n, std::string_view bytes);
    // Tells it why if it wasn't told, shuts its writing side, and waits a moment for its end.
    void end(Newcomer& n, Clock::time_point now);
    // Makes room for one more: the told newcomer furthest on is ended at once, else the longest silent one past
    // its grace.
    void make_room(Clock::time_point now);
    // Whether the newcomer may be ended to make room.
    [[nodiscard]] static bool may_end(const Newcomer& n, Clock::time_point now);
    void count() const;

    Shared& shared_;
    std::vector<Newcomer> newcomers_;  // in arrival order
};

}  // namespace kavro_editor::mcp
