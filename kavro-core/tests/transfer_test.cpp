/*
 * Exports project folders to zip packages and imports packages back, using real files in temporary
 * folders, and compares archives, folder trees and errors. Source builds a folder that mixes files
 * to be packed with files to be left out; list_zip then reads a package through libzip, and tree
 * shows what is on disk after a success or a refusal. Round trips export first and import the
 * result, while the refusal tests build a package by hand and often alter its bytes. The crash
 * test kills exporting child processes, ages what they left and expects one more export to clear
 * it.
 */
#include "kavro_core/transfer.h"

#include "store_test_util.h"
#include "support/crash.h"
#include "support/zip_maker.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <random>
#include <regex>

namespace {

using namespace store_test;
using kavro_test::make_zip;
using kavro_test::put;
using kavro_test::slurp;
using kavro_test::ZipEntry;
namespace fs = std::filesystem;

/// Names, compression methods and DOS dates of a package's entries, in order.
struct Listed {
    std::string name;
    zip_uint16_t method;
    // True when the entry is stamped midnight on 1 January 1980, the earliest time a DOS date can
    // hold.
    bool dos_1980;
};

std::vector<Listed> list_zip(const fs::path& path) {
    std::vector<Listed> out;
    int err = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_RDONLY, &err);
    // An archive that cannot be opened gives an empty list, so the caller's comparison of names or
    // count fails instead of this helper.
    if (za == nullptr) return out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st);
        // libzip gives the DOS time as local time.
        std::tm dos{};
        // tm_year counts from 1900, so 80 means 1980, and the zeroed month is January. The -1
        // below lets mktime work out daylight saving itself; the struct is made anew for each
        // entry because mktime may rewrite its fields.
        dos.tm_year = 80;
        dos.tm_mday = 1;
        dos.tm_isdst = -1;
        // st.name points into memory held by the open archive, so it must be copied into the
        // string before zip_close.
        out.push_back({st.name, st.comp_method, st.mtime == std::mktime(&dos)});
    }
    zip_close(za);
    return out;
}

/// Every entry under the root, relative, sorted.
std::vector<std::string> tree(const fs::path& root) {
    std::vector<std::string> out;
    // A missing root counts as empty, so a test for "nothing left behind" passes whether or not
    // the import created the root.
    if (!fs::exists(root)) return out;
    for (const auto& e : fs::recursive_directory_iterator(root)) out.push_back(fs::relative(e.path(), root).native());
    // Directory iteration has no fixed order; sorting makes the lists comparable. Folders are
    // listed as well as files.
    std::sort(out.begin(), out.end());
    return out;
}

/// A project folder with every kind of file a package carries or leaves out.
struct Source : Fixture {
    fs::path folder = root / "trip";
    // Inside the temporary directory but outside the project folder, so it can reach a package
    // only through an item's linkedPath.
    fs::path outside = dir / "elsewhere" / "Clip.MP4";

    Source() {
        auto doc = project(Doc("trip").name("Trip").cuts(2));
        auto& items = doc.as_object()["items"].as_array();
        // The first item's localPath names a file that the folder does not hold, so the export has
        // to fetch the linked file and pack it as media/linked.mp4.
        auto& linked = items[0].as_object()["visual"].as_object();
        linked["linkedPath"] = outside.native();
        linked["localPath"] = "media/linked.mp4";
        // The second item has a link too, but its localPath already exists in the folder. The
        // package must hold media/a.png just once.
        auto& taken = items[1].as_object()["visual"].as_object();
        taken["linkedPath"] = outside.native();
        taken["localPath"] = "media/a.png";
        put(folder / "project.json", json::to_text(doc));
        put(outside, "outside clip");
        put(folder / "voiceover.wav", "RIFF");
        put(folder / "media" / "a.png", "png");
        put(folder / "media" / "sub" / "b.png", "png2");
        // The space makes this an unsafe entry name, and the export leaves the file out without
        // failing.
        put(folder / "media" / "bad name.png", "x");
        put(folder / "media" / "c.png.kavro-4242-0a1b2c3d.tmp", "half a picture");  // a write under way
        put(folder / "cache" / "proxy-abc.mp4", "proxy");
        put(folder / "cache" / "thumb.jpg", "jpg");
        put(folder / "chats" / "chat-one.json", R"({"id":"chat-one","projectId":"trip","messages":[]})");
        // Valid JSON but not an object: it is packed like any chat file, and dropped later when an
        // import has to give the chats new ids.
        put(folder / "chats" / "broken.json", "[1]");
        put(folder / "narration" / "v1" / "part_2.wav", "wav");
        put(folder / "exports" / "out.mp4", "mp4");
        put(folder / "history" / "index.json", "[]");
        put(folder / "project.json.bak", "{}");
        // A link inside media is not followed; the outside file gets in through the item's
        // linkedPath alone.
        fs::create_symlink(outside, folder / "media" / "link.mp4");
    }
};

