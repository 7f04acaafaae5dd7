// Stickers, emoji and live shapes placed through the session alone: each placement is one undo step with its label
// and the default transform, refusals are one sentence with nothing added, and an animated sticker's play mode.
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <zlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../../../kavro-core/tests/support/temp_dir.h"
#include "kavro_core/editor_doc.h"
#include "kavro_core/json.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/stickers/actions.h"
#include "kavro_editor/editor/stickers/sequence.h"
#include "kavro_media/picture.h"
#include "kavro_media/stickers.h"
#include "kavro_text/emoji.h"
#include "support/own_session.h"

namespace stickers_test {
namespace {

namespace fs = std::filesystem;
namespace json = kavro_core::json;
namespace st = kavro_editor::editor::stickers;
using kavro_editor::editor::Session;
using kavro_test::put;
using kavro_test::TempDir;

// The iterator pair selects the range constructor, so zero bytes inside picture data are kept;
// going through a C string would cut the data at the first one.
std::string as_text(const std::vector<std::uint8_t>& b) { return {b.begin(), b.end()}; }

// A `w` × `h` picture of one colour as PNG bytes.
std::string png(std::uint32_t w, std::uint32_t h, std::uint8_t red) {
    kavro_media::picture::Picture p;
    p.width = w;
    p.height = h;
    // Four bytes a pixel, with `w` widened first so that the product is computed as size_t.
    // Filling with 255 also makes the picture opaque.
    p.rgba.assign(static_cast<std::size_t>(w) * h * 4, 255);
    for (std::size_t i = 0; i < p.rgba.size(); i += 4) p.rgba[i + 1] = red;
    return as_text(*kavro_media::picture::png(p));
}

// An animated PNG of `frames` frames.
std::string apng(std::uint32_t frames) {
    // Frame i is filled with the single value 40 * i + 20, alpha included, so three frames hold
    // 20, 60 and 100. They have to differ, or the file would carry no visible motion. The cast
    // wraps from i = 6 on (260 becomes 4).
    auto bytes = kavro_media::stickers::encode(16, 16, 10, frames, [](std::uint32_t i) {
        return std::optional<std::vector<std::uint8_t>>(
            std::vector<std::uint8_t>(16 * 16 * 4, static_cast<std::uint8_t>(40 * i + 20)));
    });
    return as_text(bytes.value());
}

// An empty 600 s project in a temporary folder, the playhead at 2 s.
class Stickers : public session_support::OwnSession {
  protected:
    void SetUp() override {
        // The media folder has to exist before a test counts its files: directory_iterator throws
        // on a missing folder, even when the right answer would be zero.
        fs::create_directories(dir / "project/media");
        start(600, dir / "project");
        // Placements start at the playhead, so this value is where the expected start of 2 and end
        // of 7 come from.
        s->playhead = 2;
    }
    // Counts directory entries on disk rather than asking the document, so a file copied in before
    // a refusal and left behind shows up as a difference.
    std::size_t media_files() const {
        std::size_t n = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir / "project/media")) ++n;
        return n;
    }
    // Null when the layer carries no graphic, as a plain picture does, so callers dereference it
    // just for layers expected to have one. The index isn't checked.
    const json::Value* graphic(std::size_t i) const { return kavro_core::model::graphic(s->doc.overlays[i].visual); }
};

