/*
 * Parses small JSON recipes and checks how they are taken apart into optional text, pointers to
 * JSON parts and a font family. Each table row goes through parts_of, and its JSON parts are
 * written back to text for comparison, with absence as its own outcome. Span fonts are checked
 * directly at the end.
 */
#include "kavro_core/title_recipe.h"

#include "support/json_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

using namespace kavro_core;

TEST(TitleRecipe, PartsOfWellFormedMistypedAndMissingMembers) {
    struct Case {
        const char* name;
        const char* recipe;
        std::optional<std::string> text;
        const char* spans;  // the stored "spans" as text; null when absent
        const char* typography;
        const char* font_size;
        const char* look;
        bool look_object;
        std::optional<std::string> bubble;
    };
    // Wrong types are treated in two ways. In "mistyped", text, typography and bubble come back
    // absent, while spans and look are handed on as stored ("no" and 7) and only look_object() is
    // null.
    const Case cases[] = {
        {"whole",
         R"({"text":"Hi","spans":[{"start":0,"end":1}],"typography":{"fontSize":80,"x":1},"look":{"a":1},"bubble":"round","more":2})",
         "Hi", R"([{"start":0,"end":1}])", R"({"fontSize":80,"x":1})", "80", R"({"a":1})", true, "round"},
        {"mistyped", R"({"text":3,"spans":"no","typography":[1],"look":7,"bubble":false})", std::nullopt, R"("no")",
         nullptr, nullptr, "7", false, std::nullopt},
        {"a font size of any type", R"({"typography":{"fontSize":"big"}})", std::nullopt, nullptr,
         R"({"fontSize":"big"})", R"("big")", nullptr, false, std::nullopt},
        {"empty", "{}", std::nullopt, nullptr, nullptr, nullptr, nullptr, false, std::nullopt},
        {"not an object", "[1,2]", std::nullopt, nullptr, nullptr, nullptr, nullptr, false, std::nullopt},
    };
    auto text_of = [](const json::Value* v) { return v != nullptr ? std::optional(json::to_text(*v)) : std::nullopt; };
    // The expected text is parsed and written by the same writer as the result, so spacing in the
    // table cannot cause a mismatch.
    auto want = [](const char* t) {
        return t != nullptr ? std::optional(json::to_text(kavro_test::parsed(t))) : std::nullopt;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Kept in a named variable because the parts include pointers that are read in the checks
        // below.
        const json::Value recipe = kavro_test::parsed(c.recipe);
        const title_recipe::Parts p = title_recipe::parts_of(recipe);
        EXPECT_EQ(p.text ? std::optional(std::string(*p.text)) : std::nullopt, c.text);
        EXPECT_EQ(text_of(p.spans), want(c.spans));
        EXPECT_EQ(p.typography != nullptr ? std::optional(json::to_text(*p.typography)) : std::nullopt,
                  want(c.typography));
        EXPECT_EQ(text_of(p.font_size), want(c.font_size));
        EXPECT_EQ(text_of(p.look), want(c.look));
        EXPECT_EQ(p.look_object() != nullptr, c.look_object);
        EXPECT_EQ(p.bubble ? std::optional(std::string(*p.bubble)) : std::nullopt, c.bubble);
    }
}

TEST(TitleRecipe, FontFamiliesOfTheTypographyAndOfASpan) {
    struct Case {
        const char* recipe;
        std::optional<std::string_view> family;
    };
    // Only a string inside a typography object counts; the third row shows that a fontFamily
    // beside a mistyped typography is not used instead.
    const Case cases[] = {
        {R"({"typography":{"fontFamily":"Inter"}})", "Inter"},
        {R"({"typography":{"fontFamily":7}})", std::nullopt},
        {R"({"typography":"Inter","fontFamily":"Inter"})", std::nullopt},
        {"{}", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recipe);
        EXPECT_EQ(title_recipe::parts_of(kavro_test::parsed(c.recipe)).font_family, c.family);
    }
    EXPECT_EQ(title_recipe::span_font(kavro_test::object(R"({"start":0,"font":"Lora"})")), "Lora");
    EXPECT_EQ(title_recipe::span_font(kavro_test::object(R"({"font":null})")), std::nullopt);
}
