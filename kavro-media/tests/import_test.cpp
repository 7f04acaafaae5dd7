/*
 * Runs the media import on small real files made for the tests, with a project store in a scratch
 * folder. read_files_as is the lower step: it sorts paths into pictures and videos, bin entries,
 * sounds and refusals, and the tests check what it returns and what lands in the project's media
 * folder. import_files goes further and saves the result in the project document, so those tests
 * seed a document, import, then open it again to compare. The first import into a new project also
 * settles its frame and rate, so cases that check this start from a new project. The last test
 * feeds plain numbers and JSON to the helpers for frames, rates and layer ends.
 */
#include "kavro_media/import.h"
#include "kavro_media/picture.h"
#include "kavro_os/system_words.h"

#include "support/media.h"

#include <kavro_core/edits/room.h>
#include <kavro_core/media_files.h>
#include <kavro_core/own_track.h>
#include <kavro_core/store.h>
#include <kavro_core/utf8.h>

#include <gtest/gtest.h>

#include <sys/fsuid.h>
#include <unistd.h>

#include <sys/stat.h>

#include <fstream>
#include <regex>
#include <thread>

namespace fs = std::filesystem;
namespace json = kavro_core::json;
namespace model = kavro_core::model;
using namespace kavro_media::import;

namespace {

// Expected word for word. The 300 is fixed text: the same sentence is expected when the call is
// given room for 0 or 1 files.
const std::string BIN_FULL = "The media bin holds 300 files at most.";
// Taken from the shared constant, not spelled out like the other sentences, so this expectation
// follows any rewording there.
const std::string HEIC(kavro_os::words::HEIC_UNREAD);

// Keeps the object's own iteration order, so comparing with a list pins the order of the fields
// too: a missing, extra or moved key fails.
std::vector<std::string> keys_of(const json::Object& o) {
    std::vector<std::string> k;
    for (const auto& kv : o) k.emplace_back(kv.key());
    return k;
}

// Ignores the source and writes a fixed 640 by 480 JPEG, so a test file holding just "x" can stand
// for a HEIC picture.
class JpegConverter final : public kavro_media::heic::Converter {
  public:
    bool to_jpeg(const fs::path&, const fs::path& out) override {
        media_test::write(out, media_test::read(media_test::picture("p640.jpg", 640, 480)));
        return true;
    }
};

// A project store over a scratch folder with one new own-footage project ("frameOriginal" set).
struct Fixture : ::testing::Test {
    // Members are initialised in the order they are declared, and these build on each other: the
    // store needs dir, the project needs the store, and id needs the project. Moving one up would
    // read a member not yet made.
    fs::path dir = media_test::scratch();
    kavro_core::store::Store store{dir / "projects", kavro_core::utc::system_clock()};
    kavro_core::store::Handle project = *store.create_own_at("Mine", std::nullopt, std::nullopt);
    std::string id = project.id;
    fs::path png = media_test::picture("p400.png", 400, 300);
    // The tests rely on this clip being named h264.mp4, being 4:3, lasting about 2 s at 30 frames
    // a second and having a sound track.
    fs::path clip = media_test::h264_aac();

    // Opens the project anew on each call, so call it again after an import: an object taken
    // earlier keeps the earlier state, which some tests use as their "before".
    json::Object doc() { return store.open(id)->take_data(); }
    // Saves the whole document, so start from doc() and change that, or the other fields are lost.
    // It returns void because ASSERT_TRUE needs that; a failed save leaves this helper but does
    // not stop the test that called it.
    void put(const json::Object& o) {
        auto saved = store.save(id, json::Value(o));
        ASSERT_TRUE(saved.has_value()) << saved.error().message;
    }
    // A fresh project, for cases that each need a first import.
    void renew() {
        // id and project must change together: tests pass id to the import but look for files
        // under project.folder.
        project = *store.create_own_at("Mine", std::nullopt, std::nullopt);
        id = project.id;
    }
};

using ReadFilesAs = Fixture;
using ImportFiles = Fixture;

}  // namespace

