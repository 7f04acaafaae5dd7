/*
 * Fills font books from system fonts, the own fonts folder, project media, zip packs, kept packs
 * and built-in fonts, then asks the books which families and faces arrived. Tests that need files
 * write real fonts, or zips built in memory, into a temporary folder the fixture owns, so loaders
 * meet the same layouts on disk as in use. Damaged, repeated, oversized or missing input must
 * lower the returned count, not throw. Order matters where sources share a book: own fonts go in
 * before project fonts, because a family already present keeps a later one out.
 */
#include "kavro_text/fonts/source.h"
#include "kavro_text/fonts/own.h"
#include "kavro_text/fonts/shape.h"
#include "support.h"
#include "support/alloc_count.h"

#include <kavro_core/json.h>
#include <kavro_os/folders.h>

#include <gtest/gtest.h>
#include <zip.h>

#include <cctype>
#include <filesystem>
#include <fstream>

namespace kavro_text::fonts::source {
namespace {

namespace fs = std::filesystem;

// GoogleTest builds a new fixture object for each test, so each starts with its own folder and
// leaves nothing behind for the next.
struct Sources : ::testing::Test {
    fs::path root = kavro_os::folders::fresh_temp_dir("kavro-text-sources");
    ~Sources() override { fs::remove_all(root); }

    /// The own fonts folder's entry of a font imported there.
    boost::json::object imported(const std::string& font) {
        // EXPECT is used because ASSERT cannot return from a function with a result. After a
        // failed import the caller gets an empty object, and looking up its "id" then throws.
        auto entry = own::add_own_font(root / "fonts", font, test::read_bytes(font), {}, "t");
        EXPECT_TRUE(entry);
        return entry.value_or(boost::json::object{});
    }

    /// The unpacked font data the faces of the families keep.
    static std::size_t held(const FontBook& book, std::initializer_list<std::string_view> families) {
        // Sizes are added per face, so data shared by two faces would count twice. The total is
        // meant for comparison with a byte bound.
        std::size_t bytes = 0;
        for (const auto family : families) {
            for (const auto& face : book.faces_of(family)) {
                bytes += face->data->size();
            }
        }
        return bytes;
    }

    // An existing file is replaced, which the test of damaged files relies on. The stream is a
    // temporary, so it is flushed and closed before a loader can open the path.
    void put(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
};

/// A zip of named members made in memory.
std::vector<std::uint8_t> zip_of(const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& members) {
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &err);
    // zip_close gives up the archive's reference to its source. This extra reference keeps the
    // buffer alive so the finished zip can be read from it, and zip_source_free below releases it.
    zip_source_keep(buffer);
    zip_t* z = zip_open_from_source(buffer, ZIP_TRUNCATE, &err);
    for (const auto& [name, bytes] : members) {
        // The last argument of zip_source_buffer hands the copy to libzip, which releases it with
        // free, so it must come from malloc. At least one byte is requested because malloc(0) may
        // return null.
        auto* copy = static_cast<std::uint8_t*>(std::malloc(std::max<std::size_t>(bytes.size(), 1)));
        std::copy(bytes.begin(), bytes.end(), copy);
        zip_source_t* s = zip_source_buffer(z, copy, bytes.size(), 1);
        zip_file_add(z, name.c_str(), s, ZIP_FL_OVERWRITE);
    }
    // The archive is written into the buffer on close, so reading it any earlier would miss the
    // members.
    zip_close(z);
    zip_source_open(buffer);
    // The size is the position at the end of the buffer. The second seek returns to the start,
    // without which the read would find nothing.
    zip_source_seek(buffer, 0, SEEK_END);
    auto size = static_cast<std::size_t>(zip_source_tell(buffer));
    zip_source_seek(buffer, 0, SEEK_SET);
    std::vector<std::uint8_t> out(size);
    zip_source_read(buffer, out.data(), size);
    zip_source_close(buffer);
    zip_source_free(buffer);
    zip_error_fini(&err);
    return out;
}

std::vector<std::uint8_t> text(std::string_view s) { return {s.begin(), s.end()}; }

// Depends on the fonts installed on the machine: between them they must cover Latin, Hebrew,
// Chinese, emoji, Devanagari and Arabic.
TEST_F(Sources, SystemFontsCoverMixedScriptsWithoutTofu) {
    FontBook book;
    load_system(book);
    ASSERT_FALSE(book.faces_of("sans-serif").empty());
    EXPECT_EQ(book.faces_of("system-ui"), book.faces_of("sans-serif"));
    EXPECT_FALSE(book.faces_of("monospace").empty());
    EXPECT_FALSE(book.fallbacks().empty());
    std::string mixed = "Hello שלום 你好 👋 नमस्ते مرحبا";
    auto shaped = shape::shape(book, book::FontSpec{{"sans-serif"}, 400, 24, false}, mixed, shape::Direction::Ltr, 0);
    ASSERT_FALSE(shaped.glyphs.empty());
    // Glyph 0 is the missing-glyph box in OpenType fonts, so one zero means the fallbacks had no
    // face for that text.
    for (const auto& g : shaped.glyphs) {
        EXPECT_NE(g.id, 0u) << "no face for the character at byte " << g.cluster;
    }
}

TEST_F(Sources, OwnFontsComeFirstAndProjectFontsOfTheSameFamilyAreSkipped) {
    fs::path own_folder = root / "fonts";
    auto dejavu = test::read_bytes(test::DEJAVU);
    ASSERT_TRUE(own::add_own_font(own_folder, "a.ttf", dejavu, {}, "t"));
    fs::path project = root / "project";
    put(project / "media/fonts/a.ttf", test::read_bytes(test::DEJAVU_BOLD));
    put(project / "media/fonts/b.ttf", test::read_bytes(test::LOHIT));
    put(root / "outside.ttf", test::read_bytes(test::LOHIT));
    // Six faces are listed and one loads. The "DejaVu Sans" entry meets the own font of that
    // family, the second "Project Face" entry meets the first, and the last item is no object.
    auto fonts = kavro_core::json::parse(R"([
        {"family": "DejaVu Sans", "faces": [{"file": "media/fonts/a.ttf", "weight": 700}]},
        {"family": "Project Face", "faces": [
            {"file": "media/fonts/b.ttf", "weight": [300, "bold"], "style": "oblique"},
            {"file": "media/fonts/../../outside.ttf"},
            {"file": "elsewhere/b.ttf"},
            {"file": "media/fonts/missing.ttf"}]},
        {"family": "Project Face", "faces": [{"file": "media/fonts/b.ttf"}]},
        "not an object"])");
    ASSERT_TRUE(fonts);