TEST(TransferEntryName, SafeNames) {
    for (std::string ok : {"project.json", "voiceover.wav", "media/a.png", "chats/x.json", "narration/v1/part_2.wav",
                           "media/", "cache/a/b/c.bin", "media/a/b/"}) {
        EXPECT_TRUE(transfer::is_safe_entry(ok)) << ok;
    }
    // The cases sit on both sides of each limit. cache/a/b/c.bin passes with four parts and
    // media/a/b/c/d.png fails with five; as folders, media/a/b/ passes and media/a/b/c/ fails. An
    // underscore is fine within a name, as in part_2.wav, but not at its start.
    for (const std::string& bad :
         std::vector<std::string>{"exports/a.mp4", "media/../x", "./project.json", "media//a.png", "/media/a.png",
                                  "media/a b.png", "media/.hidden", "media/a/b/c/d.png", "media/a/b/c/", "",
                                  "project.json/", "../project.json", "media/" + std::string(152, 'a'), "media/a\\b",
                                  "history/index.json", "media/_x", "media/caf\xC3\xA9.png"}) {
        EXPECT_FALSE(transfer::is_safe_entry(bad)) << bad;
    }
    // The longest accepted name here: 151 characters pass, while the 152 in the list above are
    // refused.
    EXPECT_TRUE(transfer::is_safe_entry("media/" + std::string(151, 'a')));
}

TEST(TransferFreshChatId, TwelveLettersOrDigits) {
    auto id = transfer::fresh_chat_id();
    EXPECT_TRUE(std::regex_match(id, std::regex("[a-z0-9]{12}"))) << id;
    // Twelve places of 36 characters allow about 4.7e18 ids, so two equal ones would point to a
    // generator that repeats rather than to chance.
    EXPECT_NE(id, transfer::fresh_chat_id());
}

TEST(TransferExport, PacksTheProjectFilesAndLinkedMediaOnly) {
    Source s;
    fs::path out = s.dir / "Trip.kavro";
    auto packed = transfer::export_project(s.folder, out);
    ASSERT_TRUE(packed) << packed.error().message;
    auto listed = list_zip(out);
    std::vector<std::string> names;
    for (const auto& l : listed) names.push_back(l.name);
    // The order is checked too: project.json first, then the voiceover, then the folders with
    // their files sorted by name, and linked media last. The proxy, exports, history, the backup,
    // the badly named file, the link and the temporary file must all be absent.
    EXPECT_EQ(names, (std::vector<std::string>{"project.json", "voiceover.wav", "media/a.png", "media/sub/b.png",
                                               "cache/thumb.jpg", "chats/broken.json", "chats/chat-one.json",
                                               "narration/v1/part_2.wav", "media/linked.mp4"}));
    for (const auto& l : listed) {
        SCOPED_TRACE(l.name);
        // JSON is compressed, while pictures, sound and video are stored as they are.
        EXPECT_EQ(l.method, l.name.ends_with(".json") ? ZIP_CM_DEFLATE : ZIP_CM_STORE);
        EXPECT_TRUE(l.dos_1980);
    }
    // The count covers every entry, project.json and the linked clip included.
    EXPECT_EQ(packed->files, 9u);
    // The one temporary file still present is the one Source put in the project, so the export
    // must neither pack it nor remove it from there.
    EXPECT_EQ(kavro_test::temp_files_below(s.dir.path()),
              std::vector<std::string>{"projects/trip/media/c.png.kavro-4242-0a1b2c3d.tmp"})
        << "the export leaves no file of its own";
    // A missing project folder has an error of its own, distinct from the export-failed code used
    // when writing goes wrong.
    EXPECT_EQ(transfer::export_project(s.dir / "missing", out).error(), store::errors::export_missing());
}

