// ElevenLabs speech of one voiceover chunk: its audio and the start and end of every character spoken, from one
// request to the service's text-to-speech endpoint with timestamps. No state, no retries; the caller passes the
// user's own key from the key store.
#pragma once

#include <kavro_core/json.h>
#include <kavro_net/http.h>
#include <kavro_voice/alignment.h>

#include "kavro_voice/error.h"

#include <tl/expected.hpp>

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace kavro_voice::elevenlabs {

inline constexpr std::string_view DEFAULT_MODEL = "eleven_multilingual_v2";
inline constexpr std::string_view DEFAULT_FORMAT = "mp3_44100_128";
/// The most UTF-16 code units of the script before and after a chunk sent as its context.
inline constexpr std::size_t CONTEXT_UNITS = 600;
/// The service's public address; `KAVRO_ELEVENLABS_API` replaces it (a stand-in on this computer).
inline constexpr std::string_view DEFAULT_BASE = "https://api.elevenlabs.io";

/// The base address in use: `KAVRO_ELEVENLABS_API` when set, else `DEFAULT_BASE`; no trailing slash.
[[nodiscard]] std::string api_base();

/// The voice settings of a request.
struct ElevenLabsOptions {
    std::string voice_id;       ///< used when the caller gives no voice
    std::string model_id;       ///< empty: `DEFAULT_MODEL`
    std::string output_format;  ///< empty: `DEFAULT_FORMAT`
    double stability = 0.5;
    double similarity_boost = 0.75;
    double style = 0;
    double speed = 1;
    bool use_speaker_boost = true;

    bool operator==(const ElevenLabsOptions&) const = default;
};

/// The options from an object with the keys "voiceId", "modelId", "outputFormat", "stability", "similarityBoost",
/// "style", "speed" and "useSpeakerBoost" (all required, others ignored), or from an array of the eight values in
/// that order; the JSON reader's error otherwise.
[[nodiscard]] kavro_core::json::Read<ElevenLabsOptions> read_options(const kavro_core::json::Value& v);

/// The speech of one chunk.
struct Speech {
    std::string audio;  ///< the encoded audio file as sent (MP3 for the default format); never empty
    alignment::CharacterAlignment alignment;
    std::string source;  ///< "alignment" or "normalized_alignment": the reply key the times came from

    bool operator==(const Speech&) const = default;
};

/// Where the request goes and what it is asked with; texts are borrowed for the call.
struct SpeechAsk {
    std::string_view api_key;
    std::string_view voice_id;  ///< blank: the options' voice
    const ElevenLabsOptions& options;
    std::string_view text;
    std::string_view previous_text;  ///< the script just before the chunk; empty at its start
    std::string_view next_text;      ///< the script just after the chunk; empty at its end
};

/// Speaks one chunk with one request to `base` (`api_base()` in the program). Blocks for the whole request; an
/// error is a finished sentence for the user.
/// A stop request ends the request early, as a connection failure.
[[nodiscard]] tl::expected<Speech, VoiceError> speech_with_timestamps(kavro_net::http::Http& http, const SpeechAsk& ask,
                                                                      std::string_view base, std::stop_token stop = {});

/// The request `speech_with_timestamps` sends, or the sentence why none is sent (a blank key, text or voice).
[[nodiscard]] tl::expected<kavro_net::http::HttpRequest, VoiceError> speech_request(const SpeechAsk& ask,
                                                                                    std::string_view base);

/// Reads the service's answer: the speech, or the sentence for its status, its detail or what it lacks.
[[nodiscard]] tl::expected<Speech, VoiceError> read_reply(std::uint16_t status, std::string_view body);

/// One alignment object of a reply: "characters", "character_start_times_seconds" and
/// "character_end_times_seconds", arrays of one length above 0; none otherwise. A character that is not a string
/// becomes its compact JSON text; a time that is neither a number nor a text holding one is NaN.
[[nodiscard]] std::optional<alignment::CharacterAlignment> as_alignment(const kavro_core::json::Value& v);

/// The text percent-encoded for a URL path segment or query value, as ECMAScript's encodeURIComponent does.
[[nodiscard]] std::string encode(std::string_view text);

}  // namespace kavro_voice::elevenlabs
