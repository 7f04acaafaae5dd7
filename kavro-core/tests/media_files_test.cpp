/*
 * Checks how visuals and music are resolved to files on disk, and how web addresses become the
 * names of copies kept in a project. Temporary folders are filled step by step, and the same
 * lookup is repeated after a file appears, so the order of writes and lookups matters. The key
 * made from an address names a file under media/stock, and the lookups for visuals and thumbnails
 * must arrive at that same name. Paths that leave the project, wrong kinds of file and malformed
 * addresses must give an empty result.
 */
#include "kavro_core/media_files.h"

#include "support/temp_dir.h"

#include "kavro_core/model.h"
#include "kavro_os/fs.h"
#include "kavro_test/paths.h"

#include <gtest/gtest.h>

namespace {

using namespace kavro_core;
using kavro_test::put;
using kavro_test::TempDir;

// The walk goes through items, overlays and bin, then into each timeline's data, which may hold
// timelines of its own; that yields a, b, c, d, e. Entries of the wrong type are passed over.
// Having the linkedPath key is what counts, so e is found although its path is empty.
TEST(LinkedVisuals, FindsLinkedVisualsInDocumentOrderThroughTimelines) {
    auto doc = *json::parse(R"({
        "items":[{"visual":{"id":"a","linkedPath":"/x"}},{"visual":{"id":"no"}},{"visual":null},3],
        "overlays":[{"visual":{"id":"b","linkedPath":"/y"}}],
        "bin":[{"id":"c","linkedPath":"/z"},{"id":"no"}],
        "timelines":[{"data":{"items":[{"visual":{"id":"d","linkedPath":"/w"}}],
                              "timelines":[{"data":{"bin":[{"id":"e","linkedPath":""}]}}]}},{"data":5},7]})");
    std::vector<json::Object*> found;
    media_files::linked_visuals_mut(doc, found);
    std::string ids;
    for (auto* o : found) ids += std::string(json::str_of(*o, "id").value_or("?"));
    EXPECT_EQ(ids, "abcde");
    // The pointers reach into the document.
    (*found[0])["linkedPath"] = "/changed";
    EXPECT_EQ(doc.at("items").at(0).at("visual").at("linkedPath"), "/changed");
    std::vector<json::Object*> none;
    // A root that is not an object has no visuals to look through, so the output vector stays
    // empty.
    json::Value not_object = json::Array();
    media_files::linked_visuals_mut(not_object, none);
    EXPECT_TRUE(none.empty());
}

// The extension is matched in any case, so .MOV passes. The folder named like a video shows that
// the name alone is not enough: the path must lead to a file.
TEST(LinkedFile, NeedsAnAbsolutePathToAnExistingPictureOrVideo) {
    TempDir dir;
    put(dir / "clip.MOV", "m");
    put(dir / "notes.txt", "t");
    std::filesystem::create_directories(dir / "folder.mp4");
    auto visual = [](std::string path) {
        model::Visual v;
        v.id = "v";
        v.kind = "video";
        v.extra["linkedPath"] = path;
        return v;
    };
    EXPECT_EQ(media_files::linked_file(visual((dir / "clip.MOV").native())), dir / "clip.MOV");
    EXPECT_FALSE(media_files::linked_file(visual((dir / "notes.txt").native())));
    EXPECT_FALSE(media_files::linked_file(visual((dir / "missing.mp4").native())));
    EXPECT_FALSE(media_files::linked_file(visual((dir / "folder.mp4").native())));
    // A file of this name exists in the temporary folder, but a relative path is refused and not
    // resolved against some folder.
    EXPECT_FALSE(media_files::linked_file(visual("clip.MOV")));
    EXPECT_FALSE(media_files::linked_file(model::Visual{}));
}