// A file of a kind the import does not take is told what it takes, sounds included (before, the sentence named
// pictures and videos alone, though sounds come in too); a pipe or a device named like a sound is refused in words.
TEST_F(ReadFilesAs, TakesPicturesVideosAndSoundsAndNamesEachRefusal) {
    // text.mp4 has an ending the import takes but content that is no video, so it gets the
    // sentence about reading; a.aac gets the list of kinds taken.
    media_test::write(dir / "text.mp4", "not a video");
    media_test::write(dir / "a.aac", "x");
    media_test::write(dir / "IMG_9.HEIC", "x");
    // A real Vorbis sound, so it is refused for its kind and not for broken content.
    const fs::path ogg =
        media_test::make("import-song.ogg", {"-f", "lavfi", "-i", "sine=f=440:r=48000:d=2", "-c:a", "libvorbis"});
    // Nothing writes to these pipes. A plain open for reading would wait for a writer and hang the
    // test, so the import has to find out what the path is before it reads.
    ASSERT_EQ(::mkfifo((dir / "pipe.wav").c_str(), 0600), 0);
    fs::create_directories(dir / "folder.mov");
    ASSERT_EQ(::mkfifo((dir / "pipe.mp4").c_str(), 0600), 0);
    // The target is relative to the link's own folder, so the link points at itself and resolving
    // it fails as a loop.
    fs::create_symlink("loop.png", dir / "loop.png");
    // 304 characters, past the 255 bytes Linux file systems commonly allow for one name. No such
    // file can be made there, so only the path is handed over.
    const std::string long_name = std::string(300, 'n') + ".mp4";
    // Thirteen paths: two become visuals, one a sound, ten are refused. Results keep this order,
    // which is why visuals[0] is the picture, visuals[1] the clip, and the refusals are compared
    // as an ordered list.
    const std::vector<fs::path> paths = {png,
                                         clip,
                                         media_test::tone_wav(),
                                         dir / "text.mp4",
                                         dir / "a.aac",
                                         ogg,
                                         dir / "IMG_9.HEIC",
                                         dir / "pipe.wav",
                                         dir / "gone.jpg",
                                         dir / "folder.mov",
                                         dir / "pipe.mp4",
                                         dir / "loop.png",
                                         dir / long_name};
    ReadFiles r = read_files_as(store, id, paths, 300, Placement::Copy);
    ASSERT_EQ(r.visuals.size(), 2u);
    // Entries match visuals by index; the sound has no entry here, as it carries its own "bin"
    // part.
    ASSERT_EQ(r.bin_entries.size(), 2u);
    ASSERT_EQ(r.sounds.size(), 1u);
    const std::string takes =
        "Use a JPEG, PNG or WebP picture, an MP4, MOV or WebM video, or an MP3, M4A or WAV sound.";
    EXPECT_EQ(r.failed, (std::vector<Failure>{
                            {"text.mp4", "This video could not be read. Use an MP4 (H.264) or WebM file."},
                            {"a.aac", takes},
                            {"import-song.ogg", takes},
                            {"IMG_9.HEIC", HEIC},
                            {"pipe.wav",
                             "\u201cpipe.wav\u201d is a pipe, which passes data from one program to another as it is "
                             "made, not a file kept on a "
                             "disk, so it was not read. Add the file the data is saved in instead."},
                            {"gone.jpg",
                             "\u201cgone.jpg\u201d is no longer on this computer. If it was moved, add it "
                             "again from where it is now."},
                            {"folder.mov",
                             "\u201cfolder.mov\u201d is a folder, not a file. Add the files in it "
                             "instead."},
                            // Neither a pipe named as a video, a loop of links nor too long a name is a video or a
                            // disk that can't be read: each is said as what it is.
                            {"pipe.mp4",
                             "\u201cpipe.mp4\u201d is a pipe, which passes data from one program to another as it is "
                             "made, not a file kept on a "
                             "disk, so it was not read. Add the file the data is saved in instead."},
                            {"loop.png",
                             "\u201cloop.png\u201d is a link that leads round to itself, so there is no file to "
                             "read. Add the file itself instead."},
                            // The name itself is too long: no shorter folder helps, a shorter name does.
                            {long_name, "The name of \u201c" + kavro_core::utf8::quotable(long_name) +
                                            "\u201d is longer than this computer can open. Give the file a "
                                            "shorter name, then try again."},
                        }));
    // Each is shown naming its file once: before its sentence, or by the sentence itself.
    EXPECT_EQ(r.failed[0].line(": "), "text.mp4: This video could not be read. Use an MP4 (H.264) or WebM file.");
    // Index 4 is pipe.wav, whose sentence already quotes the name, so line() adds no prefix.
    EXPECT_EQ(r.failed[4].line(": "), r.failed[4].sentence);

    const model::Visual& pic = r.visuals[0];
    EXPECT_TRUE(std::regex_match(pic.id, std::regex("local-[0-9a-f]{12}")));
    EXPECT_EQ(pic.kind, "image");
    json::Object written = model::write_visual(pic);
    // A picture has neither durationSeconds nor frameRate; the video below has both.
    EXPECT_EQ(keys_of(written),
              (std::vector<std::string>{"id", "kind", "pexelsId", "query", "sourceUrl", "creatorName", "creatorUrl",
                                        "thumbnailUrl", "width", "height", "source", "localPath"}));
    // The copy in the project is named after the id, so creatorName is where the original file
    // name survives.
    EXPECT_EQ(json::str_of(written, "creatorName"), "p400.png");
    EXPECT_EQ(json::str_of(written, "localPath"), "media/" + pic.id + ".png");
    EXPECT_EQ(json::num_of(written, "width"), 400);
    EXPECT_EQ(media_test::read(project.folder / ("media/" + pic.id + ".png")), media_test::read(png));

    json::Object video = model::write_visual(r.visuals[1]);
    EXPECT_EQ(r.visuals[1].kind, "video");
    EXPECT_EQ(json::str_of(video, "localPath"), "media/" + r.visuals[1].id + ".mp4");
    EXPECT_NEAR(*json::num_of(video, "durationSeconds"), 2.0, 0.05);
    EXPECT_EQ(json::num_of(video, "frameRate"), 30);
    // The prefix is exactly 23 characters; the encoded picture after it is not compared.
    EXPECT_EQ(json::str_of(video, "thumbnailUrl")->substr(0, 23), "data:image/jpeg;base64,");

    const json::Object& bin = r.bin_entries[1].at("bin").as_object();
    EXPECT_EQ(keys_of(bin), (std::vector<std::string>{"addedAt", "bytes"}));
    EXPECT_EQ(json::num_of(bin, "bytes"), static_cast<double>(fs::file_size(clip)));
    // Files added by one call share the same addedAt.
    EXPECT_EQ(r.bin_entries[0].at("bin").at("addedAt"), bin.at("addedAt"));

    EXPECT_EQ(keys_of(r.sounds[0]), (std::vector<std::string>{"id", "track", "bin"}));
    EXPECT_TRUE(std::regex_match(std::string(*json::str_of(r.sounds[0], "id")), std::regex("aud-[0-9a-f]{12}")));
}

