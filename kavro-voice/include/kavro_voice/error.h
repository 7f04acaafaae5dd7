// The one error value of kavro-voice: why a voiceover could not be made, timed or listed.
#pragma once

#include <fmt/format.h>

#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace kavro_voice {

/// A failure of kavro-voice: the whole sentence shown to the person (a voice service's own words, or ours).
struct VoiceError {
    VoiceError() = default;
    /// A sentence as the error (so that a service's or a reader's text converts where an error is returned).
    VoiceError(std::string sentence) : message(std::move(sentence)) {}  // NOLINT(google-explicit-constructor)
    std::string message;
    bool operator==(const VoiceError&) const = default;
    friend bool operator==(const VoiceError& e, std::string_view s) { return e.message == s; }
    friend bool operator==(const VoiceError& e, const std::string& s) { return e.message == s; }
    friend bool operator==(const VoiceError& e, const char* s) { return e.message == s; }
    friend std::ostream& operator<<(std::ostream& out, const VoiceError& e) { return out << e.message; }
};

}  // namespace kavro_voice

/// The error as its sentence in a formatted text.
template <>
struct fmt::formatter<kavro_voice::VoiceError> : fmt::formatter<std::string_view> {
    auto format(const kavro_voice::VoiceError& e, format_context& ctx) const {
        return fmt::formatter<std::string_view>::format(e.message, ctx);
    }
};
