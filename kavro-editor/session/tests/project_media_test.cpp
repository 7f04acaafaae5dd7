// The project's media through the session alone: relinking a lost file everywhere as one undo step, refusing a
// stand-in that cannot play in its place, the missing-file check and copying linked media in on jobs.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../../../kavro-core/tests/support/temp_dir.h"
#include "kavro_core/editor_doc.h"
#include "kavro_core/json.h"
#include "kavro_core/validate.h"
#include "kavro_editor/editor/session.h"
#include "support/own_session.h"

namespace project_media_test {
namespace {

namespace fs = std::filesystem;
namespace json = kavro_core::json;
using kavro_editor::editor::Session;
using kavro_test::put;
using kavro_test::TempDir;

// An own project in a temporary folder whose tracks use one clip ("clip", 10 s, in media/clip.mp4) on three cuts of
// the main track and a layer, a picture ("pic") on a cut and as the canvas background, and a stock picture.
struct Project {
    // Declared before the session so that it is destroyed after it: the folder outlives the
    // session that works in it.
    TempDir dir;
    std::unique_ptr<Session> session;

    // The `clip` argument replaces the visual on the cuts and the layer only. The bin's record is
    // fixed text and keeps "media/clip.mp4" whatever is passed.
    explicit Project(std::string_view clip = R"({"id":"clip","kind":"video","source":"local",
        "localPath":"media/clip.mp4","durationSeconds":10,"creatorName":"clip.mp4"})") {
        // What every stored visual carries.
        const auto stored = [](std::string_view v) {
            // Cuts the text at its last closing brace and appends the common members, so
            // `{"id":"a"}` becomes `{"id":"a","pexelsId":0,...}`. The object needs at least one
            // member of its own, or the added comma would break the JSON.
            return std::string(v.substr(0, v.rfind('}'))) + R"(,"pexelsId":0,"sourceUrl":"","thumbnailUrl":""})";
        };
        const std::string clip_visual = stored(clip);
        const std::string pic = stored(
            R"({"id":"pic","kind":"image","source":"local","localPath":"media/pic.jpg","creatorName":"pic.jpg"})");
        const std::string stock = stored(R"({"id":"p1","kind":"image","source":"pexels","creatorName":"Ana"})");
        int index = 0;
        // Each call takes the next index through the captured reference, so cuts must be made in
        // timeline order. Making them as arguments of the `format` call below would leave that
        // order unspecified.
        const auto cut = [&index](double start, double end, std::string_view visual, double offset = 0) {
            return fmt::format(R"({{"index":{},"start":{},"end":{},"visual":{},"videoOffset":{},"phraseIndex":0,
                "motion":{{"zoomFrom":1,"zoomTo":1,"panX":0,"panY":0}},"keyword":""}})",
                               index++, start, end, visual, offset);
        };
        // A cut plays the clip from its offset for its own length: this one covers 1 to 4 s, `c2`
        // covers 6 to 8 s and `c4` covers 0 to 4 s. The furthest point is 8 s, which the refusal
        // of a shorter clip further down relies on.
        const std::string c0 = cut(0, 3, clip_visual, 1);
        const std::string c1 = cut(3, 5, pic);
        const std::string c2 = cut(5, 7, clip_visual, 6);
        const std::string c3 = cut(7, 10, stock);
        const std::string c4 = cut(10, 14, clip_visual);
        // Doubled braces are literal JSON braces; the single pairs take the arguments in order:
        // the background picture, the five cuts, then the layer's visual.
        const std::string text = fmt::format(
            R"({{"schemaVersion":5,"kind":"own","id":"p","name":"P","createdAt":"2026-01-01T10:00:00.000Z",
            "updatedAt":"2026-01-01T10:00:00.000Z","script":"","seed":1,"phrases":[],"keywords":[],"words":[],"candidatesByPhrase":[],
            "options":{{"orientation":"landscape","quality":"1080p","mix":"videos","voice":null,
                        "cutLengthMode":"free","canvas":{{"background":"image","image":{}}}}},
            "items":[{},{},{},{},{}],
            "overlays":[{{"id":"o1","lane":0,"start":1,"end":2,"visual":{},"videoOffset":0}}],
            "bin":[{{"id":"clip","kind":"video","localPath":"media/clip.mp4","bin":{{"addedAt":1}}}}],
            "duration":14}})",
            pic, c0, c1, c2, c3, c4, clip_visual);
        session = session_support::session_of(text, dir.path());
        // Placeholder bytes, enough for checks that a file exists but not playable media.
        put(dir / "media/clip.mp4", "clip");
        put(dir / "media/pic.jpg", "pic");
    }

    // A cut without a visual gives an empty string, so positions in the result match positions on
    // the track.
    [[nodiscard]] std::vector<std::string> cut_ids() const {
        std::vector<std::string> out;
        for (const auto& c : session->doc.project.items) out.push_back(c.shot().visual ? c.shot().visual->id : "");
        return out;
    }
    // The bin is kept as raw JSON in the project's extra members, apart from the typed cuts and
    // layers, so tests have to check it separately.
    [[nodiscard]] std::string bin_local() const {
        return std::string(session->doc.project.extra.get().at("bin").at(0).at("localPath").as_string());
    }
};

