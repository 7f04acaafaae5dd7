// The error of this library's public calls: what kind of failure it was, for callers that act on it, and the one
// sentence a person is shown.
#pragma once

#include <cstdint>
#include <string>
#include <system_error>

namespace kavro_net {

/// What kind of failure a call met.
enum class ErrorCode : std::uint8_t {
    Offline,    ///< no answer came (the connection, name lookup, TLS, a time-out)
    Refused,    ///< the address or the input is not one this call may use
    Status,     ///< the server answered with an error status or too many redirects
    Checksum,   ///< the bytes do not match the digest they must have
    Unchecked,  ///< there is no digest to check the bytes against, so they are not used
    Unpack,     ///< an archive could not be read, or names a file outside its folder
    Disk,       ///< the file system refused (the system's own sentence)
    Stopped,    ///< the caller's cancel flag ended the call
    Missing,    ///< what the call needs is not there
    Invalid,    ///< a file or an answer does not read as it must
};

struct Error {
    ErrorCode code = ErrorCode::Refused;
    std::string sentence;
    bool operator==(const Error&) const = default;
};

/// The error of a file-system failure, with the system's sentence.
[[nodiscard]] Error disk_error(const std::error_code& ec);

}  // namespace kavro_net
