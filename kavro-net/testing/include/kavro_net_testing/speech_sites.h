// The speech services' answers on a loopback server, for the tests of the voiceover clients and for trying the
// editor without the internet: ElevenLabs' speech with character timings and AI33 Pro's polled speech tasks with
// their word transcripts. The audio is a WAV file whose sound follows the text: a soft tone for each character
// that is not a space or a mark, silence for the rest, every character the same length.
#pragma once

#include "kavro_net_testing/test_server.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_net::testing {

/// Seconds each character of the text lasts in the served audio.
inline constexpr double SPOKEN_CHARACTER_SECONDS = 0.06;
/// Samples per second of the served audio.
inline constexpr unsigned SPOKEN_SAMPLE_RATE = 22050;

/// The voices the ElevenLabs speech route answers for; any other voice id gets the service's 404.
inline const std::vector<std::string> SPOKEN_VOICES = {"el-1", "el-2", "el-3"};

/// A mono 16-bit WAV of the text as the routes speak it (`SPOKEN_CHARACTER_SECONDS` a character).
[[nodiscard]] std::string spoken_wav(std::string_view text);

/// Adds the routes: "POST /v1/text-to-speech/{voice}/with-timestamps" (the audio as base64 with "alignment" and
/// "normalized_alignment" of every character), "POST /v3/text-to-speech" (a multipart form; answers a task id),
/// "GET /v1/task/{id}" (the task done at once, its audio and transcript addresses under "/speech-files/") and the
/// files themselves. Each route without an "xi-api-key" header answers 401. `base` is the server's own address
/// ("https://127.0.0.1:{port}"), which the task answers point back to. `wait`, when given, is called before each
/// speech request (ElevenLabs' speech, AI33 Pro's new task) is answered: a service that holds its answers.
void serve_speech(TestServer& server, const std::string& base, std::function<void()> wait = {});

}  // namespace kavro_net::testing