// `value()` makes a visual that does not read fail the test at once.
kavro_core::model::Visual visual(std::string_view text) { return kavro_core::model::read_visual_text(text).value(); }

TEST(ProjectMedia, ListsEveryVisualOnce) {
    const Project p;
    std::vector<std::string> ids;
    for (const auto& v : p.session->project_media()) ids.push_back(v.id);
    // The clip has four uses and the picture two, yet each id is listed once, in the order the
    // cuts first show them.
    EXPECT_EQ(ids, (std::vector<std::string>{"clip", "pic", "p1"}));
}

TEST(ProjectMedia, RelinkReachesEveryUseInOneUndoStep) {
    Project p;
    auto& s = *p.session;
    const auto before = s.snapshot();
    // At 12 s it is longer than the 8 s the cuts reach into the clip, so length is no ground for
    // refusal.
    const auto replacement =
        visual(R"({"id":"new","kind":"video","source":"local","localPath":"media/new.mp4","durationSeconds":12})");
    const auto done = s.relink("clip", replacement);
    ASSERT_TRUE(done.has_value()) << done.error();
    EXPECT_EQ(p.cut_ids(), (std::vector<std::string>{"new", "pic", "new", "p1", "new"}));
    ASSERT_EQ(s.doc.overlays.size(), 1U);
    EXPECT_EQ(s.doc.overlays[0].visual.id, "new");
    EXPECT_EQ(p.bin_local(), "media/new.mp4") << "the bin's record follows";
    ASSERT_FALSE(s.messages.empty());
    // Three cuts and the layer. The bin's record is updated too but is not counted as a place.
    EXPECT_EQ(s.messages.back(), "The file is used in 4 places.");

    EXPECT_EQ(s.undo(), "Linked a missing file");
    EXPECT_EQ(s.snapshot(), before) << "one step undoes every use";
    // A second undo finds nothing, which proves that the cuts and the layer were not recorded as
    // separate steps.
    EXPECT_EQ(s.undo(), std::nullopt);

    // A picture used by a cut and by the canvas background.
    ASSERT_TRUE(s.relink("pic", visual(R"({"id":"pic2","kind":"image","localPath":"media/pic2.jpg"})")));
    // The cut and the canvas background; the background counts as a place.
    EXPECT_EQ(s.messages.back(), "The file is used in 2 places.");
    EXPECT_EQ(s.snapshot().frame.canvas->at("image").at("id"), "pic2");
}

