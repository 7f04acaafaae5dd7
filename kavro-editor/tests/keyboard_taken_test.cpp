// A text field's request for the keyboard belongs to the window whose frame made it.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <cstddef>
#include <cstdlib>
#include <vector>

#include "harness.h"
#include "kavro_editor/ui.h"
#include "kavro_os/headless.h"

using namespace kavro_editor;

namespace {

// Hands every toolkit context the same block, as the heap does when one window ends and the next one's context is
// made at once: the new context then lies exactly where the ended one was, and counts its frames from 0 again.
struct ContextInPlace : ::testing::Test {
    alignas(std::max_align_t) static inline unsigned char block[sizeof(ImGuiContext)];
    static inline bool used = false;
    static void* alloc(std::size_t size, void*) {
        if (size == sizeof(ImGuiContext) && !used) {
            used = true;
            return block;
        }
        return std::malloc(size);
    }
    static void release(void* p, void*) {
        if (p == block) {
            used = false;
        } else {
            std::free(p);
        }
    }

    ImGuiMemAllocFunc old_alloc = nullptr;
    ImGuiMemFreeFunc old_free = nullptr;
    void* old_data = nullptr;
    void SetUp() override {
        ImGui::GetAllocatorFunctions(&old_alloc, &old_free, &old_data);
        ImGui::SetAllocatorFunctions(alloc, release, nullptr);
    }
    void TearDown() override { ImGui::SetAllocatorFunctions(old_alloc, old_free, old_data); }
};

}  // namespace

TEST_F(ContextInPlace, AKeyboardRequestOfAnEndedWindowIsNotHeldByTheNextOne) {
    constexpr int ASKED_IN = 3;
    {
        kavro_os::window::Headless ended{400, 300};
        harness::Scene scene{ended};
        scene.install_fonts = false;
        scene.draw = [](const ui::Ui&) {
            if (ImGui::GetFrameCount() == ASKED_IN) ui::keyboard_asked();
        };
        for (int i = 0; i < ASKED_IN; ++i) scene.step();
        ASSERT_EQ(ImGui::GetCurrentContext(), static_cast<void*>(block));
        EXPECT_TRUE(ui::keyboard_taken()) << "the request holds in the window that made it";
    }

    // The next window's keys in the same frames (by number) reach its commands: the field that asked is gone.
    kavro_os::window::Headless next{400, 300};
    harness::Scene scene{next};
    scene.install_fonts = false;
    std::vector<bool> taken;
    scene.draw = [&](const ui::Ui&) { taken.push_back(ui::keyboard_taken()); };
    for (int i = 0; i < ASKED_IN + 2; ++i) scene.step();
    ASSERT_EQ(ImGui::GetCurrentContext(), static_cast<void*>(block)) << "made where the ended one was";
    EXPECT_EQ(taken, std::vector<bool>(ASKED_IN + 2, false));

    // Its own fields still hold the keyboard from their request on.
    scene.draw = [](const ui::Ui&) { ui::keyboard_asked(); };
    scene.step();
    EXPECT_TRUE(ui::keyboard_taken());
}