TEST(TransferExport, AFailedWriteLeavesTheDestinationAlone) {
    Source s;
    // The parent folder does not exist. The export has to report that and not create the folder.
    fs::path out = s.dir / "no-such-folder" / "Trip.kavro";
    auto r = transfer::export_project(s.folder, out);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code, "export-failed");
    EXPECT_TRUE(r.error().message.starts_with("The project could not be exported: ")) << r.error().message;
    EXPECT_FALSE(fs::exists(s.dir / "no-such-folder"));
}

TEST(TransferExport, RefusesFileNamesThatDifferOnlyInCaseAndWritesNothing) {
    Source s;
    // Needs a file system that tells case apart; elsewhere this would overwrite a.png and leave no
    // clash to find.
    put(s.folder / "media" / "A.png", "upper");  // beside "media/a.png"
    fs::path out = s.dir / "Trip.kavro";
    auto r = transfer::export_project(s.folder, out);
    ASSERT_FALSE(r) << "importing such a package would refuse it";
    EXPECT_EQ(r.error().code, "export-failed");
    // The message has to name both files, so that the user knows which one to rename.
    EXPECT_NE(r.error().message.find("\u201cmedia/A.png\u201d and \u201cmedia/a.png\u201d"), std::string::npos)
        << r.error().message;
    EXPECT_FALSE(fs::exists(out));
    EXPECT_EQ(kavro_test::temp_files_below(s.dir.path()),
              std::vector<std::string>{"projects/trip/media/c.png.kavro-4242-0a1b2c3d.tmp"});
}

// An export into a folder first takes what earlier exports killed midway left there, and only that: the folder is
// the user's.
TEST(TransferExport, FirstRemovesWhatKilledWritesLeftInTheDestinationsFolder) {
    Source s;
    const fs::path out = s.dir / "Desktop";
    // Only packages' temporary files are the exports': another file's, though of the same naming, is left alone.
    const std::vector<std::string> kept = {"Now.kavro.kavro-2-00000000.tmp",
                                           "notes.tmp",
                                           "Trip.kavro.bak",
                                           "out.kavro.part.Ab12Cd",
                                           "sub/Old.kavro.kavro-1-00000000.tmp",
                                           "report.txt.kavro-7-ffffffff.tmp"};
    put(out / "Old.kavro.kavro-1-00000000.tmp", "half a package");
    for (const auto& name : kept) put(out / name, "kept");
    // The order matters. Everything written so far is made two minutes old, then Now.kavro's
    // temporary file is written again and is fresh, so it stands for an export still running.
    // Ageing after that write would make it look abandoned, and the export would remove it.
    kavro_test::age_all(out, std::chrono::minutes(2));
    put(out / "Now.kavro.kavro-2-00000000.tmp", "an export of this minute");

    ASSERT_TRUE(transfer::export_project(s.folder, out / "Trip.kavro"));
    std::vector<std::string> expected = kept;
    // The expected tree is the kept files plus the new package and the folder "sub", which tree
    // lists as an entry of its own. Old.kavro's temporary file is missing from the top level only;
    // the one in "sub" stays, because the clean-up does not go into subfolders.
    expected.push_back("Trip.kavro");
    expected.push_back("sub");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(tree(out), expected);
}

