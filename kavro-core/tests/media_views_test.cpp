/*
 * Exercises the queries and edits behind a project's media: collecting what it shows, naming and
 * searching tiles, finding missing files, relinking, favourites, and swapping linked files for
 * copies. Small builders turn JSON text into visuals, cuts and layers, which the tests put in
 * tracks and hand to media_views together with the project's kept keys. Relinking the tracks
 * returns new ones and leaves the given ones alone, while relink_bin and take_copies change the
 * kept keys in place and return how many records they touched.
 */
#include "kavro_core/media_views.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace {

using namespace kavro_core;
namespace mv = media_views;
using kavro_test::put;
using kavro_test::TempDir;

// value() throws on a record that does not read, so a slip in a test's JSON stops that test
// instead of passing on a half-filled visual.
model::Visual visual(std::string_view text) { return model::read_visual_text(text).value(); }

// The offset is the second of footage at which the cut starts to play, so the cut reaches offset +
// (end - start) in its clip. Cuts at 5 to 7 with offset 6 reach 8 s.
model::Item cut(std::string_view visual_text, double start, double end, double offset = 0) {
    model::Item c;
    c.start = start;
    c.end = end;
    auto& shot = c.edit_shot();
    shot.video_offset = offset;
    shot.visual = visual(visual_text);
    return c;
}

overlays::Overlay layer(std::string id, std::string_view visual_text, double start, double end) {
    overlays::Overlay o;
    o.id = std::move(id);
    o.start = start;
    o.end = end;
    o.visual = visual(visual_text);
    return o;
}

// Keeps the order and any repeats of the list, so comparing its result checks both sequence and
// uniqueness.
std::vector<std::string> ids_of(const std::vector<model::Visual>& list) {
    std::vector<std::string> out;
    for (const auto& v : list) out.push_back(v.id);
    return out;
}

// The 10 s length matters to the relink tests, where the cuts of this clip reach at most 8 s of
// it.
constexpr std::string_view CLIP = R"({"id":"clip","kind":"video","localPath":"media/clip.mp4","durationSeconds":10})";
constexpr std::string_view PIC = R"({"id":"pic","kind":"image","localPath":"media/pic.jpg"})";

TEST(ProjectMedia, OrderAndUniqueness) {
    // The 7 inside a pool and the text in place of a pool list are there to be skipped without
    // spoiling the entries around them.
    auto extra = json::Kept(json::parse(R"({
        "candidatesByPart":[[{"id":"part1","kind":"image"}]],
        "candidatesByPhrase":[[{"id":"pic","kind":"image"},{"id":"phrase1","kind":"image"},7]],
        "candidatesByItem":"not a list"})")
                                .value()
                                .as_object());
    // The bare item shows nothing and must add no entry. The picture turns up three times in all,
    // on a cut, on a layer and in a phrase pool, and is listed once.
    lists::List<model::Item> items({cut(PIC, 0, 2), model::Item{}, cut(CLIP, 2, 4)});
    lists::List<overlays::Overlay> layers({
        layer("o1", PIC, 0, 1),
        layer("o2", R"({"id":"chart1","kind":"image","graphic":{"kind":"chart"}})", 0, 1),
        layer("o3", R"({"id":"own-layer","kind":"image"})", 0, 1),
    });
    // The layer's own picture comes last, after both kinds of pool, although layers are part of
    // the edit just as cuts are.
    const auto media = mv::project_media(items, mv::pools(extra), layers);
    EXPECT_EQ(ids_of(media), (std::vector<std::string>{"pic", "clip", "phrase1", "part1", "own-layer"}))
        << "cuts first, a picture on a cut and a layer once at the cut's place, phrase pools before part pools, "
           "no chart layer";
}

