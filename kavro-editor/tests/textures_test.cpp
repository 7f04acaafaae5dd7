#include <gtest/gtest.h>

#include <stb/stb_image_write.h>

#include <fmt/format.h>

#include "harness.h"
#include "kavro_core/base64.h"
#include "kavro_editor/textures.h"

using namespace kavro_editor;

namespace {

// A data URL of a w × h PNG made here.
std::string png_url(int w, int h) {
    std::vector<unsigned char> px(static_cast<std::size_t>(w * h * 4));
    for (std::size_t i = 0; i < px.size(); ++i) {
        px[i] = static_cast<unsigned char>(i * 7);
    }
    std::string bytes;
    stbi_write_png_to_func(
        [](void* ctx, void* data, int size) { static_cast<std::string*>(ctx)->append(static_cast<char*>(data), size); },
        &bytes, w, h, 4, px.data(), w * 4);
    return "data:image/png;base64," + kavro_core::base64::encode(bytes);
}

struct TextureScene : ::testing::Test {
    kavro_os::window::Headless window{200, 200};
    ui::Gui gui{window};
};

}  // namespace

TEST(TextureKey, StableAndDistinct) {
    EXPECT_EQ(textures::key("data:a"), textures::key("data:a"));
    EXPECT_NE(textures::key("data:a"), textures::key("data:b"));
    EXPECT_NE(textures::key(""), textures::key("\xFF"));
    EXPECT_EQ(textures::blurred_key("x"), textures::key("x") ^ 0x5EED);
}

TEST(Base64, StandardAlphabetWithOptionalPadding) {
    EXPECT_EQ(textures::base64_decode("aGVsbG8="), std::optional<std::string>("hello"));
    EXPECT_EQ(textures::base64_decode("aGVsbG8"), std::optional<std::string>("hello"));
    EXPECT_EQ(textures::base64_decode(""), std::optional<std::string>(""));
    EXPECT_EQ(textures::base64_decode("aGV*bG8="), std::nullopt);
    EXPECT_EQ(textures::base64_decode("a"), std::nullopt);
}

TEST_F(TextureScene, EachUrlDecodesOncePlainAndOnceBlurred) {
    textures::Textures cache;
    const std::string url = png_url(16, 9);
    const auto plain = cache.data_url(gui, url);
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(plain->width, 16);
    EXPECT_EQ(cache.data_url(gui, url), plain);
    const auto soft = cache.blurred(gui, url);
    ASSERT_TRUE(soft.has_value());
    EXPECT_NE(soft->id, plain->id);
    EXPECT_EQ(soft->width, 64);
    EXPECT_EQ(soft->height, 36);
    EXPECT_EQ(cache.blurred(gui, url), soft);
    EXPECT_EQ(cache.decodes(), 2);
    EXPECT_EQ(window.texture_names, (std::vector<std::string>{fmt::format("thumb-{:x}", textures::key(url)),
                                                              fmt::format("soft-{:x}", textures::blurred_key(url))}));
}

TEST_F(TextureScene, BadUrlsAreRememberedAsNone) {
    textures::Textures cache;
    for (const char* url :
         {"https://example.com/a.png", "data:image/png;base64,@@@@", "data:image/png;base64,aGVsbG8="}) {
        SCOPED_TRACE(url);
        EXPECT_EQ(cache.data_url(gui, url), std::nullopt);
        EXPECT_EQ(cache.data_url(gui, url), std::nullopt);
    }
    EXPECT_EQ(cache.decodes(), 2) << "no \";base64,\": nothing decoded; the others once each";
    EXPECT_TRUE(window.texture_names.empty());
}

// The cache keeps at most MAX_ENTRIES entries: past that the least recently used go and their textures are freed,
// except those used in this frame or the one before, which a frame may still draw.
TEST_F(TextureScene, TheCacheIsBoundedAndFreesWhatItLetsGo) {
    constexpr std::size_t MAX = textures::Textures::MAX_ENTRIES;
    std::vector<std::string> urls;
    for (std::size_t i = 0; i < MAX + 8; ++i) {
        urls.push_back(png_url(1 + static_cast<int>(i % 24), 1 + static_cast<int>(i / 24)));
    }
    textures::Textures cache;
    // One frame showing more pictures than the bound keeps them all, decoded once each.
    gui.begin_frame(window);
    std::vector<kavro_os::window::TextureId> ids;
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& url : urls) {
            const auto tex = cache.data_url(gui, url);
            ASSERT_TRUE(tex.has_value());
            if (pass == 0) {
                ids.push_back(tex->id);
            }
        }
    }
    EXPECT_EQ(cache.decodes(), static_cast<int>(MAX + 8));
    EXPECT_EQ(cache.size(), MAX + 8);
    EXPECT_TRUE(window.freed_textures.empty());

    // The next frame still may draw them: a new picture is kept beside them.
    gui.begin_frame(window);
    ASSERT_TRUE(cache.blurred(gui, urls[0]).has_value());
    EXPECT_EQ(cache.size(), MAX + 9);
    EXPECT_TRUE(window.freed_textures.empty());

    // Two frames on, only the last eight pictures and the blurred one are in use: a new picture lets the least
    // recently used go until the cache is back under its bound, and their textures are freed.
    gui.begin_frame(window);
    gui.begin_frame(window);
    for (std::size_t i = MAX; i < MAX + 8; ++i) {
        ASSERT_TRUE(cache.data_url(gui, urls[i]).has_value());
    }
    ASSERT_TRUE(cache.blurred(gui, urls[0]).has_value());
    const std::string extra = png_url(30, 30);
    ASSERT_TRUE(cache.data_url(gui, extra).has_value());
    EXPECT_EQ(cache.size(), MAX);
    EXPECT_EQ(window.live_textures(), MAX);
    ASSERT_EQ(window.freed_textures.size(), 10u);
    EXPECT_EQ(window.freed_textures, std::vector(ids.begin(), ids.begin() + 10)) << "the least recently used first";
    // A picture let go is decoded again when asked for; one still kept is not.
    const int before = cache.decodes();
    ASSERT_TRUE(cache.data_url(gui, urls[MAX + 7]).has_value());
    EXPECT_EQ(cache.decodes(), before);
    ASSERT_TRUE(cache.data_url(gui, urls[0]).has_value());
    EXPECT_EQ(cache.decodes(), before + 1);
}

TEST(TextureGeometry, SoftSizeAndCoverRange) {
    EXPECT_EQ(textures::soft_size(1000, 10), (std::pair{64, 1}));
    EXPECT_EQ(textures::soft_size(10, 1000), (std::pair{1, 64}));
    EXPECT_EQ(textures::soft_size(32, 32), (std::pair{64, 64}));
    const auto wide = textures::cover_range(1600, 900, 100, 100);
    EXPECT_NEAR(wide.u1 - wide.u0, 0.5625f, 1e-6);
    EXPECT_FLOAT_EQ(wide.v0, 0);
    EXPECT_FLOAT_EQ(wide.v1, 1);
    const auto tall = textures::cover_range(100, 100, 200, 100);
    EXPECT_FLOAT_EQ(tall.v0, 0.25f);
    EXPECT_FLOAT_EQ(tall.v1, 0.75f);
}