/// Exports the project again and again until killed, writing one byte to `progress` after each export.
[[noreturn]] void export_forever(const fs::path& folder, const fs::path& destination, int progress) {
    for (;;) {
        // _exit ends the child without running exit handlers or flushing buffers copied from the
        // parent. The codes 3 and 4 tell a failed export from a failed progress write in the
        // parent's message.
        if (!transfer::export_project(folder, destination)) _exit(3);
        char byte = 1;
        if (::write(progress, &byte, 1) != 1) _exit(4);
    }
}

// A package export killed midway leaves its file under the program's temporary naming, which the next export into
// the folder recognises and removes.
TEST(TransferCrash, WhatKilledExportsLeaveIsRemovedByTheNextExport) {
    kavro_test::TempDir base(kavro_test::crash::fast_base());
    Source s;
    // Large enough that most kills land while the package is being written.
    put(s.folder / "media" / "big.mov", std::string(std::size_t{8} << 20, 'm'));
    const fs::path out = base / "Desktop";
    fs::create_directories(out);
    const fs::path destination = out / "Trip.kavro";

    std::random_device device;
    // Traced so that a failing run shows which delays were drawn; where a kill lands still depends
    // on the machine's timing.
    const unsigned seed = device();
    SCOPED_TRACE(fmt::format("seed {}", seed));
    std::mt19937 random(seed);
    // Kills fall during the first or the second export, so the destination is sometimes absent and
    // sometimes already there to be replaced.
    std::uniform_int_distribution<int> exports_before(0, 1);
    std::uniform_int_distribution<int> extra_us(0, 8000);
    // Never fewer than 20 rounds: a setting of 100 gives 10 and is raised to 20, while 1000 gives
    // 100.
    const int rounds = std::max(kavro_test::crash::rounds() / 10, 20);
    for (int round = 0; round < rounds; ++round) {
        const int status =
            kavro_test::crash::kill_after([&](int progress) { export_forever(s.folder, destination, progress); },
                                          exports_before(random), std::chrono::microseconds(extra_us(random)));
        // The child loops for ever, so any end other than by a signal means that it gave up with
        // one of its own exit codes.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself with " << WEXITSTATUS(status);
    }
    std::vector<std::string> left = tree(out);
    // A finished package may or may not exist, depending on where the kills landed, so it is taken
    // out before the leftovers are judged.
    std::erase(left, "Trip.kavro");
    RecordProperty("killed_exports_left", static_cast<int>(left.size()));
    // Without this the test could pass having proved nothing, since no leftovers would also
    // satisfy the checks below.
    EXPECT_FALSE(left.empty()) << "no kill landed inside an export";
    for (const auto& name : left) EXPECT_TRUE(kavro_os::is_temp_name(name)) << name;

    // Fresh leftovers are spared as possibly still being written, so they have to be aged before
    // the next export will remove them.
    kavro_test::age_all(out, std::chrono::minutes(2));
    ASSERT_TRUE(transfer::export_project(s.folder, destination));
    EXPECT_EQ(tree(out), std::vector<std::string>{"Trip.kavro"});
    // The nine entries of a plain Source and big.mov.
    EXPECT_EQ(list_zip(destination).size(), 10u);
}

TEST(TransferImport, IntoAnEmptyRootKeepsTheIdAndEveryByte) {
    Source s;
    fs::path pkg = s.dir / "Trip.kavro";
    ASSERT_TRUE(transfer::export_project(s.folder, pkg));
    // This root does not exist yet; the import has to create it.
    fs::path other = s.dir / "other-root";
    auto imported = transfer::import_project(pkg, other);
    ASSERT_TRUE(imported) << imported.error().message;
    EXPECT_EQ(*imported, (transfer::Imported{"trip", "Trip", false}));
    fs::path got = other / "trip";
    // With the id unchanged, the project and chat files must arrive byte for byte, not parsed and
    // written again.
    EXPECT_EQ(slurp(got / "project.json"), slurp(s.folder / "project.json"));
    EXPECT_EQ(slurp(got / "chats" / "chat-one.json"), slurp(s.folder / "chats" / "chat-one.json"));
    EXPECT_EQ(slurp(got / "media" / "linked.mp4"), "outside clip");
    EXPECT_EQ(slurp(got / "narration" / "v1" / "part_2.wav"), "wav");
    // The package carries nothing from exports, yet the folder must exist in the imported project.
    for (const char* sub : {"media", "cache", "chats", "exports"}) EXPECT_TRUE(fs::is_directory(got / sub)) << sub;
    // The tree is sorted, so a leftover folder whose name begins with a dot would come before
    // "trip".
    EXPECT_EQ(tree(other).front(), "trip");  // no working folder left
}