// The rows share one session and build on each other. The playhead stays at 2 s, so the accepted
// pictures overlap in time and go to Overlay 1, 2 and 3. Reordering the accepted rows changes the
// expected labels, and photo.JPEG must stay the last of them for the check after the loop.
TEST_F(Stickers, OwnPictureFilesBecomeLayersOrAreRefusedWithOneSentence) {
    put(dir / "red.png", png(40, 20, 0));
    // Covers two rules at once: the spaces around the stem are trimmed from the sticker's name,
    // and the extension is matched whatever its case. With three frames it gets an animated
    // graphic, which the one-colour pictures don't.
    put(dir / "  dance  .PNG", apng(3));
    put(dir / "photo.JPEG", png(8, 8, 200));  // the bytes are PNG; the extension decides the stored name
    put(dir / "old.bmp", png(8, 8, 0));
    put(dir / "noext", png(8, 8, 0));
    // std::filesystem treats a name whose only dot comes first as a stem without an extension, so
    // this file is refused for the same reason as noext, although its bytes are a good picture.
    put(dir / ".gif", png(8, 8, 0));
    // A correct 8-byte signature followed by junk: it gets past a look at the first bytes and
    // fails only when the picture is actually read.
    put(dir / "broken.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(200, 'x'));
    struct Case {
        const char* file;
        const char* label;     // empty: refused
        const char* graphic;   // the graphic written, empty for a plain picture
        const char* sentence;  // said when refused
    };
    const Case cases[] = {
        {"red.png", "Added red on Overlay 1", "", ""},
        {"  dance  .PNG", "Added dance on Overlay 2", R"({"kind":"animated","set":"own","name":"dance"})", ""},
        {"photo.JPEG", "Added photo on Overlay 3", "", ""},
        {"old.bmp", "", "", "This file couldn\u2019t be read as a picture."},
        {"noext", "", "", "This file couldn\u2019t be read as a picture."},
        {".gif", "", "", "This file couldn\u2019t be read as a picture."},
        {"broken.png", "", "", "This file couldn\u2019t be read as a picture."},
        {"absent.png", "", "", "This file couldn\u2019t be read as a picture."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Measured again for each row, because the layers and files of earlier accepted rows are
        // still in the session.
        const std::size_t before = steps(), layers = s->doc.overlays.size(), files = media_files();
        const auto id = st::add_own_sticker(*s, dir / c.file);
        // Going through string_view compares the characters; comparing the `const char*` with a
        // literal would compare addresses.
        if (std::string_view(c.label).empty()) {
            EXPECT_FALSE(id);
            EXPECT_EQ(last_message(), c.sentence);
            EXPECT_EQ(steps(), before);
            EXPECT_EQ(s->doc.overlays.size(), layers);
            EXPECT_EQ(media_files(), files) << "nothing half-added";
            continue;
        }
        ASSERT_TRUE(id);
        EXPECT_EQ(steps(), before + 1);
        EXPECT_EQ(last_label(), c.label);
        const auto& o = s->doc.overlays.back();
        EXPECT_EQ(o.id, *id);
        // The new layer also becomes the picked one, so that what the user does next applies to
        // it.
        EXPECT_EQ(s->editing.pick.overlay, id);
        // From the playhead at 2 s, with a length of 5 s for animated and plain pictures alike.
        EXPECT_DOUBLE_EQ(o.start, 2);
        EXPECT_DOUBLE_EQ(o.end, 7);
        // Compared as text, so the order of the keys and the way the numbers are written are part
        // of what is checked, not just the values.
        EXPECT_EQ(json::to_text(o.extra->at("transform")), R"({"scale":0.3,"x":0,"y":0,"rotation":0})");
        const json::Value* g = kavro_core::model::graphic(o.visual);
        // A missing graphic is turned into an empty string to match the empty column of the table;
        // a plain picture must not gain a graphic of any kind.
        EXPECT_EQ(g ? json::to_text(*g) : "", c.graphic);
        EXPECT_EQ(media_files(), files + 1);
    }
    // The refused rows after photo.JPEG add nothing, so the last layer is still that one. Its
    // stored extension is normalised from .JPEG to .jpg, while its PNG bytes play no part in the
    // name.
    const auto jpg = s->doc.overlays.back().visual.extra->at("localPath").as_string();
    EXPECT_TRUE(std::string_view(jpg).ends_with(".jpg")) << jpg;
}

TEST_F(Stickers, TooLargeAFileIsRefusedBeforeItIsRead) {
    const fs::path big = dir / "big.png";
    put(big, png(4, 4, 0));
    // Growing the file keeps its valid PNG header and puts it one byte over the limit without
    // writing 50 MB from here. A refusal for unreadable content would give another sentence, so
    // the message checked below shows that the size was the reason.
    fs::resize_file(big, st::MAX_STICKER_BYTES + 1);
    EXPECT_FALSE(st::add_own_sticker(*s, big));
    EXPECT_EQ(last_message(), "Sticker files up to 50 MB can be used.");
    EXPECT_EQ(steps(), 0U);
}

TEST_F(Stickers, LibraryStickersNameTheirSetAndNeedTheirFile) {
    put(dir / "lib/a.gif", apng(2));  // PNG bytes under a GIF name: the bytes decide the kind
    // Builds a sticker from its parts. The two optionals matter most here: without an app id the
    // graphic falls back to the library id, and without a file the sticker can't be placed.
    const auto sticker = [](std::string id, std::string name, std::optional<std::string> app_id,
                            std::optional<fs::path> file) {
        st::LibrarySticker out;
        out.id = std::move(id);
        out.name = std::move(name);
        out.app_id = std::move(app_id);
        out.file = std::move(file);
        return out;
    };
    // The app id is split at the colon: `noto` becomes the graphic's set and `1f600` its
    // codepoint. The id "x" doesn't appear in the graphic at all.
    const auto noto = sticker("x", "Grin", "noto:1f600", dir / "lib/a.gif");
    // Same file, but no app id, so the graphic gets the set "library" and the sticker's own id
    // instead of a codepoint.
    const auto plain = sticker("abcdefghij", "Wave", std::nullopt, dir / "lib/a.gif");
    const auto away = sticker("far", "Far away", std::nullopt, std::nullopt);

    ASSERT_TRUE(st::add_library_sticker(*s, noto));
    EXPECT_EQ(last_label(), "Added Grin on Overlay 1");
    EXPECT_EQ(json::to_text(*graphic(0)), R"({"kind":"animated","set":"noto","codepoint":"1f600","name":"Grin"})");
    const std::string path0(s->doc.overlays[0].visual.extra->at("localPath").as_string());
    // The source is called a.gif, yet the stored copy ends in .png, since library stickers are
    // stored by what their bytes are. An own picture file is named by its extension instead.
    EXPECT_TRUE(path0.ends_with(".png")) << path0;

    ASSERT_TRUE(st::add_library_sticker(*s, plain));
    EXPECT_EQ(json::to_text(*graphic(1)), R"({"kind":"animated","set":"library","id":"abcdefghij","name":"Wave"})");
    EXPECT_EQ(kavro_core::model::creator_name(s->doc.overlays[1].visual), std::optional<std::string_view>("Wave"));

    // Refused by name, so the user can tell which sticker is waiting for its download. The count
    // of two afterwards shows that no empty layer was left.
    EXPECT_FALSE(st::add_library_sticker(*s, away));
    EXPECT_EQ(last_message(), "\u201cFar away\u201d isn\u2019t downloaded on this computer yet.");
    EXPECT_EQ(s->doc.overlays.size(), 2U);
}

TEST_F(Stickers, EmojiAreDrawnFromTheColourFontOrRefused) {
    const auto id = st::add_emoji(*s, "\U0001F600");
    // Whether a colour emoji font is installed depends on the machine, so the same drawing
    // function is asked here and decides which outcome is right. Both branches are real
    // expectations: without a font the call must refuse and leave no undo step.
    if (kavro_text::emoji::draw_emoji("\U0001F600", 64)) {
        ASSERT_TRUE(id);
        EXPECT_EQ(last_label(), "Added \U0001F600 on Overlay 1");
        // An emoji is a still picture with the kind "sticker", not "animated", and it keeps the
        // character itself rather than a codepoint in hex.
        EXPECT_EQ(json::to_text(*graphic(0)), "{\"kind\":\"sticker\",\"emoji\":\"\U0001F600\"}");
    } else {
        EXPECT_FALSE(id);
        EXPECT_EQ(last_message(), "The sticker could not be made.");
        EXPECT_EQ(steps(), 0U);
    }
    // Text that is no emoji is refused whether or not the font is there, which is why this stands
    // outside the branch.
    EXPECT_FALSE(st::add_emoji(*s, "plain words"));
    EXPECT_EQ(last_message(), "The sticker could not be made.");
}

TEST(LiveShapes, KeysBoxesAndNames) {
    struct Case {
        const char* kind;
        st::Outline outline;
        const char* graphic;
        double w, h;
        const char* name;
    };
    // An outlined square moves its colour from the paint to a 24 wide stroke and sets the paint to
    // none, while a line is a stroke with either outline value. The arrow doubles the line's box
    // height from 40 to 80. The graphics are compared as text, so writing a radius as 0 where 0.0
    // is expected, or the other way round, fails the row.
    const Case cases[] = {
        {"lineArrow", st::Outline::Yes,
         R"({"kind":"glyphworks-shape","opacity":1,"radius":0,"shape":"path","points":[[0,0.5],[1,0.5]],"closed":false,)"
         R"("paint":{"kind":"none"},"stroke":{"color":"#ff0000","width":16.0,"end":"arrow"}})",
         600, 80, "Line arrow"},
        {"line", st::Outline::No,
         R"({"kind":"glyphworks-shape","opacity":1,"radius":0,"shape":"path","points":[[0,0.5],[1,0.5]],"closed":false,)"
         R"("paint":{"kind":"none"},"stroke":{"color":"#ff0000","width":16.0}})",
         600, 40, "Line"},
        {"square", st::Outline::Yes,
         R"({"kind":"glyphworks-shape","opacity":1,"radius":0.0,"paint":{"kind":"none"},)"
         R"("stroke":{"color":"#ff0000","width":24.0},"shape":"rect"})",
         400, 400, "Square"},
        {"rounded", st::Outline::No,
         R"({"kind":"glyphworks-shape","opacity":1,"radius":80.0,"paint":{"kind":"solid","color":"#ff0000"},"shape":"rect"})",
         400, 400, "Rounded square"},
        {"circle", st::Outline::No,
         R"({"kind":"glyphworks-shape","opacity":1,"radius":0,"paint":{"kind":"solid","color":"#ff0000"},"shape":"ellipse"})",
         400, 400, "Circle"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const st::LiveShape shape = st::live_shape_for(c.kind, "#ff0000", c.outline);
        EXPECT_EQ(json::to_text(shape.graphic), c.graphic);
        EXPECT_DOUBLE_EQ(shape.width, c.w);
        EXPECT_DOUBLE_EQ(shape.height, c.h);
        // The name is worked out from the graphic alone, without the kind it was made from. Square
        // and rounded square are both written as a "rect", so other keys of the graphic have to
        // tell them apart.
        EXPECT_EQ(st::live_shape_name(shape.graphic), c.name);
    }
    // Named outlines keep their proportion with the longer side 400.
    for (const char* kind : {"triangle", "star", "heart", "arrow"}) {
        SCOPED_TRACE(kind);
        const st::LiveShape shape = st::live_shape_for(kind, "#fff", st::Outline::No);
        // Only the longer side is fixed; the shorter follows from the outline's proportion, so it
        // isn't given a number here.
        EXPECT_DOUBLE_EQ(std::max(shape.width, shape.height), 400);
        EXPECT_EQ(st::live_shape_name(shape.graphic), st::shape_name(kind));
    }
    // An arrow end alone doesn't make a line arrow: this path is closed, so it gets the general
    // name for drawn shapes.
    EXPECT_EQ(st::live_shape_name(*json::parse(R"({"shape":"path","closed":true,"stroke":{"end":"arrow"}})")),
              "Drawn shape");
    // A label takes precedence over the name the shape would give, and the line after covers a
    // graphic with no shape key, which falls back to "Shape".
    EXPECT_EQ(st::live_shape_name(*json::parse(R"({"shape":"rect","label":"Box"})")), "Box");
    EXPECT_EQ(st::live_shape_name(*json::parse(R"({"kind":"glyphworks-shape"})")), "Shape");
    const auto a = st::live_shape_visual(st::live_shape_for("star", "#fff", st::Outline::No).graphic, 1, 1);
    const auto b = st::live_shape_visual(st::live_shape_for("star", "#fff", st::Outline::No).graphic, 1, 1);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->id, b->id) << "two shapes made in one millisecond differ";
    EXPECT_TRUE(a->id.starts_with("shape-"));
}

TEST_F(Stickers, ShapesArePlacedAndTheHundredthLayerIsTheLast) {
    ASSERT_TRUE(st::add_live_shape(*s, "heart", "#ff0000", st::Outline::No));
    EXPECT_EQ(last_label(), "Added Heart on Overlay 1");
    EXPECT_EQ(kavro_core::model::graphic_kind(s->doc.overlays[0].visual),
              std::optional<std::string_view>("glyphworks-shape"));
    // Fill the project to 100 layers; the next is refused before a lane is looked for.
    ASSERT_TRUE(s->edit({.label = "fill"}, [](kavro_editor::editor::Snapshot n) {
        // A copy, not a reference: push_back may reallocate the vector, which would leave a
        // reference to its first element dangling during the loop.
        const auto first = n.overlays[0];
        for (int i = 1; i < 100; ++i) {
            auto copy = first;
            // Layers are told apart by id, so a copy can't keep the first one's. The loop runs
            // from 1 to 99, which with the original makes exactly 100.
            copy.id = fmt::format("copy-{}", i);
            copy.lane = static_cast<std::uint64_t>(i % 10);
            n.overlays.push_back(copy);
        }
        return n;
    }));
    // Taken after the fill, so the comparison below concerns the refused shape alone.
    const std::size_t before = steps();
    EXPECT_FALSE(st::add_live_shape(*s, "circle", "#fff", st::Outline::No));
    EXPECT_EQ(last_message(), "At most 100 pictures over the video.");
    EXPECT_EQ(steps(), before);
}

TEST_F(Stickers, PlayModeIsOneStepOnAnimatedStickersOnly) {
    put(dir / "anim.png", apng(2));
    put(dir / "still.png", png(4, 4, 0));
    const auto anim = st::add_own_sticker(*s, dir / "anim.png");
    const auto still = st::add_own_sticker(*s, dir / "still.png");
    ASSERT_TRUE(anim && still);
    // Repeating is what a newly placed animated sticker does. The still picture gives an empty
    // answer rather than a default mode, so callers can tell that it has no play mode to offer.
    EXPECT_EQ(st::sticker_play(*s, *anim), st::Play::Repeat);
    EXPECT_FALSE(st::sticker_play(*s, *still));
    EXPECT_FALSE(st::set_sticker_play(*s, *still, st::Play::Once));
    // Setting the mode a sticker already has returns false, as a refusal does, so the result means
    // "something changed" rather than "the mode is now this".
    EXPECT_FALSE(st::set_sticker_play(*s, *anim, st::Play::Repeat)) << "already repeats";

    const std::size_t before = steps();
    EXPECT_TRUE(st::set_sticker_play(*s, *anim, st::Play::Once));
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(last_label(), "Sticker play");
    EXPECT_TRUE(kavro_core::model::plays_once(s->doc.overlays[0].visual));
    EXPECT_FALSE(st::set_sticker_play(*s, *anim, st::Play::Once));
    EXPECT_TRUE(st::set_sticker_play(*s, *anim, st::Play::Repeat));
    // Back at Repeat, the graphic is the same text as right after placing, with no key for the
    // mode. Repeating is stored as the absence of a mode, so switching there and back leaves no
    // trace in the project.
    EXPECT_EQ(json::to_text(*graphic(0)), R"({"kind":"animated","set":"own","name":"anim"})");

    // An own sticker used twice is listed once; placing it again repeats.
    ASSERT_TRUE(st::set_sticker_play(*s, *anim, st::Play::Once));
    ASSERT_TRUE(st::add_own_again(*s, s->doc.overlays[0].visual));
    const auto own = st::own_stickers(*s);
    // Three layers are in the project by now: anim, still and anim again. The repeated one counts
    // once and the still picture isn't listed.
    ASSERT_EQ(own.size(), 1U);
    EXPECT_EQ(last_label(), "Added anim on Overlay 3");
    EXPECT_FALSE(kavro_core::model::plays_once(s->doc.overlays.back().visual));
}

}  // namespace
}  // namespace stickers_test

