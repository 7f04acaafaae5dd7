// The home screen rendered by the real window under SDL's offscreen driver, saved as a PNG and checked.
#include <gtest/gtest.h>

#include <filesystem>

#include "fake_store.h"
#include "kavro_editor/app/app.h"
#include "kavro_os/folders.h"
#include "kavro_os/temp_folder.h"
#include "support/shots.h"

namespace fs = std::filesystem;
using namespace kavro_editor;

namespace {

// Adapts KavroApp to the window's App interface, so the test can drive the whole program while a
// camera takes the picture.
class HomeShot final : public kavro_os::window::App {
  public:
    HomeShot(kavro_os::window::Context& ctx, const fs::path& data, std::shared_ptr<fakes::Store> store,
             kavro_os::window::Image& shot)
        : app_(app::Folders{data / "data", data / "projects"}, ctx, app::JobMode::Inline, std::move(store)),
          camera_(shot) {}

    void frame(kavro_os::window::Context& ctx) override {
        app_.ui(ctx);
        // Runs after the interface is built, so the camera's turn comes once this frame's content
        // is in the context.
        camera_.after_frame(ctx);
    }
    void on_exit() override {}
    kavro_os::window::ClearColor clear_color() const override { return {0, 0, 0, 1}; }

  private:
    app::KavroApp app_;
    shots::Camera camera_;
};

}  // namespace

TEST(HomeSmoke, HomeScreenRendersToAPngThatIsNotBlank) {
    // Declared first so it is destroyed last: the store, the app's folders and the PNG all use
    // paths beneath it.
    const kavro_os::folders::TempFolder data_folder("kavro-home-smoke");
    const std::filesystem::path& data = data_folder.path();
    auto store = std::make_shared<fakes::Store>(data / "projects");
    // add returns the stored entry itself, so its fields can still be set before the window
    // starts.
    store->add("a", "Summer trip", "2025-03-01T10:00:00.000Z").frame = "16:9";
    store->add("b", "Morning run", "2025-03-02T10:00:00.000Z").frame = "9:16";
    store->add("c", "Birthday", "2025-03-03T10:00:00.000Z").duration = 3725;

    kavro_os::window::Options options;
    options.title = "Kavro";
    // Lives outside the run because HomeShot gets it by reference and the checks read it after the
    // run returns.
    kavro_os::window::Image shot;
    const auto result = kavro_os::window::run(options, [&](kavro_os::window::Context& ctx) {
        return std::unique_ptr<kavro_os::window::App>(std::make_unique<HomeShot>(ctx, data, store, shot));
    });
    ASSERT_TRUE(result.has_value()) << result.error().message;
    // A run without an error does not prove a picture was taken, so stop before encoding an empty
    // one.
    ASSERT_GT(shot.width, 0);

    auto colours = shots::colours_through_png(shot, data / "home.png");
    ASSERT_FALSE(colours.empty());
    const std::size_t accent = colours[0xC9441C];
    const std::size_t page = colours[0x0D0D0D];
    EXPECT_GT(colours.size(), 50u) << "texts, icons, cards and covers give many shades";
    EXPECT_GT(accent, 500u) << "the primary buttons are there";
    // The bound scales with the window: a 1000 by 600 shot gives 600000 / 10, so the count must
    // exceed 60000.
    EXPECT_GT(page, static_cast<std::size_t>(shot.width * shot.height) / 10) << "the night page background is there";
}
