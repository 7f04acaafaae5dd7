#include <future>

#include "gpu/support.h"

namespace kavro_render::gpu {
namespace {

TEST(SharedGpu, ThreadsAskingAtOnceGetTheSameDevice) {
    auto first = std::async(std::launch::async, [] { return Gpu::shared(); });
    auto second = std::async(std::launch::async, [] { return Gpu::shared(); });
    auto a = first.get();
    auto b = second.get();
    ASSERT_EQ(a.has_value(), b.has_value());
    if (!a) GTEST_SKIP() << a.error();
    EXPECT_EQ(a->get(), b->get());
    EXPECT_NE((*a)->info().find("name: \""), std::string::npos);
}

TEST(SharedGpu, AdapterNameJoinsNameAndBackEndWithAMiddleDot) {
    auto name = adapter_name();
    if (!name) GTEST_SKIP() << "no adapter";
    auto dot = name->find(" \u00b7 ");
    ASSERT_NE(dot, std::string::npos) << *name;
    EXPECT_GT(dot, 0u);
    EXPECT_EQ(name->substr(dot + 4), "Vulkan");
}

}  // namespace
}  // namespace kavro_render::gpu