TEST(TransferImport, BesideTheSourceGetsANewIdAndNewChats) {
    Source s;
    fs::path pkg = s.dir / "Trip.kavro";
    ASSERT_TRUE(transfer::export_project(s.folder, pkg));
    // The root already holds "trip", which forces a new id: the old one, a hyphen and six
    // hexadecimal digits.
    auto imported = transfer::import_project(pkg, s.root);
    ASSERT_TRUE(imported) << imported.error().message;
    EXPECT_TRUE(imported->id_changed);
    EXPECT_TRUE(std::regex_match(imported->id, std::regex("trip-[0-9a-f]{6}"))) << imported->id;
    fs::path got = s.root / imported->id;
    auto doc = json::parse(slurp(got / "project.json"));
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->as_object()["id"], json::Value(imported->id));
    auto chats = tree(got / "chats");
    ASSERT_EQ(chats.size(), 1u) << "the chat that is not an object is dropped";
    EXPECT_TRUE(std::regex_match(chats[0], std::regex("chat-[a-z0-9]{12}\\.json"))) << chats[0];
    auto chat = json::parse(slurp(got / "chats" / chats[0]))->as_object();
    // Cutting the 5 characters of ".json" off the file name leaves the chat's id, so the name and
    // the id inside the file have to change together.
    EXPECT_EQ(chat["id"], json::Value(chats[0].substr(0, chats[0].size() - 5)));
    EXPECT_EQ(chat["projectId"], json::Value(imported->id));
    // The store has to list both the source and the copy, which it could not do if they shared a
    // folder.
    EXPECT_EQ(store::Store(s.root, s.clock.fn()).list().size(), 2u);
}

struct Bad {
    const char* what;
    std::vector<ZipEntry> entries;
    store::StoreError error;
};

TEST(TransferImport, RefusesHostilePackagesAndLeavesNothingBehind) {
    const std::string project_json = project_text(Doc("p-1"));
    const auto outside = store::errors::import_outside();
    const auto damaged = store::errors::import_invalid("it is damaged");
    // Two kinds of refusal are told apart. Names that leave the permitted folders, and links, give
    // the "outside" error; names that are fine alone but cannot exist together, such as media/a as
    // both a file and a folder, count as damage.
    const std::vector<Bad> cases = {
        {"dot-dot", {{"project.json", project_json}, {"media/../../escape.txt", "x"}}, outside},
        {"absolute", {{"project.json", project_json}, {"/tmp/escape.txt", "x"}}, outside},
        {"backslash", {{"project.json", project_json}, {"media\\..\\x", "x"}}, outside},
        {"other folder", {{"project.json", project_json}, {"history/index.json", "[]"}}, outside},
        {"link", {{"project.json", project_json}, {"media/a.png", "/etc/passwd", false, true}}, outside},
        {"case twins", {{"project.json", project_json}, {"media/A.png", "1"}, {"media/a.png", "2"}}, damaged},
        {"file and folder", {{"project.json", project_json}, {"media/a", "1"}, {"media/a/b", "2"}}, damaged},
        {"no project", {{"media/a.png", "x"}}, store::errors::import_invalid("its project could not be read")},
        {"bad project", {{"project.json", "{"}}, store::errors::import_invalid("its project could not be read")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new directory for each case, so that nothing one case leaves can affect the next.
        kavro_test::TempDir dir;
        ASSERT_TRUE(make_zip(dir / "p.kavro", c.entries));
        auto r = transfer::import_project(dir / "p.kavro", dir / "root");
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), c.error);
        EXPECT_TRUE(tree(dir / "root").empty());
        EXPECT_FALSE(fs::exists("/tmp/escape.txt"));
        // Taken from a project folder directly under root, media/../../escape.txt lands in root,
        // where the tree check sees it. Taken from root itself it lands here, one level higher.
        EXPECT_FALSE(fs::exists(dir / "escape.txt"));
    }
}

