#pragma once
// One outside tool call as it travels to the UI thread and its answer back: the reply, the answering end that
// answers it at most once, and the limits a caller waits within.

#include <boost/json/array.hpp>
#include <boost/json/value.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "kavro_core/work/channel.h"

namespace kavro_editor::mcp {

/// The answer to one tool call: MCP content items, in order, and whether the call failed ("isError").
struct Reply {
    boost::json::array content;
    bool error = false;

    /// One text item.
    [[nodiscard]] static Reply text(std::string_view text);
    /// One text item of the value pretty-printed (two spaces, keys in their stored order).
    [[nodiscard]] static Reply json(const boost::json::value& value);
    /// The picture (PNG bytes, as base64) first, then its caption.
    [[nodiscard]] static Reply image_png(std::string_view png, std::string_view caption);
    /// The caption first, then the picture (JPEG bytes, as base64).
    [[nodiscard]] static Reply image_jpeg(std::string_view jpeg, std::string_view caption);
    /// This reply with the error flag set.
    [[nodiscard]] Reply failed() &&;
};

/// The sentence of a call that the UI thread did not answer (in time, or at all).
inline constexpr std::string_view NO_ANSWER = "Kavro didn't answer in time (is its window open?)";
/// How long a connection waits for the UI thread's answer to a call before it answers `NO_ANSWER` itself.
inline constexpr std::chrono::seconds CALL_LIMIT{180};
/// The longest a call waits over frames on the UI thread before it is answered with its tool's own sentence: short
/// of `CALL_LIMIT`, so that the tool's sentence, not `NO_ANSWER`, reaches the caller.
inline constexpr std::chrono::seconds TOOL_WAIT_LIMIT = CALL_LIMIT - std::chrono::seconds(15);
/// The sentence of a call refused because too many calls wait already.
inline constexpr std::string_view TOO_MANY_CALLS = "Kavro has too many calls waiting; try again in a moment.";

/// Where the answer of one call goes: the caller's side. Taken at most once.
class Answerer {
  public:
    virtual ~Answerer() = default;
    /// Hands the caller the reply, or none when the call was dropped unanswered (the caller then answers
    /// `NO_ANSWER` itself); false when the caller has gone or cancelled. Any thread; never waits.
    virtual bool take(std::optional<Reply> reply) = 0;
    /// Whether the caller still waits for the reply.
    [[nodiscard]] virtual bool waiting() const = 0;
};

/// The answering end of one call. Answered at most once; dropped unanswered, it releases the waiting caller at
/// once with `NO_ANSWER`.
class Responder {
  public:
    /// Answers nobody.
    Responder() = default;
    /// Answers a caller blocked on `channel`.
    explicit Responder(std::shared_ptr<kavro_core::work::Channel<Reply>> channel);
    explicit Responder(std::shared_ptr<Answerer> answerer) : answerer_(std::move(answerer)) {}
    Responder(Responder&&) noexcept = default;
    Responder& operator=(Responder&& other) noexcept;
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;
    ~Responder() { release(); }

    /// Hands the reply to the caller; later calls do nothing. False when the caller has gone.
    bool send(Reply reply);
    /// Whether the caller still waits for this reply.
    [[nodiscard]] bool waiting() const { return answerer_ != nullptr && answerer_->waiting(); }
    /// The caller's side, taken out: this responder answers nobody afterwards.
    [[nodiscard]] std::shared_ptr<Answerer> take_answerer() { return std::exchange(answerer_, nullptr); }

  private:
    void release();
    std::shared_ptr<Answerer> answerer_;
};

/// One outside tool call waiting for the UI thread.
struct Call {
    std::string tool;
    std::string app;           ///< the name under which the calling application was allowed
    boost::json::value args;   ///< as the application sent them (an empty object when it sent none)
    Responder reply;           ///< answered exactly once by the UI side
    std::uint64_t number = 0;  ///< the call's place in arrival order
    /// Set once its caller has asked for the call to stop ("notifications/cancelled"): a tool whose work goes on
    /// over frames stops it, and its answer is not read. None for a call that can't be cancelled.
    std::shared_ptr<const std::atomic<bool>> cancel{};
    /// The socket connection that sent it, whose calls the UI thread takes in the order sent; none for a call of
    /// its own (the web link, a test).
    std::optional<std::uint64_t> connection{};
    /// Who the places for calls that draw, decode or export are shared out to in turn, when not its application:
    /// the web link's calls count as one party, whichever assistant sent them.
    std::string share_as{};

    /// Whether the caller has asked for the call to stop.
    [[nodiscard]] bool cancelled() const { return cancel && cancel->load(); }
};

}  // namespace kavro_editor::mcp
