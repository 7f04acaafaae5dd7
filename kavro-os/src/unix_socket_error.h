#pragma once
// The errors the socket's streams and listeners share: a failed system call as a SocketError with its sentence.

#include "kavro_os/unix_socket.h"

#include <fmt/format.h>

#include <cerrno>
#include <system_error>

namespace kavro_os::unix_socket::detail {

inline SocketError system_error(const char* what, int code) {
    return SocketError{code, fmt::format("{}: {}.", what, std::generic_category().message(code))};
}

inline SocketError last_error(const char* what) { return system_error(what, errno); }

}  // namespace kavro_os::unix_socket::detail
