// Arbitrary bytes as every answer of the AI33 Pro service (the submit, each poll, the audio and the transcript
// file), under a clock that moves only when the client waits: the call always ends, with a sentence or with audio
// that is not empty, and a transcript is never an empty list.
#include <kavro_voice/ai33.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

class SameAnswer final : public kavro_net::http::Http {
  public:
    SameAnswer(std::uint16_t status, std::string body) : status_(status), body_(std::move(body)) {}
    kavro_net::http::HttpResult<kavro_net::http::HttpReply> send(kavro_net::http::HttpRequest,
                                                                 std::stop_token) override {
        if (++calls_ > 10'000) std::abort();
        return kavro_net::http::HttpReply{status_, "application/json", std::nullopt, body_};
    }
    kavro_net::http::HttpResult<kavro_net::http::HttpReply> download(kavro_net::http::HttpRequest,
                                                                     const std::filesystem::path&, std::uint64_t,
                                                                     std::stop_token) override {
        return tl::make_unexpected(kavro_net::http::Unreachable{});
    }

  private:
    std::uint16_t status_;
    std::string body_;
    int calls_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace ai = kavro_voice::ai33;
    const std::string body(reinterpret_cast<const char*>(data), size);
    if (const auto words = ai::read_transcript(body); words && words->empty()) std::abort();
    for (const std::uint16_t status : {200, 429, 503}) {
        SameAnswer http(status, body);
        double seconds = 0;
        ai::Ai33Timing timing;
        timing.sleep = [&](std::chrono::milliseconds d) { seconds += static_cast<double>(d.count()) / 1000; };
        timing.now = [&] { return seconds; };
        const auto r =
            ai::speech_with_transcript(http, {"key", "voice", "Hello there.", 1}, "https://x.test", timing, nullptr);
        if (!r) {
            if (r.error().message.empty()) std::abort();
            continue;
        }
        if (r->audio.empty()) std::abort();
        if (r->transcript && r->transcript->empty()) std::abort();
    }
    return 0;
}
