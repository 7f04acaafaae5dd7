// The one error value of kavro-speech: why an on-device model could not be opened or run.
#pragma once

#include <fmt/format.h>

#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace kavro_speech {

/// A failure of kavro-speech: the whole sentence, the runtime's own text or ours ("the speech model couldn't be
/// loaded").
struct SpeechError {
    SpeechError() = default;
    /// A sentence as the error (so that a reader's or the runtime's text converts where an error is returned).
    SpeechError(std::string sentence) : message(std::move(sentence)) {}  // NOLINT(google-explicit-constructor)
    std::string message;
    bool operator==(const SpeechError&) const = default;
    friend bool operator==(const SpeechError& e, std::string_view s) { return e.message == s; }
    friend bool operator==(const SpeechError& e, const std::string& s) { return e.message == s; }
    friend bool operator==(const SpeechError& e, const char* s) { return e.message == s; }
    friend std::ostream& operator<<(std::ostream& out, const SpeechError& e) { return out << e.message; }
};

/// A sentence as kavro-speech's error.
[[nodiscard]] inline SpeechError speech_error(std::string message) { return SpeechError{std::move(message)}; }

}  // namespace kavro_speech

/// The error as its sentence in a formatted text.
template <>
struct fmt::formatter<kavro_speech::SpeechError> : fmt::formatter<std::string_view> {
    auto format(const kavro_speech::SpeechError& e, format_context& ctx) const {
        return fmt::formatter<std::string_view>::format(e.message, ctx);
    }
};
