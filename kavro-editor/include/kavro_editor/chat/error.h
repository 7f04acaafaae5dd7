// The one error value of the assistant's chat: why a chat could not be written, read, copied or answered.
#pragma once

#include <fmt/core.h>

#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace kavro_editor::chat {

/// A failure of the chat: a kebab-case code ("not-saved", "chat-gone" …) and the sentence shown to the person.
struct ChatError {
    std::string code;
    std::string message;
    bool operator==(const ChatError&) const = default;
    friend bool operator==(const ChatError& e, std::string_view s) { return e.message == s; }
    friend std::ostream& operator<<(std::ostream& out, const ChatError& e) { return out << e.message; }
};

/// A chat error of `code` saying `message`.
[[nodiscard]] inline ChatError chat_error(std::string code, std::string message) {
    return ChatError{std::move(code), std::move(message)};
}

}  // namespace kavro_editor::chat

/// "{}" writes the error's sentence.
template <>
struct fmt::formatter<kavro_editor::chat::ChatError> : fmt::formatter<std::string_view> {
    template <class Context>
    auto format(const kavro_editor::chat::ChatError& e, Context& ctx) const {
        return fmt::formatter<std::string_view>::format(e.message, ctx);
    }
};
