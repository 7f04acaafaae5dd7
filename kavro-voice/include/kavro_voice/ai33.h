// AI33 Pro speech of one voiceover chunk: the text submitted as a task, the task polled until it is done, then its
// audio file and (when the service made one) its word transcript downloaded. Every wait goes through `Ai33Timing`,
// so a test drives the loop with its own clock; the program uses `Ai33Timing::real()`.
#pragma once

#include <kavro_net/http.h>
#include <kavro_voice/transcript.h>

#include "kavro_voice/error.h"

#include <tl/expected.hpp>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_voice::ai33 {

/// The service's public address; `KAVRO_AI33_API` replaces it (a stand-in on this computer).
inline constexpr std::string_view DEFAULT_BASE = "https://api.ai33.pro";

/// The base address in use: `KAVRO_AI33_API` when set, else `DEFAULT_BASE`; no trailing slash.
[[nodiscard]] std::string api_base();

/// The clock and the waits of the task loop.
struct Ai33Timing {
    std::function<void(std::chrono::milliseconds)> sleep;  ///< blocks the calling thread
    std::function<double()> now;                           ///< seconds on a steady clock
    std::chrono::milliseconds poll{1500};                  ///< base wait before each poll of the task
    std::chrono::milliseconds limit{300'000};              ///< longest time a task is polled
    std::chrono::milliseconds transcript_wait{30'000};     ///< longest wait for the transcript once the task is done
    std::chrono::milliseconds retry{1500};                 ///< pause after the first failed download (then twice it)

    /// The thread's own sleep and the steady clock, in seconds since the first time any real clock was read.
    [[nodiscard]] static Ai33Timing real();
};

/// The speech of one chunk.
struct Ai33Speech {
    std::optional<double> credit_cost;  ///< what the task cost, when the service says
    std::string audio;                  ///< the downloaded audio file as served; never empty
    std::string task_id;
    /// The service's word transcript; none when it made none in time or it could not be read. Never empty.
    std::optional<std::vector<transcript::TranscriptWord>> transcript;

    bool operator==(const Ai33Speech&) const = default;
};

/// What is asked; texts are borrowed for the call.
struct Ai33Ask {
    std::string_view api_key;
    std::string_view voice_id;
    std::string_view text;
    double speed = 1;  ///< held to 0.5…1.5
};

using Cancel = std::shared_ptr<std::atomic<bool>>;

/// Speaks one chunk with the service at `base` (`api_base()` in the program). Blocks for the whole task, sleeping
/// through `timing`; `cancel` (may be null) is looked at before each submit, after each poll wait and during the
/// audio download. An error is a finished sentence for the user.
[[nodiscard]] tl::expected<Ai33Speech, VoiceError> speech_with_transcript(kavro_net::http::Http& http,
                                                                          const Ai33Ask& ask, std::string_view base,
                                                                          const Ai33Timing& timing,
                                                                          const Cancel& cancel);

/// A file of a finished task: up to three GETs, again after a missing answer, 404, 429 or 5xx (pausing `retry`, then
/// twice it). The last answer whatever its status, or "cancelled" / "unreachable".
[[nodiscard]] tl::expected<kavro_net::http::HttpReply, VoiceError> fetch_file(kavro_net::http::Http& http,
                                                                              const std::string& url,
                                                                              const Ai33Timing& timing,
                                                                              const Cancel& cancel);

/// The words of a transcript file (an object with "words", or an array whose first element is one); none when it
/// cannot be had or read or holds no usable word.
[[nodiscard]] std::optional<std::vector<transcript::TranscriptWord>> transcript_of(kavro_net::http::Http& http,
                                                                                   const std::string& url,
                                                                                   const Ai33Timing& timing,
                                                                                   const Cancel& cancel);

/// The words of a transcript file's text; none as for `transcript_of`.
[[nodiscard]] std::optional<std::vector<transcript::TranscriptWord>> read_transcript(std::string_view body);

/// The sentence for a reply whose status is not 2xx.
[[nodiscard]] std::string error_of(const kavro_net::http::HttpReply& reply);

/// The speed as sent: held to 0.5…1.5 (NaN: 1), without a decimal point when whole ("1", "1.25").
[[nodiscard]] std::string speed_text(double speed);

/// The multipart body of a submit: each (name, value) as one form field, then the closing boundary.
[[nodiscard]] std::string form_body(std::string_view boundary,
                                    const std::vector<std::pair<std::string_view, std::string_view>>& fields);

}  // namespace kavro_voice::ai33