TEST(ProjectMedia, TileNamesAndSearch) {
    struct Case {
        std::string_view visual;
        std::string name;
    };
    // For stock media the name is the site, then the creator, with the trimmed query standing in
    // when there is no creator, and the site alone when there is neither. Own files and drawn
    // graphics show their creatorName without a site in front, and an own file without one reads
    // "Your file".
    const Case names[] = {
        {R"({"id":"a","kind":"image","source":"pexels","creatorName":"Ana"})", "Pexels \u00b7 Ana"},
        {R"({"id":"a","kind":"image","source":"pixabay","query":" sea "})", "Pixabay \u00b7 sea"},
        {R"({"id":"a","kind":"image","source":"archive"})", "Internet Archive"},
        {R"({"id":"a","kind":"video","source":"local","localPath":"media/a.mp4"})", "Your file"},
        {R"({"id":"a","kind":"video","localPath":"media/a.mp4","creatorName":"trip.mp4"})", "trip.mp4"},
        {R"({"id":"a","kind":"image","graphic":{"kind":"shape"},"creatorName":"Star"})", "Star"},
    };
    for (const auto& c : names) {
        SCOPED_TRACE(c.visual);
        EXPECT_EQ(mv::tile_name(visual(c.visual)), c.name);
    }

    // In "both" the two search words sit in different members, ana in creatorName and sea in
    // title, so a search limited to one member would miss it. "first" has ana alone.
    const std::vector<model::Visual> list = {
        visual(R"({"id":"both","kind":"image","source":"pexels","creatorName":"Ana","title":"Blue Sea at dawn"})"),
        visual(R"({"id":"first","kind":"image","source":"pexels","creatorName":"Ana","title":"Forest"})"),
        visual(R"({"id":"clip","kind":"video","source":"pexels","creatorName":"Bo","title":"Sea waves"})"),
        visual(R"({"id":"umlaut","kind":"image","localPath":"m/x.jpg","creatorName":"ÉTÉ.jpg"})"),
    };
    struct Search {
        mv::KindFilter kind;
        std::string_view text;
        std::vector<std::string> kept;
    };
    // The text is split at blanks and a visual must match all the words, in whatever order. Letter
    // case is ignored beyond ASCII too, as été finds ÉTÉ.jpg. An empty text keeps everything the
    // kind filter lets through.
    const Search searches[] = {
        {mv::KindFilter::All, "", {"both", "first", "clip", "umlaut"}},
        {mv::KindFilter::All, "  sea   ana ", {"both"}},
        {mv::KindFilter::All, "ana sea", {"both"}},
        {mv::KindFilter::All, "sea", {"both", "clip"}},
        {mv::KindFilter::Pictures, "sea", {"both"}},
        {mv::KindFilter::Clips, "", {"clip"}},
        {mv::KindFilter::All, "été", {"umlaut"}},
        {mv::KindFilter::All, "nothing", {}},
    };
    for (const auto& s : searches) {
        SCOPED_TRACE(s.text);
        EXPECT_EQ(ids_of(mv::filtered(list, s.kind, s.text)), s.kept);
    }
}

TEST(ProjectMedia, MissingFiles) {
    const TempDir dir;
    put(dir / "media/here.mp4", "x");
    // A folder carrying a clip's name exists on disk, so a test for mere existence would wrongly
    // count it as present.
    std::filesystem::create_directories(dir / "media/folder.mp4");
    put(dir / "outside/linked.mp4", "x");
    const std::string linked = (dir / "outside/linked.mp4").string();
    struct Case {
        std::string name;
        std::string visual;
        bool missing;
    };
    // A visual with no localPath is not missing, since there is no file to look for. With a
    // linkedPath, the file it points to is enough: media/e.mp4 was not created here, yet that row
    // is not missing.
    const std::vector<Case> cases = {
        {"a stock picture names no file", R"({"id":"s","kind":"image","source":"pexels"})", false},
        {"a kept file", R"({"id":"a","kind":"video","localPath":"media/here.mp4"})", false},
        {"a renamed file", R"({"id":"b","kind":"video","localPath":"media/gone.mp4"})", true},
        {"a folder in the file's place", R"({"id":"c","kind":"video","localPath":"media/folder.mp4"})", true},
        {"a path that leaves the project", R"({"id":"d","kind":"video","localPath":"../outside/linked.mp4"})", true},
        {"a linked file not copied in yet",
         fmt::format(R"({{"id":"e","kind":"video","localPath":"media/e.mp4","linkedPath":"{}"}})", linked), false},
        {"a linked file that went",
         fmt::format(R"({{"id":"f","kind":"video","localPath":"media/f.mp4","linkedPath":"{}"}})",
                     (dir / "outside/moved.mp4").string()),
         true},
    };
    std::vector<model::Visual> all;
    std::set<std::string, std::less<>> expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto v = visual(c.visual);
        EXPECT_EQ(mv::is_missing(dir.path(), v), c.missing);
        all.push_back(v);
        all.push_back(v);  // twice: looked at once, listed once
        // The expected set is filled from the same table, which keeps the check of one visual and
        // the check of the whole list in step when a row is added.
        if (c.missing) expected.insert(v.id);
    }
    EXPECT_EQ(mv::missing_ids(dir.path(), all), expected);
}

