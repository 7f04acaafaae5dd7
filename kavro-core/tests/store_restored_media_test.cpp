#include "store_test_util.h"

#include "kavro_core/media_files.h"
#include "kavro_core/store/restored_media.h"
#include "kavro_core/validate.h"

#include <filesystem>

namespace {

using namespace store_test;
using kavro_test::put;
using kavro_test::slurp;
namespace fs = std::filesystem;
namespace rm = kavro_core::store::restored_media;

// An own project "owls" whose two cuts show files of its folder and a third a file linked from elsewhere.
json::Value owls_document(const fs::path& linked) {
    json::Object doc = store::empty_own_project("owls", "Night owls", t0(), "16:9");
    json::Array items;
    const auto cut = [&](int i, std::string_view key, std::string_view path) {
        items.push_back(*json::parse(fmt::format(
            R"({{"index":{0},"start":{1},"end":{2},"phraseIndex":0,"visual":{{"id":"v{0}","kind":"video","pexelsId":0,"sourceUrl":"",)"
            R"("source":"local","{3}":"{4}"}},"videoOffset":0,"motion":{{"zoomFrom":1,"zoomTo":1,"panX":0,"panY":0}},)"
            R"("keyword":""}})",
            i, 2 * i, 2 * i + 2, key, path)));
    };
    cut(0, "localPath", "media/own/owl.mp4");
    cut(1, "localPath", "media/own/moon.mp4");
    cut(2, "linkedPath", linked.string());
    doc["items"] = std::move(items);
    doc["duration"] = 6;
    return json::Value(std::move(doc));
}

// A project restored beside or away from its other copy takes that copy's files, never the copy's own document or
// history, and names what no copy holds; a file it already has is kept.
TEST(RestoredMedia, TakesTheFilesOfAnotherCopyHereAndNamesWhatIsMissing) {
    Fixture f;
    kavro_test::TempDir other_root;
    const fs::path other = other_root.path() / "owls";
    put(other / "project.json", "{\"theirs\":true}");
    put(other / "history" / "index.json", "[]");
    put(other / "media" / "own" / "owl.mp4", "owl bytes");
    put(other / "voiceover.wav", "voice bytes");
    const fs::path linked = other_root.path() / "elsewhere" / "tree.mp4";

    {
        auto v = kavro_core::validate::validate(owls_document(linked));
        ASSERT_TRUE(v) << v.error().message;
        for (const auto& rep : v->repairs) ADD_FAILURE() << static_cast<int>(rep);
    }
    auto r = f.store.restore_from_account(owls_document(linked));
    ASSERT_TRUE(r) << r.error().message;
    const fs::path folder = f.root / r->id;
    const std::vector<fs::path> places{other_root.path()};

    auto brought = rm::bring_in(folder, "owls", places);
    EXPECT_EQ(brought.linked, 2u);
    EXPECT_EQ(slurp(folder / "media" / "own" / "owl.mp4"), "owl bytes");
    EXPECT_EQ(slurp(folder / "voiceover.wav"), "voice bytes");
    EXPECT_FALSE(fs::exists(folder / "history")) << "the other copy's history is its own";
    EXPECT_NE(slurp(folder / "project.json"), "{\"theirs\":true}");
    EXPECT_EQ(brought.missing, (std::vector<std::string>{"moon.mp4", "tree.mp4"}));
    EXPECT_FALSE(brought.voice_missing) << "an own-footage project plays no voiceover";
    EXPECT_EQ(rm::restored_words("Night owls", false, brought),
              "\u201cNight owls\u201d is back on this computer. 2 of its files aren\u2019t on this computer "
              "(moon.mp4 and tree.mp4): relink them in the editor\u2019s media.");

    // Once the linked file is back where it was, only the one inside the project is missing; nothing is linked twice.
    put(linked, "tree bytes");
    brought = rm::bring_in(folder, "owls", places);
    EXPECT_EQ(brought.linked, 0u);
    EXPECT_EQ(brought.missing, std::vector<std::string>{"moon.mp4"});

    // Restored again here as a copy: the files come from the first restore, beside it in the same folder.
    put(folder / "media" / "own" / "moon.mp4", "moon bytes");
    auto copy = f.store.restore_from_account(owls_document(linked), store::RestoreAs::Copy);
    ASSERT_TRUE(copy);
    ASSERT_TRUE(copy->new_id);
    const std::vector<fs::path> here{f.root};
    const auto again = rm::bring_in(f.root / copy->id, "owls", here);
    EXPECT_TRUE(again.missing.empty());
    EXPECT_EQ(slurp(f.root / copy->id / "media" / "own" / "moon.mp4"), "moon bytes");
    EXPECT_EQ(rm::restored_words(copy->name, true, again),
              "\u201cNight owls (copy)\u201d is back as a copy: the one already here stays as it is.");
}

// A script video as the assistant makes it: its cuts show stock clips kept in "media/stock", and it plays a voiceover.
// Two cuts show clips by one maker; the last cut shows the first cut's clip again.
json::Value script_video() {
    json::Object doc = project(Doc("owls").name("Night owls").cuts(0)).get_object();
    json::Array items;
    const char* makers[] = {"Ada", "Ada", "Bo", "Cy", "Di", "Ada"};
    for (int i = 0; i < 6; ++i) {
        const int clip = i == 5 ? 0 : i;
        items.push_back(*json::parse(fmt::format(
            R"({{"index":{0},"start":{1},"end":{2},"phraseIndex":0,"visual":{{"id":"stock-{3}","kind":"video",)"
            R"("pexelsId":{3},"sourceUrl":"https://www.pexels.com/video/{3}/","source":"pexels","creatorName":"{4}",)"
            R"("clip":{{"files":[{{"url":"https://videos.pexels.com/{3}-hd.mp4","width":1920,"height":1080}}]}}}},)"
            R"("videoOffset":0,"motion":{{"zoomFrom":1,"zoomTo":1,"panX":0,"panY":0}},"keyword":""}})",
            i, 2 * i, 2 * i + 2, clip, makers[i])));
    }
    doc["items"] = std::move(items);
    doc["duration"] = 12;
    return json::Value(std::move(doc));
}

// Restored where no other copy holds its files, a script video names the stock clips it lacks and its voiceover;
// what another copy holds comes in and is named no more.
TEST(RestoredMedia, AScriptVideoNamesTheStockClipsAndTheVoiceoverItLacks) {
    Fixture f;
    auto r = f.store.restore_from_account(script_video());
    ASSERT_TRUE(r) << r.error().message;
    const fs::path folder = f.root / r->id;
    kavro_test::TempDir other_root;
    const std::vector<fs::path> places{other_root.path()};

    auto brought = rm::bring_in(folder, "owls", places);
    EXPECT_EQ(brought.missing, (std::vector<std::string>{"Pexels \u00b7 Ada", "Pexels \u00b7 Ada", "Pexels \u00b7 Bo",
                                                         "Pexels \u00b7 Cy", "Pexels \u00b7 Di"}));
    EXPECT_TRUE(brought.voice_missing);
    EXPECT_EQ(rm::restored_words("Night owls", false, brought),
              "\u201cNight owls\u201d is back on this computer. 5 of its files aren\u2019t on this computer "
              "(Pexels \u00b7 Ada, Pexels \u00b7 Bo, Pexels \u00b7 Cy and 1 more): relink them in the editor\u2019s "
              "media. Its voiceover isn\u2019t here either, so the video plays without it.");

    // The other copy holds the voiceover and the kept copies of two clips.
    const fs::path other = other_root.path() / "owls";
    put(other / "voiceover.wav", "voice bytes");
    for (const char* url : {"https://videos.pexels.com/0-hd.mp4", "https://videos.pexels.com/2-hd.mp4"}) {
        put(other / "media" / "stock" / *kavro_core::media_files::media_key(url), "clip bytes");
    }
    brought = rm::bring_in(folder, "owls", places);
    EXPECT_EQ(brought.missing, (std::vector<std::string>{"Pexels \u00b7 Ada", "Pexels \u00b7 Cy", "Pexels \u00b7 Di"}));
    EXPECT_FALSE(brought.voice_missing);
    EXPECT_EQ(slurp(folder / "voiceover.wav"), "voice bytes");

    // With every clip here, only the voiceover is said.
    rm::Brought voice_only;
    voice_only.voice_missing = true;
    EXPECT_EQ(
        rm::restored_words("Night owls", false, voice_only),
        "\u201cNight owls\u201d is back on this computer. Its voiceover isn\u2019t on this computer, so the video "
        "plays without it.");
}

TEST(RestoredMedia, ManyMissingFilesAreCountedAndAnUnsafeIdLooksNowhere) {
    Fixture f;
    rm::Brought five{0, {"a.mp4", "b.mp4", "c.mp4", "d.mp4", "e.mp4"}};
    EXPECT_EQ(rm::restored_words("Trip", false, five),
              "\u201cTrip\u201d is back on this computer. 5 of its files aren\u2019t on this computer "
              "(a.mp4, b.mp4, c.mp4 and 2 more): relink them in the editor\u2019s media.");
    rm::Brought one{0, {"a.mp4"}};
    EXPECT_EQ(rm::restored_words("Trip", false, one),
              "\u201cTrip\u201d is back on this computer. 1 of its files isn\u2019t on this computer (a.mp4): relink "
              "it in the editor\u2019s media.");
    kavro_test::TempDir other;
    put(other.path() / "secret.txt", "x");
    auto r = f.store.restore_from_account(owls_document("/nowhere/tree.mp4"));
    ASSERT_TRUE(r) << r.error().message;
    const std::vector<fs::path> places{other.path() / "sub"};
    for (const char* id : {"..", ".", "", "a/../.."}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(rm::bring_in(f.root / r->id, id, places).linked, 0u);
    }
    EXPECT_FALSE(fs::exists(f.root / r->id / "secret.txt"));
}

}  // namespace
