/*
 * Checks the parser that turns release notes into versions, sections and items. A table pairs a
 * piece of notes with the whole expected structure, and the comparison covers version text,
 * section kind, item title and item text at once. A second test feeds bytes that are not UTF-8.
 * Together they show the parser as tolerant: a line it does not recognise becomes an item, and
 * headings with nothing under them disappear.
 */
#include "kavro_core/changelog.h"

#include <gtest/gtest.h>

namespace {

using namespace kavro_core::changelog;

// Without a title the optional is empty, which is different from an empty title.
ChangeItem plain(std::string text) { return {std::nullopt, std::move(text)}; }
ChangeItem titled(std::string title, std::string text) { return {std::move(title), std::move(text)}; }

struct Case {
    const char* name;
    const char* notes;
    // In the order of the notes. An absent version text stands for lines ahead of the first
    // heading, an absent kind for items outside a named section.
    std::vector<ChangeVersion> versions;
};

TEST(Changelog, ReadsVersionsSectionsAndItems) {
    // Version text is kept as written apart from hash signs and surrounding space, so "KAVRO AI
    // v1.2.3" stays whole. In the one-line form the colon splits it: "1.4.0: Faster exports" gives
    // version 1.4.0 and a first item. Sections of the same kind are not merged, and a dash or
    // colon between a bold title and its sentence belongs to neither.
    const Case cases[] = {
        {"empty", "", {}},
        {"blank lines only", "\n  \r\n\t\n", {}},
        {"short heading, section, bullet with a bold title and an em dash",
         "## 2.3.0\n### New\n- **Captions** — words now bounce.\n",
         {{"2.3.0", {{ChangeKind::New, {titled("Captions", "words now bounce.")}}}}}},
        {"full heading in capitals with a lower-case v, no hash signs",
         "KAVRO AI v1.2.3\n* fixed a thing",
         {{"KAVRO AI v1.2.3", {{std::nullopt, {plain("fixed a thing")}}}}}},
        {"one-line updater entry, then plain lines into the same section",
         "1.4.0: Faster exports\nand smaller files\r\n",
         {{"1.4.0", {{std::nullopt, {plain("Faster exports"), plain("and smaller files")}}}}}},
        {"a version followed directly by the next is dropped",
         "# 1.0.0\n# 1.1.0\n- one",
         {{"1.1.0", {{std::nullopt, {plain("one")}}}}}},
        {"an empty section is dropped, and with it its version",
         "## 3.0.0\n### Fixed\n## 3.1.0\n### Improved\n- two",
         {{"3.1.0", {{ChangeKind::Improved, {plain("two")}}}}}},
        {"an unknown section word is a plain item, hash signs kept",
         "## 1.0.0\n### Changes\n",
         {{"1.0.0", {{std::nullopt, {plain("### Changes")}}}}}},
        {"capital section word with a colon; added and changed map to new and improved",
         "## 1.0.0\n#### FIXED:\n- a\n### added\n- b\n### Changed\n- c",
         {{"1.0.0",
           {{ChangeKind::Fixed, {plain("a")}},
            {ChangeKind::New, {plain("b")}},
            {ChangeKind::Improved, {plain("c")}}}}}},
        {"a second heading of one kind makes a second section",
         "## 1.0.0\n### New\n- a\n### New\n- b",
         {{"1.0.0", {{ChangeKind::New, {plain("a")}}, {ChangeKind::New, {plain("b")}}}}}},
        {"lines before the first version form a version without text",
         "Release notes\n## 2.0.0\n- x",
         {{std::nullopt, {{std::nullopt, {plain("Release notes")}}}}, {"2.0.0", {{std::nullopt, {plain("x")}}}}}},
        {"a section before any version opens a version without text",
         "### New\n- early",
         {{std::nullopt, {{ChangeKind::New, {plain("early")}}}}}},
        {"a hyphen with no space after it is not a list marker",
         "## 1.0.0\n-x marks it",
         {{"1.0.0", {{std::nullopt, {plain("-x marks it")}}}}}},
        {"a bold title alone, and a bold title with a colon",
         "## 1.0.0\n- **Only a title**\n- **Lead**: the sentence.",
         {{"1.0.0", {{std::nullopt, {titled("Only a title", ""), titled("Lead", "the sentence.")}}}}}},
        {"two bold runs: the first is the title",
         "## 1.0.0\n- **One** and **two**",
         {{"1.0.0", {{std::nullopt, {titled("One", "and **two**")}}}}}},
        {"the bullet sign and Unicode spaces",
         "## v4.0.0\u00A0\n\u2022\u00A0dot item\u3000",
         {{"v4.0.0", {{std::nullopt, {plain("dot item")}}}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Compares whole lists, so an extra empty version or section fails as surely as a wrong
        // text.
        EXPECT_EQ(parse_changelog(c.notes), c.versions);
    }
}

TEST(Changelog, NeverFailsOnDamagedText) {
    // Bytes that are not UTF-8 never match a pattern, so every line is a plain item.
    const std::string damaged = "## 1.0.0\n\xff\xfe **x\n\x80\x80";
    const auto versions = parse_changelog(damaged);
    // Asserted before indexing, as a shorter list would make the next lines read past its end.
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_EQ(versions[0].version, std::optional<std::string>("1.0.0"));
    ASSERT_EQ(versions[0].sections.size(), 1u);
    // The two damaged lines stay separate items, and the sound heading above them is still read as
    // a version.
    EXPECT_EQ(versions[0].sections[0].items.size(), 2u);
}

}  // namespace
