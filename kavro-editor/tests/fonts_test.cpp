#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "detail/fonts.h"
#include "detail/interact.h"
#include "detail/resources.h"
#include "harness.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/theme.h"

using namespace kavro_editor;

TEST(Fonts, NearestWeightWithTiesToTheLower) {
    const std::pair<std::uint16_t, std::string_view> jk[] = {
        {100, "jk400"}, {450, "jk400"}, {550, "jk500"}, {650, "jk600"}, {700, "jk700"}, {750, "jk700"}, {900, "jk800"}};
    for (const auto& [w, family] : jk) {
        SCOPED_TRACE(w);
        EXPECT_EQ(fonts::jk(w, 13).family, family);
    }
    const std::pair<std::uint16_t, std::string_view> sf[] = {
        {400, "sf400"}, {450, "sf400"}, {451, "sf510"}, {550, "sf510"}, {551, "sf590"}};
    for (const auto& [w, family] : sf) {
        SCOPED_TRACE(w);
        EXPECT_EQ(fonts::sf(w, 12).family, family);
    }
    EXPECT_EQ(fonts::jk(500, 13.5f).size, 13.5f);
}

TEST(Fonts, DefinitionsOnThisSystem) {
    const auto defs = fonts::definitions();
    ASSERT_EQ(defs.size(), 8u);
    EXPECT_EQ(defs[0].name, "jk400");
    EXPECT_EQ(defs[0].faces.front().source, "builtin:jk400");
    EXPECT_EQ(defs[5].name, "sf400");
    // Without the system's SF file the editor's faces are Inter here, or the interface typeface.
    const auto& sf_face = defs[5].faces.front();
    EXPECT_TRUE(sf_face.source.find("Inter") != std::string::npos || sf_face.source == "builtin:jk400")
        << sf_face.source;
    for (const auto& family : defs) {
        for (const auto& face : family.faces) {
            EXPECT_EQ(face.source.find("/System/Library"), std::string::npos) << "absent files are left out";
        }
    }
}

TEST(Theme, PalettesAndTheAppliedLook) {
    const auto night = theme::Palette::of(true);
    const auto light = theme::Palette::of(false);
    EXPECT_EQ(night.bg, ui::Color::hex(0x0D0D0D));
    EXPECT_EQ(light.accent, ui::Color::hex(0xC9441C));
    EXPECT_EQ(night.hover, (ui::Color{20, 20, 20, 20}));
    EXPECT_TRUE(night.night);
    EXPECT_FALSE(light.night);
}

// The key symbols that shortcut labels are written with ("⌘D", "⌥⌘E", "⌫") are drawn from a face that has them,
// never as the atlas's stand-in for a missing glyph.
TEST(Fonts, ShortcutKeySymbolsAreInTheAtlas) {
    const auto defs = fonts::definitions();
    const bool has_symbol_face = std::any_of(defs[1].faces.begin(), defs[1].faces.end(),
                                             [](const fonts::Face& f) { return f.name.starts_with("sym-"); });
    if (!has_symbol_face) GTEST_SKIP() << "no face with key symbols on this system";
    kavro_os::window::Headless window(400, 300);
    harness::Scene scene(window);
    scene.step();
    scene.step();
    ASSERT_TRUE(fonts::installed());
    const ImFont* font = fonts::detail::font_for(fonts::jk(500, 13));
    ASSERT_NE(font, nullptr);
    for (const ImWchar c : {0x2318, 0x2325, 0x2303, 0x232B, 0x21E7}) {
        SCOPED_TRACE(c);
        EXPECT_NE(font->FindGlyphNoFallback(c), nullptr);
    }
}

