// A project's extra caption languages read from their stored list.
#include <gtest/gtest.h>

#include "kavro_text/captions/languages.h"

#include <string>

namespace kavro_text::captions::languages {
namespace {

namespace json = kavro_core::json;

// Builds one stored language entry. Leaving out `name` gives an entry with no "name" key at all,
// which differs from one holding a bad name, and `captions` false drops the settings so that the
// entry cannot be used.
json::Value entry(const char* lang, std::optional<json::Value> name = std::nullopt, bool captions = true) {
    json::Object o{{"lang", lang}};
    if (name) o["name"] = *name;
    if (captions) o["captions"] = json::Object{{"on", true}, {"template", "plain"}};
    return o;
}

TEST(CaptionLanguages, KeepsUpToThreeUsableCodesOnce) {
    struct Case {
        const char* what;
        std::optional<json::Value> stored;
        std::vector<std::string> codes;
        std::size_t left_out;
    };
    // `left_out` counts refused entries. A missing key and a null count 0, while a stored string
    // counts 1 as a whole. In the bad codes row four of five fail. One of them is a single
    // accented letter two bytes long, so checking the byte length alone would let it through.
    const Case cases[] = {
        {"no key", std::nullopt, {}, 0},
        {"null", json::Value(nullptr), {}, 0},
        {"a string", json::Value("fr"), {}, 1},
        {"bad codes", json::Array{entry("FR"), entry("f"), entry("fra"), entry("\xC3\xA9"), entry("zz")}, {"zz"}, 4},
        {"four codes", json::Array{entry("de"), entry("fr"), entry("es"), entry("it")}, {"de", "fr", "es"}, 1},
        {"a repeated code", json::Array{entry("de"), entry("de")}, {"de"}, 1},
        {"no captions", json::Array{entry("de", std::nullopt, false), entry("fr")}, {"fr"}, 1},
        {"captions that do not read",
         json::Array{json::Object{{"lang", "de"}, {"captions", json::Object{{"on", 1}}}}},
         {},
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A null pointer stands for the missing key, which is a different input from a pointer to
        // a JSON null.
        const auto got = sanitize_caption_languages(c.stored ? &*c.stored : nullptr);
        std::vector<std::string> codes;
        for (const auto& l : got.list) codes.push_back(l.lang);
        EXPECT_EQ(codes, c.codes);
        EXPECT_EQ(got.left_out, c.left_out);
    }
}

TEST(CaptionLanguages, BadNamesLeaveTheEntryWithoutAName) {
    const std::pair<json::Value, std::optional<std::string>> cases[] = {
        {json::Value("  Deutsch "), "Deutsch"},
        {json::Value("   "), std::nullopt},
        {json::Value(std::string(41, 'n')), std::nullopt},
        {json::Value(std::string(40, 'n')), std::string(40, 'n')},
        {json::Value("Deu\ttsch"), std::nullopt},
        {json::Value("Deu\xC2\x85tsch"), std::nullopt},  // a C1 control
        {json::Value(12), std::nullopt},
    };
    for (const auto& [name, want] : cases) {
        SCOPED_TRACE(name.is_string() ? std::string(name.get_string()) : std::string("a number"));
        const json::Value stored = json::Array{entry("de", name)};
        const auto got = sanitize_caption_languages(&stored);
        ASSERT_EQ(got.list.size(), 1U);
        EXPECT_EQ(got.list[0].name, want);
        // Compares addresses, not contents: the result points into `stored`, so the stored list
        // has to outlive it.
        EXPECT_EQ(got.list[0].stored, &stored.get_array()[0].get_object().at("captions"));
    }
}

}  // namespace
}  // namespace kavro_text::captions::languages
