// Feedback reports: the user's note with up to four screenshots and what the app knows of the screen and the
// computer, sent to the maker's server through the signed-in user's authorised caller.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kavro_net/account_values.h"
#include "kavro_net/library.h"

namespace kavro_net::feedback {

using kavro_net::account::AccountResult;
using kavro_net::account::Value;

struct FeedbackNote {
    /// The user's note, or a crash report's text.
    std::string message{};
    /// The application's version text.
    std::string version{};
    /// Whole JPEG or PNG files, at most four of 1.5 MiB each.
    std::vector<std::string> screenshots{};
    /// Normally `context_of` extended with `computer_facts`.
    Value context{};
    /// The edition that sends it, as the maker's server names editions: "editor" or "ai".
    std::string app = "editor";
};

/// What the feedback panel knows of the screen. Sizes in points.
struct PageContext {
    std::string page{};
    std::string language{};
    std::string theme{};
    double window_width = 0, window_height = 0;
    double screen_width = 0, screen_height = 0;
    /// Pixels per point.
    double scale = 1;
    bool beta = false;
};

/// The most characters of a note, and the limits of its pictures.
inline constexpr std::size_t MAX_NOTE_CHARS = 2000;
inline constexpr std::size_t MAX_SCREENSHOTS = 4;
inline constexpr std::size_t MAX_SCREENSHOT_BYTES = 1'572'864;

/// The request body: the trimmed note, "app", "version", "context" and, when there are any, the pictures in
/// base64. "invalid_argument" with a sentence for an empty or too long note and for pictures it cannot take.
[[nodiscard]] AccountResult<Value> body_of(const FeedbackNote& note);

/// Sends the report (POST "/v1/feedback"); nothing is sent when the note is refused. Blocks.
[[nodiscard]] AccountResult<void> send(kavro_net::library::LibraryApi& api, const FeedbackNote& note);

/// The screen's facts that pass their checks ("page", "language", "theme", "window", "screen", "channel").
[[nodiscard]] Value context_of(const PageContext& page);

/// This computer's name, processor and memory, each only when known. Starts a child program: worker threads only.
[[nodiscard]] Value computer_facts();
/// The same from the raw outputs and the memory size in bytes.
[[nodiscard]] Value computer_facts_of(std::string_view host, std::string_view cpu, std::uint64_t memory_bytes);

/// A program's standard output (run without a shell, whatever its exit status), as trimmed text; empty when it
/// cannot be started.
[[nodiscard]] std::string command(const std::string& program, const std::vector<std::string>& args);

/// The text without control characters (U+0000–U+001F, U+007F–U+009F).
[[nodiscard]] std::string plain(std::string_view text);

}  // namespace kavro_net::feedback
