// What the MCP server's tests share: a hub listening in a folder of its own, a line client on its socket, a
// stand-in UI thread that answers the queued calls, and a bounded wait for a condition.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "kavro_core/json.h"
#include "kavro_editor/mcp/hub.h"
#include "kavro_os/temp_folder.h"
#include "kavro_os/unix_socket.h"

namespace mcp_test {

namespace bj = boost::json;
using kavro_editor::mcp::Call;
using kavro_editor::mcp::Hub;
using kavro_editor::mcp::Reply;

/// Waits for `pred` at most `limit`, looking again every few milliseconds; whether it came true.
inline bool eventually(const std::function<bool()>& pred, std::chrono::seconds limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

/// One client connection speaking lines.
class Client {
  public:
    explicit Client(const std::filesystem::path& socket) {
        auto s = kavro_os::unix_socket::connect(socket);
        EXPECT_TRUE(s) << (s ? "" : s.error().message);
        if (s) {
            stream_ = std::move(*s);
        }
        reader_.emplace(stream_.fd(), 64u << 20);
    }
    void send(std::string_view line) { EXPECT_TRUE(stream_.write_line(line)); }
    /// The next line as JSON; null at the end of the stream.
    bj::value receive() {
        std::string line;
        if (reader_->next(line) != kavro_os::unix_socket::LineReader::Status::Line) {
            return nullptr;
        }
        auto v = kavro_core::json::parse(line);
        EXPECT_TRUE(v) << line;
        return v ? *v : bj::value(nullptr);
    }
    bj::value request(std::string_view line) {
        send(line);
        return receive();
    }
    kavro_os::unix_socket::Stream& stream() { return stream_; }

  private:
    kavro_os::unix_socket::Stream stream_;
    std::optional<kavro_os::unix_socket::LineReader> reader_;
};

/// A hub switched on, with its socket in a runtime folder of the test's own and `allowed` allowed.
class Served {
  public:
    explicit Served(std::vector<std::string> allowed = {"Test Client"}, bool on = true)
        : runtime_("kavro-mcp-run"), data_("kavro-mcp-data"), allowed_(std::move(allowed)) {
        ::setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
        sync(on);
    }
    void sync(bool on) {
        hub.sync(
            [this] {
                {
                    const std::lock_guard lock(woken_mutex_);
                    woken_ = true;
                }
                woken_cv_.notify_all();
            },
            data_.path(), on, allowed_, {});
    }
    [[nodiscard]] std::filesystem::path socket() const { return *hub.listening(); }
    [[nodiscard]] const std::filesystem::path& data() const { return data_.path(); }

    /// Answers every queued call on a thread of its own with `answer` until the object goes.
    void answer_with(std::function<Reply(const Call&)> answer) {
        ui_ = std::jthread([this, answer = std::move(answer)](const std::stop_token& stop) {
            while (!stop.stop_requested()) {
                for (auto& c : hub.take_calls()) {
                    c.reply.send(answer(c));
                }
                // Sleeps until the hub asks for a frame, as the window does (a short bound: a stop needs no wake).
                std::unique_lock lock(woken_mutex_);
                woken_cv_.wait_for(lock, std::chrono::milliseconds(20), [&] { return woken_; });
                woken_ = false;
            }
        });
    }

  private:
    kavro_os::folders::TempFolder runtime_;
    kavro_os::folders::TempFolder data_;
    std::vector<std::string> allowed_;
    std::mutex woken_mutex_;
    std::condition_variable woken_cv_;
    bool woken_ = false;

  public:
    Hub hub;

  private:
    std::jthread ui_;  // stops before the hub goes
};

inline const std::string INIT =
    R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18","clientInfo":{"name":"test-client"}}})";

inline std::string call_line(int id, std::string_view tool, std::string_view args = "{}") {
    return fmt::format(R"({{"jsonrpc":"2.0","id":{},"method":"tools/call","params":{{"name":"{}","arguments":{}}}}})",
                       id, tool, args);
}

// The threads of this process as the kernel counts them.
inline std::size_t threads_now() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("Threads:")) return std::stoul(line.substr(8));
    }
    ADD_FAILURE() << "no thread count";
    return 0;
}

}  // namespace mcp_test
