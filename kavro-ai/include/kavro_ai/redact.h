#pragma once
// Masks what must not travel further: keys and long tokens in provider error texts and tool outputs, the owner's
// own service keys, and paths that show the owner's folders.

#include <string>
#include <string_view>
#include <vector>

namespace kavro_ai::redact {

/// The text with every key of the secret, publishable and restricted kinds ("sk-…", "pk-…", "rk-…"), every Google
/// API key and every run of 40 or more token characters replaced by "[hidden]". Safe on any thread.
[[nodiscard]] std::string redact_secrets(std::string_view text);

/// `redact_secrets` after masking each private text of 8 or more UTF-16 units by "[hidden]"; then each absolute
/// path under a folder that shows the owner's files ("/Users/…", "/home/…", "/tmp/…" …) becomes "[path]", unless
/// it continues a word (a web address's path, a relative path).
[[nodiscard]] std::string redact_for_agent(std::string_view text, const std::vector<std::string>& private_texts);

}  // namespace kavro_ai::redact
