#include <gtest/gtest.h>

#include <stb/stb_image_write.h>

#include <fmt/format.h>

#include "harness.h"
#include "kavro_editor/textures.h"

using namespace kavro_editor;

namespace {

std::string base64(const std::string& bytes) {
    static constexpr char A[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8) | static_cast<unsigned char>(bytes[i + 2]);
        out += {A[v >> 18], A[(v >> 12) & 63], A[(v >> 6) & 63], A[v & 63]};
    }
    if (i + 1 == bytes.size()) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        out += {A[v >> 18], A[(v >> 12) & 63], '=', '='};
    } else if (i + 2 == bytes.size()) {
        const unsigned v =
            (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
        out += {A[v >> 18], A[(v >> 12) & 63], A[(v >> 6) & 63], '='};
    }
    return out;
}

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
    return "data:image/png;base64," + base64(bytes);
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
