#pragma once
// Carries a turn's tool calls from the thread that receives them from the AI to the UI thread, which runs each one
// and answers. Every call is checked against the tool table first, and refused once the turn has stopped, so a
// wrong or late call never reaches the project.

#include <atomic>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kavro_ai/tools.h"
#include "kavro_core/work/channel.h"

namespace kavro_ai::tools {

/// The result of one tool call.
struct ToolOutcome {
    std::string summary;      ///< a short line for the owner, at most 300 UTF-16 units
    boost::json::value data;  ///< what the AI is handed; {"error": text} for a failure
    bool ok = false;

    /// A successful outcome; the summary is cut to 300 units.
    [[nodiscard]] static ToolOutcome done(boost::json::value data, std::string_view summary);
    /// A failed outcome: the message cut to 300 units as summary and to 1,000 units under "error".
    [[nodiscard]] static ToolOutcome fail(std::string_view message);
};

/// The answering end of one call. Answered at most once; dropped unanswered, it releases the waiting caller at
/// once with the time-out outcome.
class Reply {
  public:
    explicit Reply(std::shared_ptr<kavro_core::work::Channel<ToolOutcome>> channel) : channel_(std::move(channel)) {}
    Reply(Reply&&) noexcept = default;
    Reply& operator=(Reply&& other) noexcept;
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
    ~Reply() { release(); }

    /// Hands the outcome to the caller; later calls do nothing. False when the caller has given up.
    bool send(ToolOutcome outcome);

  private:
    void release();
    std::shared_ptr<kavro_core::work::Channel<ToolOutcome>> channel_;
};

/// One call on its way to the UI thread.
struct ToolCall {
    std::string name;
    boost::json::object args;  ///< as accepted by `check_args`
    Reply reply;
};

/// Runs a chat tool by name. The bridge is the calling side; the chat agent's tools on the UI thread the other.
class ToolHost {
  public:
    virtual ~ToolHost() = default;
    /// Runs `name` with `args`; never fails other than by a failed outcome.
    [[nodiscard]] virtual ToolOutcome call(std::string_view name, const boost::json::value& args) = 0;
};

class CallQueue;

/// A turn's handle on the UI thread's call queue. Copies share the queue and the turn's two flags.
class ToolBridge final : public ToolHost {
  public:
    /// A new bridge and the UI thread's end of its queue; both flags start false.
    [[nodiscard]] static std::pair<ToolBridge, CallQueue> make();
    /// Another handle on the same queue and flags.
    [[nodiscard]] ToolBridge clone() const { return *this; }

    /// Checks the call, refuses it once the turn has stopped, sends it to the UI thread and waits at most `limit`
    /// for the answer. Blocks the calling thread (never the UI thread).
    [[nodiscard]] ToolOutcome call_checked(std::string_view name, const boost::json::value& args,
                                           std::chrono::milliseconds limit) const;
    /// `call_checked` with the tool's own time limit.
    [[nodiscard]] ToolOutcome call(std::string_view name, const boost::json::value& args) override;

    /// Refuses every later call of this turn (all copies). Never undone.
    void stop() const { flags_->stop.store(true); }
    [[nodiscard]] bool stopped() const { return flags_->stop.load(); }
    /// True once a call has passed every check and been sent to the UI thread.
    [[nodiscard]] bool used() const { return flags_->used.load(); }

  private:
    struct Flags {
        std::atomic<bool> stop{false};
        std::atomic<bool> used{false};
    };
    ToolBridge(std::shared_ptr<kavro_core::work::Channel<ToolCall>> calls, std::shared_ptr<Flags> flags)
        : calls_(std::move(calls)), flags_(std::move(flags)) {}
    std::shared_ptr<kavro_core::work::Channel<ToolCall>> calls_;
    std::shared_ptr<Flags> flags_;
};

/// The UI thread's end of a bridge's queue. Dropping it makes every later call answer "Stopped.".
class CallQueue {
  public:
    explicit CallQueue(std::shared_ptr<kavro_core::work::Channel<ToolCall>> calls) : calls_(std::move(calls)) {}
    CallQueue(CallQueue&&) noexcept = default;
    CallQueue& operator=(CallQueue&&) noexcept = default;
    ~CallQueue() {
        if (calls_) calls_->stop();
    }

    /// Every waiting call, in the order sent, without waiting. Called once a frame on the UI thread.
    [[nodiscard]] std::vector<ToolCall> take() { return calls_->drain(); }

    /// Runs every waiting call through `host` and answers it; the number of calls run.
    std::size_t serve(ToolHost& host);

  private:
    std::shared_ptr<kavro_core::work::Channel<ToolCall>> calls_;
};

}  // namespace kavro_ai::tools