// A project where a clip is shown by two cuts and a layer, and a picture by a cut and the canvas background.
struct Uses {
    // The clip's cuts reach 1 + 3 = 4 s and 6 + 2 = 8 s. The larger figure is the footage a
    // replacement is measured against.
    lists::List<model::Item> items{std::vector<model::Item>{
        cut(CLIP, 0, 3, 1),                  // plays 1 … 4 s of the clip
        cut(PIC, 3, 5), cut(CLIP, 5, 7, 6),  // plays 6 … 8 s
    }};
    lists::List<overlays::Overlay> layers{std::vector<overlays::Overlay>{layer("o1", CLIP, 0, 1)}};
};

TEST(Relink, EveryUseAndOnlyThoseUses) {
    const Uses u;
    // The replacement carries a kept key named replaced, which must not travel into the project.
    // Its 12 s cover everything played, so the offsets can stay.
    auto replacement =
        visual(R"({"id":"new","kind":"video","localPath":"media/new.mp4","durationSeconds":12,"replaced":true})");
    const auto relinked = mv::relink_everywhere(u.items, u.layers, "clip", replacement);
    ASSERT_TRUE(relinked);
    // Two cuts and one layer show the clip.
    EXPECT_EQ(relinked->places, 3U);
    EXPECT_EQ(relinked->items[0].shot().visual->id, "new");
    EXPECT_FALSE(relinked->items[0].shot().visual->extra.contains("replaced"));
    EXPECT_EQ(relinked->items[0].shot().video_offset, 1);
    EXPECT_EQ(relinked->items[2].shot().video_offset, 6);
    EXPECT_EQ(relinked->overlays[0].visual.id, "new");
    EXPECT_TRUE(relinked->items.shares(1, u.items, 1)) << "a cut of other media is not copied";
    EXPECT_EQ(u.items[0].shot().visual->id, "clip") << "the tracks given are left as they were";

    // With no use of the id there is nothing to change, and the answer is empty rather than an
    // untouched copy of the tracks.
    EXPECT_FALSE(mv::relink_everywhere(u.items, u.layers, "unknown", replacement));

    // A clip long enough but shorter than the old one keeps every cut inside it.
    const auto shorter =
        mv::relink_everywhere(u.items, u.layers, "clip", visual(R"({"id":"n2","kind":"video","durationSeconds":7.5})"));
    // A 7.5 s clip is accepted here, while refusal turns down 7.9 s for the same uses. Relinking
    // does not enforce the length itself, so code that wants the limit has to ask refusal first.
    ASSERT_TRUE(shorter);
    // The cut lasts 2 s, so its latest start in the new clip is 7.5 - 2 = 5.5. Its length on the
    // timeline is kept and its offset gives way.
    EXPECT_EQ(shorter->items[2].shot().video_offset, 5.5) << "8 s reached in a 7.5 s clip: the cut starts earlier";
}

TEST(Relink, RefusesAnotherKindOrAShorterClip) {
    const Uses u;
    struct Case {
        std::string name;
        std::string id;
        std::string replacement;
        std::optional<std::string> sentence;
    };
    // An empty answer means the replacement may be used. The kind has to match, and the length
    // limit is inclusive: 8 s passes for 8 s played and 7.9 s does not. An id that nothing uses is
    // not refused, whatever is offered.
    const std::vector<Case> cases = {
        {"a picture for a clip", "clip", R"({"id":"n","kind":"image"})",
         "The missing file is a video: pick a video to put in its place."},
        {"a clip for a picture", "pic", R"({"id":"n","kind":"video","durationSeconds":9})",
         "The missing file is a picture: pick a picture to put in its place."},
        {"a clip shorter than what is played", "clip", R"({"id":"n","kind":"video","durationSeconds":7.9})",
         "That clip is 7.9 s long, but the project plays 8.0 s of the missing one."},
        {"a clip just as long as what is played", "clip", R"({"id":"n","kind":"video","durationSeconds":8})",
         std::nullopt},
        {"a picture for a picture", "pic", R"({"id":"n","kind":"image"})", std::nullopt},
        {"media nothing uses", "other", R"({"id":"n","kind":"image"})", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mv::refusal(u.items, u.layers, c.id, visual(c.replacement)), c.sentence);
    }
    // The furthest second reached counts, not the sum of what the cuts play, which would be 3 + 2
    // before the layer. A picture plays no footage and gives 0.
    EXPECT_EQ(mv::footage_used(u.items, u.layers, "clip"), 8);
    EXPECT_EQ(mv::footage_used(u.items, u.layers, "pic"), 0);
}