    FontBook book;
    EXPECT_EQ(load_own(book, own_folder).added, 1u);
    EXPECT_EQ(load_project_fonts(book, project, *fonts), 1u);
    ASSERT_EQ(book.faces_of("DejaVu Sans").size(), 1u);
    // The lookup is in lower case although the family was listed as "Project Face", so names must
    // match whatever their case.
    const auto& pf = book.faces_of("project face");
    ASSERT_EQ(pf.size(), 1u);
    // The range [300, "bold"] becomes 300 to 400: a bound that is not a number counts as 400.
    // Likewise "oblique" does not make the face italic.
    EXPECT_EQ(pf[0]->weight, (face::FaceWeight{face::Range{300, 400}}));
    EXPECT_FALSE(pf[0]->italic);
}

TEST_F(Sources, PacksAndTheNewestKeptVersion) {
    // The manifest names two files but the zip holds one, so a good pack adds 1 face. Its weight
    // is the string "700", not a number, and therefore falls back to 400.
    auto pack = [](const std::string& family, const std::vector<std::uint8_t>& font) {
        return zip_of(
            {{"font.json", text(R"({"family": ")" + family +
                                R"(", "faces": [{"file": "f.ttf", "weight": "700"}, {"file": "nope.ttf"}]})")},
             {"f.ttf", font}});
    };
    FontBook one;
    EXPECT_EQ(load_pack(one, pack("Packed", test::read_bytes(test::LOHIT))), 1u);
    EXPECT_EQ(one.faces_of("Packed")[0]->weight, (face::FaceWeight{face::Fixed{400}}));
    // Bytes that are no zip and a manifest that does not parse both add 0 faces to a book already
    // in use.
    EXPECT_EQ(load_pack(one, text("not a zip")), 0u);
    EXPECT_EQ(load_pack(one, zip_of({{"font.json", text("{broken")}})), 0u);

