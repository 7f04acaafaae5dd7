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

// Gives each test an empty fonts folder of its own and a text panel state that points at it. Tests
// either write the folder's index by hand or import files into it, then read the result back
// through the same listing functions the panel uses.
class OwnFonts : public ::testing::Test {
  protected:
    // The process id in the name keeps test processes that run side by side out of each other's
    // folder.
    fs::path root = fs::temp_directory_path() / ("kavro-own-fonts-" + std::to_string(::getpid()));
    kavro_editor::editor::TextUi ui;

    void SetUp() override {
        // Clears what an interrupted run with the same process id may have left; removing a folder
        // that does not exist is no error.
        fs::remove_all(root);
        fs::create_directories(root / "fonts");
        ui.fonts_folder = root / "fonts";
    }
    void TearDown() override { fs::remove_all(root); }

    // Binary mode keeps the bytes as given, and the stream closes on return, so a reader called
    // next finds the whole file.
    void write(const fs::path& path, const std::string& bytes) const {
        std::ofstream f(path, std::ios::binary);
        f << bytes;
    }
};

TEST_F(OwnFonts, FamiliesThatDifferOnlyInLetterCaseAreListedOnceAsFirstSpelt) {
    if (!fs::is_regular_file(fs::path(kavro_text::test::DEJAVU))) GTEST_SKIP() << "no DejaVu Sans on this system";
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"000000000001", "Inter"}, {"000000000002", "INTER"}, {"000000000003", "Mono One"}, {"000000000004", "inter"}};
    // The index is written by hand so that four copies of one font file can carry four family
    // names. Each entry's id is "own:" followed by the name of its file without the extension,
    // such as own:000000000001 for 000000000001.ttf.
    std::string index = R"({"fonts":[)";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& [id, family] = entries[i];
        fs::copy_file(fs::path(kavro_text::test::DEJAVU), ui.fonts_folder / (id + ".ttf"));
        index += (i > 0 ? "," : "") + std::string(R"({"id":"own:)") + id + R"(","family":")" + family +
                 R"(","format":"ttf","weight":400,"style":"normal"})";
    }
    write(ui.fonts_folder / "index.json", index + "]}");
    // All four fonts stay listed as fonts; only the family names are folded. Inter, INTER and
    // inter become the first spelling, Inter, and Mono One stays as it is.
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
    // The message opens with the file's name. A path that ends in a slash has an empty file name,
    // so the word "font" stands in for it. A file that does not exist is reported as damaged,
    // while readable text is reported as not being a font.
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

TEST_F(OwnFonts, SeveralFilesImportTogetherEachFamilyOnceAndEachRefusalSaid) {
    const fs::path dejavu = "/usr/share/fonts/truetype/dejavu/";
    for (const char* file : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSerif.ttf"}) {
        if (!fs::is_regular_file(dejavu / file)) GTEST_SKIP() << "no " << file << " on this system";
    }
    kavro_text::test::WithTextWorld world{kavro_text::test::dejavu_book()};
    write(root / "notes.ttf", "just some words, no font");
    // Good and bad files are mixed on purpose: a refusal must not stop the files after it.
    // Families come back in the order they were first met, Serif and then Sans through its bold
    // face, and refusals keep the order of their files.
    const auto got =
        text::import_font_files(ui, {dejavu / "DejaVuSerif.ttf", root / "notes.ttf", dejavu / "DejaVuSans-Bold.ttf",
                                     root / "gone.otf", dejavu / "DejaVuSans.ttf"});
    ASSERT_EQ(got.families.size(), 2U) << "the bold and regular faces add one family";
    EXPECT_EQ(got.families[0], "DejaVu Serif");
    EXPECT_EQ(got.families[1], "DejaVu Sans Own") << "named apart from the family the program carries";
    EXPECT_EQ(got.errors, (std::vector<std::string>{"notes.ttf: This file is not a font (TTF, OTF, WOFF or WOFF2).",
                                                    "gone.otf: This font file is damaged."}));
    EXPECT_EQ(text::own_families(ui), got.families) << "the own fonts list is read again";
    // An empty choice of files adds no family.
    EXPECT_TRUE(text::import_font_files(ui, {}).families.empty());
}

}  // namespace
}  // namespace own_fonts_test