TEST(LocalFile, LocalPathInsideTheProjectThenTheLinkedFile) {
    TempDir dir;
    std::filesystem::create_directories(dir / "media");
    put(dir / "media" / "a.mp4", "a");
    // This file stands beside the project folder and really exists. The paths that climb out to it
    // are therefore refused for where they lead, not because nothing is there.
    put(dir / "outside.mp4", "o");
    put(dir / "linked.mp4", "l");
    auto visual = [&](std::string local, bool linked) {
        model::Visual v;
        v.id = "v";
        v.kind = "video";
        v.extra["localPath"] = local;
        if (linked) v.extra["linkedPath"] = (dir / "linked.mp4").native();
        return v;
    };
    const std::filesystem::path project = dir / "project";
    std::filesystem::create_directories(project / "media");
    put(project / "media" / "a.mp4", "a");
    struct Case {
        std::string local;
        bool linked;
        std::optional<std::filesystem::path> found;
    };
    // A usable local path wins over the link, and the link is used when the local file is missing.
    // From the project, both ../outside.mp4 and media/../../outside.mp4 lead to the existing file
    // one level up. A folder or an empty path names no file.
    const Case cases[] = {
        {"media/a.mp4", false, project / "media" / "a.mp4"},
        {"media/a.mp4", true, project / "media" / "a.mp4"},
        {"media/b.mp4", true, dir / "linked.mp4"},
        {"../outside.mp4", false, std::nullopt},
        {"media/../../outside.mp4", false, std::nullopt},
        {(dir / "outside.mp4").native(), false, std::nullopt},
        {"media", false, std::nullopt},
        {"", false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.local);
        EXPECT_EQ(media_files::local_file(project, visual(c.local, c.linked)), c.found);
    }
    // A stock clip or picture whose rendition the chat video run kept in the project is shown from that copy.
    model::Visual clip;
    clip.id = "c";
    clip.kind = "video";
    // This clip has a web address for its video but no local or linked path, so it resolves to
    // nothing until a copy is kept.
    clip.extra = json::parse(R"({"clip":{"files":[{"url":"https://127.0.0.1:9/media/clip-1.mp4","mimeType":)"
                             R"("video/mp4","width":1280,"height":720,"quality":"hd"}]}})")
                     ->as_object();
    model::Visual photo;
    photo.id = "p";
    photo.kind = "image";
    // The photo also names a local file. That file is shown at first, but the copy kept under the
    // image's address takes over as soon as it exists.
    photo.extra =
        json::parse(R"({"imageUrl":"https://127.0.0.1:9/media/photo-1.jpg","localPath":"media/a.mp4"})")->as_object();
    EXPECT_EQ(media_files::local_file(project, photo), project / "media" / "a.mp4") << "nothing kept yet";
    EXPECT_FALSE(media_files::local_file(project, clip));
    std::filesystem::create_directories(project / "media" / "stock");
    // Writes the copy under the same key the lookup computes from the address. The key is used
    // unchecked, which holds for the two full https addresses passed in.
    const auto kept = [&](std::string_view url) {
        const auto p = project / "media" / "stock" / *media_files::media_key(url);
        put(p, "k");
        return p;
    };
    // Each copy is made before it is looked for (the two sides of a comparison are evaluated in no set order).
    const auto kept_clip = kept("https://127.0.0.1:9/media/clip-1.mp4");
    EXPECT_EQ(media_files::local_file(project, clip), kept_clip);
    const auto kept_photo = kept("https://127.0.0.1:9/media/photo-1.jpg");
    EXPECT_EQ(media_files::local_file(project, photo), kept_photo);
    // Only the source "file" treats the track as a path in the project. The same track under
    // another source gives nothing, and a path that leaves the project is refused as it is for
    // visuals.
    EXPECT_EQ(media_files::music_file(project, "file", "media/a.mp4"), project / "media" / "a.mp4");
    EXPECT_FALSE(media_files::music_file(project, "jamendo", "media/a.mp4"));
    EXPECT_FALSE(media_files::music_file(project, "file", "../outside.mp4"));
}

}  // namespace