    fs::path kept = root / "kept";
    // Versions must compare as numbers: 12 beats 3, while as text "12" would sort before "3" and
    // the older pack would win. A "+2" still reads as a version; a name without "@" or with
    // another extension is passed over.
    put(kept / "font/lohit@3.file", pack("Three", test::read_bytes(test::LOHIT)));
    put(kept / "font/lohit@12.file", pack("Twelve", test::read_bytes(test::LOHIT)));
    put(kept / "font/other@+2.file", pack("Other", test::read_bytes(test::DEJAVU)));
    put(kept / "font/noversion.file", pack("NoVersion", test::read_bytes(test::DEJAVU)));
    put(kept / "font/wrong@1.zip", pack("Wrong", test::read_bytes(test::DEJAVU)));
    FontBook book;
    EXPECT_EQ(load_kept(book, kept), 2u);
    EXPECT_TRUE(book.has_family("Twelve"));
    EXPECT_TRUE(book.has_family("Other"));
    EXPECT_FALSE(book.has_family("Three"));
    EXPECT_FALSE(book.has_family("NoVersion"));
    EXPECT_FALSE(book.has_family("Wrong"));
    // A folder that does not exist counts as empty.
    EXPECT_EQ(load_kept(book, root / "missing"), 0u);
}

TEST_F(Sources, BuiltInDevanagariAndTheWholeBook) {
    FontBook book;
    EXPECT_EQ(load_ui(book), 2u + 18u) << "Devanagari twice, and the title family's nine weights and italics";
    // Asking for 600 must find a face without asking for its strokes to be thickened.
    auto use = book.matched("Kavro Devanagari", false, 600);
    ASSERT_TRUE(use);
    EXPECT_FALSE(use->bold);
    EXPECT_TRUE(use->face->has(U'ह'));

    // The own fonts folder does not exist here, and that must not be reported as a problem.
    auto full = build_book(Places{root / "no-fonts", {}, {}, {}});
    EXPECT_TRUE(full.book->has_family("Kavro Devanagari"));
    EXPECT_FALSE(full.book->faces_of("serif").empty());
    EXPECT_TRUE(full.problems.empty());
}

// The default title family is carried with every weight, upright and italic, whatever the system has installed:
// each weight of the Weight control changes the letters.
TEST_F(Sources, TheDefaultTitleFamilyHasEveryWeight) {
    const auto built = build_book(Places{root / "no-fonts", {}, {}, {}});
    for (const bool italic : {false, true}) {
        for (int w = 100; w <= 900; w += 100) {
            SCOPED_TRACE(std::to_string(w) + (italic ? " italic" : " upright"));
            const auto use = built.book->matched("Montserrat", italic, static_cast<float>(w));
            ASSERT_TRUE(use);
            EXPECT_EQ(use->face->family, "Montserrat");
            // A missing weight would show here: without a 300 face, a request for 300 would be
            // answered with a neighbour such as 400.
            EXPECT_FLOAT_EQ(built.book->nearest_weight("Montserrat", italic, static_cast<float>(w)),
                            static_cast<float>(w));
            EXPECT_FALSE(use->bold) << "a face of its own, not a thickened one";
            EXPECT_EQ(use->face->italic, italic);
        }
    }
}

// An index that lists one font thousands of times, under its id in capitals and under other ids whose files
// are links to its file: the font is listed once, loaded once, and nothing throws.
TEST_F(Sources, OwnFontsListedManyTimesAreLoadedOnce) {
    const fs::path folder = root / "fonts";
    const auto lohit = imported(test::LOHIT);
    const auto dejavu = imported(test::DEJAVU);
    // Ids read "own:" followed by the file's base name, so dropping four characters gives the name
    // to look for in the folder.
    const std::string digits = std::string(lohit.at("id").as_string()).substr(4);
    const fs::path file = folder / (digits + ".ttf");
    std::string capitals = digits;
    for (char& c : capitals) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    // If the name held no letters, the capitals would equal it and the copy below would collide
    // with the existing file.
    ASSERT_NE(capitals, digits);
    fs::copy_file(file, folder / (capitals + ".ttf"));
    fs::create_hard_link(file, folder / "00000000000a.ttf");
    fs::create_symlink(file, folder / "00000000000b.ttf");
    // The index ends up with 3005 entries: 3000 repeats, three aliases of the same font, DejaVu,
    // and the first font once more.
    std::vector<boost::json::object> entries(3000, lohit);
    for (const std::string& id :
         {"own:" + capitals, std::string("own:00000000000a"), std::string("own:00000000000b")}) {
        entries.push_back(lohit);
        entries.back()["id"] = id;
    }
    entries.push_back(dejavu);
    entries.push_back(lohit);
    ASSERT_TRUE(own::write_index(folder, entries));

    const auto listed = own::list_own_fonts(folder);
    // Two entries remain, in order of first appearance, and the first keeps its original id rather
    // than an alias.
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_TRUE(listed[0] == lohit);
    EXPECT_TRUE(listed[1] == dejavu);
    FontBook book;
    OwnLoaded loaded;
    EXPECT_NO_THROW(loaded = load_own(book, folder));
    EXPECT_EQ(loaded.added, 2u);
    EXPECT_EQ(loaded.stopped, std::nullopt);
    EXPECT_EQ(book.faces_of("Lohit Devanagari").size(), 1u);
    EXPECT_EQ(book.faces_of("DejaVu Sans").size(), 1u);
}