TEST(ProjectMedia, RelinkRefusesAStandInThatCannotPlayThere) {
    struct Case {
        const char* name;
        const char* id;
        const char* replacement;
        const char* sentence;  // empty: refused with nothing to say
    };
    // Each case fails for one reason. The clip offered for a picture is 30 s long, so only its
    // kind can be wrong, and the 7 s clip has the right kind but ends before the 8 s point that
    // the third cut reaches.
    const Case cases[] = {
        {"a picture for a clip", "clip", R"({"id":"n","kind":"image","localPath":"media/n.jpg"})",
         "The missing file is a video: pick a video to put in its place."},
        {"a clip for a picture", "pic", R"({"id":"n","kind":"video","durationSeconds":30})",
         "The missing file is a picture: pick a picture to put in its place."},
        {"a clip shorter than what the cuts play", "clip", R"({"id":"n","kind":"video","durationSeconds":7})",
         "That clip is 7.0 s long, but the project plays 8.0 s of the missing one."},
        {"media nothing uses", "gone", R"({"id":"n","kind":"image"})", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new project for each case, so no message or undo step carries over from the one
        // before.
        Project p;
        auto& s = *p.session;
        const auto before = s.snapshot();
        const auto bin = p.bin_local();
        const auto done = s.relink(c.id, visual(c.replacement));
        ASSERT_FALSE(done.has_value());
        EXPECT_EQ(done.error().sentence, c.sentence);
        EXPECT_EQ(s.snapshot(), before) << "nothing changes";
        EXPECT_EQ(p.bin_local(), bin);
        EXPECT_EQ(s.undo(), std::nullopt) << "and no step is made";
    }
}

TEST(ProjectMedia, CheckFindsARenamedFileOffTheUiThread) {
    Project p;
    auto& s = *p.session;
    // The order for background work is start, `finish` to wait for the job, then `poll` to take
    // its result into the session. Waiting first keeps the test from depending on timing. This
    // first round also shows that the stock picture, which has no local path, is not reported as
    // missing.
    s.media_work.check(s.doc.folder, s.project_media());
    s.media_work.finish();
    s.media_work.poll(s);
    EXPECT_TRUE(s.media_work.missing().empty());
    fs::rename(p.dir / "media/clip.mp4", p.dir / "media/renamed.mp4");
    s.media_work.check(s.doc.folder, s.project_media());
    s.media_work.finish();
    // The second job is done by now, but its result stays apart until `poll`, so what the
    // interface reads changes only at a known point in the frame.
    EXPECT_TRUE(s.media_work.missing().empty()) << "nothing is taken before the frame polls";
    EXPECT_TRUE(s.media_work.poll(s));
    EXPECT_EQ(s.media_work.missing(), (kavro_editor::editor::media_work::Missing{"clip"}));
    // Both rounds are counted, including the first, which found nothing missing.
    EXPECT_EQ(s.media_work.checks_done(), 2U);
}

TEST(ProjectMedia, RelinkAPickedFileOnAJob) {
    Project p;
    auto& s = *p.session;
    const auto uses = kavro_editor::editor::media_work::MediaWork::Uses{s.doc.project.items, s.doc.overlays};
    put(p.dir / "elsewhere/not-media.mp4", "not a video");
    // The file exists and has a video's extension, so the refusal has to come from reading its
    // content.
    ASSERT_TRUE(s.media_work.start_relink(s.doc.folder, "clip", p.dir / "elsewhere/not-media.mp4", uses));
    // The first read has not been taken in by a `poll` yet, so a second one is turned away and not
    // queued.
    EXPECT_FALSE(s.media_work.start_relink(s.doc.folder, "clip", p.dir / "elsewhere/not-media.mp4", uses))
        << "one read at a time";
    s.media_work.finish();
    s.media_work.poll(s);
    ASSERT_FALSE(s.messages.empty());
    EXPECT_EQ(s.messages.back(), "This video could not be read. Use an MP4 (H.264) or WebM file.");
    EXPECT_EQ(p.cut_ids()[0], "clip");
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(p.dir / "media")) ++files;
    // The two are the fixture's own clip.mp4 and pic.jpg.
    EXPECT_EQ(files, 2U) << "a file that could not be read leaves nothing in the project";
}

