// A loopback stand-in for the AI services and the UI side of a turn, for the API-key turn tests.
#pragma once

#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>
#include <chrono>
#include <deque>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kavro_ai/key_ais.h"
#include "kavro_net_testing/test_server.h"

namespace key_ais_support {

using kavro_net::testing::Answer;
using kavro_net::testing::Asked;

/// The end of a turn that failed with that code and sentence.
inline kavro_ai::key_ais::TurnResult turn_error(kavro_ai::ErrorCode code, std::string sentence) {
    return tl::make_unexpected(kavro_ai::Error{code, std::move(sentence)});
}

/// Answers one path from a script, in order; past its end, 500.
class Script {
  public:
    Script(kavro_net::testing::TestServer& server, const std::string& path) {
        server.route("POST", path, [this](const Asked& asked) {
            std::lock_guard lock(mutex_);
            asked_.push_back(asked);
            if (answers_.empty()) return Answer{.status = 500, .body = "script ended"};
            Answer a = std::move(answers_.front());
            answers_.pop_front();
            return a;
        });
    }
    void add(Answer a) {
        std::lock_guard lock(mutex_);
        answers_.push_back(std::move(a));
    }
    void json(const std::string& body, std::uint16_t status = 200) {
        add(Answer{.status = status, .content_type = "application/json", .body = body});
    }
    /// A stream of events, each sent as its own piece.
    void events(std::vector<std::string> pieces, bool hold_open = false) {
        add(Answer{.content_type = "text/event-stream", .chunks = std::move(pieces), .hold_open = hold_open});
    }
    [[nodiscard]] std::vector<Asked> asked() const {
        std::lock_guard lock(mutex_);
        return asked_;
    }
    [[nodiscard]] boost::json::value body(std::size_t i) const { return boost::json::parse(asked().at(i).body); }

  private:
    mutable std::mutex mutex_;
    std::deque<Answer> answers_;
    std::vector<Asked> asked_;
};

/// The chat agent's side of a turn: its sink, its waits and the UI thread that answers tool calls.
struct Agent : kavro_ai::key_ais::Sink {
    std::mutex mutex;
    std::string said;
    std::vector<std::pair<std::string, std::string>> switches;
    std::vector<std::chrono::milliseconds> waits;
    std::vector<std::pair<std::string, boost::json::value>> calls;
    /// Raised by the UI side when this many tools have run (0: never).
    std::size_t cancel_after_calls = 0;
    kavro_ai::CancelFlag stop = kavro_ai::make_cancel();

    void text(std::string_view piece) override {
        std::lock_guard lock(mutex);
        said += piece;
    }
    void model_changed(std::string_view from, std::string_view to) override {
        switches.emplace_back(std::string(from), std::string(to));
    }
    [[nodiscard]] std::string text_so_far() {
        std::lock_guard lock(mutex);
        return said;
    }
    kavro_ai::key_ais::Wait wait() {
        return [this](std::chrono::milliseconds d) { waits.push_back(d); };
    }
};

/// Runs a turn on a worker thread while this thread serves its tool calls, as the UI thread does each frame.
template <class Turn>
auto run_serving(Agent& agent, Turn turn) {
    auto [bridge, queue] = kavro_ai::tools::ToolBridge::make();
    struct Host : kavro_ai::tools::ToolHost {
        Agent* agent;
        kavro_ai::tools::ToolOutcome call(std::string_view name, const boost::json::value& args) override {
            agent->calls.emplace_back(std::string(name), args);
            if (agent->cancel_after_calls != 0 && agent->calls.size() >= agent->cancel_after_calls)
                agent->stop->raise();
            if (name == "get_cut") return kavro_ai::tools::ToolOutcome::fail("No cut 99.");
            return kavro_ai::tools::ToolOutcome::done(boost::json::object{{"ran", name}}, "ran");
        }
    } host;
    host.agent = &agent;
    auto done = std::async(std::launch::async, [&, b = bridge.clone()] { return turn(b); });
    while (done.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) queue.serve(host);
    return done.get();
}

}  // namespace key_ais_support