// The kept name of a web address: its SHA-256 (as `sha256sum` gives it) and the extension of its last path part
// when it is one the program keeps, read past a query and a fragment, in any case; anything else keeps "bin".
TEST(MediaKey, NamesAWebAddressByItsDigestAndItsKeptExtension) {
    struct Case {
        const char* url;
        std::optional<std::string> key;
    };
    // The first address ends in a query and a fragment, yet a.MP4 is found and its extension
    // written in small letters. A sound file or an address without a path gets "bin". A relative
    // path, another scheme or a missing host gives no key.
    const Case cases[] = {
        {"https://cdn.example.org/clips/a.MP4?token=1#t",
         "faa3e7ce39e3818d7ba72b1e82e6d3bfa310d0d130d6eaf2bdcbd78b7027cecd.mp4"},
        {"http://example.org/photo.jpg", "b2e020f85ee6d3466b77d5a90e58533b352bf03004fb480231361fd4e8ef3538.jpg"},
        {"https://example.org/song.mp3", "00616a37cbc636a233ff5ea73835569033c5b46dbe54bb986b2fbf1a4e98c5a0.bin"},
        {"https://example.org", "50d7a905e3046b88638362cc34a31a1ae534766ca55e3aa397951efe653b062b.bin"},
        {"media/music-0123456789ab.wav", std::nullopt},
        {"ftp://example.org/a.mp4", std::nullopt},
        {"https:///a.mp4", std::nullopt},
        {"https://", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(media_files::media_key(c.url), c.key) << c.url;
}

namespace {

// A web still a link's page gave is kept under its address's digest and its own extension, and its tile's picture
// is that kept file, never the web: a still whose file is missing shows nothing.
TEST(WebStill, KeptUnderItsKeyAndShownFromTheProject) {
    // The name must be exactly 64 hexadecimal digits in small letters, so the cases with 63 digits
    // or with capitals are refused.
    const std::string hex(64, 'a');
    struct Case {
        std::string text;
        std::optional<std::string_view> ext;
    };
    // Besides the digest, the extension is checked: gif is not accepted, and neither is a second
    // extension after the first.
    const Case cases[] = {
        {"kavro-media://web/" + hex + ".jpg", "jpg"},
        {"kavro-media://web/" + hex + ".jpeg", "jpeg"},
        {"kavro-media://web/" + hex + ".webp", "webp"},
        {"kavro-media://web/" + hex.substr(1) + ".jpg", std::nullopt},
        {"kavro-media://web/" + std::string(64, 'A') + ".jpg", std::nullopt},
        {"kavro-media://web/" + hex + ".gif", std::nullopt},
        {"kavro-media://web/" + hex + ".jpg.png", std::nullopt},
        {"kavro-media://web/", std::nullopt},
        {"https://example.org/" + hex + ".jpg", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(media_files::web_still_ext(c.text), c.ext);
        const auto key = media_files::media_key(c.text);
        if (c.ext) {
            ASSERT_TRUE(key);
            // The digest, a dot and the extension make up the key, so a jpg gives 64 + 1 + 3 = 68
            // characters and a jpeg 69.
            EXPECT_EQ(key->size(), 64 + 1 + c.ext->size());
            EXPECT_TRUE(key->ends_with(std::string(".") + std::string(*c.ext)));
        } else if (!c.text.starts_with("https://")) {
            EXPECT_EQ(key, std::nullopt);
        }
    }

    const TempDir dir;
    const std::string still = "kavro-media://web/" + hex + ".jpg";
    using Kind = media_files::ThumbSource::Kind;
    EXPECT_EQ(media_files::thumb_source_of(dir.path(), still), std::nullopt) << "never fetched from the web";
    const auto file = dir.path() / "media" / "stock" / *media_files::media_key(still);
    // The lookup above found nothing; once the file is there, the same call gives it. A missing
    // still is thus not remembered as missing.
    put(file, "jpeg bytes");
    const auto shown = media_files::thumb_source_of(dir.path(), still);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->kind, Kind::File);
    EXPECT_EQ(shown->file, file);

    // An ordinary web picture is the opposite case: it is given as an address to load, even though
    // no copy is in the project.
    const auto web = media_files::thumb_source_of(dir.path(), "https://example.org/a.png");
    ASSERT_TRUE(web);
    EXPECT_EQ(web->kind, Kind::Url);
    // Inline picture data is recognised by its data: prefix and needs no file.
    EXPECT_EQ(media_files::thumb_source_of(dir.path(), "data:image/png;base64,AA")->kind, Kind::Data);
    EXPECT_EQ(media_files::thumb_source_of(dir.path(), ""), std::nullopt);
    EXPECT_EQ(media_files::thumb_source_of(dir.path(), "notes.txt"), std::nullopt);
}

}  // namespace

namespace {

// A stretch cut from a web page's video is kept under its address's digest as ".mp4". Projects saved before that
// kept it as ".bin": the clip of such a project still finds its file, and a clip kept under both names finds the
// new one. Only such stretches look for the old name.
TEST(LinkClipFile, NewClipsKeepMp4AndOldProjectsBinStillOpens) {
    using namespace kavro_core;
    const std::string digest = "7ed580d842be54ddee39f491907a8778dafc5d334f80a66135ba87e6b2099004";
    const std::string window = "https://clips.example.com/watch#t=1,3";
    EXPECT_EQ(media_files::media_key(window), digest + ".mp4");
    // A window needs two numbers after #t=, a start and an end, and either may have decimals. One
    // number, letters, another fragment or an empty end makes it a plain address, whose key then
    // does not end in .mp4.
    const std::pair<const char*, bool> windows[] = {
        {"https://clips.example.com/watch#t=1,3", true}, {"https://clips.example.com/v?x=1#t=0.5,60.25", true},
        {"https://clips.example.com/watch#t=1", false},  {"https://clips.example.com/watch#t=a,b", false},
        {"https://clips.example.com/watch#top", false},  {"https://clips.example.com/watch", false},
        {"https://clips.example.com/watch#t=1,", false},
    };
    for (const auto& [url, is_window] : windows) {
        SCOPED_TRACE(url);
        EXPECT_EQ(media_files::clip_window(url), is_window);
        EXPECT_EQ(media_files::media_key(url).value_or("").ends_with(".mp4"), is_window);
    }

    const auto text =
        kavro_os::read_all(std::filesystem::path(kavro_test::paths::CORE_DATA) / "project-link-clip.json");
    ASSERT_TRUE(text);
    auto project = model::read_project(*json::parse(*text));
    ASSERT_TRUE(project) << project.error().message;
    ASSERT_EQ(project->items.size(), 1u);
    const auto& visual = project->items[0].shot().visual;
    ASSERT_TRUE(visual);
    TempDir dir;
    // Nothing has been kept yet, so the clip has no file. The lookups below depend on this order:
    // the .bin must be tried before the .mp4 exists, or the fallback to the old name would not be
    // seen.
    EXPECT_EQ(media_files::local_file(dir.path(), *visual), std::nullopt);
    put(dir / "media" / "stock" / (digest + ".bin"), "kept as before");
    EXPECT_EQ(media_files::local_file(dir.path(), *visual), dir / "media" / "stock" / (digest + ".bin"));
    // Both names now exist side by side, and the .mp4 must win.
    put(dir / "media" / "stock" / (digest + ".mp4"), "kept now");
    EXPECT_EQ(media_files::local_file(dir.path(), *visual), dir / "media" / "stock" / (digest + ".mp4"));

    // Another address never takes a ".bin" of its digest for its own kept file.
    const std::string stock = "https://cdn.example.org/clips/a.MP4?token=1#t";
    // This address has a path ending in .MP4 and no time window, so its key ends in .mp4. A file
    // with the same digest but the other extension must not be taken for its copy.
    put(dir / "media" / "stock" / "faa3e7ce39e3818d7ba72b1e82e6d3bfa310d0d130d6eaf2bdcbd78b7027cecd.bin", "x");
    EXPECT_EQ(media_files::kept(dir.path(), stock), std::nullopt);
}

}  // namespace
