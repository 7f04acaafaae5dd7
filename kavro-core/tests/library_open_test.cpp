// The content library read from its folder: which files count, where items and their payloads come from, and how
// items of one kind and key give way to higher versions; and the bundle file the tests' libraries are.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "kavro_core/library.h"
#include "kavro_os/temp_folder.h"

namespace {

namespace lib = kavro_core::library;
namespace fs = std::filesystem;

// A temporary library folder for one test. write creates the parent folders first, because an
// ofstream does not, so a test can write music/a.json straight away.
struct Folder {
    kavro_os::folders::TempFolder temp{"kavro-library-open"};
    void write(const fs::path& rel, std::string_view text) const {
        fs::create_directories((temp.path() / rel).parent_path());
        std::ofstream(temp.path() / rel, std::ios::binary) << text;
    }
};

// Keeps the order of the library's items, which the test of versions depends on.
std::vector<std::string> names(const lib::Library& l) {
    std::vector<std::string> out;
    for (const auto& i : l.items) out.push_back(i->name);
    return out;
}

TEST(LibraryOpen, ReadsItemFilesOfEachKindFolder) {
    Folder f;
    f.write("music/a.json", R"({"kind":"sound","name":"Chime","appId":"chime","data":{}})");
    f.write("music/a.file", "RIFF");
    // An item may sit inside an item member. Without an appId its key is made from the id with dl:
    // in front, so this one is found as dl:abc and not as abc.
    f.write("effect/b.json", R"({"item":{"kind":"effect","id":"abc","name":"Glow","starter":true,"data":{"x":1}}})");
    // The data has to be an object; with a list the item is dropped and reported.
    f.write("effect/c.json", R"({"kind":"effect","name":"List","data":[]})");
    f.write("effect/d.JSON", R"({"kind":"effect","name":"Upper","appId":"u","data":{}})");
    f.write("effect/e.json", R"({"kind":"shader","name":"Odd","appId":"odd","data":{}})");
    f.write("effect/f.json", "not json");
    f.write("effect/g.json", R"({"kind":"effect","name":"NoFile","appId":"g","data":{}})");
    fs::create_directories(f.temp.path() / "effect/g.file");
    f.write("loose.json", R"({"kind":"effect","name":"Loose","appId":"loose","data":{}})");
    std::vector<std::string> said;
    const auto l = lib::Library::open(f.temp.path(), [&](const std::string& s) { said.push_back(s); });
    EXPECT_EQ(l.folder, f.temp.path());
    auto sorted = names(l);
    // Sorted so that the test does not depend on the order in which the folders are read.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::string>{"Chime", "Glow", "NoFile"}));
    const auto chime = l.get("sound", "chime");
    ASSERT_TRUE(chime) << "the kind inside the file decides";
    // The payload is the neighbour with the same stem and the ending .file.
    EXPECT_EQ(chime->file, f.temp.path() / "music/a.file");
    const auto glow = l.get("effect", "dl:abc");
    ASSERT_TRUE(glow);
    EXPECT_TRUE(glow->starter);
    EXPECT_EQ(glow->origin, "builtin");
    EXPECT_FALSE(l.get("effect", "abc"));
    ASSERT_TRUE(l.get("effect", "g"));
    EXPECT_FALSE(l.get("effect", "g")->file) << "a folder is no payload";
    // d.JSON and loose.json give no item either, but silently: five files are dropped and three of
    // them reported.
    EXPECT_EQ(said.size(), 3U) << "the list, the unknown kind and the text that is not JSON are each said once";
}

// Five things are refused here, each with one message: a linked and a piped item file, a linked
// and a piped payload, and an item file that is too big. A refused payload takes its item with it,
// whereas the folder g.file in the test before left its item in place without a payload.
TEST(LibraryOpen, DropsItemFilesAndPayloadsThatAreNoPlainFiles) {
    Folder f;
    f.write("outside.json", R"({"kind":"sticker","name":"Outside","appId":"out","data":{}})");
    f.write("outside.bin", "secret");
    fs::create_directories(f.temp.path() / "sticker");
    // The target is a well-formed item, so the link itself has to be the reason for leaving it
    // out.
    fs::create_symlink(f.temp.path() / "outside.json", f.temp.path() / "sticker/link.json");
    // Opening a FIFO for reading normally blocks until a writer comes, and none does. A reader
    // that opened the file before checking its type could hang the test here.
    ASSERT_EQ(::mkfifo((f.temp.path() / "sticker/pipe.json").c_str(), 0600), 0);
    f.write("sticker/p.json", R"({"kind":"sticker","name":"LinkedPayload","appId":"p","data":{}})");
    fs::create_symlink(f.temp.path() / "outside.bin", f.temp.path() / "sticker/p.file");
    f.write("sticker/q.json", R"({"kind":"sticker","name":"PipePayload","appId":"q","data":{}})");
    ASSERT_EQ(::mkfifo((f.temp.path() / "sticker/q.file").c_str(), 0600), 0);
    f.write("sticker/big.json", std::string(lib::MAX_ITEM_BYTES + 1, ' '));
    f.write("sticker/ok.json", R"({"kind":"sticker","name":"Ok","appId":"ok","data":{}})");
    std::vector<std::string> said;
    const auto l = lib::Library::open(f.temp.path(), [&](const std::string& s) { said.push_back(s); });
    EXPECT_EQ(names(l), (std::vector<std::string>{"Ok"}));
    EXPECT_EQ(said.size(), 5U);
    for (const auto& s : said) EXPECT_NE(s.find("left out"), std::string::npos) << s;
}

TEST(LibraryOpen, MissingFolderGivesAnEmptyLibrary) {
    EXPECT_TRUE(lib::Library::open("/nonexistent/kavro-library").items.empty());
}

TEST(LibraryFromItems, HighestVersionStaysWhereTheFirstWasRead) {
    auto item = [](std::string name, std::uint64_t version, std::string app) {
        lib::KeptItem i;
        i.kind = "effect";
        i.name = std::move(name);
        i.version = version;
        i.app_id = std::move(app);
        return std::make_shared<const lib::KeptItem>(i);
    };
    // v2 takes the first place for key a and v3 replaces it there, so it stays ahead of other. v3
    // again has an equal version and does not replace it, and v1 is lower. On a tie, the item read
    // first stays.
    const auto l = lib::Library::from_items(
        {item("v2", 2, "a"), item("other", 1, "b"), item("v3", 3, "a"), item("v3 again", 3, "a"), item("v1", 1, "a")});
    EXPECT_EQ(names(l), (std::vector<std::string>{"v3", "other"}));
    EXPECT_EQ(l.get("effect", "a")->name, "v3");
    lib::KeptItem empty;
    empty.kind = "effect";
    empty.app_id = "";
    EXPECT_TRUE(lib::Library::from_items({std::make_shared<const lib::KeptItem>(empty)}).get("effect", ""))
        << "an empty app id is a key of its own";
}

TEST(LibraryFromBundle, GivesPositionalIdsAndReportsReadErrors) {
    Folder f;
    // The 7 is no object and is dropped but still uses up position 1. Third therefore gets an id
    // ending in 2, its index in the stored array, although it is at index 1 of the kept items.
    f.write("bundle.json", R"({"items":[{"kind":"effect","id":"x","data":{}},7,
        {"kind":"effect","name":"Third","data":{}}]})");
    const auto l = lib::Library::from_bundle(f.temp.path() / "bundle.json");
    ASSERT_TRUE(l);
    ASSERT_EQ(l->items.size(), 2U);
    EXPECT_EQ(l->items[1]->id, "00000000-0000-4000-8000-000000000002");
    f.write("broken.json", R"({"items":[)");
    EXPECT_FALSE(lib::Library::from_bundle(f.temp.path() / "broken.json"));
    EXPECT_FALSE(lib::Library::from_bundle(f.temp.path() / "missing.json"));
    // Valid JSON without an items member is no read error: a library comes back, while cut-off
    // JSON and a missing file give none.
    f.write("other.json", R"([1,2])");
    ASSERT_TRUE(lib::Library::from_bundle(f.temp.path() / "other.json"));
}

}  // namespace
