// The speech-to-text service client: one sound file in one request, the spoken language and its words with their
// times out. Blocks; the captions panel calls it on a worker thread with the user's ElevenLabs key.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "kavro_net/http.h"

namespace kavro_net::scribe {

/// The service's public address.
inline constexpr std::string_view DEFAULT_BASE = "https://api.elevenlabs.io";

/// The base address in use: `KAVRO_ELEVENLABS_API` when set (a stand-in on this computer), else `DEFAULT_BASE`; no
/// trailing slash.
[[nodiscard]] std::string api_base();

struct HeardWord {
    std::string text;  ///< trimmed, never empty
    double start = 0;  ///< seconds
    double end = 0;    ///< seconds, never before `start`
    bool operator==(const HeardWord&) const = default;
};

struct Heard {
    std::string language;  ///< the service's language code; empty when it gave none
    std::vector<HeardWord> words;
    double probability = 0;  ///< the service's confidence in the language; 0 when it gave none
    bool operator==(const Heard&) const = default;
};

enum class ScribeKind : std::uint8_t { KeyRefused = 0, Credits = 1, SoundUnreadable = 2, Other = 3 };

struct ScribeError {
    std::string message;  ///< one sentence ready to show
    ScribeKind kind = ScribeKind::Other;
    bool operator==(const ScribeError&) const = default;
};

/// Sends `audio` (a WAV file's bytes) to the service at `base` with `key`; `language` (a code) asks for that
/// language, none or blank lets the service tell.
[[nodiscard]] tl::expected<Heard, ScribeError> transcribe(http::Http& transport, std::string_view key,
                                                          std::string_view audio,
                                                          const std::optional<std::string>& language,
                                                          std::string_view base = DEFAULT_BASE);

/// The multipart form of a request with `boundary`: the text fields, then the file part.
[[nodiscard]] std::string form_body(std::string_view boundary, std::string_view audio,
                                    const std::optional<std::string>& language);

/// Reads a successful answer's body: not JSON is an error; JSON that is no object hears nothing.
[[nodiscard]] tl::expected<Heard, ScribeError> read_answer(std::string_view body);

}  // namespace kavro_net::scribe