// A picture or video Kavro may not read is said as one, not as a video that could not be read. Root reads whatever
// the access bits say, so the import runs on a thread that takes another file-system user first.
TEST_F(ReadFilesAs, AFileKavroMayNotReadIsSaidAsOne) {
    // A copy is locked, so the clip itself keeps its access bits.
    fs::copy_file(clip, dir / "locked.mp4");
    fs::permissions(dir / "locked.mp4", fs::perms::none);
    ReadFiles r;
    std::thread([&] {
        // On Linux setfsuid changes the calling thread alone, and leaving user 0 also takes away
        // its right to pass over access bits. The thread ends at the join, so nothing has to be
        // put back, and r is read only after that. When the tests do not run as root, the cleared
        // bits are enough.
        if (::geteuid() == 0) ::setfsuid(65534);
        r = read_files_as(store, id, {dir / "locked.mp4"}, 300, Placement::Copy);
    }).join();
    EXPECT_TRUE(r.visuals.empty());
    EXPECT_EQ(r.failed, (std::vector<Failure>{{"locked.mp4",
                                               "Kavro isn\u2019t allowed to read \u201clocked.mp4\u201d. Allow it "
                                               "to be read, or add a copy of it, then try again."}}));
}

// The number is how many more pictures and videos fit. With 0 the picture is refused but the tone
// still comes in; with 1 the first path takes the place and the clip after it is refused.
TEST_F(ReadFilesAs, RoomCountsPicturesAndVideosOnly) {
    ReadFiles none = read_files_as(store, id, {png, media_test::tone_wav()}, 0, Placement::Copy);
    EXPECT_TRUE(none.visuals.empty());
    EXPECT_EQ(none.sounds.size(), 1u);
    EXPECT_EQ(none.failed, (std::vector<Failure>{{"p400.png", BIN_FULL}}));

    ReadFiles one = read_files_as(store, id, {png, clip}, 1, Placement::Copy);
    EXPECT_EQ(one.visuals.size(), 1u);
    EXPECT_EQ(one.failed, (std::vector<Failure>{{"h264.mp4", BIN_FULL}}));

    // A bad project id is reported against the file, in the same list as other refusals, not as an
    // error of the whole call.
    ReadFiles refused = read_files_as(store, "Not An Id", {png}, 5, Placement::Copy);
    EXPECT_EQ(refused.failed, (std::vector<Failure>{{"p400.png", "That project id is not valid."}}));
}