TEST_F(Sources, OwnFontFilesDamagedInTheFolderAreSkippedAndTheOthersLoad) {
    const fs::path folder = root / "fonts";
    const auto lohit = imported(test::LOHIT);
    const auto dejavu = imported(test::DEJAVU);
    const auto serif = imported(test::DEJAVU_SERIF);
    const auto file_of = [&](const boost::json::object& entry) {
        return folder / (std::string(entry.at("id").as_string()).substr(4) + ".ttf");
    };
    // After the import the files were changed on disk: one cut short, one overwritten with other bytes.
    const auto whole = test::read_bytes(test::LOHIT);
    // The index still lists all three fonts, so the loader has to find the damage itself. Here 400
    // bytes remain, too few for the tables of the font.
    put(file_of(lohit), {whole.begin(), whole.begin() + 400});
    put(file_of(serif), text("<html>not a font at all</html>"));
    FontBook book;
    OwnLoaded loaded;
    EXPECT_NO_THROW(loaded = load_own(book, folder));
    EXPECT_EQ(loaded.added, 1u);
    EXPECT_EQ(book.faces_of("DejaVu Sans").size(), 1u);
    EXPECT_TRUE(book.faces_of("Lohit Devanagari").empty());
    EXPECT_TRUE(book.faces_of("DejaVu Serif").empty());
}

TEST_F(Sources, OwnFontsStopBeforeTheFaceThatWouldPassTheBounds) {
    const fs::path folder = root / "fonts";
    for (const auto& font : {test::LOHIT, test::DEJAVU, test::DEJAVU_BOLD}) {
        imported(font);  // 155, 760 and 709 KB unpacked
    }
    // With one megabyte (1024 KB), the first two fonts take 155 + 760 = 915 KB and the third would
    // make 1624 KB, so 2 load. With 100,000 bytes even the first is too large.
    const struct {
        const char* name;
        OwnBounds bounds;
        std::size_t added;
    } cases[] = {
        {"the defaults", {}, 3},
        {"two faces", {2, MAX_OWN_BYTES}, 2},
        {"one megabyte", {MAX_OWN_FACES, 1u << 20}, 2},
        {"less than the first font", {MAX_OWN_FACES, 100'000}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FontBook book;
        OwnLoaded loaded;
        EXPECT_NO_THROW(loaded = load_own(book, folder, c.bounds));
        EXPECT_EQ(loaded.added, c.added);
        // These two families cover all three fonts, since the bold file belongs to DejaVu Sans.
        EXPECT_LE(held(book, {"Lohit Devanagari", "DejaVu Sans"}), c.bounds.bytes);
        // A message is set exactly when a font was left out.
        EXPECT_EQ(loaded.stopped.has_value(), c.added < 3);
    }
    FontBook book;
    EXPECT_EQ(load_own(book, folder, {2, MAX_OWN_BYTES}).stopped,
              "Only 2 of your own fonts were loaded: the rest would pass the 2 faces or 256 MB one start takes.");
}

// Memory that gives out for anything as large as a font file: each source that needed it says so in one
// sentence, the faces of the others are still there, and nothing throws.
TEST_F(Sources, ASourceThatRunsOutOfMemoryIsOneSentence) {
    imported(test::DEJAVU);  // 760 KB; the built-in Devanagari file is 155 KB
    Built built;
    {
        // The limit is 256 × 1024 = 262,144 bytes, between the two font sizes above. The guard
        // ends with this block, so the checks afterwards can allocate freely.
        kavro_test::FailLargeAllocations fail(256u << 10);
        EXPECT_NO_THROW(built = build_book(Places{root / "fonts", {}, {}, {}}));
    }
    ASSERT_FALSE(built.problems.empty());
    EXPECT_EQ(built.problems[0], "Your own fonts could not be loaded: there was not enough memory.");
    // Which other sources fail depends on the fonts installed, so just the common ending is
    // checked for them.
    for (const auto& problem : built.problems) {
        EXPECT_TRUE(problem.ends_with(" could not be loaded: there was not enough memory.")) << problem;
    }
    EXPECT_FALSE(built.book->has_family("DejaVu Sans"));
    EXPECT_TRUE(built.book->has_family("Kavro Devanagari"));
}

}  // namespace
}  // namespace kavro_text::fonts::source
