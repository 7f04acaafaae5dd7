// The settings-file change killed at any moment: the other application's file is always whole, one version or the
// other, every backup is whole, and the sweep of the next change takes what the killed one left.
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>

#include "../../../kavro-core/tests/support/crash.h"
#include "../../../kavro-core/tests/support/temp_dir.h"
#include "kavro_core/json.h"
#include "kavro_editor/mcp/connect.h"
#include "kavro_os/folders.h"
#include "kavro_os/fs.h"

namespace connect = kavro_editor::mcp::connect;
namespace fs = std::filesystem;

namespace {

// Two different paths, so that consecutive changes in add_forever write different texts instead of
// the same bytes again.
constexpr std::string_view FIRST = "/opt/kavro/bin/kavro";
constexpr std::string_view SECOND = "/home/u/kavro/kavro";

// Body of the child process, which has no end of its own. It writes one byte to progress after
// each finished change, so whoever reads the other end can count whole changes. It leaves through
// _exit, which skips exit handlers: 3 means a change was refused or failed, 4 that the byte could
// not be written.
[[noreturn]] void add_forever(const fs::path& file, int progress) {
    for (std::uint64_t i = 0;; ++i) {
        // The parent left FIRST's entry in the file, so the turns begin with SECOND: 0 writes
        // SECOND, 1 FIRST, 2 SECOND.
        auto a = connect::prepare_desktop(file, i % 2 == 0 ? SECOND : FIRST);
        if (!a || !connect::apply_desktop(*a, std::chrono::system_clock::now())) _exit(3);
        char byte = 1;
        if (::write(progress, &byte, 1) != 1) _exit(4);
    }
}

}  // namespace

TEST(McpConnectCrash, AChangeKilledAtAnyMomentLeavesTheFileWhole) {
    kavro_test::TempDir dir(kavro_test::crash::fast_base());
    const fs::path file = dir / "Claude" / "claude_desktop_config.json";
    // Other servers enough that a write takes many system calls.
    std::string servers;
    for (int i = 0; i < 2000; ++i) {
        // The comma goes before each entry but the first, so i = 0 gives "s0":{...} and i = 1
        // gives ,"s1":{...}. Doubled braces are fmt's escape for single ones.
        servers += fmt::format(R"({}"s{}":{{"command":"/usr/bin/tool-{}","args":["--serve"]}})", i ? "," : "", i, i);
    }
    const std::string original = R"({"theme":"dark","mcpServers":{)" + servers + "}}";
    kavro_test::put(file, original);
    auto first = connect::prepare_desktop(file, FIRST);
    ASSERT_TRUE(first) << first.error();
    ASSERT_TRUE(connect::apply_desktop(*first, std::chrono::system_clock::now()));
    // Prepared but not applied here: only its new_text is wanted, as the second of the two texts
    // the file may hold after a kill.
    auto second = connect::prepare_desktop(file, SECOND);
    ASSERT_TRUE(second);

    std::random_device device;
    const unsigned seed = device();
    // A failure prints the seed, which repeats the random choices, though not the exact instant of
    // the kill.
    SCOPED_TRACE(fmt::format("seed {}", seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> writes_before(0, 2);
    std::uniform_int_distribution<int> extra_us(0, 3000);
    const int rounds = kavro_test::crash::rounds();
    for (int round = 0; round < rounds; ++round) {
        const int status =
            kavro_test::crash::kill_after([&](int progress) { add_forever(file, progress); }, writes_before(random),
                                          std::chrono::microseconds(extra_us(random)));
        // Anything but death by signal means add_forever gave up, and the exit status then tells 3
        // from 4.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself with " << WEXITSTATUS(status);
        const auto text = kavro_os::folders::read_text(file);
        ASSERT_TRUE(text) << "round " << round;
        ASSERT_TRUE(*text == first->new_text || *text == second->new_text) << "round " << round;

        // Later, once a killed writer's file is old enough to be taken for a leftover.
        const auto later = fs::file_time_type::clock::now() + 2 * kavro_os::ABANDONED_AFTER;
        connect::sweep_desktop_leftovers(file, later);
        for (const auto& e : fs::directory_iterator(file.parent_path())) {
            const std::string name = e.path().filename().string();
            ASSERT_FALSE(kavro_os::is_temp_name(name)) << "round " << round << ": " << name;
            if (name.starts_with("claude_desktop_config.json.bak-kavro-")) {
                const auto backup = kavro_os::folders::read_text(e.path());
                // The first change backed up the original and later ones back up whichever entry
                // was there, so three texts are possible here against two for the file itself.
                ASSERT_TRUE(backup &&
                            (*backup == original || *backup == first->new_text || *backup == second->new_text))
                    << "round " << round << ": " << name;
                // Removed so that the next round looks only at backups made since.
                fs::remove(e.path());
            }
        }
    }
}
