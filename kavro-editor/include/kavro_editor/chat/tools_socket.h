#pragma once
// Tokens of the assistant's chat: 16 bytes from the system's entropy source as 32 lower-case hexadecimal digits,
// for the chat-tools socket's turn tokens, chat ids and turn ids.

#include <string>

namespace kavro_editor::chat::tools_socket {

[[nodiscard]] std::string new_token();

}  // namespace kavro_editor::chat::tools_socket
