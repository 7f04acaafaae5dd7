// Runs some of this test program's tests again inside a private D-Bus session (a bus that starts no services by
// itself) where a gnome-keyring-daemon runs with a login keyring unlocked by a password on its input, all under a
// home folder of its own; and, inside, waits for that keyring to answer.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "kavro_os/process.h"
#include "kavro_os/secrets.h"
#include "kavro_os/temp_folder.h"

namespace support {

inline constexpr const char* KEYRING_BUS_CONFIG =
    R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

inline constexpr const char* KEYRING_SESSION_SCRIPT =
    R"(printf '%s' "$KEYRING_PASSWORD" | gnome-keyring-daemon --foreground --unlock --components=secrets >"$KEYRING_LOG" 2>&1 &
exec "$@"
)";

/// `n` random hexadecimal digits.
inline std::string random_hex(std::size_t n) {
    std::random_device rd;
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += "0123456789abcdef"[rd() % 16];
    return out;
}

/// What the session printed, how it ended, and the process group its tests said they ran in (the line
/// "keyring session group N").
struct KeyringRun {
    std::string log;
    std::optional<int> code;  ///< none: it did not exit by itself
    std::optional<pid_t> group;
};

/// Runs this program with `--gtest_filter=filter` in the session, under `root`/home, with `env` added (the
/// inside tests look for their own variable to know they are inside). Fails the calling test when the session
/// could not be run.
inline KeyringRun run_in_keyring_session(const kavro_os::folders::TempFolder& root, const std::string& filter,
                                         const std::map<std::string, std::string>& env) {
    namespace fs = std::filesystem;
    using namespace std::chrono_literals;
    const auto home = root / "home";
    const auto run_dir = root / "run";
    fs::create_directories(home / ".local/share/keyring-session/logs");
    fs::create_directories(home / "tmp");
    fs::create_directories(run_dir);
    ::chmod(run_dir.c_str(), 0700);
    std::ofstream(root / "bus.conf") << KEYRING_BUS_CONFIG;
    std::ofstream(root / "session.sh") << KEYRING_SESSION_SCRIPT;

    namespace process = kavro_os::process;
    process::Command c;
    c.program = "/usr/bin/dbus-run-session";
    c.args = {"--config-file=" + (root / "bus.conf").string(),
              "--",
              "/bin/sh",
              (root / "session.sh").string(),
              process::executable_path(),
              "--gtest_filter=" + filter};
    c.env = process::allowed(process::parent_environment(), {"PATH", "LANG", "UBSAN_OPTIONS"});
    c.env["HOME"] = home.string();
    c.env["XDG_DATA_HOME"] = (home / ".local/share").string();
    c.env["XDG_CONFIG_HOME"] = (home / ".config").string();
    c.env["XDG_CACHE_HOME"] = (home / ".cache").string();
    c.env["XDG_RUNTIME_DIR"] = run_dir.string();
    c.env["TMPDIR"] = (home / "tmp").string();
    c.env["KEYRING_LOG"] = (home / ".local/share/keyring-session/logs/keyring.log").string();
    c.env["KEYRING_PASSWORD"] = random_hex(16);
    c.env["SDL_VIDEODRIVER"] = "offscreen";
    c.env["SDL_AUDIODRIVER"] = "dummy";
    // GLib keeps its type system and the bus connection for the life of a process, which the leak check would
    // count against the session program; the calling program keeps the check.
    c.env["ASAN_OPTIONS"] = "detect_leaks=0";
    for (const auto& [name, value] : env) c.env[name] = value;
    c.cwd = root.path();

    KeyringRun run;
    process::RunOptions o;
    o.time_limit = 240s;
    o.on_line = [&](const process::Line& line) {
        run.log.append(line.text).append("\n");
        int g = 0;
        if (std::sscanf(std::string(line.text).c_str(), "keyring session group %d", &g) == 1) run.group = g;
        return true;
    };
    const auto r = process::run(c, o);
    EXPECT_TRUE(r) << (r ? "" : r.error().message) << "\n" << run.log;
    if (r) run.code = r->code;
    return run;
}

/// Inside the session: says this process's group (for the caller's check that nothing was left behind) and waits
/// until the keyring, started just before this program, takes and gives back an item. False after 60 s.
inline bool wait_for_keyring() {
    using namespace std::chrono_literals;
    std::printf("keyring session group %d\n", static_cast<int>(::getpgrp()));
    std::fflush(stdout);
    const auto until = std::chrono::steady_clock::now() + 60s;
    const auto keyring = kavro_os::secrets::secret_service();
    const kavro_os::secrets::ItemName probe{"Kavro Test", "ready"};
    while (!kavro_os::secrets::secret_service_answers() || !keyring->write(probe, "ready")) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(20ms);
    }
    return static_cast<bool>(keyring->remove(probe));
}

}  // namespace support
