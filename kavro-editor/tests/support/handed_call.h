// Calls handed to the hub as a connection's reader hands them on: without waiting, so that calls handed one after
// another with no frame between them come in one write, each answer taken back as it comes.
#pragma once

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kavro_core/json.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/mcp/hub.h"

namespace support {

// What one call is answered, as its connection's reader hands it on and takes its answer back without waiting.
class Answered final : public kavro_editor::mcp::Answerer {
  public:
    bool take(std::optional<kavro_editor::mcp::Reply> reply) override {
        const std::lock_guard lock(mutex_);
        got_ = true;
        reply_ = std::move(reply);
        return true;
    }
    [[nodiscard]] bool waiting() const override {
        const std::lock_guard lock(mutex_);
        return !got_;
    }
    /// The answer as "error: " and its text, "(unanswered)" for a call let go of without one, "" before either.
    [[nodiscard]] std::string said() const {
        const std::lock_guard lock(mutex_);
        if (!got_) return "";
        if (!reply_) return "(unanswered)";
        return fmt::format("{}{}", reply_->error ? "error: " : "",
                           std::string(reply_->content.at(0).at("text").as_string()));
    }
    [[nodiscard]] std::optional<kavro_editor::mcp::Reply> reply() const {
        const std::lock_guard lock(mutex_);
        return reply_;
    }

  private:
    mutable std::mutex mutex_;
    bool got_ = false;
    std::optional<kavro_editor::mcp::Reply> reply_;
};

/// Hands `tool` with the JSON text `args` to the hub of `app` on connection `connection`, from "Test Client".
inline std::shared_ptr<Answered> hand_call(kavro_editor::app::KavroApp& app, std::uint64_t connection,
                                           std::string_view tool, std::string_view args = "{}",
                                           std::shared_ptr<const std::atomic<bool>> cancel = {}) {
    auto answer = std::make_shared<Answered>();
    const auto handed = app.mcp().hub().shared()->hand(
        {"Test Client", std::string(tool), *kavro_core::json::parse(args), std::move(cancel), connection, answer});
    EXPECT_FALSE(handed.refused);
    return answer;
}

/// Whether every call has its answer (or was let go of without one).
inline bool all_answered(const std::vector<std::shared_ptr<Answered>>& answers) {
    return std::all_of(answers.begin(), answers.end(), [](const auto& a) { return !a->waiting(); });
}

}  // namespace support