TEST(Relink, CanvasAndBin) {
    const auto canvas = json::parse(R"({"background":"image","image":{"id":"pic","kind":"image"}})").value();
    const auto picture = visual(R"({"id":"n","kind":"image","localPath":"media/n.jpg"})");
    const auto relinked = mv::relink_canvas(canvas, "pic", picture);
    ASSERT_TRUE(relinked);
    EXPECT_EQ(relinked->at("image").at("id"), "n");
    EXPECT_FALSE(mv::relink_canvas(canvas, "pic", visual(R"({"id":"n","kind":"video"})")))
        << "a clip leaves a background picture alone";
    // An id other than the stored image's, or no canvas at all, also gives an empty answer, which
    // tells a caller that nothing needs saving.
    EXPECT_FALSE(mv::relink_canvas(canvas, "other", picture));
    EXPECT_FALSE(mv::relink_canvas(std::nullopt, "pic", picture));

    // The first record has a bin member of its own inside the bin list. It belongs to the bin
    // rather than to the visual, so it has to outlive the exchange. The 3 is not a record and is
    // passed over.
    auto extra = json::Kept(json::parse(R"({"bin":[{"id":"pic","kind":"image","localPath":"media/pic.jpg",
                                                     "bin":{"addedAt":5}},{"id":"keep","kind":"image"}, 3]})")
                                .value()
                                .as_object());
    EXPECT_EQ(mv::relink_bin(extra, "pic", picture), 1U);
    const auto& bin = extra.get().at("bin").as_array();
    EXPECT_EQ(bin[0].at("localPath"), "media/n.jpg");
    EXPECT_EQ(bin[0].at("bin").at("addedAt"), 5) << "the bin's own facts stay";
    EXPECT_EQ(bin[1].at("id"), "keep");
    json::Kept empty;
    EXPECT_EQ(mv::relink_bin(empty, "pic", picture), 0U);
    // Looking for the id must not leave an empty bin behind in a project that had none.
    EXPECT_FALSE(empty.contains("bin"));
}

TEST(ProjectMedia, ProcessedSounds) {
    const auto clip = [](std::string id, std::string url, std::string title, bool separated) {
        music::MusicClip c;
        c.id = std::move(id);
        c.start = 2;
        c.end = 5.5;
        c.track.source = "file";
        c.track.url = std::move(url);
        c.track.title = std::move(title);
        if (separated) c.extra.emplace("separatedFrom", "cut-1");
        return c;
    };
    // The first two clips share a file and differ in title, while the third has a voiceover title
    // on an mp3 file. Both traits are needed for "Recording". The fourth counts because of its
    // separatedFrom key.
    const lists::List<music::MusicClip> music({
        clip("a", "media/music-12.wav", "Voiceover 3", false),
        clip("b", "media/music-12.wav", "Voice 3", false),
        clip("c", "media/song.mp3", "Voiceover 4", false),
        clip("d", "media/x.wav", "Speech of cut 1", true),
    });
    // The last two figures are the start and the length, 5.5 - 2 = 3.5, not the end.
    EXPECT_EQ(mv::processed_sounds(music),
              (std::vector<mv::ProcessedSound>{{"a", "Voiceover 3", "Recording", 2, 3.5},
                                               {"d", "Speech of cut 1", "Separated sound", 2, 3.5}}));
}