TEST(TransferImport, RefusesDamagedPackages) {
    const std::string project_json = project_text(Doc("p-1"));
    struct Case {
        const char* what;
        void (*damage)(std::string& bytes);
        store::StoreError error;
    };
    const auto damaged = store::errors::import_invalid("it is damaged");
    // The replaced texts have the same length as the originals, so the offsets recorded in the zip
    // still fit and only the intended fault is present. Cutting the file in half removes the
    // directory, which a zip keeps at its end.
    const Case cases[] = {
        // The zip reader itself refuses a directory that names one file twice.
        {"same name twice", [](std::string& b) { kavro_test::replace_all(b, "media/b.png", "media/a.png"); },
         store::errors::import_invalid("it could not be read")},
        {"declared smaller than its data", [](std::string& b) { kavro_test::set_declared_size(b, "media/z.json", 10); },
         damaged},
        {"declared larger than its data",
         [](std::string& b) { kavro_test::set_declared_size(b, "media/z.json", 5000); }, damaged},
        {"wrong checksum", [](std::string& b) { kavro_test::replace_all(b, "stored-data", "stored-DATA"); }, damaged},
        {"cut short", [](std::string& b) { b.resize(b.size() / 2); },
         store::errors::import_invalid("it could not be read")},
        {"not a zip", [](std::string& b) { b = "hello"; }, store::errors::import_invalid("it could not be read")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kavro_test::TempDir dir;
        // The package starts out sound. "stored-data" is left uncompressed so that its bytes can
        // be found and altered in the file, while z.json is compressed and really holds 1000
        // bytes, between the false sizes of 10 and 5000.
        ASSERT_TRUE(make_zip(dir / "p.kavro", {{"project.json", project_json},
                                               {"media/a.png", "stored-data"},
                                               {"media/b.png", "stored-data"},
                                               {"media/z.json", std::string(1000, 'z'), true}}));
        std::string bytes = slurp(dir / "p.kavro");
        c.damage(bytes);
        put(dir / "p.kavro", bytes);
        auto r = transfer::import_project(dir / "p.kavro", dir / "root");
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), c.error);
        EXPECT_TRUE(tree(dir / "root").empty());
    }
}

TEST(TransferImport, RefusesAZipBomb) {
    kavro_test::TempDir dir;
    // 80 MiB of zeros deflate to about 80 KiB: far past the bounded ratio.
    ASSERT_TRUE(make_zip(dir / "p.kavro", {{"project.json", project_text(Doc("p-1"))},
                                           {"cache/zeros.json", std::string(80 << 20, '\0'), true}}));
    // Proves that the package itself is small, so the refusal must come from what it unpacks to.
    ASSERT_LT(fs::file_size(dir / "p.kavro"), 1u << 20);
    auto r = transfer::import_project(dir / "p.kavro", dir / "root");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), store::errors::import_invalid("it is too large"));
    EXPECT_TRUE(tree(dir / "root").empty());
}

TEST(TransferImport, RefusesTooManyEntriesBeforeReadingAny) {
    kavro_test::TempDir dir;
    std::vector<ZipEntry> entries;
    entries.push_back({"media/../x", ""});  // would be refused as unsafe if it were read
    // Together with the unsafe entry this makes MAX_ENTRIES + 1, one over the limit. Were names
    // checked before the count, the error would be the one for unsafe names.
    for (std::uint64_t i = 0; i < transfer::MAX_ENTRIES; ++i) entries.push_back({fmt::format("media/{}", i), ""});
    ASSERT_TRUE(make_zip(dir / "p.kavro", entries));
    auto r = transfer::import_project(dir / "p.kavro", dir / "root");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), store::errors::import_invalid("it holds too many files"));
    EXPECT_TRUE(tree(dir / "root").empty());
}

}  // namespace
