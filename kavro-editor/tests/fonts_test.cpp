#include <gtest/gtest.h>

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
