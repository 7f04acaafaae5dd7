// A video run's Stop reaches the requests it has under way: the voice ends as stopped at once while the voice
// service still holds its answer, instead of when the answer comes or the request times out.
#include <gtest/gtest.h>

#include <kavro_core/voices.h>
#include <kavro_net_testing/test_server.h>
#include <kavro_os/temp_folder.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>

#include "kavro_editor/chat/run_deps.h"
#include "kavro_run/phrases.h"
#include "kavro_test/env.h"

namespace run_deps_stop_tests {

namespace fs = std::filesystem;
namespace vr = kavro_editor::chat::video_run;
using kavro_net::keys::KeyField;
using kavro_net::testing::Answer;
using kavro_net::testing::Asked;
using kavro_net::testing::TestServer;
using namespace std::chrono_literals;

using Voiced = tl::expected<kavro_run::run::Voiced, kavro_run::RunError>;

// A door the server's route waits at until the test opens it.
class Gate {
  public:
    void wait() {
        std::unique_lock lock(mutex_);
        opened_.wait(lock, [this] { return open_; });
    }
    void open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

// Opens the gate when it goes.
struct Opens {
    Gate& gate;
    ~Opens() { gate.open(); }
};

TEST(AppRunDepsStop, AStopEndsTheVoiceWhileTheServiceHoldsItsAnswer) {
    struct Case {
        const char* name;
        std::string route;  ///< the service's first request, which it holds
        bool ai33;
    };
    const Case cases[] = {
        {"ElevenLabs", "/v1/text-to-speech/el-1/with-timestamps", false},
        {"AI33 Pro", "/v3/text-to-speech", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The service holds its answer until the test lets it go.
        auto gate = std::make_shared<Gate>();
        TestServer server;
        server.route("POST", c.route, [gate](const Asked&) {
            gate->wait();
            return Answer{500, "application/json", {}, "{}"};
        });
        std::string base = server.url("/");
        base.pop_back();
        kavro_test::EnvGuard env;
        env.set("KAVRO_ELEVENLABS_API", base);
        env.set("KAVRO_AI33_API", base);
        // The word-timing model is asked of the same server, which has none: the words would be estimated.
        env.set("KAVRO_MODEL_BASE", base);
        kavro_os::folders::TempFolder data("run-deps-stop");

        kavro_editor::chat::run_deps::AppDeps app;
        auto eleven = kavro_core::voices::eleven_labs(nullptr);
        eleven["voiceId"] = "el-1";
        if (c.ai33) {
            app.voice.voice = vr::VoiceChoice::Ai33{boost::json::object{{"voiceId", "a-1"}}};
        } else {
            app.voice.voice = vr::VoiceChoice::Eleven{eleven};
        }
        app.keys = kavro_net::keys::OwnKeys::of({{KeyField::ElevenLabsApiKey, "el"}, {KeyField::Ai33ProApiKey, "a3"}});
        app.folder = data.path();
        // A time-out far longer than the test waits: only the stop can end the request in time.
        app.transport = std::make_shared<kavro_net::http::HttpClient>(
            kavro_net::http::HttpOptions{.timeout = 3600s, .download_timeout = 3600s});
        app.cancel = std::make_shared<std::atomic<bool>>(false);
        const auto cancel = app.cancel;
        const auto deps = kavro_editor::chat::run_deps::app_run_deps(std::move(app));

        const std::string script = "The tide comes in twice a day.";
        const auto phrases = kavro_run::phrases::split_script_into_phrases(script);
        std::future<Voiced> voiced = std::async(std::launch::async, [&deps, &script, &phrases] {
            return deps->voice(script, phrases, [](std::uint64_t, std::uint64_t) {});
        });
        // Whatever happens below, the service answers before the voice is waited for at the end.
        const Opens opens{*gate};
        ASSERT_TRUE(server.wait_for_hits(c.route, 1));
        cancel->store(true);
        ASSERT_EQ(voiced.wait_for(120s), std::future_status::ready) << "the voice waited for the held request";
        const Voiced got = voiced.get();
        ASSERT_FALSE(got.has_value());
        EXPECT_EQ(got.error().message, "Voiceover generation was cancelled.");
        EXPECT_EQ(server.hits(c.route), 1u) << "a stopped request is not asked again";
    }
}

}  // namespace run_deps_stop_tests