// How much ink a glyph's picture in the atlas holds (its alpha summed).
long inked(ImFontAtlas& atlas, const ImFontGlyph& glyph) {
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    atlas.GetTexDataAsAlpha8(&pixels, &width, &height);
    long ink = 0;
    const int x0 = static_cast<int>(glyph.U0 * static_cast<float>(width));
    const int x1 = static_cast<int>(glyph.U1 * static_cast<float>(width));
    const int y0 = static_cast<int>(glyph.V0 * static_cast<float>(height));
    const int y1 = static_cast<int>(glyph.V1 * static_cast<float>(height));
    for (int y = y0; y < y1 && pixels != nullptr; ++y)
        for (int x = x0; x < x1; ++x) ink += pixels[y * width + x];
    return ink;
}

// Every printable ASCII character has a drawn glyph of its own in every family, wide enough to reach a screen
// pixel at the smallest text: the apostrophe of "a clip's own sound" was once drawn as a gap.
TEST(Fonts, EveryFamilyDrawsEveryPrintableAsciiCharacter) {
    kavro_os::window::Headless window(400, 300);
    harness::Scene scene(window);
    scene.step();
    scene.step();
    ASSERT_TRUE(fonts::installed());
    for (const fonts::FontId& id : {fonts::sf(400, 12), fonts::sf(510, 12), fonts::sf(590, 12), fonts::jk(400, 12),
                                    fonts::jk(600, 12), fonts::jk(800, 12)}) {
        SCOPED_TRACE(id.family);
        const ImFont* font = fonts::detail::font_for(id);
        ASSERT_NE(font, nullptr);
        for (ImWchar c = 0x21; c < 0x7F; ++c) {
            SCOPED_TRACE(static_cast<char>(c));
            const ImFontGlyph* glyph = font->FindGlyphNoFallback(c);
            ASSERT_NE(glyph, nullptr);
            EXPECT_TRUE(glyph->Visible && glyph->X1 > glyph->X0) << "drawn blank";
            EXPECT_GT(inked(*font->ContainerAtlas, *glyph), 0) << "its picture in the atlas is empty";
            // At the interface's smallest text a picture narrower than a pixel can fall between the screen's pixels.
            EXPECT_GE((glyph->X1 - glyph->X0) * 10.0f / font->FontSize, 1.0f) << "thinner than a pixel at 10 pt";
        }
    }
}

// Hover text is drawn at the interface's text size (12 pt), not at the size the atlas is baked at.
TEST(Fonts, TooltipsAreDrawnAtTheInterfaceTextSize) {
    kavro_os::window::Headless window(400, 300);
    harness::Scene scene(window);
    scene.draw = [](const ui::Ui& u) { ui::tooltip(u, "Click to preview"); };
    // A hover text is for what lies under the pointer: the pointer stands in the window.
    window.move_pointer(200, 150);
    for (int i = 0; i < 4; ++i) scene.step();
    ASSERT_TRUE(fonts::installed());
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    const ImGuiWindow* tip = nullptr;
    for (const ImGuiWindow* w : g.Windows) {
        if ((w->Flags & ImGuiWindowFlags_Tooltip) != 0 && w->Active) tip = w;
    }
    ASSERT_NE(tip, nullptr);
    EXPECT_NEAR(tip->CalcFontSize(), 12.0f, 0.01f);
}

