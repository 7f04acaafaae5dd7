/*
 * Checks how a video's options give up their main caption settings and their list of caption
 * languages, and how one entry of that list is read. The first step hands over stored values
 * without judging their type; the second reads the members of an entry one by one, so a mistyped
 * member is lost without losing the entry.
 */
#include "kavro_core/caption_tracks.h"

#include "support/json_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace kavro_core;

TEST(CaptionTracks, OptionsGiveTheStoredTracksAsTheyAre) {
    struct Case {
        const char* options;  // the options' keys the record does not declare
        const char* main;     // the main settings as text; null when absent
        const char* languages;
    };
    const Case cases[] = {
        {R"({"captions":{"on":true,"template":"plain"},"captionLanguages":[{"lang":"fr"}],"other":1})",
         R"({"on":true,"template":"plain"})", R"([{"lang":"fr"}])"},
        {R"({"captions":7,"captionLanguages":"no"})", "7", R"("no")"},
        {R"({"other":1})", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        model::Options options;
        options.extra = kavro_test::object(c.options);
        auto text = [](const json::Value* v) { return v != nullptr ? std::optional(json::to_text(*v)) : std::nullopt; };
        // Expected text is parsed and written again, so both sides have the writer's formatting. A
        // null stays apart from a stored value, which would otherwise look alike in a failure.
        auto want = [](const char* t) {
            return t != nullptr ? std::optional(json::to_text(kavro_test::parsed(t))) : std::nullopt;
        };
        EXPECT_EQ(text(caption_tracks::main_settings(options)), want(c.main));
        EXPECT_EQ(text(caption_tracks::languages(options)), want(c.languages));
    }
}

TEST(CaptionTracks, LanguageEntriesReadEachMemberByType) {
    struct Case {
        const char* entry;
        bool read;
        std::optional<std::string> lang, name;
        bool captions;
    };
    // A number as lang reads as absent, but captions of the wrong type still count as present. An
    // entry that is not an object is not read.
    const Case cases[] = {
        {R"({"lang":"fr","name":"Français","captions":{"on":true}})", true, "fr", "Français", true},
        {R"({"lang":3,"name":null,"captions":"x"})", true, std::nullopt, std::nullopt, true},
        {R"({"other":1})", true, std::nullopt, std::nullopt, false},
        {R"("fr")", false, std::nullopt, std::nullopt, false},
    };
    auto owned = [](std::optional<std::string_view> s) { return s ? std::optional<std::string>(*s) : std::nullopt; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        // Kept in a variable, since the entry read from it holds views and a pointer that are used
        // below.
        const json::Value entry = kavro_test::parsed(c.entry);
        const auto e = caption_tracks::language_entry_of(entry);
        ASSERT_EQ(e.has_value(), c.read);
        if (!e) continue;
        EXPECT_EQ(owned(e->lang), c.lang);
        EXPECT_EQ(owned(e->name), c.name);
        EXPECT_EQ(e->captions != nullptr, c.captions);
    }
}
