#include "turn_away.h"

#include <algorithm>
#include <array>

#include "kavro_core/json.h"
#include "kavro_editor/mcp/protocol.h"

namespace kavro_editor::mcp {
namespace {

namespace bj = boost::json;

// How long a told newcomer's end is waited for once its writing side is shut, reading and dropping what it sends.
constexpr auto REFUSED_LINGER = std::chrono::seconds(2);
// The longest line a newcomer is read for: its "initialize" is far shorter.
constexpr std::size_t REFUSED_LINE_BYTES = 64 << 10;
// The most requests answered for one newcomer; their answers fit the socket's buffer at once, so that writing them
// never waits, whether it reads them or not.
constexpr std::size_t MOST_ANSWERS = 16;
// The most bytes read from one newcomer in one step, so that a flood from one holds up neither the others nor the
// accept.
constexpr std::size_t READ_PER_STEP = 64 << 10;

std::string refusal(const bj::value& id) {
    return kavro_core::json::to_text(protocol::err(id, -32000, protocol::TOO_MANY_CONNECTIONS));
}

// The id of a request line: a string or a number; none for a notification, a null id or what doesn't parse.
std::optional<bj::value> request_id(std::string_view line) {
    const auto message = kavro_core::json::parse(line, kavro_core::json::Bounds{REFUSED_LINE_BYTES});
    const auto* object = message ? message->if_object() : nullptr;
    const auto* id = object != nullptr ? object->if_contains("id") : nullptr;
    if (id == nullptr || !(id->is_string() || id->is_number())) return std::nullopt;
    return *id;
}

}  // namespace

bool TurnAway::may_end(const Newcomer& n, Clock::time_point now) { return n.told || now - n.came >= REFUSED_GRACE; }

bool TurnAway::has_room(Clock::time_point now) const {
    return newcomers_.size() < shared_.turning_away_rows ||
           std::any_of(newcomers_.begin(), newcomers_.end(), [&](const Newcomer& n) { return may_end(n, now); });
}

void TurnAway::take(kavro_os::unix_socket::Stream stream, Clock::time_point now) {
    if (newcomers_.size() >= shared_.turning_away_rows) make_room(now);
    Newcomer n;
    n.stream = std::move(stream);
    n.until = now + shared_.refused_read;
    n.came = now;
    // What it sent with its connect is answered at once.
    if (read(n, now)) newcomers_.push_back(std::move(n));
    count();
}

void TurnAway::descriptors(std::vector<kavro_os::unix_socket::Readable>& out) const {
    for (const auto& n : newcomers_) out.push_back({n.stream.fd(), false});
}

void TurnAway::step(std::span<const kavro_os::unix_socket::Readable> watched, Clock::time_point now) {
    std::vector<bool> done(newcomers_.size(), false);
    for (std::size_t k = 0; k < newcomers_.size(); ++k) {
        Newcomer& n = newcomers_[k];
        if (k < watched.size() && watched[k].ready && !read(n, now)) {
            done[k] = true;
        } else if (now >= n.until) {
            if (n.ending) {
                done[k] = true;  // told, and its end waited for long enough
            } else {
                end(n, now);
            }
        }
    }
    std::vector<Newcomer> left;
    left.reserve(newcomers_.size());
    for (std::size_t k = 0; k < newcomers_.size(); ++k) {
        if (!done[k]) left.push_back(std::move(newcomers_[k]));
    }
    newcomers_ = std::move(left);  // the ones done with close here
    count();
}

std::chrono::milliseconds TurnAway::wait(Clock::time_point now, std::chrono::milliseconds most) const {
    const auto until = [&](Clock::time_point t) {
        return std::max(std::chrono::ceil<std::chrono::milliseconds>(t - now), std::chrono::milliseconds(0));
    };
    // With every row taken, a silent newcomer's grace ending makes room for the next.
    const bool full = newcomers_.size() >= shared_.turning_away_rows;
    for (const auto& n : newcomers_) {
        most = std::min(most, until(n.until));
        if (full && !n.told) most = std::min(most, until(n.came + REFUSED_GRACE));
    }
    return most;
}

bool TurnAway::read(Newcomer& n, Clock::time_point now) {
    std::array<char, 16 << 10> buffer{};
    for (std::size_t taken = 0; taken < READ_PER_STEP;) {
        const auto got = n.stream.read_now(buffer);
        if (!got) return false;  // a reset: nothing more can reach it
        if (!*got) return true;  // nothing more for now
        if (**got == 0) {
            // It ended its side: told now if it wasn't, and closed with nothing of it left unread.
            if (!n.ending) end(n, now);
            return false;
        }
        taken += **got;
        if (n.ending) continue;  // dropped: it was told
        if (!answer(n, std::string_view(buffer.data(), **got))) return false;
        if (n.answered >= MOST_ANSWERS) end(n, now);
    }
    return true;
}

bool TurnAway::answer(Newcomer& n, std::string_view bytes) {
    while (!bytes.empty() && n.answered < MOST_ANSWERS) {
        const std::size_t feed = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, feed);
        if (!n.skipping && n.line.size() + piece.size() > REFUSED_LINE_BYTES) {
            n.skipping = true;
            n.line = std::string();
        }
        if (!n.skipping) n.line.append(piece);
        if (feed == std::string_view::npos) break;
        bytes.remove_prefix(feed + 1);
        const bool whole = !n.skipping;
        n.skipping = false;
        if (!whole) continue;
        const auto id = request_id(n.line);
        n.line.clear();
        if (!id) continue;
        // A deadline already passed: what fits goes at once, and a handful of answers always fits.
        if (!n.stream.write_line(refusal(*id), Clock::now())) return false;
        ++n.answered;
        n.told = true;
    }
    return true;
}

void TurnAway::end(Newcomer& n, Clock::time_point now) {
    if (!n.told) {
        (void)n.stream.write_line(refusal(nullptr), Clock::now());
        n.told = true;
    }
    n.stream.shutdown_write();
    n.ending = true;
    n.line = std::string();
    n.until = now + REFUSED_LINGER;
}

void TurnAway::make_room(Clock::time_point now) {
    // Furthest on: one told whose end is awaited, else one told, else the one silent longest past its grace (the
    // first in arrival order). One not told yet is never ended within its grace: its request may be on its way.
    auto it = std::find_if(newcomers_.begin(), newcomers_.end(), [](const Newcomer& n) { return n.ending; });
    if (it == newcomers_.end()) {
        it = std::find_if(newcomers_.begin(), newcomers_.end(), [](const Newcomer& n) { return n.told; });
    }
    if (it == newcomers_.end()) {
        it = std::find_if(newcomers_.begin(), newcomers_.end(), [&](const Newcomer& n) { return may_end(n, now); });
    }
    if (it == newcomers_.end()) return;
    if (!it->ending) end(*it, now);
    // What it sent is dropped before it closes, as far as it is there at once.
    std::array<char, 16 << 10> buffer{};
    for (std::size_t taken = 0; taken < READ_PER_STEP;) {
        const auto got = it->stream.read_now(buffer);
        if (!got || !*got || **got == 0) break;
        taken += **got;
    }
    newcomers_.erase(it);
}

void TurnAway::count() const { shared_.set_turning_away(newcomers_.size()); }

}  // namespace kavro_editor::mcp