// Texts are measured and drawn with the interface face's own advances, in its own proportions at every size: the
// heading "No projects yet" once had spaces a quarter narrower than the face's, because each advance was rounded to
// a whole pixel at the size the atlas is baked at and then scaled up.
TEST(Fonts, TextsKeepTheFacesOwnAdvances) {
    const auto blob = resources::jakarta(700);
    if (blob.size == 0) GTEST_SKIP() << "the build has no copy of the interface face";
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Memory_Face(library, blob.data, static_cast<FT_Long>(blob.size), 0, &face), 0);
    const auto design = [&](char c) {
        EXPECT_EQ(FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_NO_SCALE), 0);
        return static_cast<float>(face->glyph->advance.x);
    };
    kavro_os::window::Headless window(400, 300);
    harness::Scene scene(window);
    scene.step();
    scene.step();
    ASSERT_TRUE(fonts::installed());
    for (const float size : {13.0f, 18.0f, 34.0f}) {
        const fonts::FontId font = fonts::jk(700, size);
        const float o = widgets::detail::measure(font, "o", 0);
        ASSERT_GT(o, 0);
        for (const char c : {' ', 'N', 'p', 'e', 'y', 't'}) {
            SCOPED_TRACE(testing::Message() << "size " << size << " '" << c << "'");
            const float want = design(c) / design('o');
            EXPECT_NEAR(widgets::detail::measure(font, std::string(1, c), 0) / o, want, 0.005f);
        }
        // A word's width is the sum of its letters' (no rounding between them), and letter spacing adds between.
        const float whole = widgets::detail::measure(font, "No projects yet", -0.34f);
        float sum = 0;
        for (const char c : std::string_view("No projects yet")) sum += widgets::detail::measure(font, {&c, 1}, 0);
        EXPECT_NEAR(whole, sum - 14 * 0.34f, 0.01f);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

// A GUI context after the first one in a process takes the atlas the first one built: its glyphs, their
// advances and the texture's pixels are exactly those of a build, and each context draws from its own copy.
TEST(Fonts, ALaterWindowGetsTheSameAtlasAsTheFirst) {
    struct Copy {
        int width = 0, height = 0;
        std::vector<unsigned char> pixels;
        std::vector<std::vector<ImFontGlyph>> glyphs;
        std::vector<float> sizes, ascents, fallbacks;
        float measured = 0;
    };
    const auto atlas_of_a_window = [] {
        kavro_os::window::Headless window(400, 300);
        harness::Scene scene(window);
        scene.step();
        scene.step();
        EXPECT_TRUE(fonts::installed());
        Copy c;
        ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
        unsigned char* pixels = nullptr;
        atlas.GetTexDataAsAlpha8(&pixels, &c.width, &c.height);
        c.pixels.assign(pixels, pixels + static_cast<std::size_t>(c.width) * c.height);
        for (const ImFont* font : atlas.Fonts) {
            c.glyphs.emplace_back(font->Glyphs.begin(), font->Glyphs.end());
            c.sizes.push_back(font->FontSize);
            c.ascents.push_back(font->Ascent - font->Descent);
            c.fallbacks.push_back(font->FallbackGlyph != nullptr ? font->FallbackGlyph->Codepoint : -1);
            EXPECT_EQ(font->ContainerAtlas, &atlas);
        }
        c.measured = widgets::detail::measure(fonts::jk(500, 13), "No projects yet \u2318\u00e9", 0);
        return c;
    };
    fonts::detail::forget_built_atlas();
    const Copy first = atlas_of_a_window();
    const Copy second = atlas_of_a_window();
    ASSERT_GT(first.glyphs.size(), 1u);
    EXPECT_EQ(second.width, first.width);
    EXPECT_EQ(second.height, first.height);
    EXPECT_TRUE(second.pixels == first.pixels);
    ASSERT_EQ(second.glyphs.size(), first.glyphs.size());
    for (std::size_t f = 0; f < first.glyphs.size(); ++f) {
        SCOPED_TRACE(f);
        ASSERT_EQ(second.glyphs[f].size(), first.glyphs[f].size());
        for (std::size_t g = 0; g < first.glyphs[f].size(); ++g) {
            const ImFontGlyph& a = first.glyphs[f][g];
            const ImFontGlyph& b = second.glyphs[f][g];
            EXPECT_EQ(b.Codepoint, a.Codepoint);
            EXPECT_EQ(b.AdvanceX, a.AdvanceX);
            EXPECT_EQ(b.X0, a.X0);
            EXPECT_EQ(b.U0, a.U0);
            EXPECT_EQ(b.V1, a.V1);
        }
    }
    EXPECT_EQ(second.sizes, first.sizes);
    EXPECT_EQ(second.ascents, first.ascents);
    EXPECT_EQ(second.fallbacks, first.fallbacks);
    EXPECT_GT(first.measured, 0);
    EXPECT_EQ(second.measured, first.measured);
}