TEST(ProjectMedia, CopyLinkedInOnAJob) {
    // Declared before the project so that the linked file lasts as long as the session that copies
    // it.
    TempDir outside;
    put(outside / "trip.mp4", "trip bytes");
    const std::string linked = (outside / "trip.mp4").string();
    Project p(fmt::format(R"({{"id":"clip","kind":"video","source":"local","localPath":"media/clip.mp4",
        "linkedPath":"{}","durationSeconds":10}})",
                          linked));
    auto& s = *p.session;
    // The place is taken by another file: the copy gets a name of its own.
    put(p.dir / "media/clip.mp4", "someone else");
    // The bin's record links the file too.
    auto bin = s.doc.project.extra.get().at("bin").as_array();
    // `bin` is a copy of the array, so the changed record reaches the project only through the
    // `set` that follows.
    bin[0].as_object()["linkedPath"] = linked;
    json::set(s.doc.project.extra, "bin", json::Value(bin));
    EXPECT_EQ(s.linked_count(), 5U) << "three cuts, a layer and the bin record";

    // Taken after the bin was edited, so undo is expected to bring back the links and not the
    // fixture's first state.
    const auto before = s.snapshot();
    ASSERT_TRUE(s.copy_linked_in().has_value());
    EXPECT_FALSE(s.copy_linked_in().has_value()) << "one run at a time";
    s.media_work.finish();
    s.media_work.poll(s);
    // The number is of uses switched over, not of files on disk: all five come from trip.mp4 and
    // share the single copy, clip-2.mp4.
    EXPECT_EQ(s.messages.back(), "5 files copied into the project.");
    EXPECT_EQ(s.linked_count(), 0U);
    EXPECT_EQ(kavro_core::model::local_path(*s.doc.project.items[0].shot().visual), "media/clip-2.mp4");
    ASSERT_EQ(s.doc.overlays.size(), 1U);
    EXPECT_EQ(kavro_core::model::local_path(s.doc.overlays[0].visual), "media/clip-2.mp4");
    EXPECT_EQ(p.bin_local(), "media/clip-2.mp4");
    EXPECT_EQ(kavro_test::slurp(p.dir / "media/clip-2.mp4"), "trip bytes");
    // The file that already held the name must keep its content; overwriting it would damage
    // whatever else uses it.
    EXPECT_EQ(kavro_test::slurp(p.dir / "media/clip.mp4"), "someone else");
    EXPECT_EQ(s.undo(), "Copy media into the project");
    EXPECT_EQ(s.snapshot(), before);

    // A cancelled run changes nothing and says so.
    const auto now = s.snapshot();
    // The cancelled result is built by hand and given straight to the session, so the test need
    // not stop a real job at the right moment.
    kavro_media::import::CopiedIn stopped;
    stopped.cancelled = true;
    s.take_copied_in(stopped);
    EXPECT_EQ(s.snapshot(), now);
    EXPECT_EQ(s.messages.back(), "Copying stopped: nothing was changed.");
}

TEST(ProjectMedia, CopyInReportsWhatWasNotFound) {
    // Neither path leads to a file: the fixture writes media/clip.mp4, not gone.mp4, and the
    // linked path does not exist.
    Project p(R"({"id":"clip","kind":"video","localPath":"media/gone.mp4","linkedPath":"/nowhere/lost.mp4"})");
    auto& s = *p.session;
    ASSERT_TRUE(s.copy_linked_in().has_value());
    s.media_work.finish();
    s.media_work.poll(s);
    // The lost file is used by three cuts and a layer but is named once, by the last part of its
    // linked path.
    EXPECT_EQ(s.messages.back(), "0 copied; not found: lost.mp4. Use Find file\u2026 on them.");
    EXPECT_EQ(s.undo(), std::nullopt) << "nothing copied, no step";
    // The default clip has no linked path, so the call is refused at once, with no job to wait
    // for.
    Project none;
    EXPECT_EQ(none.session->copy_linked_in().error().sentence, "No media are linked from outside the project.");
}

}  // namespace
}  // namespace project_media_test
