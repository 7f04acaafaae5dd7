// The error of a saved chat: why it was refused, or its file not read or written.
#pragma once

#include <tl/expected.hpp>

#include <cstdint>
#include <iosfwd>
#include <string>

namespace kavro_core::chats {

/// Why a chat was refused, or its file not read or written: the kind of failure and one sentence (from
/// `validate_chat`, the short reason the file's sentences quote).
struct ChatError {
    enum class Code : std::uint8_t {
        Refused,     ///< the tree is not a chat by the rules
        Unreadable,  ///< the file could not be read
        TooLarge,    ///< the file, its tree or the written text is over its bound
        Damaged,     ///< the file is not whole JSON, or holds no chat
        NotWritten,  ///< the file could not be written
    };
    Code code = Code::Refused;
    std::string message;
    bool operator==(const ChatError&) const = default;
};
/// The sentence, for test and log messages.
std::ostream& operator<<(std::ostream& out, const ChatError& e);

template <class T>
using ChatResult = tl::expected<T, ChatError>;

}  // namespace kavro_core::chats
