// A stand-in file manager for tests that show folders: the service of kavro-os/testing/fake_file_manager.cpp on a
// session bus of its own (dbus-run-session), recording its calls in a file.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "kavro_test/paths.h"

extern char** environ;

namespace kavro_test {

// The stand-in file manager on a session bus of its own (dbus-run-session), recording its calls in `calls`. The
// bus and the service end when the value goes: the service ends when its standard input closes.
class FakeFileManager {
  public:
    explicit FakeFileManager(const std::filesystem::path& calls) {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0) return;
        if (::pipe2(out, O_CLOEXEC) != 0) {
            ::close(in[0]);
            ::close(in[1]);
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        std::vector<std::string> args = {"dbus-run-session", "--", kavro_test::paths::FAKE_FILE_MANAGER,
                                         calls.string()};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        stdin_ = in[1];
        // The service prints the bus address once it owns its name; an early end closes the pipe instead.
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
    ~FakeFileManager() {
        if (stdin_ >= 0) ::close(stdin_);
        if (pid_ > 0) {
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    FakeFileManager(const FakeFileManager&) = delete;
    FakeFileManager& operator=(const FakeFileManager&) = delete;

    [[nodiscard]] const std::string& address() const { return address_; }

  private:
    pid_t pid_ = -1;
    int stdin_ = -1;
    std::string address_;
};

}  // namespace kavro_test