// linkedPath holds the resolved target, shots/real.png, so it does not depend on the alias staying
// in place, while creatorName keeps the name that was picked.
TEST_F(ReadFilesAs, LinksKeepFilesWhereTheyAre) {
    fs::create_directories(dir / "shots");
    fs::copy_file(png, dir / "shots" / "real.png");
    fs::create_symlink(dir / "shots" / "real.png", dir / "alias.png");
    ReadFiles r = read_files_as(store, id, {dir / "alias.png"}, 5, Placement::Link);
    ASSERT_EQ(r.visuals.size(), 1u);
    EXPECT_EQ(json::str_of(r.visuals[0].extra, "linkedPath"), fs::canonical(dir / "shots" / "real.png").string());
    // A missing folder and an empty one both mean that nothing was copied.
    EXPECT_TRUE(!fs::exists(project.folder / "media") || fs::is_empty(project.folder / "media"));
    EXPECT_EQ(json::num_of(r.bin_entries[0].at("bin").as_object(), "bytes"), static_cast<double>(fs::file_size(png)));
    EXPECT_EQ(json::str_of(r.visuals[0].extra, "creatorName"), "alias.png");
}

// Link is asked for, but the converted JPEG is a new file with no original to point to, so it is
// stored in the project and has no linkedPath.
TEST_F(ReadFilesAs, HeicPicturesAreConvertedAndAlwaysCopied) {
    JpegConverter conv;
    media_test::write(dir / "IMG_1.HEIC", "x");
    media_test::write(dir / "IMG_2.HEIC", "x");
    // The stem differs from IMG_2.HEIC in case only and still pairs with it. The three paths
    // therefore give one visual and one refusal, and IMG_2.HEIC appears in neither list.
    media_test::write(dir / "img_2.mov", "not really a video");
    ReadFiles r =
        read_files_as(store, id, {dir / "IMG_1.HEIC", dir / "IMG_2.HEIC", dir / "img_2.mov"}, 5, Placement::Link, conv);
    ASSERT_EQ(r.visuals.size(), 1u);
    EXPECT_EQ(json::str_of(r.visuals[0].extra, "creatorName"), "IMG_1.jpg");
    EXPECT_FALSE(r.visuals[0].extra.contains("linkedPath"));
    EXPECT_EQ(json::str_of(r.visuals[0].extra, "localPath"), "media/" + r.visuals[0].id + ".jpg");
    EXPECT_TRUE(fs::exists(project.folder / ("media/" + r.visuals[0].id + ".jpg")));
    // The still half of the Live Photo is left out; its video half is refused on its own.
    EXPECT_EQ(r.failed,
              (std::vector<Failure>{{"img_2.mov", "This video could not be read. Use an MP4 (H.264) or WebM file."}}));
}

