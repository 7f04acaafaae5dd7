// The home screen rendered by the real window under SDL's offscreen driver, saved as a PNG and checked.
#include <gtest/gtest.h>

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "fake_store.h"
#include "kavro_editor/app/app.h"

namespace fs = std::filesystem;
using namespace kavro_editor;

namespace {

class HomeShot final : public kavro_os::window::App {
public:
    HomeShot(kavro_os::window::Context& ctx, const fs::path& data, std::shared_ptr<fakes::Store> store,
             kavro_os::window::Image& shot)
        : app_(app::Folders{data / "data", data / "projects"}, ctx, app::JobMode::Inline, std::move(store)),
          shot_(shot) {}

    void frame(kavro_os::window::Context& ctx) override {
        app_.ui(ctx);
        ++frames_;
        if (frames_ == 3) {
            ctx.request_screenshot([this](kavro_os::window::Image image) { shot_ = std::move(image); });
        }
        if (frames_ == 4) {
            ctx.close();
        }
        ctx.repaint_after(std::chrono::milliseconds(0));
    }
    void on_exit() override {}
    kavro_os::window::ClearColor clear_color() const override { return {0, 0, 0, 1}; }

private:
    app::KavroApp app_;
    kavro_os::window::Image& shot_;
    int frames_ = 0;
};

} // namespace

TEST(HomeSmoke, HomeScreenRendersToAPngThatIsNotBlank) {
    const fs::path data = fs::temp_directory_path() / fmt::format("kavro-home-smoke-{}", ::getpid());
    fs::remove_all(data);
    auto store = std::make_shared<fakes::Store>(data / "projects");
    store->add("a", "Summer trip", "2025-03-01T10:00:00.000Z").frame = "16:9";
    store->add("b", "Morning run", "2025-03-02T10:00:00.000Z").frame = "9:16";
    store->add("c", "Birthday", "2025-03-03T10:00:00.000Z").duration = 3725;

    kavro_os::window::Options options;
    options.title = "Kavro";
    kavro_os::window::Image shot;
    const auto result = kavro_os::window::run(options, [&](kavro_os::window::Context& ctx) {
        return std::unique_ptr<kavro_os::window::App>(std::make_unique<HomeShot>(ctx, data, store, shot));
    });
    ASSERT_TRUE(result.has_value()) << result.error();
    ASSERT_GT(shot.width, 0);

    const auto png = fs::temp_directory_path() / "kavro-home.png";
    ASSERT_NE(stbi_write_png(png.c_str(), shot.width, shot.height, 4, shot.rgba.data(), shot.width * 4), 0);
    int w = 0;
    int h = 0;
    int n = 0;
    stbi_uc* pixels = stbi_load(png.c_str(), &w, &h, &n, 4);
    ASSERT_NE(pixels, nullptr);
    std::set<std::uint32_t> colours;
    std::size_t accent = 0;
    std::size_t page = 0;
    for (int i = 0; i < w * h; ++i) {
        const stbi_uc* p = pixels + static_cast<std::ptrdiff_t>(i) * 4;
        colours.insert(static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[2]);
        accent += p[0] == 0xC9 && p[1] == 0x44 && p[2] == 0x1C;
        page += p[0] == 0x0D && p[1] == 0x0D && p[2] == 0x0D;
    }
    stbi_image_free(pixels);
    EXPECT_GT(colours.size(), 50u) << "texts, icons, cards and covers give many shades";
    EXPECT_GT(accent, 500u) << "the primary buttons are there";
    EXPECT_GT(page, static_cast<std::size_t>(w * h) / 10) << "the night page background is there";
    fs::remove_all(data);
}
