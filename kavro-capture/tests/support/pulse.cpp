#include "support/pulse.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

namespace kavro_capture_testing {
namespace {

std::string server_of(const std::filesystem::path& dir) { return "unix:" + (dir / "native").string(); }

kavro_os::process::Environment env_of(const std::filesystem::path& dir) {
    auto env = kavro_os::process::parent_environment();
    env["HOME"] = dir.string();
    env["XDG_RUNTIME_DIR"] = dir.string();
    env["PULSE_RUNTIME_PATH"] = (dir / "run").string();
    env["PULSE_SERVER"] = server_of(dir);
    return env;
}

bool run_quietly(const std::vector<std::string>& argv, const kavro_os::process::Environment& env) {
    kavro_os::process::Command cmd;
    cmd.program = argv.front();
    cmd.args.assign(argv.begin() + 1, argv.end());
    cmd.env = env;
    cmd.in = kavro_os::process::Stdio::Null;
    cmd.out = kavro_os::process::Stdio::Null;
    cmd.err = kavro_os::process::Stdio::Null;
    auto child = kavro_os::process::Child::start(cmd);
    if (!child) return false;
    return child->wait().code == 0;
}

}  // namespace

std::optional<Pulse> Pulse::start() {
    auto dir = std::make_unique<kavro_os::folders::TempFolder>("kavro-pulse-test");
    const auto env = env_of(dir->path());
    kavro_os::process::Command cmd;
    cmd.program = "/usr/bin/pulseaudio";
    cmd.args = {"-n",
                "--daemonize=no",
                "--exit-idle-time=-1",
                "--use-pid-file=no",
                "--log-target=stderr",
                "-L",
                "module-null-sink sink_name=kavro_test rate=48000",
                "-L",
                "module-native-protocol-unix socket=" + (dir->path() / "native").string() + " auth-anonymous=1"};
    cmd.env = env;
    cmd.in = kavro_os::process::Stdio::Null;
    cmd.out = kavro_os::process::Stdio::Null;
    cmd.err = kavro_os::process::Stdio::Null;
    auto child = kavro_os::process::Child::start(cmd);
    if (!child) return std::nullopt;
    for (int k = 0; k < 600; ++k) {
        if (run_quietly({"/usr/bin/pactl", "info"}, env)) {
            setenv("PULSE_SERVER", server_of(dir->path()).c_str(), 1);
            return Pulse(std::move(dir), std::move(*child));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    child->end_tree();
    child->wait();
    return std::nullopt;
}

Pulse::~Pulse() { end(); }

void Pulse::end() {
    if (child_) {
        child_->end_tree();
        child_->wait();
        child_.reset();
        unsetenv("PULSE_SERVER");
    }
}

bool Pulse::play_tone(double hz, double seconds) const {
    const auto file = dir_->path() / "tone.raw";
    {
        std::ofstream out(file, std::ios::binary);
        const auto n = static_cast<std::size_t>(48000 * seconds);
        for (std::size_t i = 0; i < n; ++i) {
            const auto v = static_cast<std::int16_t>(12000 * std::sin(2 * M_PI * hz * double(i) / 48000));
            out.write(reinterpret_cast<const char*>(&v), 2);
        }
    }
    return run_quietly({"/usr/bin/pacat", "--playback", "--raw", "--format=s16le", "--rate=48000", "--channels=1",
                        "--device=kavro_test", file.string()},
                       env_of(dir_->path()));
}

}  // namespace kavro_capture_testing
