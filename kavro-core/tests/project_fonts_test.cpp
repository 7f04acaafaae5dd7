/*
 * Checks how font entries are read from a project's JSON. stored() finds the list, faces_of() and
 * family_of() read one entry, and face_of() reads one face. Missing or mistyped parts come back as
 * null or an empty optional, not as an error.
 */
#include "kavro_core/project_fonts.h"

#include "support/json_text.h"

#include <gtest/gtest.h>

using namespace kavro_core;

TEST(ProjectFonts, StoredListAndFacesAsTheyAre) {
    const json::Kept none = kavro_test::object(R"({"bin":[]})");
    EXPECT_EQ(project_fonts::stored(none), nullptr);
    const json::Kept mistyped = kavro_test::object(R"({"fonts":"x"})");
    // stored() doesn't check the type: null means only that `fonts` is absent, so a caller must
    // check for an array itself.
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
        // An empty face list (0) must stay distinct from one that is missing or not an array (-1).
        EXPECT_EQ(faces != nullptr ? static_cast<int>(faces->size()) : -1, c.faces);
    }
}

TEST(ProjectFonts, FamilyAndFacesInTheirForm) {
    using Text = std::optional<std::string_view>;
    struct Case {
        const char* entry;
        Text family;
    };
    const Case families[] = {
        {R"({"family":"Inter","faces":[]})", "Inter"},
        {R"({"family":3})", {}},
        {R"(["family"])", {}},
    };
    for (const Case& c : families) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(project_fonts::family_of(kavro_test::parsed(c.entry)), c.family);
    }

    struct FaceCase {
        const char* face;
        Text file;
        const char* weight;  // the stored weight as text, "" for none
        Text style;
    };
    // `file` and `style` count only when they are strings, but `weight` is handed on as whatever
    // JSON is stored, such as the array [100,900].
    const FaceCase faces[] = {
        {R"({"file":"media/fonts/a.ttf","weight":700,"style":"italic"})", "media/fonts/a.ttf", "700", "italic"},
        {R"({"file":1,"weight":[100,900],"style":null})", {}, "[100,900]", {}},
        {R"({})", {}, "", {}},
    };
    for (const FaceCase& c : faces) {
        SCOPED_TRACE(c.face);
        // The face gives its weight as a pointer, so the object is kept in a variable while the
        // face is read.
        const json::Object o = kavro_test::object(c.face);
        const project_fonts::Face f = project_fonts::face_of(o);
        EXPECT_EQ(f.file, c.file);
        EXPECT_EQ(f.style, c.style);
        EXPECT_EQ(f.weight != nullptr ? json::to_text(*f.weight) : std::string(), c.weight);
    }
}