namespace stickers_sequence_test {
namespace {

namespace fs = std::filesystem;
namespace st = kavro_editor::editor::stickers;
using kavro_test::put;
using kavro_test::TempDir;

// Numbered frames "f{n}.png" of a 24 × 16 picture, their shade following the number.
void frames(const fs::path& dir, const std::vector<int>& numbers) {
    for (const int n : numbers) {
        kavro_media::picture::Picture p;
        p.width = 24;
        p.height = 16;
        // The shade is the number times 8, which fits a byte up to 31 (248); 32 would wrap to 0
        // and look like another frame. This also writes the alpha, so the next line sets every
        // fourth byte back to opaque.
        p.rgba.assign(24 * 16 * 4, static_cast<std::uint8_t>(n * 8));
        for (std::size_t i = 3; i < p.rgba.size(); i += 4) p.rgba[i] = 255;
        const auto bytes = *kavro_media::picture::png(p);
        put(dir / fmt::format("f{}.png", n), std::string(bytes.begin(), bytes.end()));
    }
}

TEST(StickerSequence, NumberedPicturesBecomeOneAnimatedPng) {
    TempDir dir;
    // Sorted as text the names would run f1, f10, f2, f3, f7, so these numbers tell ordering by
    // number from ordering by name.
    frames(dir / "in", {10, 2, 1, 7, 3});  // out of order and with gaps
    put(dir / "in" / "notes.txt", "not a picture");
    const auto paths = st::folder_pictures(dir / "in");
    // The folder listing still includes notes.txt; leaving out what isn't a picture happens in the
    // count and when the sequence is made, so the two numbers differ by one.
    EXPECT_EQ(paths.size(), 6U);
    EXPECT_EQ(st::picture_count(paths), 5U);
    std::atomic<std::uint32_t> done{0};
    const auto answer = st::make_sequence(paths, "walk", 12, dir / "cache", {}, done);
    ASSERT_TRUE(answer.file) << answer.sentence;
    EXPECT_EQ(answer.file->filename(), "walk.png");
    // The counter is shared with the caller as progress and ends at the number of pictures, not at
    // the number of paths handed in.
    EXPECT_EQ(done.load(), 5U);
    const auto sheet = kavro_media::stickers::read_sticker(*answer.file);
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->frames.size(), 5U);
    // Played by number: 1, 2, 3, 7, 10.
    const int want[] = {1, 2, 3, 7, 10};
    for (std::size_t i = 0; i < 5; ++i) {
        // The expected shades are 8, 16, 24, 56 and 80. Neighbours are at least 8 apart, so a
        // tolerance of 2 allows for rounding but can't mistake one frame for another.
        EXPECT_NEAR(sheet->frames[i].rgba[0], want[i] * 8, 2) << "frame " << i;
    }
}

// The bytes of a PNG file: `chunks` after the signature, each given as its type and data.
std::string png_file(const std::vector<std::pair<std::string, std::string>>& chunks) {
    std::string out = "\x89PNG\r\n\x1a\n";
    // PNG stores its integers with the high byte first, whatever the machine's own order; 8192
    // becomes 00 00 20 00.
    const auto be32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    for (const auto& [type, data] : chunks) {
        // The length counts the data alone, while the checksum below covers type and data but not
        // the length. Mixing these up would make a reader reject the chunk for the wrong reason.
        out += be32(static_cast<std::uint32_t>(data.size())) + type + data;
        const std::string both = type + data;
        out += be32(static_cast<std::uint32_t>(
            ::crc32(0, reinterpret_cast<const Bytef*>(both.data()), static_cast<uInt>(both.size()))));
    }
    return out;
}

// A PNG of `side` × `side` transparent pixels: a file of a few hundred kilobytes for a picture of any size.
std::string compressed_png(std::uint32_t side) {
    const auto be32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    // After the two sides come 8 bits a channel, colour type 6 (RGBA) and zeros for compression,
    // filter and interlace. The braces build the string from a list of characters, so the zero
    // bytes count.
    const std::string header = be32(side) + be32(side) + std::string{8, 6, 0, 0, 0};
    // Zeroing the struct leaves the allocator pointers null, which tells zlib to use its own
    // allocation functions.
    z_stream z{};
    deflateInit(&z, Z_BEST_COMPRESSION);
    // One row is reused for the whole picture, so memory stays small: at a side of 8192 it is
    // 32769 bytes, while the pixels would unpack to about 256 MiB.
    std::vector<Bytef> row(1 + std::size_t{side} * 4, 0);  // filter byte 0, then the row's pixels
    std::string data;
    std::vector<Bytef> out(1 << 16);
    // Runs side + 1 times: once per row, then once more without input, to finish the stream.
    for (std::uint32_t y = 0; y <= side; ++y) {
        const bool last = y == side;
        z.next_in = last ? nullptr : row.data();
        z.avail_in = last ? 0 : static_cast<uInt>(row.size());
        // A completely filled output buffer means zlib may still hold output for this input, so it
        // is called again until room is left over. Stopping earlier would drop compressed data
        // when the next row replaces the input.
        do {
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            data.append(reinterpret_cast<const char*>(out.data()), out.size() - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return png_file({{"IHDR", header}, {"IDAT", data}, {"IEND", ""}});
}

// As many pictures as a sticker keeps frames of, at the largest frame size a sequence makes: the sticker made of them
// is one its own reader takes back, its frames scaled down as far as that needs.
TEST(StickerSequence, ManyPicturesOfTheLargestSizeMakeAStickerThatReadsBack) {
    TempDir dir;
    kavro_media::picture::Picture p;
    p.width = p.height = 512;
    p.rgba.assign(std::size_t{512} * 512 * 4, 200);
    const auto bytes = *kavro_media::picture::png(p);
    // Taken from the reader's own limit, so the test stays at the extreme if that constant
    // changes.
    const auto count = static_cast<std::uint32_t>(kavro_media::stickers::MAX_FRAMES);
    for (std::uint32_t i = 1; i <= count; ++i) {
        put(dir / "in" / fmt::format("f{}.png", i), std::string(bytes.begin(), bytes.end()));
    }
    std::atomic<std::uint32_t> done{0};
    const auto answer = st::make_sequence(st::folder_pictures(dir / "in"), "big", 30, dir / "cache", {}, done);
    ASSERT_TRUE(answer.file) << answer.sentence;
    EXPECT_EQ(done.load(), count);
    const auto sheet = kavro_media::stickers::read_sticker(*answer.file);
    ASSERT_TRUE(sheet) << sheet.error().text;
    EXPECT_EQ(sheet->width, sheet->height);
    EXPECT_LT(sheet->width, 512U);
    // With the check above this brackets the side between 384 and 512: the frames must shrink, but
    // a crude halving to 256 would fail.
    EXPECT_GT(sheet->width, 384U) << "scaled no further than the reader needs";
}

// Pictures whose headers give them more pixels than a frame may be decoded from are refused by name before any
// picture is decoded, wherever they are in the sequence; a picture whose header can't be read is refused too.
TEST(StickerSequence, PicturesTooLargeToDecodeAreRefusedBeforeAnyIsDecoded) {
    TempDir dir;
    // 8192 × 8192 is over 67 million pixels, about four times what the expected sentence allows.
    const std::string bomb = compressed_png(8192);
    // Makes sure the file is under 1 MiB, so it is the pixel count in the header and not the size
    // on disk that gets it refused.
    ASSERT_LT(bomb.size(), 1U << 20);
    frames(dir / "late", {1, 2});
    // Two good pictures come before this one. If headers were checked only as each frame was
    // decoded, the counter would already stand at 2 when the refusal came.
    put(dir / "late" / "f3.png", bomb);
    put(dir / "first" / "f1.png", bomb);
    frames(dir / "first", {2});
    frames(dir / "headless", {1});
    // The signature and the checksum are right but there is no IHDR, so the picture's size can't
    // be known before decoding.
    put(dir / "headless" / "f2.png", png_file({{"IEND", ""}}));
    struct Case {
        const char* folder;
        std::string sentence;
    };
    const std::vector<Case> cases = {
        {"late", "f3.png has more than 16 million pixels, too many for a frame of a sticker."},
        {"first", "f1.png has more than 16 million pixels, too many for a frame of a sticker."},
        {"headless", "This file couldn\u2019t be read as a picture."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        std::atomic<std::uint32_t> done{0};
        const auto answer =
            st::make_sequence(st::folder_pictures(dir / c.folder), std::nullopt, 24, dir / "cache", {}, done);
        EXPECT_FALSE(answer.file);
        EXPECT_EQ(answer.sentence, c.sentence);
        EXPECT_EQ(done.load(), 0U) << "no frame made";
    }
}

TEST(StickerSequence, BadFoldersAreOneSentenceAndAStopMakesNothing) {
    TempDir dir;
    put(dir / "text" / "a.txt", "x");
    // One more than the 300 allowed. The files are empty, so getting the sentence about the count
    // shows that it is checked before any picture is read.
    for (int i = 0; i < 301; ++i) put(dir / "many" / fmt::format("p{}.png", i), "");
    frames(dir / "ok", {1, 2, 3});
    put(dir / "broken" / "b1.png", "not png bytes");
    struct Case {
        const char* folder;
        const char* sentence;
    };
    const Case cases[] = {{"text", "No pictures there."},
                          {"many", "A sequence can have up to 300 pictures."},
                          {"broken", "This file couldn\u2019t be read as a picture."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        std::atomic<std::uint32_t> done{0};
        const auto answer =
            st::make_sequence(st::folder_pictures(dir / c.folder), std::nullopt, 24, dir / "cache", {}, done);
        EXPECT_FALSE(answer.file);
        EXPECT_EQ(answer.sentence, c.sentence);
    }
    std::stop_source stop;
    // Requested before the call, so the outcome doesn't depend on timing: the work must notice the
    // stop before it writes anything.
    stop.request_stop();
    std::atomic<std::uint32_t> done{0};
    const auto stopped =
        st::make_sequence(st::folder_pictures(dir / "ok"), std::nullopt, 24, dir / "cache", stop.get_token(), done);
    // A stop has its own flag, so a caller can tell a sequence the user gave up from one that
    // failed with a sentence.
    EXPECT_TRUE(stopped.stopped);
    EXPECT_FALSE(stopped.file);
    // The refused folders above were given the same cache path, so this also shows that none of
    // them created it.
    EXPECT_FALSE(fs::exists(dir / "cache")) << "nothing written";
}

}  // namespace
}  // namespace stickers_sequence_test

namespace sticker_library_test {
namespace {

namespace st = kavro_editor::editor::stickers;
using kavro_test::put;
using kavro_test::TempDir;

TEST(StickerLibrary, ListsShownDataStickersInDisplayOrderAndKeepsFilesInside) {
    TempDir dir;
    put(dir / "files" / "a.png", "a");
    put(dir / "secret.png", "outside");
    kavro_core::library::Library library;
    // The expected order follows from these rows: Star is featured and comes before the groups; in
    // smileys Wink at 1.5 precedes Grin, which has no position; in animals Dog at 1 precedes Cat
    // at 2; the unknown group zzz comes last. Hidden, Lottie, No file and Blur drop out, for being
    // not shown, another engine, without a file and another kind.
    for (
        const std::string_view text : {
            R"({"kind":"sticker","name":"Cat","group":"animals","data":{"engine":"data","id":"cat","file":"files/a.png","position":2}})",
            R"({"kind":"sticker","name":"Dog","group":"animals","data":{"engine":"data","id":"dog","file":"x","position":1}})",
            R"({"kind":"sticker","name":"Star","group":"symbols","data":{"engine":"data","id":"star","file":"x","featured":true}})",
            R"({"kind":"sticker","name":"Grin","group":"smileys","origin":"panel","data":{"engine":"data","id":"grin","file":"x"}})",
            R"({"kind":"sticker","name":"Wink","group":"smileys","data":{"engine":"data","id":"wink","file":"x","position":1.5}})",
            R"({"kind":"sticker","name":"Hidden","data":{"engine":"data","id":"h","file":"x","shown":false}})",
            R"({"kind":"sticker","name":"Lottie","data":{"engine":"lottie","id":"l","file":"x"}})",
            R"({"kind":"sticker","name":"No file","data":{"engine":"data","id":"n"}})",
            R"({"kind":"sticker","name":"Escape","group":"zzz","data":{"engine":"data","id":"e","file":"../secret.png"}})",
            R"({"kind":"effect","name":"Blur","data":{"engine":"data","id":"b","file":"x"}})",
        }) {
        library.items.push_back(std::make_shared<const kavro_core::library::KeptItem>(
            *kavro_core::library::kept_item_of(*kavro_core::json::parse(text))));
    }
    // The folder is deliberately spelled with a ".." that leads back to `dir`, so finding Cat's
    // file depends on handling a path that isn't in its shortest form.
    const auto list = st::library_stickers(library, dir / "files" / "..");
    std::string names;
    for (const auto& s : list) names += s.name + " ";
    EXPECT_EQ(names, "Star Wink Grin Dog Cat Escape ");
    const auto cat = std::find_if(list.begin(), list.end(), [](const auto& s) { return s.name == "Cat"; });
    ASSERT_NE(cat, list.end());
    EXPECT_TRUE(cat->file);
    // Without an app id the key is the data id behind "dl:"; with one, the app id itself is the
    // key, as the index test shows for "st:cat".
    EXPECT_EQ(cat->key(), "dl:cat");
    EXPECT_FALSE(list.back().file) << "a file outside the library folder is not taken";
}

// With an index in the folder, the list is what it lists: a sticker the library keeps has its file and words, one
// it does not keep is listed without a file (its tile waits for its download).
TEST(StickerLibrary, TheIndexListsStickersNotOnThisComputerYet) {
    TempDir dir;
    const std::string cat = "00000000-0000-4000-8000-000000000001";
    const std::string dog = "00000000-0000-4000-8000-000000000002";
    put(dir / "sticker" / "cat.svg", "<svg/>");
    // The preview's name joins the id and the version, so the 3 here has to agree with the version
    // the index gives for Dog.
    put(dir / "previews" / (dog + "@3.webp"), "x");
    // Cat and Dog are the entries that should be listed. The others are left out for being hidden,
    // having a null file or being an effect, and the bare 7 checks that an entry which isn't an
    // object is passed over instead of spoiling the whole list.
    put(dir / "index.json",
        R"({"items":[)"
        R"({"id":")" +
            cat +
            R"(","kind":"sticker","name":"Cat","group":"animals","engine":"data","file":{},"appId":"st:cat"},)"
            R"({"id":")" +
            dog +
            R"(","kind":"sticker","name":"Dog","group":"smileys","engine":"data","file":{},"version":3},)"
            R"({"id":"h","kind":"sticker","name":"Hidden","engine":"data","file":{},"shown":false},)"
            R"({"id":"n","kind":"sticker","name":"No file","engine":"data","file":null},)"
            R"({"id":"e","kind":"effect","name":"Blur","engine":"data","file":{}},)"
            R"(7]})");
    kavro_core::library::Library library;
    // The kept item shares both its id and its app id with the index entry. Its file path and the
    // word "kitten" are found only here, so seeing them in the list shows that the two sources
    // were joined.
    library.items.push_back(std::make_shared<const kavro_core::library::KeptItem>(*kavro_core::library::kept_item_of(
        *kavro_core::json::parse(R"({"kind":"sticker","name":"Cat","appId":"st:cat","data":{"engine":"data","id":")" +
                                 cat + R"(","file":"sticker/cat.svg","words":"kitten"}})"))));
    const auto list = st::library_stickers(library, dir.path());
    ASSERT_EQ(list.size(), 2U);
    // The index names Cat first, so the order comes from the groups and not from the position in
    // the file.
    EXPECT_EQ(list[0].name, "Dog") << "smileys before animals";
    EXPECT_EQ(list[0].file, std::nullopt) << "listed, not on this computer";
    EXPECT_EQ(list[0].preview, dir.path() / "previews" / (dog + "@3.webp"));
    EXPECT_EQ(list[0].key(), "dl:" + dog);
    EXPECT_EQ(list[1].key(), "st:cat");
    EXPECT_EQ(list[1].file, dir.path() / "sticker" / "cat.svg");
    EXPECT_EQ(list[1].words, "kitten");
}

