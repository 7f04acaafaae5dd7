// The schema check against the JSON Schema Test Suite (draft 7, as Debian's json-schema-test-suite installs it):
// every case of every keyword the check reads, by default as the standard gives it, and with the tables' own
// options where they depart from it only in the cases listed here.
#include "kavro_core/json_schema.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kavro_core/json.h"
#include "kavro_test/paths.h"

namespace json_schema_test {

namespace bj = boost::json;
namespace fs = std::filesystem;
using namespace kavro_core::json_schema;

// Members of a schema that say something about it and ask nothing of the value.
const std::set<std::string, std::less<>> NOTES = {"$schema", "description", "title", "$comment", "default", "examples"};

bool claimed(std::string_view keyword) {
    return std::find(std::begin(KEYWORDS), std::end(KEYWORDS), keyword) != std::end(KEYWORDS);
}

// The keywords of a schema, at every depth, that the check does not read.
void unclaimed(const bj::value& schema, std::set<std::string>& out) {
    const auto* s = schema.if_object();
    if (s == nullptr) return;
    for (const auto& member : *s) {
        const std::string_view key = member.key();
        if (NOTES.contains(key)) continue;
        if (!claimed(key)) {
            out.emplace(key);
            continue;
        }
        if (key == "properties" && member.value().is_object()) {
            for (const auto& p : member.value().get_object()) unclaimed(p.value(), out);
        } else if (key == "items" && member.value().is_array()) {
            for (const auto& item : member.value().get_array()) unclaimed(item, out);
        } else if (key == "items" || key == "additionalProperties") {
            unclaimed(member.value(), out);
        }
    }
}

bj::value read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    auto v = kavro_core::json::parse(text.str());
    EXPECT_TRUE(v) << path;
    return v ? *v : bj::value();
}

// The suite's files of the keywords the check reads, and of schemas that are true or false.
std::vector<fs::path> claimed_files() {
    std::vector<fs::path> files;
    for (const auto keyword : KEYWORDS)
        files.push_back(fs::path(kavro_test::paths::JSON_SCHEMA_SUITE) / (std::string(keyword) + ".json"));
    files.push_back(fs::path(kavro_test::paths::JSON_SCHEMA_SUITE) / "boolean_schema.json");
    return files;
}

struct Outcome {
    std::vector<std::string> wrong;    // "file: group: case" the check answered otherwise than the suite
    std::vector<std::string> skipped;  // groups left out, with the keywords they need
    std::size_t cases = 0;
};

Outcome run_suite(const Options& options) {
    Outcome out;
    for (const auto& file : claimed_files()) {
        if (!fs::is_regular_file(file)) {
            out.wrong.push_back(file.string() + ": missing (scripts/deps installs json-schema-test-suite)");
            continue;
        }
        const bj::value groups = read_file(file);
        for (const auto& g : groups.as_array()) {
            const auto& group = g.as_object();
            const std::string name = file.stem().string() + ": " + std::string(group.at("description").as_string());
            std::set<std::string> needs;
            unclaimed(group.at("schema"), needs);
            if (!needs.empty()) {
                std::string words;
                for (const auto& k : needs) words += (words.empty() ? "" : ", ") + k;
                out.skipped.push_back(name + " (" + words + ")");
                continue;
            }
            for (const auto& t : group.at("tests").as_array()) {
                ++out.cases;
                const bool valid = t.at("valid").as_bool();
                const bool held = holds(group.at("schema"), t.at("data"), options);
                if (held != valid) {
                    out.wrong.push_back(name + ": " + std::string(t.at("description").as_string()));
                }
                // The list of every breach answers as the first breach does.
                if (every_breach(group.at("schema"), t.at("data"), options).empty() != held) {
                    out.wrong.push_back(name + ": " + std::string(t.at("description").as_string()) + " (every breach)");
                }
            }
        }
    }
    return out;
}

std::string lines(const std::vector<std::string>& list) {
    std::string out;
    for (const auto& l : list) out += "  " + l + "\n";
    return out;
}

