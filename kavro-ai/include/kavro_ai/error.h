// The failures of the assistant's core: a code that callers branch on and the sentence shown to the owner unchanged.
#pragma once

#include <string>
#include <utility>

namespace kavro_ai {

/// What kind of failure an `Error` is.
enum class ErrorCode {
    WrongArguments,  ///< a tool call's arguments do not fit its schema
    Io,              ///< the system refused a file or a folder
    NoKey,           ///< no API key is set
    KeyRefused,      ///< the service refused the API key
    Unreachable,     ///< the service or the program could not be reached, or went away
    Status,          ///< the service answered with an error status
    Limit,           ///< a rate limit that waiting did not clear
    NoModel,         ///< the model asked for is not available
    Unreadable,      ///< the answer could not be read
    Declined,        ///< the model declined to answer
    Stopped,         ///< the owner stopped it
    TimedOut,        ///< it took longer than allowed
    Failed,          ///< anything else: the service could not answer
};

/// An error of the assistant's core.
struct Error {
    ErrorCode code = ErrorCode::Failed;
    std::string message{};
    bool operator==(const Error&) const = default;
};

}  // namespace kavro_ai
