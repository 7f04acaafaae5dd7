#include "kavro_os/unix_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "unix_socket_error.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace kavro_os::unix_socket {

using detail::last_error;

namespace {

// The address of a socket path; none when the path cannot be a socket address (too long, or a NUL inside).
std::optional<sockaddr_un> address_of(const std::filesystem::path& path) {
    const std::string& text = path.native();
    if (text.empty() || text.size() > max_path_bytes() || text.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, text.data(), text.size());
    return addr;
}

SocketError bad_path(const std::filesystem::path& path) {
    return SocketError{ENAMETOOLONG, fmt::format("The socket path {} is too long or holds a NUL byte.", path.string())};
}

int new_socket() { return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0); }

bool set_blocking(int fd, bool blocking) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0) {
        return false;
    }
    const int wanted = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
    return ::fcntl(fd, F_SETFL, wanted) == 0;
}

// Whether a live server answers at the address: a connect that succeeds.
bool someone_listens(const sockaddr_un& addr) {
    const int probe = new_socket();
    if (probe < 0) {
        return false;
    }
    const bool live = ::connect(probe, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    ::close(probe);
    return live;
}

}  // namespace

std::size_t max_path_bytes() { return sizeof(sockaddr_un::sun_path) - 1; }

// ---- Listener --------------------------------------------------------------------------------------------------

Listener::~Listener() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

Listener::Listener(Listener&& other) noexcept : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

Listener& Listener::operator=(Listener&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

Result<std::optional<Accepted>> Listener::accept() const {
    for (;;) {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        const int fd = ::accept4(fd_, reinterpret_cast<sockaddr*>(&addr), &len, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ECONNABORTED) {
                return std::optional<Accepted>{};
            }
            return tl::make_unexpected(last_error("Accepting a connection failed"));
        }
        Stream stream(fd);
        if (len != 0 && addr.ss_family != AF_UNIX) {
            return tl::make_unexpected(SocketError{EAFNOSUPPORT, "The connection is not a local one."});
        }
        if (!set_blocking(fd, true)) {
            return tl::make_unexpected(last_error("The connection could not be made blocking"));
        }
        auto peer = stream.peer();
        if (!peer) {
            return tl::make_unexpected(peer.error());
        }
        return std::optional<Accepted>{Accepted{std::move(stream), *peer}};
    }
}

bool Listener::wait_pending(int timeout_ms) const {
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, timeout_ms) > 0 && (p.revents & POLLIN) != 0;
}

Result<Listener> listen(const std::filesystem::path& path, const ListenOptions& options) {
    const auto addr = address_of(path);
    if (!addr) {
        return tl::make_unexpected(bad_path(path));
    }
    // A socket file whose server ended is stale: remove it. A live server's file, and anything that is not a
    // socket, stays; the bind below then reports the address as in use.
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && !someone_listens(*addr)) {
        ::unlink(path.c_str());
    }
    Listener listener;
    listener.fd_ = new_socket();
    if (listener.fd_ < 0) {
        return tl::make_unexpected(last_error("A socket could not be made"));
    }
    if (::bind(listener.fd_, reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr) != 0) {
        return tl::make_unexpected(last_error("The socket could not be bound"));
    }
    listener.path_ = path;
    // The permissions are set before the socket listens, so that nobody can connect while the file is still open
    // to others (a connect to a socket that does not listen yet is refused).
    if (::chmod(path.c_str(), options.mode) != 0) {
        auto err = last_error("The socket file's permissions could not be set");
        ::unlink(path.c_str());
        return tl::make_unexpected(err);
    }
    if (::listen(listener.fd_, options.backlog) != 0) {
        auto err = last_error("The socket could not listen");
        ::unlink(path.c_str());
        return tl::make_unexpected(err);
    }
    if (!set_blocking(listener.fd_, false)) {
        auto err = last_error("The socket could not be made non-blocking");
        ::unlink(path.c_str());
        return tl::make_unexpected(err);
    }
    return listener;
}

Result<Stream> connect(const std::filesystem::path& path) {
    const auto addr = address_of(path);
    if (!addr) {
        return tl::make_unexpected(bad_path(path));
    }
    Stream stream(new_socket());
    if (!stream.is_open()) {
        return tl::make_unexpected(last_error("A socket could not be made"));
    }
    for (;;) {
        if (::connect(stream.fd(), reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr) == 0) {
            return stream;
        }
        if (errno != EINTR) {
            return tl::make_unexpected(last_error("Connecting to the socket failed"));
        }
    }
}

void remove_socket_file(const std::filesystem::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) {
        ::unlink(path.c_str());
    }
}

}  // namespace kavro_os::unix_socket
