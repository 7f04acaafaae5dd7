#include "kavro_core/project_fonts.h"

#include "support/json_text.h"

#include <gtest/gtest.h>

using namespace kavro_core;

TEST(ProjectFonts, StoredListAndFacesAsTheyAre) {
    const json::Kept none = kavro_test::object(R"({"bin":[]})");
    EXPECT_EQ(project_fonts::stored(none), nullptr);
    const json::Kept mistyped = kavro_test::object(R"({"fonts":"x"})");
    ASSERT_NE(project_fonts::stored(mistyped), nullptr);
    EXPECT_TRUE(project_fonts::stored(mistyped)->is_string());

    struct Case {
        const char* entry;
        int faces;  // -1: none read
    };
    const Case cases[] = {
        {R"({"family":"A","faces":[{"file":"media/fonts/a.ttf"},{"file":"media/fonts/b.ttf"}]})", 2},
        {R"({"family":"A","faces":[]})", 0},
        {R"({"family":"A","faces":{"file":"a"}})", -1},
        {R"({"family":"A"})", -1},
        {R"(["faces"])", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        const json::Value entry = kavro_test::parsed(c.entry);
        const json::Array* faces = project_fonts::faces_of(entry);
        EXPECT_EQ(faces != nullptr ? static_cast<int>(faces->size()) : -1, c.faces);
    }
}