TEST_F(ReadFilesAs, SingleFileRecordBuilders) {
    // The folder "p" does not exist yet, so this call has to make it along with the copy.
    auto own = own_visual_into(dir / "p", clip);
    ASSERT_TRUE(own.has_value()) << own.error().text;
    EXPECT_EQ(media_test::read(dir / "p" / std::string(*json::str_of(own->extra, "localPath"))),
              media_test::read(clip));

    fs::create_directories(dir / "p" / "media");
    fs::copy_file(clip, dir / "p" / "media" / "rec-1.mp4");
    // The file is already in place, so it is recorded and not copied: the id comes from the stem
    // rec-1, and the second value is its size in bytes.
    auto rec = visual_in_project(dir / "p", "media/rec-1.mp4", "Screen recording");
    ASSERT_TRUE(rec.has_value()) << rec.error().text;
    EXPECT_EQ(rec->first.id, "rec-1");
    EXPECT_EQ(json::str_of(rec->first.extra, "creatorName"), "Screen recording");
    EXPECT_EQ(json::str_of(rec->first.extra, "localPath"), "media/rec-1.mp4");
    EXPECT_EQ(rec->second, fs::file_size(clip));
    EXPECT_FALSE(visual_in_project(dir / "p", "../outside.mp4", "x").has_value());
    // A missing file gets the general video sentence here, unlike in read_files_as, which says the
    // file is no longer on the computer.
    EXPECT_EQ(visual_in_project(dir / "p", "media/none.mp4", "x").error().text,
              "This video could not be read. Use an MP4 (H.264) or WebM file.");

    std::string wide = media_test::read(media_test::picture("wide.png", 4000, 1000));
    // A view into wide, which must stay alive and unchanged while bytes is used below.
    auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(wide.data()), wide.size());
    auto sticker = own_picture(dir / "p", bytes, "png", "Sticker");
    ASSERT_TRUE(sticker.has_value()) << sticker.error().text;
    EXPECT_EQ(sticker->kind, "image");
    EXPECT_EQ(json::num_of(sticker->extra, "width"), 4000);
    auto thumb = kavro_media::picture::load_thumb(
        kavro_media::picture::DataUrl{std::string(*json::str_of(sticker->extra, "thumbnailUrl"))}, 1000);
    // The thumbnail is scaled to 320 wide with its shape kept: 4000 by 1000 times 0.08 is 320 by
    // 80. The stored picture keeps its full size and its exact bytes.
    EXPECT_EQ(std::make_pair(thumb->width, thumb->height), std::make_pair(320u, 80u));
    EXPECT_EQ(media_test::read(dir / "p" / std::string(*json::str_of(sticker->extra, "localPath"))), wide);
    const std::string not_picture = "This file couldn\u2019t be read as a picture.";
    // The bytes are the good picture from above, so the extension alone causes this refusal.
    EXPECT_EQ(own_picture(dir / "p", bytes, "../../x", "x").error().text, not_picture);
    std::string junk = "junk";
    EXPECT_EQ(own_picture(dir / "p", std::span(reinterpret_cast<const std::uint8_t*>(junk.data()), 4), "png", "x")
                  .error()
                  .text,
              not_picture);
}

