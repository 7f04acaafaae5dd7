#pragma once
// The drivers' log lines. Every line is masked before it leaves: the turn's own key and other private texts, any
// key or long token, and paths that show the owner's folders. The application hands its log over once at start-up;
// until then lines go nowhere.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_ai::log {

using LogSink = std::function<void(std::string_view line)>;

/// Where the drivers' lines go from now on (the application log); safe from any thread.
void set_sink(LogSink sink);

/// Masks the line (each of `secrets`, keys, tokens, private paths) and writes it. Safe from any thread.
void line(std::string_view text, const std::vector<std::string>& secrets = {});

/// The line as `line` writes it.
[[nodiscard]] std::string masked(std::string_view text, const std::vector<std::string>& secrets);

}  // namespace kavro_ai::log
