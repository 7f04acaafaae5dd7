// How much room a comparison of two drawings of the same frame has left: the most it has measured against its limit,
// kept with the test's result (its properties in the XML report, `--gtest_output=xml`) and said when it fails, so that
// a limit met by one code shows in every run.
#pragma once

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

namespace frames_test {

enum class Limit { AtMost, Below };

/// Expects `measured` within `limit` and records the test's property `what` (a name of letters, digits and
/// underscores) as "<most measured> of <limit>", the most over every call of that name in the running test.
inline void within(const std::string& what, double measured, double limit, Limit kind = Limit::AtMost) {
    static std::map<std::string, double> most;
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string key =
        (test != nullptr ? std::string(test->test_suite_name()) + "." + test->name() : "") + "/" + what;
    double& so_far = most.try_emplace(key, measured).first->second;
    so_far = std::max(so_far, measured);
    ::testing::Test::RecordProperty(
        what, fmt::format("{:.3g} of {:g}{}", so_far, limit, kind == Limit::Below ? " (below)" : ""));
    if (kind == Limit::AtMost) {
        EXPECT_LE(measured, limit) << what << ": " << measured << " against a limit of " << limit;
    } else {
        EXPECT_LT(measured, limit) << what << ": " << measured << " against a limit below " << limit;
    }
}

}  // namespace frames_test
