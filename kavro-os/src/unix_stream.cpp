#include "kavro_os/unix_socket.h"

#include "unix_socket_error.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <utility>
#include <vector>

namespace kavro_os::unix_socket {

using detail::last_error;

// ---- Stream ----------------------------------------------------------------------------------------------------

Stream::~Stream() { close(); }

Stream::Stream(Stream&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

Stream& Stream::operator=(Stream&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

void Stream::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

Result<void> Stream::write_all(std::string_view bytes) const {
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return tl::make_unexpected(last_error("Writing to the socket failed"));
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

Result<void> Stream::write_line(std::string_view line) const {
    std::string whole;
    whole.reserve(line.size() + 1);
    whole.append(line);
    whole.push_back('\n');
    return write_all(whole);
}

Result<void> Stream::write_all(std::string_view bytes, std::chrono::steady_clock::time_point until) const {
    // Each send takes what fits at once and never blocks; the waits for room between them end at the deadline.
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n >= 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return tl::make_unexpected(last_error("Writing to the socket failed"));
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return tl::make_unexpected(SocketError{ETIMEDOUT, "The other end didn't read in time."});
        }
        pollfd p{fd_, POLLOUT, 0};
        if (::poll(&p, 1, static_cast<int>(std::min<std::int64_t>(left.count(), INT_MAX))) < 0 && errno != EINTR) {
            return tl::make_unexpected(last_error("Waiting to write to the socket failed"));
        }
    }
    return {};
}

Result<void> Stream::write_line(std::string_view line, std::chrono::steady_clock::time_point until) const {
    std::string whole;
    whole.reserve(line.size() + 1);
    whole.append(line);
    whole.push_back('\n');
    return write_all(whole, until);
}

Result<std::optional<std::size_t>> Stream::read_now(std::span<char> into) const {
    for (;;) {
        const ssize_t n = ::recv(fd_, into.data(), into.size(), MSG_DONTWAIT);
        if (n >= 0) return std::optional<std::size_t>(static_cast<std::size_t>(n));
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return std::optional<std::size_t>();
        return tl::make_unexpected(last_error("Reading from the socket failed"));
    }
}

void wait_readable(std::span<Readable> watched, int timeout_ms) {
    std::vector<pollfd> polled;
    polled.reserve(watched.size());
    for (auto& w : watched) {
        polled.push_back(pollfd{w.fd, POLLIN, 0});
        w.ready = false;
    }
    if (::poll(polled.data(), polled.size(), std::max(timeout_ms, 0)) <= 0) return;
    for (std::size_t i = 0; i < polled.size(); ++i)
        watched[i].ready = (polled[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

void Stream::shutdown_write() const {
    if (fd_ >= 0) {
        ::shutdown(fd_, SHUT_WR);
    }
}

void Stream::shutdown_both() const {
    if (fd_ >= 0) {
        ::shutdown(fd_, SHUT_RDWR);
    }
}

Result<Stream> Stream::duplicate() const {
    const int copy = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) {
        return tl::make_unexpected(last_error("The socket could not be duplicated"));
    }
    return Stream(copy);
}

Result<Peer> Stream::peer() const {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd_, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) {
        return tl::make_unexpected(last_error("The peer of the socket is unknown"));
    }
    return Peer{cred.pid, cred.uid, cred.gid};
}

// ---- LineReader ------------------------------------------------------------------------------------------------

LineReader::LineReader(int fd, std::size_t max_line_bytes) : fd_(fd), max_(max_line_bytes == 0 ? 1 : max_line_bytes) {}

bool LineReader::fill() {
    if (start_ > 0) {
        buf_.erase(0, start_);
        scan_ -= start_;
        start_ = 0;
    }
    const auto until = reading_deadline();
    constexpr std::size_t CHUNK = 8192;
    const std::size_t old = buf_.size();
    buf_.resize(old + CHUNK);
    for (;;) {
        if (until) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*until - std::chrono::steady_clock::now());
            pollfd p{fd_, POLLIN, 0};
            const int ready = left.count() > 0 ? ::poll(&p, 1, static_cast<int>(left.count())) : 0;
            if (ready < 0 && errno == EINTR) continue;
            if (ready == 0) {
                buf_.resize(old);
                timed_out_ = true;
                return false;
            }
        }
        const ssize_t n = ::read(fd_, buf_.data() + old, CHUNK);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            buf_.resize(old);
            failed_ = true;
            return false;
        }
        buf_.resize(old + static_cast<std::size_t>(n));
        if (n == 0) {
            ended_ = true;
            return false;
        }
        return true;
    }
}

std::optional<std::chrono::steady_clock::time_point> LineReader::reading_deadline() {
    if (!line_limit_) return deadline_;
    // A line has begun once a byte of it is here (or it is being skipped past the bound).
    if (start_ == buf_.size() && !skipping_) {
        line_began_.reset();
        return deadline_;
    }
    if (!line_began_) line_began_ = std::chrono::steady_clock::now();
    const auto line_end = *line_began_ + *line_limit_;
    return deadline_ ? std::min(*deadline_, line_end) : line_end;
}

void LineReader::release() {
    const std::size_t rest = buf_.size() - start_;
    // Cut back only when most of the room is spare, so that many lines read from one long buffer copy its rest
    // a few times, not once a line.
    if (buf_.capacity() <= KEPT_BYTES || buf_.capacity() < 4 * rest) return;
    Buffer kept(buf_.data() + start_, rest);
    scan_ -= start_;
    start_ = 0;
    buf_.swap(kept);
}

LineReader::Status LineReader::next(std::string& line) {
    std::string_view view;
    const Status status = next_view(view);
    if (status == Status::Line) line.assign(view);
    release();
    return status;
}

LineReader::Status LineReader::next_view(std::string_view& line) {
    release();
    for (;;) {
        const auto lf = buf_.find('\n', scan_);
        if (lf != std::string::npos) {
            std::size_t end = lf;
            if (end > start_ && buf_[end - 1] == '\r') {
                --end;
            }
            const bool too_long = skipping_ || end - start_ > max_;
            if (!too_long) {
                line = std::string_view(buf_.data() + start_, end - start_);
            }
            start_ = lf + 1;
            scan_ = start_;
            skipping_ = false;
            line_began_.reset();
            return too_long ? Status::TooLong : Status::Line;
        }
        scan_ = buf_.size();
        // No line end yet: a line already past the bound is dropped as it comes, keeping memory bounded, and the
        // room it took goes back at once.
        if (skipping_ || buf_.size() - start_ > max_ + 1) {
            skipping_ = true;
            Buffer().swap(buf_);
            start_ = 0;
            scan_ = 0;
        }
        if (timed_out_) return Status::TimedOut;
        if (ended_ || failed_) {
            if (skipping_) {
                skipping_ = false;
                return Status::TooLong;
            }
            if (start_ < buf_.size()) {
                std::size_t end = buf_.size();
                if (buf_[end - 1] == '\r') {
                    --end;
                }
                if (end - start_ > max_) {
                    start_ = scan_ = buf_.size();
                    return Status::TooLong;
                }
                line = std::string_view(buf_.data() + start_, end - start_);
                start_ = scan_ = buf_.size();
                return Status::Line;
            }
            return failed_ ? Status::Error : Status::End;
        }
        (void)fill();
    }
}
}  // namespace kavro_os::unix_socket
