/*
 * Checks how a media file is judged before use: its kind from the name, then its size, length,
 * frame rate and sound from the content, or an error with a sentence for the user. The facts from
 * a probe are passed on to make a thumbnail, which comes back as a data URL and is decoded again
 * here to measure it. The later tests cover the parts below that: data URLs, pictures decoded from
 * bytes, and small thumbnails from a file or a URL. Most inputs are generated sample files, and
 * the broken ones are written to a scratch folder by the test that needs them.
 */
#include "kavro_media/probe.h"

#include "support/media.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using kavro_media::picture::Picture;
using namespace kavro_media::probe;

namespace {

// Size of the JPEG inside a thumbnail data URL.
std::pair<std::uint32_t, std::uint32_t> url_size(const std::string& url) {
    // A URL that can't be decoded gives 0 by 0, which no test expects, so it shows up as a failed
    // size comparison instead of a crash.
    auto bytes = data_url_bytes(url);
    if (!bytes) return {0, 0};
    // The height limit is set far above a thumbnail's size so that the picture is measured as
    // stored, not after shrinking.
    auto pic = kavro_media::picture::load_picture(*bytes, 100000);
    if (!pic) return {0, 0};
    return {pic->width, pic->height};
}

}  // namespace

TEST(KindByName, ExtensionsInAnyCase) {
    struct Case {
        const char* path;
        std::optional<FileKind> kind;
    };
    // The flag is true for a video and false for a picture. Spellings are folded into one
    // extension, so m4v becomes mp4 and JPEG becomes jpg. A name that is only a dot and letters,
    // such as .png, has no extension.
    const Case cases[] = {
        {"Clip.MP4", FileKind{true, "mp4"}},
        {"a/clip.m4v", FileKind{true, "mp4"}},
        {"clip.Mov", FileKind{true, "mov"}},
        {"x.webm", FileKind{true, "webm"}},
        {"photo.JPEG", FileKind{false, "jpg"}},
        {"p.jpg", FileKind{false, "jpg"}},
        {"p.png", FileKind{false, "png"}},
        {"p.WebP", FileKind{false, "webp"}},
        {".png", std::nullopt},
        {"archive.tar", std::nullopt},
        {"noext", std::nullopt},
        {"trailing.", std::nullopt},
        {"/", std::nullopt},
        {"..", std::nullopt},
        {"a.gif", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(kind_by_name(c.path), c.kind);
    }
}

TEST(Probe, VideosOfSeveralCodecs) {
    struct Case {
        fs::path path;
        std::uint32_t width, height;
        bool audio;
        double duration;
        std::optional<double> fps;
        std::string_view ext;
    };
    // The sizes differ on purpose: 321 by 241 must be reported as it is, not rounded to the even
    // sizes that video with halved colour planes often uses.
    const Case cases[] = {
        {media_test::h264_aac(), 320, 240, true, 2.0, 30.0, "mp4"},
        {media_test::vp9_opus(), 321, 241, true, 1.0, 25.0, "webm"},
        {media_test::hevc(), 320, 240, false, 1.0, 30.0, "mp4"},
        {media_test::prores_pcm(), 320, 240, true, 1.0, 30.0, "mov"},
        {media_test::av1(), 160, 120, false, 0.5, 30.0, "mp4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        auto facts = probe(c.path);
        ASSERT_TRUE(facts.has_value()) << sentence(facts.error());
        EXPECT_TRUE(facts->video);
        EXPECT_EQ(facts->ext, c.ext);
        EXPECT_EQ(facts->width, c.width);
        EXPECT_EQ(facts->height, c.height);
        EXPECT_EQ(facts->audio, c.audio);
        // The optional is asserted before it is read, because reading an empty one is undefined.
        ASSERT_TRUE(facts->duration.has_value());
        EXPECT_NEAR(*facts->duration, c.duration, 0.1);
        ASSERT_TRUE(facts->fps.has_value());
        EXPECT_NEAR(*facts->fps, *c.fps, 0.01);
    }
}

TEST(Probe, UprightVideoReportsPortraitSizeAndFrames) {
    // The clip is stored as 320 by 240 and marked as turned by 90 degrees, so the facts must swap
    // the sides.
    fs::path upright = media_test::rotated(media_test::h264_aac(), 90);
    auto facts = probe(upright);
    ASSERT_TRUE(facts.has_value());
    EXPECT_EQ(facts->width, 240u);
    EXPECT_EQ(facts->height, 320u);
    auto frame = first_frame(upright, 64);
    ASSERT_TRUE(frame.has_value());
    // The frame is scaled after turning: 320 rows to 64 is a factor of 0.2, and 240 * 0.2 = 48.
    EXPECT_EQ(frame->width, 48u);
    EXPECT_EQ(frame->height, 64u);
    // Four bytes for each pixel and no padding between rows, so callers can index the buffer from
    // the width alone.
    EXPECT_EQ(frame->rgba.size(), 48u * 64u * 4u);
}

TEST(Probe, PicturesByHeader) {
    struct Case {
        fs::path path;
        std::uint32_t width, height;
        std::string_view ext;
    };
    const Case cases[] = {
        {media_test::picture("p400.png", 400, 300), 400, 300, "png"},
        {media_test::picture("p640.jpg", 640, 480), 640, 480, "jpg"},
        {media_test::picture("p100.webp", 100, 50), 100, 50, "webp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        auto facts = probe(c.path);
        ASSERT_TRUE(facts.has_value());
        // Comparing the whole struct also shows that a picture has no duration, no frame rate, no
        // sound and is not marked as a video.
        EXPECT_EQ(*facts, (MediaFacts{std::nullopt, std::nullopt, c.ext, c.width, c.height, false, false}));
    }
}

TEST(Probe, SizeLimitIsInclusive) {
    fs::path dir = media_test::scratch();
    // Sparse files: the size check comes before any reading.
    fs::path at_limit = dir / "at.png";
    fs::path over = dir / "over.png";
    media_test::write(at_limit, "");
    media_test::write(over, "");
    // Growing an empty file fills it with zeros. Exactly at the limit it gets past the size check
    // and fails on its content, so the two different errors show on which side of the limit each
    // file falls.
    fs::resize_file(at_limit, MAX_MEDIA_BYTES);
    fs::resize_file(over, MAX_MEDIA_BYTES + 1);
    EXPECT_EQ(probe(at_limit).error(), ProbeError::UnreadablePicture);  // read, but no picture header
    EXPECT_EQ(probe(over).error(), ProbeError::TooLarge);
    EXPECT_EQ(sentence(ProbeError::TooLarge), "Files up to 250 MB can be used.");
}

TEST(Probe, RefusesBadFilesWithTheirSentence) {
    fs::path dir = media_test::scratch();
    std::string clip = media_test::read(media_test::h264_aac());
    std::string png = media_test::read(media_test::picture("p400.png", 400, 300));
    media_test::write(dir / "text.mp4", "this is not a video at all\n");
    media_test::write(dir / "empty.mp4", "");
    media_test::write(dir / "empty.png", "");
    media_test::write(dir / "truncated.mp4", clip.substr(0, clip.size() / 3));
    std::string corrupt = clip;
    // Flipping bits in every seventh byte from 64 on leaves the very start of the file as it was,
    // so the damage is met further in and not at the first bytes.
    for (std::size_t i = 64; i < corrupt.size(); i += 7) corrupt[i] = static_cast<char>(corrupt[i] ^ 0x5A);
    media_test::write(dir / "corrupt.mp4", corrupt);
    media_test::write(dir / "png-named.jpg", png);
    media_test::write(dir / "song.mp3", "ID3");
    // This holds a real WAV under a video name: readable as sound, but without a picture track, so
    // it is refused as a video.
    media_test::write(dir / "sound-only.mp4", media_test::read(media_test::tone_wav()));
    struct Case {
        fs::path path;
        ProbeError error;
    };
    // The name picks the kind and the kind picks the error, so a missing .mov is an unreadable
    // video and a missing .webp an unreadable picture. PNG bytes named .jpg are refused as well:
    // the content has to match the extension.
    const Case cases[] = {
        {dir / "text.mp4", ProbeError::UnreadableVideo},       {dir / "empty.mp4", ProbeError::UnreadableVideo},
        {dir / "empty.png", ProbeError::UnreadablePicture},    {dir / "truncated.mp4", ProbeError::UnreadableVideo},
        {dir / "corrupt.mp4", ProbeError::UnreadableVideo},    {dir / "png-named.jpg", ProbeError::UnreadablePicture},
        {dir / "song.mp3", ProbeError::Unsupported},           {dir / "missing.mov", ProbeError::UnreadableVideo},
        {dir / "missing.webp", ProbeError::UnreadablePicture}, {dir / "sound-only.mp4", ProbeError::UnreadableVideo},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.filename().string());
        auto facts = probe(c.path);
        ASSERT_FALSE(facts.has_value());
        EXPECT_EQ(facts.error(), c.error);
    }
    EXPECT_EQ(sentence(ProbeError::UnreadableVideo), "This video could not be read. Use an MP4 (H.264) or WebM file.");
    EXPECT_EQ(sentence(ProbeError::UnreadablePicture), "This picture could not be read. Use a JPEG, PNG or WebP file.");
    EXPECT_EQ(sentence(ProbeError::Unsupported), "Use a JPEG, PNG or WebP picture, or an MP4, MOV or WebM video.");
}

// The header's size is the probe's for every file the probe takes, turned videos too; the files it refuses before
// decoding have none.
TEST(ShownSize, IsTheProbesSizeFromTheHeaderAlone) {
    const fs::path taken[] = {media_test::h264_aac(),
                              media_test::vp9_opus(),
                              media_test::hevc(),
                              media_test::prores_pcm(),
                              media_test::av1(),
                              media_test::rotated(media_test::h264_aac(), 90),
                              media_test::picture("p400.png", 400, 300),
                              media_test::picture("p640.jpg", 640, 480),
                              media_test::picture("p100.webp", 100, 50)};
    for (const auto& path : taken) {
        SCOPED_TRACE(path.string());
        const auto facts = probe(path);
        ASSERT_TRUE(facts.has_value());
        // Any difference between the two would give a video one shape before it is probed and
        // another after; the turned clip is the case where reading the stored sides would show.
        EXPECT_EQ(shown_size(path), std::make_pair(facts->width, facts->height));
    }
    const fs::path dir = media_test::scratch();
    media_test::write(dir / "text.mp4", "this is not a video at all\n");
    media_test::write(dir / "empty.png", "");
    media_test::write(dir / "song.mp3", "ID3");
    media_test::write(dir / "sound-only.mp4", media_test::read(media_test::tone_wav()));
    for (const auto& name : {"text.mp4", "empty.png", "song.mp3", "sound-only.mp4", "missing.mov"}) {
        SCOPED_TRACE(name);
        // Refused files give an empty result here, with no reason; the probe is what tells the
        // reasons apart.
        EXPECT_EQ(shown_size(dir / name), std::nullopt);
    }
}

TEST(Probe, HugeDeclaredPictureIsProbedButNeverDecoded) {
    fs::path dir = media_test::scratch();
    // The length is passed because the bytes contain zeros, and a string built from the bare
    // literal would end at the first one.
    std::string png("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\0\x01\x86\xA0\0\x01\x86\xA0\x08\x06\0\0\0\0\0\0\0", 33);
    png += std::string("\0\0\0\x0AIDAT\x78\x9C\x63\0\0\0\x01\0\x01\0\0\0\0", 22);
    media_test::write(dir / "huge.png", png);
    auto facts = probe(dir / "huge.png");
    ASSERT_TRUE(facts.has_value());
    EXPECT_EQ(facts->width, 100000u);
    // The facts are good, yet no thumbnail comes back, so callers must handle an empty result even
    // after a successful probe.
    EXPECT_FALSE(thumbnail_data_url(dir / "huge.png", *facts).has_value());
    auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(png.data()), png.size());
    // A small maximum height does not help, as shrinking would need the decoded picture first.
    EXPECT_FALSE(kavro_media::picture::load_picture(bytes, 100).has_value());
}

TEST(ThumbnailDataUrl, FitsIntoThe320Box) {
    fs::path wide = media_test::picture("wide.png", 4000, 1000);
    fs::path small = media_test::picture("small.jpg", 100, 50);
    auto url = thumbnail_data_url(wide, *probe(wide));
    ASSERT_TRUE(url.has_value());
    // Searching backwards from position 0 can only match at the start, so this tests the prefix.
    // The thumbnail is a JPEG although the source is a PNG.
    EXPECT_EQ(url->rfind("data:image/jpeg;base64,", 0), 0u);
    // The longer side sets the scale: 320 / 4000 = 0.08, and 1000 * 0.08 = 80. The 100 by 50
    // picture below already fits and is not enlarged.
    EXPECT_EQ(url_size(*url), std::make_pair(320u, 80u));
    EXPECT_EQ(url_size(*thumbnail_data_url(small, *probe(small))), std::make_pair(100u, 50u));
    fs::path clip = media_test::h264_aac();
    EXPECT_EQ(url_size(*thumbnail_data_url(clip, *probe(clip))), std::make_pair(320u, 240u));
}

TEST(DataUrlBytes, OnlyBase64UrlsWithCanonicalPadding) {
    using Bytes = std::vector<std::uint8_t>;
    EXPECT_EQ(data_url_bytes("data:image/png;base64,YWJj"), (Bytes{'a', 'b', 'c'}));
    // The media type may be missing, and white space around the data is dropped before decoding.
    EXPECT_EQ(data_url_bytes("data:;base64, YWI= \n"), (Bytes{'a', 'b'}));
    // No data after the comma is a valid URL with zero bytes, which callers must tell apart from a
    // failure.
    EXPECT_EQ(data_url_bytes("data:image/png;base64,"), Bytes{});
    EXPECT_FALSE(data_url_bytes("data:image/png,YWJj"));
    EXPECT_FALSE(data_url_bytes("data:image/png;base64,YWJ"));
    EXPECT_FALSE(data_url_bytes("data:image/png;base64,YWJ="));  // non-canonical: unused bits set
    // Padding may stand only at the end of the data.
    EXPECT_FALSE(data_url_bytes("data:image/png;base64,YW=j"));
    EXPECT_FALSE(data_url_bytes("data:image/png;base64,Y!Jj"));
    EXPECT_FALSE(data_url_bytes("data:text/plain;charset=x,;base64,YWJj"));  // only the first comma counts
    EXPECT_FALSE(data_url_bytes("image/png;base64,YWJj"));
    EXPECT_FALSE(data_url_bytes("data:image/png;base64"));
}

TEST(LoadPicture, ShrinksToTheMaximumHeightOnly) {
    std::string tall = media_test::read(media_test::picture("p400.png", 400, 300));
    std::string flat = media_test::read(media_test::picture("flat.png", 400, 100));
    // The span only views the string. Passing a temporary works below because it lives until the
    // end of the whole expression; a span kept longer would dangle.
    auto span = [](const std::string& s) {
        return std::span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
    };
    auto a = kavro_media::picture::load_picture(span(tall), 100);
    ASSERT_TRUE(a.has_value());
    // 400 * 100 / 300 = 133.3, which becomes 133. The flat picture is exactly 100 high and keeps
    // its full width of 400, as the limit does not apply to the width.
    EXPECT_EQ(a->width, 133u);
    EXPECT_EQ(a->height, 100u);
    EXPECT_EQ(a->rgba.size(), 133u * 100u * 4u);
    auto b = kavro_media::picture::load_picture(span(flat), 100);
    ASSERT_TRUE(b.has_value());
    EXPECT_EQ(std::make_pair(b->width, b->height), std::make_pair(400u, 100u));
    EXPECT_FALSE(kavro_media::picture::load_picture(span("not a picture"), 100));
    // The bytes alone decide here, so a GIF is decoded although the probe's list of names leaves
    // it out. At 48 rows it stays below the limit and is not enlarged.
    auto g = kavro_media::picture::load_picture(span(media_test::read(media_test::gif())), 1000);
    ASSERT_TRUE(g.has_value());
    EXPECT_EQ(std::make_pair(g->width, g->height), std::make_pair(64u, 48u));
}

TEST(LoadThumb, DataUrlsAndFilesButNoDownloads) {
    using namespace kavro_media::picture;
    fs::path png = media_test::picture("p400.png", 400, 300);
    auto from_file = load_thumb(LocalFile{png}, 88);
    ASSERT_TRUE(from_file.has_value());
    EXPECT_EQ(from_file->height, 88u);
    auto url = thumbnail_data_url(png, *probe(png));
    auto from_url = load_thumb(DataUrl{*url}, 88);
    ASSERT_TRUE(from_url.has_value());
    // The URL holds the 320 by 240 thumbnail of the picture, and 320 * 88 / 240 = 117.3 becomes
    // 117; the width would be the same straight from the 400 by 300 file.
    EXPECT_EQ(std::make_pair(from_url->width, from_url->height), std::make_pair(117u, 88u));
    // A web address gives nothing rather than starting a download, so the caller has to fetch such
    // a picture in another way.
    EXPECT_FALSE(load_thumb(WebAddress{"https://example.com/a.jpg"}, 88));
    EXPECT_FALSE(load_thumb(LocalFile{png.parent_path() / "missing.png"}, 88));
    EXPECT_FALSE(load_thumb(DataUrl{"data:image/png,abc"}, 88));
}