TEST(JsonSchemaSuite, EveryCaseOfEveryKeywordReadIsAnsweredAsTheStandardGivesIt) {
    const Outcome out = run_suite({});
    EXPECT_GT(out.cases, 150U) << "the suite's files were read";
    EXPECT_TRUE(out.wrong.empty()) << lines(out.wrong);
    // Groups that need a keyword the check does not read ($ref, patternProperties, allOf, additionalItems …) are
    // left out; the keywords' own files are not read at all.
    std::cout << "left out, as they need keywords the check does not read:\n" << lines(out.skipped);
    std::vector<std::string> not_read;
    const auto read = claimed_files();
    for (const auto& entry : fs::directory_iterator(kavro_test::paths::JSON_SCHEMA_SUITE)) {
        const auto& file = entry.path();
        if (file.extension() == ".json" && std::find(read.begin(), read.end(), file) == read.end()) {
            not_read.push_back(file.stem().string());
        }
    }
    std::sort(not_read.begin(), not_read.end());
    std::cout << "keywords the check does not read, whose files are left out:\n" << lines(not_read);
}

// The tool tables compare words with blanks and case aside and count lengths in UTF-16 units, as every text limit
// of the program counts them: of the whole suite, only these cases are answered otherwise.
TEST(JsonSchemaSuite, TheTablesOptionsDepartOnlyWhereTheySay) {
    const Outcome out = run_suite({Words::CaseAndBlanksAside, Lengths::Utf16Units});
    const std::vector<std::string> departs = {
        // An emoji is two UTF-16 units: it is long enough for two, and two of them are four.
        "minLength: minLength validation: one supplementary Unicode code point is not long enough",
        "maxLength: maxLength validation: two supplementary Unicode code points is long enough",
    };
    EXPECT_EQ(out.wrong, departs) << lines(out.wrong);
}

TEST(JsonSchema, WordsAreTakenAsListedAtEveryDepth) {
    const auto schema = *kavro_core::json::parse(R"({"type":"object","properties":{
        "device":{"type":"string","enum":["browser","phone"]},
        "zooms":{"type":"array","items":{"type":"object","properties":{"ease":{"enum":["spring","smooth"]}}}}}})");
    const Options tables{Words::CaseAndBlanksAside, Lengths::Utf16Units};
    const struct {
        const char* given;
        const char* taken;  // null: refused
        bool exact;         // taken with the standard's comparison too
    } cases[] = {
        {R"({"device":"browser"})", R"({"device":"browser"})", true},
        {R"({"device":"BROWSER"})", R"({"device":"browser"})", false},
        {R"({"device":" Browser\t"})", R"({"device":"browser"})", false},
        {R"({"device":"bro wser"})", nullptr, false},
        {R"({"device":"browsers"})", nullptr, false},
        {R"({"zooms":[{"ease":"smooth"},{"ease":" SPRING "}]})", R"({"zooms":[{"ease":"smooth"},{"ease":"spring"}]})",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        auto value = *kavro_core::json::parse(c.given);
        EXPECT_EQ(holds(schema, value), c.exact);
        ASSERT_EQ(holds(schema, value, tables), c.taken != nullptr);
        if (c.taken == nullptr) continue;
        as_listed(schema, value, tables);
        EXPECT_EQ(bj::serialize(value), bj::serialize(*kavro_core::json::parse(c.taken)));
    }
}

TEST(JsonSchema, TheFirstBreachIsNamedByItsPath) {
    const auto schema = *kavro_core::json::parse(R"({"type":"object","additionalProperties":false,
        "properties":{"zooms":{"type":"array","items":{"type":"object","required":["end"],
        "properties":{"end":{"type":"number","maximum":10}}}}},"required":["zooms"]})");
    const struct {
        const char* given;
        const char* path;
        const char* keyword;
        const char* member;
    } cases[] = {
        {R"({"zooms":[{"end":1},{"end":11}]})", "zooms[1].end", "maximum", ""},
        {R"({"zooms":[{"end":1},{}]})", "zooms[1]", "required", "end"},
        {R"({"zooms":[{"end":"1"}]})", "zooms[0].end", "type", ""},
        {R"({"zoom":[]})", "", "additionalProperties", "zoom"},
        {R"({})", "", "required", "zooms"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        const auto value = *kavro_core::json::parse(c.given);
        const auto b = first_breach(schema, value);
        ASSERT_TRUE(b);
        EXPECT_EQ(b->path, c.path);
        EXPECT_EQ(b->keyword, c.keyword);
        EXPECT_EQ(b->member, c.member);
    }
}

}  // namespace json_schema_test
