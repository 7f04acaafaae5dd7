// The user's own fonts as the font lists see them: each family once whatever its letter case, and a refused
// import naming the file it refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "kavro_editor/editor/text/font_import.h"
#include "kavro_editor/editor/text/panel.h"
#include "kavro_text/fonts/own.h"
#include "support/dejavu_book.h"

namespace own_fonts_test {
namespace {

namespace fs = std::filesystem;
namespace text = kavro_editor::editor::text;

class OwnFonts : public ::testing::Test {
  protected:
    fs::path root = fs::temp_directory_path() / ("kavro-own-fonts-" + std::to_string(::getpid()));
    kavro_editor::editor::TextUi ui;

    void SetUp() override {
        fs::remove_all(root);
        fs::create_directories(root / "fonts");
        ui.fonts_folder = root / "fonts";
    }
    void TearDown() override { fs::remove_all(root); }

    void write(const fs::path& path, const std::string& bytes) const {
        std::ofstream f(path, std::ios::binary);
        f << bytes;
    }
};

TEST_F(OwnFonts, FamiliesThatDifferOnlyInLetterCaseAreListedOnceAsFirstSpelt) {
    if (!fs::is_regular_file(fs::path(kavro_text::test::DEJAVU))) GTEST_SKIP() << "no DejaVu Sans on this system";
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"000000000001", "Inter"}, {"000000000002", "INTER"}, {"000000000003", "Mono One"}, {"000000000004", "inter"}};
    std::string index = R"({"fonts":[)";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& [id, family] = entries[i];
        fs::copy_file(fs::path(kavro_text::test::DEJAVU), ui.fonts_folder / (id + ".ttf"));
        index += (i > 0 ? "," : "") + std::string(R"({"id":"own:)") + id + R"(","family":")" + family +
                 R"(","format":"ttf","weight":400,"style":"normal"})";
    }
    write(ui.fonts_folder / "index.json", index + "]}");
    ASSERT_EQ(kavro_text::fonts::own::list_own_fonts(ui.fonts_folder).size(), entries.size());
    EXPECT_EQ(text::own_families(ui), (std::vector<std::string>{"Inter", "Mono One"}));
}

TEST_F(OwnFonts, ARefusedImportNamesTheFileAndKeepsNothing) {
    kavro_text::test::WithTextWorld world{kavro_text::test::dejavu_book()};
    write(root / "notes.ttf", "just some words, no font");
    fs::create_directories(root / "a folder");
    struct Case {
        fs::path file;
        std::string said;
    };
    const Case cases[] = {
        {root / "notes.ttf", "notes.ttf: This file is not a font (TTF, OTF, WOFF or WOFF2)."},
        {root / "gone.otf", "gone.otf: This font file is damaged."},
        {root / "a folder" / "", "font: This font file is damaged."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.string());
        const auto got = text::import_font(ui, c.file);
        ASSERT_FALSE(got.has_value());
        EXPECT_EQ(got.error().message, c.said);
    }
    EXPECT_TRUE(kavro_text::fonts::own::list_own_fonts(ui.fonts_folder).empty());
}

}  // namespace
}  // namespace own_fonts_test
