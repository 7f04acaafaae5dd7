// A test that runs its body in a child of the test program: for bodies whose libraries (the GL driver, D-Bus) keep
// allocations for the process's life, which a sanitizer build's leak check would count against the test program.
#pragma once

#include <gtest/gtest.h>

#include "kavro_os/process.h"

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

namespace kavro_test {

/// Whether this process is the child `run_in_child` started for the test (the variable `marker` is set).
inline bool in_child(const char* marker) { return std::getenv(marker) != nullptr; }

/// Runs the current test again in a child of this program with `marker` set and leak checks off, and expects the
/// child to pass; what it said is shown when it does not.
inline void run_in_child(const char* marker) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    kavro_os::process::Command self;
    self.program = kavro_os::process::executable_path();
    self.args = {std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name()};
    self.env = kavro_os::process::parent_environment();
    self.env[marker] = "1";
    self.env["LSAN_OPTIONS"] = "detect_leaks=0";
    self.in = kavro_os::process::Stdio::Null;
    std::string said;
    kavro_os::process::RunOptions options;
    options.time_limit = std::chrono::seconds(55);
    options.on_line = [&](const kavro_os::process::Line& line) {
        said.append(line.text).append("\n");
        return true;
    };
    const auto ended = kavro_os::process::run(self, options);
    ASSERT_TRUE(ended.has_value()) << ended.error().message << "\n" << said;
    EXPECT_EQ(ended->code, std::optional<int>(0)) << said;
}

}  // namespace kavro_test