TEST(Favourites, ToggleAndLimit) {
    const auto stock = visual(R"({"id":"p1","kind":"image","source":"pexels","vision":{"x":1}})");
    const auto own = visual(R"({"id":"o","kind":"image","localPath":"media/o.jpg"})");
    auto once = mv::toggle_favourite({}, stock);
    ASSERT_TRUE(once);
    ASSERT_EQ(once->size(), 1U);
    // The vision data is dropped before storing, so a favourite stays a plain description of the
    // visual.
    EXPECT_FALSE(once->at(0).as_object().contains("vision"));
    const auto twice = mv::toggle_favourite(*once, stock);
    ASSERT_TRUE(twice);
    EXPECT_TRUE(twice->empty()) << "a second star takes it off";
    EXPECT_FALSE(mv::toggle_favourite({}, own)) << "own files are never favourites";

    json::Array full;
    for (std::size_t k = 0; k < mv::MAX_FAVOURITES; ++k) {
        // The ids differ, so the list is full of distinct entries and the new visual cannot be
        // taken for one already starred.
        full.push_back(json::Value(json::Object{{"id", fmt::format("f{}", k)}, {"kind", "image"}}));
    }
    EXPECT_FALSE(mv::toggle_favourite(full, stock));
    // The list now has one element more than the limit, but the 7 is no visual and is dropped,
    // which leaves exactly the limit.
    full.push_back(7);
    EXPECT_EQ(mv::sanitize_favourites(full).size(), mv::MAX_FAVOURITES);
}

TEST(LinkedMedia, CountDocumentAndCopiesTaken) {
    const std::string a = R"({"id":"a","kind":"video","localPath":"media/a.mp4","linkedPath":"/x/a.mp4"})";
    lists::List<model::Item> items({cut(a, 0, 1), cut(a, 1, 2), cut(PIC, 2, 3)});
    lists::List<overlays::Overlay> layers({layer("o", a, 0, 1)});
    // The same linked file appears in the bin and in another timeline, next to a second linked
    // file and a key that has nothing to do with media.
    auto extra = json::Kept(json::parse(R"({"bin":[{"id":"a","linkedPath":"/x/a.mp4","localPath":"media/a.mp4"},
                                                   {"id":"b","linkedPath":"/x/b.mp4","localPath":"media/b.mp4"}],
                                            "timelines":[{"data":{"items":[{"visual":{"id":"a","kind":"video",
                                                "linkedPath":"/x/a.mp4","localPath":"media/a.mp4"}}]}}],
                                            "other":1})")
                                .value()
                                .as_object());
    // The cut stored under timelines is not part of this number, though take_copies does reach it
    // further down.
    EXPECT_EQ(mv::linked_count(items, layers, extra), 5U) << "two cuts, a layer and two bin records";
    const auto doc = mv::linked_document(items, layers, extra);
    EXPECT_EQ(doc.at("items").as_array().size(), 2U) << "only the linked cuts";
    EXPECT_EQ(doc.at("overlays").as_array().size(), 1U);
    EXPECT_TRUE(doc.as_object().contains("timelines"));
    EXPECT_FALSE(doc.as_object().contains("other"));

    // The three paths are the linked file, the localPath held so far and the localPath of the
    // copy. The last two differ here, so the test can see that the record takes the new name.
    const std::vector<mv::CopiedFile> copied = {{"/x/a.mp4", "media/a.mp4", "media/a-2.mp4"}};
    // This is a copy of the visual, so the cut in the track keeps its link.
    auto v = *items[0].shot().visual;
    EXPECT_TRUE(mv::take_copy(v, copied));
    EXPECT_EQ(model::local_path(v), "media/a-2.mp4");
    // Dropping linkedPath is what ends the link. With it left in place, the record would go on
    // being counted as linked.
    EXPECT_FALSE(model::linked_path(v));
    auto pic = *items[2].shot().visual;
    EXPECT_FALSE(mv::take_copy(pic, copied));
    EXPECT_EQ(mv::take_copies(extra, copied), 2U) << "the bin record of a and the other timeline's cut";
    // Passing empty tracks leaves the bin alone to be counted.
    EXPECT_EQ(mv::linked_count({}, {}, extra), 1U) << "b was not copied and stays linked";
    EXPECT_EQ(extra.get().at("timelines").at(0).at("data").at("items").at(0).at("visual").at("localPath"),
              "media/a-2.mp4");
}

}  // namespace
