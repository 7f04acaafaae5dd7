// A Wayland desktop for the recorder's tests: the stand-in portal and PipeWire server of
// kavro-capture/testing/fake_screencast.cpp on a session bus of their own, and this process's environment made
// a Wayland session's for a while.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

extern char** environ;

namespace kavro_capture_testing {

/// The stand-in desktop (kavro-capture/testing/fake_screencast.cpp) on a session bus of its own, with its own
/// PipeWire server in a private runtime folder. Everything it started ends when the value goes.
class FakeDesktop {
  public:
    /// `options` go to the stand-in as they are ("--refuse", "--size=1920x1080").
    FakeDesktop(const std::string& program, const std::filesystem::path& folder,
                const std::vector<std::string>& options = {})
        : runtime_(folder / "run"), calls_(folder / "calls.txt") {
        std::filesystem::create_directories(runtime_);
        std::filesystem::permissions(runtime_, std::filesystem::perms::owner_all);
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        std::vector<std::string> args = {"dbus-run-session", "--", program, calls_.string()};
        args.insert(args.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env_text;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string_view v(*e);
            if (v.starts_with("XDG_RUNTIME_DIR=") || v.starts_with("PIPEWIRE_") || v.starts_with("DBUS_SESSION_BUS_")) {
                continue;
            }
            env_text.emplace_back(v);
        }
        env_text.push_back("XDG_RUNTIME_DIR=" + runtime_.string());
        std::vector<char*> envp;
        for (auto& e : env_text) envp.push_back(e.data());
        envp.push_back(nullptr);
        if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        stdin_ = in[1];
        if (std::FILE* f = ::fdopen(out[0], "r")) {
            char line[1024];
            if (std::fgets(line, sizeof line, f) != nullptr) {
                address_ = line;
                while (!address_.empty() && address_.back() == '\n') address_.pop_back();
            }
            std::fclose(f);
        } else {
            ::close(out[0]);
        }
    }
    ~FakeDesktop() { end(); }
    FakeDesktop(const FakeDesktop&) = delete;
    FakeDesktop& operator=(const FakeDesktop&) = delete;

    /// Ends the desktop: its portal, its stream and its PipeWire server.
    void end() {
        if (stdin_ >= 0) ::close(stdin_);
        stdin_ = -1;
        if (pid_ > 0) {
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        pid_ = -1;
    }

    [[nodiscard]] const std::string& address() const { return address_; }
    /// The calls the portal was given, one a line.
    [[nodiscard]] std::vector<std::string> calls() const {
        std::ifstream in(calls_);
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }

  private:
    std::filesystem::path runtime_;
    std::filesystem::path calls_;
    pid_t pid_ = -1;
    int stdin_ = -1;
    std::string address_;
};

/// This process's desktop for one test: a Wayland session on the given bus (no X display); put back after.
class WaylandSession {
  public:
    explicit WaylandSession(const std::string& bus, bool x_display = false) {
        for (const char* name : {"XDG_SESSION_TYPE", "WAYLAND_DISPLAY", "DISPLAY", "DBUS_SESSION_BUS_ADDRESS"}) {
            const char* v = std::getenv(name);
            saved_.emplace_back(name, v != nullptr ? std::optional<std::string>(v) : std::nullopt);
        }
        ::setenv("XDG_SESSION_TYPE", "wayland", 1);
        ::setenv("WAYLAND_DISPLAY", "wayland-0", 1);
        ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.c_str(), 1);
        if (x_display) {
            ::setenv("DISPLAY", ":1023", 1);
        } else {
            ::unsetenv("DISPLAY");
        }
    }
    ~WaylandSession() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }
    WaylandSession(const WaylandSession&) = delete;
    WaylandSession& operator=(const WaylandSession&) = delete;

  private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace kavro_capture_testing
