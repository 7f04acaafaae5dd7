/*
 * Runs copy_linked_in on real files in a scratch folder and checks both results: the files on disk
 * and the document, which the call edits in place. Each test writes source files outside the
 * project, builds a document pointing at them, makes the call and then compares local places,
 * remaining links and the project's file list. Together they cover name collisions, places that
 * are refused and cancellation.
 */
#include "kavro_media/import.h"

#include "support/media.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <stop_token>

namespace fs = std::filesystem;
namespace json = kavro_core::json;
using kavro_media::import::copy_linked_in;

namespace {

// A project folder and an outside folder of linked files.
struct CopyIn : ::testing::Test {
    // Declared before the two paths below because members are initialised in declaration order and
    // both are built from it.
    fs::path dir = media_test::scratch();
    fs::path project = dir / "project";
    fs::path outside = dir / "outside";

    void SetUp() override { fs::create_directories(project / "media"); }

    fs::path outside_file(std::string_view name, const std::string& bytes) {
        const auto p = outside / name;
        // Creating the parent lets two sources share a file name, as a/clip.mp4 and b/clip.mp4 do.
        fs::create_directories(p.parent_path());
        media_test::write(p, bytes);
        return p;
    }
    // A document whose main track shows each (linked file, local place) once.
    static json::Value doc(const std::vector<std::pair<fs::path, std::string>>& uses) {
        // Item k comes from uses[k], and local_of and linked rely on that same index.
        json::Array items;
        for (std::size_t k = 0; k < uses.size(); ++k) {
            json::Object visual{{"id", fmt::format("v{}", k)},
                                {"kind", "video"},
                                {"linkedPath", uses[k].first.string()},
                                {"localPath", uses[k].second}};
            items.push_back(json::Value(json::Object{{"visual", json::Value(std::move(visual))}}));
        }
        return json::Value(json::Object{{"items", json::Value(std::move(items))}});
    }
    static std::string local_of(const json::Value& d, std::size_t k) {
        return std::string(d.at("items").at(k).at("visual").at("localPath").as_string());
    }
    // A copied record loses its linkedPath key, so the key's presence tells whether the record
    // still points outside.
    static bool linked(const json::Value& d, std::size_t k) {
        return d.at("items").at(k).at("visual").as_object().contains("linkedPath");
    }
    // Every file under the project folder, relative.
    std::vector<std::string> files() const {
        std::vector<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(project)) {
            // is_directory follows symbolic links while the iterator does not enter linked
            // folders, so a link to a folder is neither listed nor searched.
            if (!e.is_directory()) out.push_back(fs::relative(e.path(), project).generic_string());
        }
        // Directory order is unspecified; sorting lets tests compare against a fixed list.
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(CopyIn, NamesThatCollideGetAFreeNameAndSameBytesAreTaken) {
    const auto a = outside_file("a/clip.mp4", "first clip");
    const auto b = outside_file("b/clip.mp4", "second clip");
    media_test::write(project / "media/taken.mp4", "someone else's file");
    media_test::write(project / "media/same.mp4", "first clip");
    auto d = doc({{a, "media/clip.mp4"},
                  {b, "media/clip.mp4"},  // the same place, other bytes
                  {a, "media/clip.mp4"},  // the same file again: its copy is taken
                  {a, "media/taken.mp4"},
                  {a, "media/same.mp4"}});
    const auto done = copy_linked_in(project, d);
    // Counts records, not files written: five records are settled with three new files, as the
    // third and fifth find their bytes already in place.
    EXPECT_EQ(done.copied, 5U);
    EXPECT_TRUE(done.failed.empty());
    EXPECT_FALSE(done.cancelled);
    const std::vector<std::string> places = {"media/clip.mp4", "media/clip-2.mp4", "media/clip.mp4",
                                             "media/taken-2.mp4", "media/same.mp4"};
    for (std::size_t k = 0; k < places.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(local_of(d, k), places[k]);
        EXPECT_FALSE(linked(d, k));
    }
    EXPECT_EQ(media_test::read(project / "media/clip.mp4"), "first clip");
    EXPECT_EQ(media_test::read(project / "media/clip-2.mp4"), "second clip");
    EXPECT_EQ(media_test::read(project / "media/taken.mp4"), "someone else's file") << "never overwritten";
    EXPECT_EQ(media_test::read(project / "media/taken-2.mp4"), "first clip");
    EXPECT_EQ(files(), (std::vector<std::string>{"media/clip-2.mp4", "media/clip.mp4", "media/same.mp4",
                                                 "media/taken-2.mp4", "media/taken.mp4"}))
        << "no temporary file is left";
}

TEST_F(CopyIn, PlacesFromTheDocumentNeverLeaveTheProject) {
    const auto a = outside_file("a.mp4", "bytes");
    // A place under this link looks as if it were inside the project but resolves to the outside
    // folder.
    fs::create_directory_symlink(outside, project / "media/elsewhere");
    const std::vector<std::string> tricks = {
        "../escape.mp4",
        "media/../../escape.mp4",
        (dir / "escape.mp4").string(),
        "media/elsewhere/escape.mp4",
        "./media/./x.mp4",
        "",
    };
    std::vector<std::pair<fs::path, std::string>> uses;
    for (const auto& t : tricks) uses.emplace_back(a, t);
    auto d = doc(uses);
    const auto before = d;
    const auto done = copy_linked_in(project, d);
    EXPECT_EQ(done.copied, 0U);
    EXPECT_EQ(done.failed.size(), tricks.size());
    EXPECT_EQ(d, before) << "refused records stay linked where they were";
    EXPECT_FALSE(fs::exists(dir / "escape.mp4"));
    // This is where the place that goes through the linked folder would have landed.
    EXPECT_FALSE(fs::exists(outside / "escape.mp4"));
    EXPECT_TRUE(files().empty());
}

TEST_F(CopyIn, CancelLeavesNoFileAndTheDocumentUnchanged) {
    // Three files of two pieces each; the stop comes in the middle of the second.
    const std::string big(std::size_t{3} << 19, 'x');
    auto d = doc({{outside_file("one.mp4", big), "media/one.mp4"},
                  {outside_file("two.mp4", big), "media/two.mp4"},
                  {outside_file("three.mp4", big), "media/three.mp4"}});
    const auto before = d;
    // The rounds share one document and project folder, so each relies on the previous one having
    // left both as they were. At 0.99 nearly everything has been copied when the stop comes, and
    // the whole copies must still be removed.
    for (const float stop_at : {0.0F, 0.2F, 0.5F, 0.99F}) {
        SCOPED_TRACE(stop_at);
        // A stop request cannot be withdrawn, so each round needs its own source.
        std::stop_source stop;
        std::vector<float> seen;
        // This round is stopped before the call begins, not from the progress callback.
        if (stop_at == 0.0F) stop.request_stop();
        const auto done = copy_linked_in(project, d, stop.get_token(), [&](float share) {
            seen.push_back(share);
            if (share > stop_at) stop.request_stop();
        });
        EXPECT_TRUE(done.cancelled);
        EXPECT_EQ(d, before);
        EXPECT_TRUE(files().empty()) << "neither the whole copies nor the piece of one are left";
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    }
    // After four cancelled rounds the same document can still be copied in full.
    const auto done = copy_linked_in(project, d);
    EXPECT_EQ(done.copied, 3U);
    // The three sources hold identical bytes, yet each gets its own file because their places
    // differ.
    EXPECT_EQ(files().size(), 3U);
}

}  // namespace