TEST(StickerLibrary, FavouritesAndRecentsKeepTheNewestFirst) {
    // Preferences are read here from a pair of lists by position, favourites first, while to_value
    // writes an object with named keys.
    st::StickerPrefs prefs = st::sticker_prefs_of(*kavro_core::json::parse(R"([["a"],["x","y"]])"));
    EXPECT_EQ(prefs.favourites, (std::vector<std::string>{"a"}));
    prefs.toggle_favourite("b");
    // "a" is already a favourite, so toggling removes it, while "b" was added by the line before;
    // just "b" remains.
    prefs.toggle_favourite("a");
    EXPECT_EQ(prefs.favourites, (std::vector<std::string>{"b"}));
    // The keys repeat after k21, so the last three calls note k0, k1 and k2 again. The final one,
    // i = 24, gives 24 % 22 = 2, hence k2 at the front, and the list stays at its cap.
    for (int i = 0; i < 25; ++i) prefs.note_recent(fmt::format("k{}", i % 22));
    EXPECT_EQ(prefs.recent.size(), st::MAX_RECENT);
    EXPECT_EQ(prefs.recent.front(), "k2");
    EXPECT_EQ(kavro_core::json::to_text(st::StickerPrefs{{"f"}, {"r"}}.to_value()),
              R"({"favourites":["f"],"recent":["r"]})");
    // The key is made of the code points in lower-case hex joined by underscores; the variation
    // selector is kept, so the same heart without it has a different key.
    EXPECT_EQ(st::emoji_key("\u2764\ufe0f"), "2764_fe0f");
    // A value of the wrong type gives default preferences instead of an error, so a damaged
    // setting costs the lists but doesn't stop the caller.
    EXPECT_EQ(st::sticker_prefs_of(kavro_core::json::Value("junk")), st::StickerPrefs{});
}

}  // namespace
}  // namespace sticker_library_test
