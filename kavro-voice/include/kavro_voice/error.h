// The one error value of kavro-voice: why a voiceover could not be made, timed or listed.
#pragma once

#include <fmt/format.h>

#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace kavro_net::http {
struct Unreachable;
}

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

/// The sentence of a request to `service` that got no complete answer: "{service} didn't answer within {n} s." when
/// the request reached it and its time ran out (the service was there, holding its answer), else `otherwise`.
[[nodiscard]] std::string unanswered(std::string_view service, const kavro_net::http::Unreachable& why,
                                     std::string_view otherwise);

}  // namespace kavro_voice

/// The error as its sentence in a formatted text.
template <>
struct fmt::formatter<kavro_voice::VoiceError> : fmt::formatter<std::string_view> {
    auto format(const kavro_voice::VoiceError& e, format_context& ctx) const {
        return fmt::formatter<std::string_view>::format(e.message, ctx);
    }
};