TEST_F(ReadFilesAs, CopyLinkedInBringsFilesHome) {
    fs::path outside = dir / "outside.png";
    fs::copy_file(png, outside);
    std::string linked = outside.string();
    // Linked visuals in four places: a in the bin, b on an item, c on a timeline's overlay and d
    // in a timeline's bin. Here a can be copied, b has a file waiting at its place, c would land
    // outside the folder and d has no source. The name project hides the fixture's handle in this
    // test.
    auto project = *json::parse(
        R"({"bin":[{"id":"a","kind":"image","linkedPath":")" + linked +
        R"(","localPath":"media/a.png"}],)"
        R"("items":[{"visual":{"id":"b","kind":"image","linkedPath":")" +
        linked +
        R"(","localPath":"media/b.png"}}],)"
        R"("timelines":[{"data":{"overlays":[{"visual":{"id":"c","kind":"image","linkedPath":")" +
        linked +
        R"(","localPath":"../escape.png"}}]}},{"data":{"bin":[{"id":"d","kind":"image","linkedPath":"/nope/gone.png",)"
        R"("localPath":"media/d.png"}]}}]})");
    // Collects afresh on each call because copy_linked_in changes the tree; only the count leaves
    // the lambda, not the pointers into it.
    auto linked_count = [&] {
        std::vector<json::Object*> out;
        kavro_core::media_files::linked_visuals_mut(project, out);
        return out.size();
    };
    EXPECT_EQ(linked_count(), 4u);
    fs::create_directories(dir / "p" / "media");
    // Different content on purpose: b counts as copied and loses its link, but the file already
    // there is not overwritten.
    media_test::write(dir / "p" / "media" / "b.png", "already here");
    const auto done = copy_linked_in(dir / "p", project);
    EXPECT_EQ(done.copied, 2u);
    // Named after the linked source, not localPath: outside.png stands for c, whose target was
    // refused, and gone.png for d.
    EXPECT_EQ(done.failed, (std::vector<std::string>{"outside.png", "gone.png"}));
    EXPECT_EQ(media_test::read(dir / "p" / "media" / "a.png"), media_test::read(png));
    EXPECT_EQ(media_test::read(dir / "p" / "media" / "b.png"), "already here");
    EXPECT_FALSE(fs::exists(dir / "escape.png"));
    // c and d keep their linkedPath, so a failed copy does not lose track of the source.
    EXPECT_EQ(linked_count(), 2u);
}

// The first file decides: tall.png is 9:16, so the project turns portrait although the second
// picture is 4:3. Each picture gets the 3 s passed in, giving cuts 0 to 3 and 3 to 6.
TEST_F(ImportFiles, FirstImportAdoptsTheFrame) {
    fs::path tall = media_test::picture("tall.png", 1080, 1920);
    auto report = import_files(store, id, {tall, png}, 3.0);
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(report->added, 2u);
    const json::Object p = doc();
    const json::Object& options = p.at("options").as_object();
    EXPECT_EQ(json::str_of(options, "orientation"), "portrait");
    // The orientation alone says 9:16, so no frame is stored. Removing frameOriginal is what ends
    // the adopting.
    EXPECT_FALSE(options.contains("frame"));
    EXPECT_FALSE(options.contains("frameOriginal"));
    auto items = model::read_items(json::Value(p.at("items")));
    ASSERT_TRUE(items.has_value());
    ASSERT_EQ(items->size(), 2u);
    EXPECT_EQ((*items)[1].start, 3.0);
    EXPECT_EQ((*items)[1].end, 6.0);
    EXPECT_EQ(json::num_of(p, "duration"), 6);
    EXPECT_EQ(p.at("bin").as_array().size(), 2u);

    // A second import no longer changes the frame.
    ASSERT_TRUE(import_files(store, id, {media_test::vp9_opus()}, 3.0).has_value());
    // The video is 4:3 and landscape, so a second adoption would show here.
    EXPECT_EQ(json::str_of(doc().at("options").as_object(), "orientation"), "portrait");
}

TEST_F(ImportFiles, FrameShapesAndRatesOfTheFirstFile) {
    struct Case {
        fs::path file;
        std::optional<std::string> frame;
        std::string orientation;
        std::optional<double> rate;
    };
    // A frame is stored as a reduced ratio, 1920 by 800 becoming 12:5, and left out for 16:9,
    // which landscape already means. A rate is stored only when a video's differs from the
    // default.
    const Case cases[] = {
        {media_test::vp9_opus(), "4:3", "landscape", 25},
        {clip, "4:3", "landscape", std::nullopt},  // 30 fps is the default
        {media_test::picture("cinema.png", 1920, 800), "12:5", "landscape", std::nullopt},
        {media_test::picture("hd.png", 1920, 1080), std::nullopt, "landscape", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.filename().string());
        // Without a new project only the first case would set the frame, as that import removes
        // frameOriginal.
        renew();
        ASSERT_TRUE(import_files(store, id, {c.file}, 3.0).has_value());
        const json::Object p = doc();
        const json::Object& o = p.at("options").as_object();
        auto frame = json::str_of(o, "frame");
        EXPECT_EQ(frame ? std::optional<std::string>(*frame) : std::nullopt, c.frame);
        EXPECT_EQ(json::str_of(o, "orientation"), c.orientation);
        EXPECT_EQ(json::num_of(o, "frameRate"), c.rate);
    }
}

TEST_F(ImportFiles, BinsSoundsAndNothingUsable) {
    json::Array bin;
    // 298 old entries leave room for two, so of three imports of the same picture two are added
    // and the third refused. Repeated files are not merged, and the sound in binAudio takes no
    // place.
    for (int i = 0; i < 298; ++i) bin.push_back(json::Object{{"id", "old-" + std::to_string(i)}, {"kind", "image"}});
    json::Object start = doc();
    start["bin"] = bin;
    start["binAudio"] = json::Array{json::Object{{"id", "aud-old"}}};
    put(start);
    auto report = import_files(store, id, {png, png, png}, 3.0);
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(report->added, 2u);
    EXPECT_EQ(report->failed, (std::vector<Failure>{{"p400.png", BIN_FULL}}));
    EXPECT_EQ(doc().at("bin").as_array().size(), 300u);

    renew();
    json::Object with_audio = doc();
    with_audio["binAudio"] = json::Array{json::Object{{"id", "aud-old"}}};
    put(with_audio);
    auto sounds = import_files(store, id, {media_test::tone_wav()}, 3.0);
    ASSERT_TRUE(sounds.has_value());
    EXPECT_EQ(sounds->added, 1u);
    const json::Object after = doc();
    const json::Array& audio = after.at("binAudio").as_array();
    ASSERT_EQ(audio.size(), 2u);
    // New sounds go in front of the old ones, and a sound import adds no cut to the items.
    EXPECT_EQ(json::str_of(audio[1].as_object(), "id"), "aud-old");
    EXPECT_TRUE(after.at("items").as_array().empty());

    media_test::write(dir / "bad.mp4", "nope");
    auto mark = fs::last_write_time(project.folder / "project.json");
    auto nothing = import_files(store, id, {dir / "bad.mp4"}, 3.0);
    // A file that cannot be used is not an error of the call: the report comes back with nothing
    // added and the document is left alone. An unknown project, at the end, is an error.
    ASSERT_TRUE(nothing.has_value());
    EXPECT_EQ(nothing->added, 0u);
    EXPECT_EQ(fs::last_write_time(project.folder / "project.json"), mark);  // nothing saved
    EXPECT_EQ(doc(), after);
    EXPECT_FALSE(import_files(store, "missing", {png}, 3.0).has_value());
}

// The pictures fill 0 to 4 and the gap 4 to 20. New cuts start where the last picture ends, not
// after the gap: the picture takes 4 to 7 and the clip 7 to about 9, as a video keeps its own
// length and ignores the 3 s.
TEST_F(ImportFiles, NewCutsFollowTheLastRealCut) {
    // Two pictures first, then a trailing gap reaching 20 s.
    ASSERT_TRUE(import_files(store, id, {png, png}, 2.0).has_value());
    json::Object start = doc();
    auto cuts = model::read_items(json::Value(start.at("items")));
    ASSERT_TRUE(cuts.has_value());
    auto with_gap = kavro_core::edits::room::with_layer_room(*cuts, 20.0);
    ASSERT_TRUE(with_gap.has_value());
    start["items"] = model::write_items(*with_gap);
    // Kept equal to the end of the gap, so the seeded document agrees with itself.
    start["duration"] = 20;
    put(start);

    ASSERT_TRUE(import_files(store, id, {png, clip}, 3.0).has_value());
    const json::Object after = doc();
    auto read = model::read_items(json::Value(after.at("items")));
    ASSERT_TRUE(read.has_value());
    ASSERT_EQ(read->size(), 4u);  // the trailing gap is gone: nothing else reaches past the new cuts
    EXPECT_EQ((*read)[2].shot().visual->kind, "image");
    EXPECT_EQ((*read)[2].start, 4);
    EXPECT_EQ((*read)[2].end, 7);
    EXPECT_EQ((*read)[3].shot().visual->kind, "video");
    EXPECT_NEAR((*read)[3].end, 9.0, 0.05);  // the clip's own 2 s
    EXPECT_EQ(json::num_of(after, "duration"), (*read)[3].end);
}

TEST_F(ImportFiles, VideoCutsCarryTheirSoundPicturesNone) {
    // The clip has a 440/660 Hz tone: its cut must be heard, at its own level.
    ASSERT_TRUE(import_files(store, id, {clip, png}, 3.0).has_value());
    const json::Object after = doc();
    auto read = model::read_items(json::Value(after.at("items")));
    ASSERT_TRUE(read.has_value());
    ASSERT_EQ(read->size(), 2u);
    ASSERT_EQ((*read)[0].shot().visual->kind, "video");
    // Compared as whole text, so any other extra field on the cut fails too. 0 dB leaves the level
    // unchanged.
    EXPECT_EQ(json::to_text((*read)[0].extra), R"({"sound":{"volumeDb":0}})");
    EXPECT_FALSE((*read)[1].extra.contains("sound"));
}

TEST(ImportHelpers, FramesRatesAndLayerEnds) {
    EXPECT_EQ(original_frame(1920, 1080), "16:9");
    EXPECT_EQ(original_frame(1080, 1920), "9:16");
    EXPECT_EQ(original_frame(1920, 800), "12:5");
    // A zero or NaN side has no ratio, so there is no frame.
    EXPECT_EQ(original_frame(0, 100), std::nullopt);
    EXPECT_EQ(original_frame(std::nan(""), 100), std::nullopt);
    EXPECT_EQ(nearest_rate(24.488), 24);
    // Halfway between 24 and 25 the lower rate wins; 24.488 above is nearer 24 anyway. Values past
    // the list end at its highest rate, 120, and NaN gives 23.976.
    EXPECT_EQ(nearest_rate(24.5), 24);
    EXPECT_EQ(nearest_rate(1000), 120);
    EXPECT_EQ(nearest_rate(29.97), 29.97);
    EXPECT_EQ(nearest_rate(std::nan("")), 23.976);

    auto p =
        json::parse(R"({"overlays":[{"end":3},"x",{"end":"9"}],"effects":[{"end":4.5}],"music":[{"end":2}],)"
                    R"("options":{"captions":{"on":true,"heard":{"words":[{"e":7}]},"edits":{"words":[{"e":6}]}}}})");
    // The last word heard, at 7, is the latest end. The overlay that is no object and the one
    // whose end is text are passed over. With captions off their words no longer count, which
    // leaves the effect at 4.5.
    EXPECT_EQ(layers_end_of(p->as_object()), 7);
    p->as_object()["options"].as_object()["captions"].as_object()["on"] = false;
    EXPECT_EQ(layers_end_of(p->as_object()), 4.5);
    EXPECT_EQ(layers_end_of(json::Object{}), 0);

    kavro_core::lists::List<model::Item> track(1);
    track.edit(0).end = 5;
    track.edit(0).edit_shot().visual = model::Visual{"v", "image", {}};
    // Only half a microsecond past the cut's end at 5, which counts as already reached, so no
    // sliver of a gap is added. Asking for 8 adds a gap from 5 to 8.
    EXPECT_EQ(with_layer_room(track, 5.0000005).size(), 1u);
    auto longer = with_layer_room(track, 8);
    ASSERT_EQ(longer.size(), 2u);
    EXPECT_TRUE(model::is_gap(longer[1]));
    EXPECT_EQ(longer[1].start, 5);
    EXPECT_EQ(longer[1].end, 8);
}
