/*
 * Checks that the GPU device is shared between threads, that the adapter's name has its expected
 * form, and that a GPU error reaches both standard error and the log.
 */
#include <future>

#include "gpu/support.h"

namespace kavro_render::gpu {
namespace {

TEST(SharedGpu, ThreadsAskingAtOnceGetTheSameDevice) {
    // std::launch::async forces a thread of its own; the default policy could run both calls one
    // after the other.
    auto first = std::async(std::launch::async, [] { return Gpu::shared(); });
    auto second = std::async(std::launch::async, [] { return Gpu::shared(); });
    auto a = first.get();
    auto b = second.get();
    // Both calls must agree on failure too, so this stands before the skip.
    ASSERT_EQ(a.has_value(), b.has_value());
    if (!a) GTEST_SKIP() << a.error().message;
    EXPECT_EQ(a->get(), b->get());
    EXPECT_NE((*a)->info().find("name: \""), std::string::npos);
}

TEST(SharedGpu, AdapterNameJoinsNameAndBackEndWithAMiddleDot) {
    auto name = adapter_name();
    if (!name) GTEST_SKIP() << "no adapter";
    auto dot = name->find(" \u00b7 ");
    ASSERT_NE(dot, std::string::npos) << *name;
    EXPECT_GT(dot, 0u);
    // The separator is 4 bytes in UTF-8, as the middle dot takes two.
    EXPECT_EQ(name->substr(dot + 4), "Vulkan");
}

}  // namespace
}  // namespace kavro_render::gpu

namespace kavro_render::gpu {
namespace {

std::vector<std::tuple<LogLevel, std::string, std::string>> g_lines;

TEST(GpuErrors, ReportedOnStandardErrorAndInTheLogWithoutStopping) {
    g_lines.clear();
    set_log_sink([](LogLevel level, std::string_view target, std::string_view message) {
        // The lines are read after the report has returned, so the views are copied into strings.
        g_lines.emplace_back(level, std::string(target), std::string(message));
    });
    ::testing::internal::CaptureStderr();
    report_gpu_error("shader module refused");
    const auto err = ::testing::internal::GetCapturedStderr();
    // The sink is removed before the checks, so that a failing ASSERT cannot leave it in place for
    // later tests.
    set_log_sink(nullptr);
    EXPECT_EQ(err, "Kavro: a GPU error (the frame is drawn without that step): shader module refused\n");
    ASSERT_EQ(g_lines.size(), 1u);
    EXPECT_EQ(g_lines[0], std::make_tuple(LogLevel::Error, std::string("kavro_render::gpu"),
                                          std::string("a GPU error (the frame is drawn without that step): "
                                                      "shader module refused")));
}

}  // namespace
}  // namespace kavro_render::gpu
