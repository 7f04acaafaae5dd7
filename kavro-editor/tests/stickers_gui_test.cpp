// The Stickers tab driven headlessly through the whole application: a shape, an emoji, a library sticker and an own
// animated picture each land at the playhead as one undo step and show in the preview; a favourite star lists the
// tile under Favourites; the sticker panel sets an animated sticker's play mode; a damaged file is refused with one
// sentence and nothing is added; the export of a sticker, a shape and a bar race shows the frames the preview shows.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include <imgui.h>

#include "editor_fixture.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/charts/edits.h"
#include "kavro_editor/editor/details/chart_panel.h"
#include "kavro_editor/editor/details/title_panel.h"
#include "kavro_editor/editor/dialogs.h"
#include "kavro_editor/editor/shapes/draw.h"
#include "kavro_editor/editor/shapes/edits.h"
#include "kavro_editor/editor/stickers/actions.h"
#include "kavro_editor/editor/stickers/tab.h"
#include "kavro_editor/editor/text/font_import.h"
#include "kavro_export/job.h"
#include "kavro_media/decode.h"
#include "kavro_media/picture.h"
#include "kavro_media/stickers.h"
#include "kavro_net/account.h"
#include "kavro_net/http.h"
#include "kavro_net_testing/library_server.h"
#include "kavro_os/folders.h"
#include "kavro_os/headless.h"
#include "kavro_text/emoji.h"
#include "kavro_text/fonts/own.h"
#include "kavro_text/live.h"
#include "support/account_of.h"
#include "support/dejavu_book.h"
#include "support/drive.h"
#include "support/editor_gui.h"
#include "support/fake_stores.h"
#include "support/maker_server.h"
#include "support/text_world.h"

namespace fs = std::filesystem;
using namespace kavro_editor;
using Role = ui::a11y::Role;

namespace {

// Parent folders are made first because an output stream creates the file but not the folders
// above it. Binary mode keeps picture bytes as given, with no newline translation, and an existing
// file of the same name is replaced.
void write(const fs::path& p, const std::vector<std::uint8_t>& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A looping animated PNG of three 32 × 32 frames in shades of green.
std::vector<std::uint8_t> green_apng() {
    // The encoder asks the callback for one frame after another by index. Green is 200 + 20 × i,
    // so frames 0, 1 and 2 have 200, 220 and 240, which all fit in a byte; a fifth frame or so
    // would wrap round. The tile test relies on frame 0 having red 0 and green 200.
    return kavro_media::stickers::encode(32, 32, 10, 3,
                                         [](std::uint32_t i) {
                                             // Filling with 255 makes the pixels opaque at once:
                                             // the loop below sets red, green and blue and leaves
                                             // the fourth byte, alpha, at 255.
                                             std::vector<std::uint8_t> px(32 * 32 * 4, 255);
                                             for (std::size_t k = 0; k < px.size(); k += 4) {
                                                 px[k] = 0;
                                                 px[k + 1] = static_cast<std::uint8_t>(200 + 20 * i);
                                                 px[k + 2] = 0;
                                             }
                                             return std::optional(px);
                                         })
        .value();
}

// The Sale project, with `overlays` (layer records joined by commas) over its clip.
std::string sale_project(const std::string& overlays = "") {
    // One red clip fills the whole 8 s, and its relative path, 320 × 180 size and length match the
    // file open() makes in the project's media folder. `overlays` goes between the brackets as it
    // stands, so an empty string gives an empty list, and several records need commas between them
    // but none after the last.
    return R"({"schemaVersion":5,"kind":"own","id":"p1","name":"Sale","createdAt":"2026-01-01T10:00:00.000Z",)"
           R"("updatedAt":"2026-01-02T10:00:00.000Z","script":"","options":{"orientation":"landscape",)"
           R"("quality":"1080p","mix":"videos","voice":null,"cutLengthMode":"free","frameRate":30},)"
           R"("phrases":[],"keywords":[],"words":[],"candidatesByPhrase":[],"seed":1,"items":[{"index":0,"start":0,)"
           R"("end":8,"phraseIndex":0,"visual":{"id":"v0","kind":"video","pexelsId":0,"sourceUrl":"media/red.mp4",)"
           R"("localPath":"media/red.mp4","width":320,"height":180},"videoOffset":0,"motion":{"zoomFrom":1,)"
           R"("zoomTo":1,"panX":0,"panY":0},"keyword":""}],"music":[],"markers":[],"overlays":[)" +
           overlays + R"(],"duration":8})";
}

// A test calls open() once, which puts the project and library on disk and starts the application,
// then works through click(), drag() and the state the base class holds. The clip is plain red so
// that green or blue layers stand out from it. Pixels are read after settle(), since a new layer
// reaches the preview some frames after the edit.
class StickersGui : public support::EditorGui {
  protected:
    StickersGui() : EditorGui("kavro-stickers", 1900) {}

    // Shapes are drawn by the text engine, which needs its world of fonts.
    void SetUp() override {
        kavro_text::live::install_graphic_reader();
        kavro_text::live::set_world(std::make_shared<const kavro_text::live::TextWorld>(
            kavro_text::live::TextWorld::of(kavro_text::test::dejavu_book(), {})));
    }
    // Everything the application reads at its start has to be on disk before start_app: the clip,
    // the project record and the library folder. `files` are the paths the file dialogs will
    // answer with, in the order given; it is moved on, so it is empty for the rest of this method.
    void open(std::deque<fs::path> files = {}, const std::string& overlays = "") {
        const fs::path folder = data / "projects" / "p1";
        fs::create_directories(folder / "media");
        // The clip is generated with the size, rate and length the project record states. A key
        // frame at least once in 30 frames, which is one second here, keeps the decoding after a
        // seek short.
        support::ffmpeg(folder / "media", "red.mp4",
                        {"-f", "lavfi", "-i", "color=c=red:size=320x180:rate=30:duration=8", "-c:v", "libx264", "-g",
                         "30", "-pix_fmt", "yuv420p"});
        editor_fixture::write_project(data / "projects", "p1", sale_project(overlays));
        // One library sticker on this computer and one that is not.
        const fs::path library = data / "data" / "library";
        // Only wave.png is written. The record of Cloud names files/cloud.png, which does not
        // exist, and that absence is what makes it the sticker not on this computer.
        write(library / "files" / "wave.png", green_apng());
        // Two ids matter to the tests: the one inside `data` ("wave1") is part of the tile
        // picture's key, "lib:wave1", while `appId` has the form the list of recent stickers
        // keeps, as "st:comet" shows in the download test.
        std::ofstream(library / "wave.json")
            << R"({"kind":"sticker","name":"Wave","group":"people","appId":"st:wave",)"
               R"("data":{"engine":"data","id":"wave1","file":"files/wave.png","words":"hello hand"}})";
        std::ofstream(library / "cloud.json") << R"({"kind":"sticker","name":"Cloud","group":"travel",)"
                                                 R"("data":{"engine":"data","id":"cloud1","file":"files/cloud.png"}})";
        start_app(data / "data", std::move(files));
        // The preferences start as an empty JSON object, so a test finds no favourites or recent
        // stickers but those it makes itself.
        app->prefs().kept = "{}";
        ASSERT_NO_FATAL_FAILURE(open_p1());
        frames(2);
    }
    void TearDown() override {
        // The base class closes down first, so the editor no longer draws when the fonts go away.
        // The world is state of the whole process and outlives a test: without the reset the next
        // test in the same run would start with this one's, or with the motions one test puts in
        // its place.
        EditorGui::TearDown();
        kavro_text::live::set_world(nullptr);
    }
    // Two frames follow each press, so the state has changed and the labelled nodes have been
    // drawn anew before the caller looks at them. The role tells apart controls that share a
    // label: "Paste data" is both the button that opens the box and the text field in it.
    void click(std::string_view label, std::optional<Role> role = Role::Button) {
        press(label, role);
        frames(2);
    }
    // This overload hides the base class's method of the same name, so the call has to be
    // qualified to reach the one with four parameters.
    void drag(std::string_view label, Role role, float dx) { EditorGui::drag(label, role, dx, 2); }
    // Scrolls the chart panel's page until the labelled node shows in its upper part.
    void scroll_chart_to(std::string_view label, Role role) {
        // The tab is needed for its position. A failed assertion here returns from this method
        // alone, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop their test as well.
        const auto* tab = node("Chart");
        ASSERT_NE(tab, nullptr);
        // At most 30 turns of the wheel, so a label that never appears cannot hang the test; in
        // that case the method returns normally and the caller's next click on the label shows the
        // failure.
        for (int i = 0; i < 30; ++i) {
            const auto* n = node(label, role);
            // The node may be absent while the page is scrolled away from it, hence the null check
            // before its position is read. Being above 500 leaves room below it for controls that
            // follow.
            if (n != nullptr && n->bounds.center_y() < 500) break;
            // The wheel acts on what lies under the pointer, so the pointer is put on the page,
            // 200 below the tab, before each turn.
            window.move_pointer(tab->bounds.center_x(), tab->bounds.max_y + 200);
            window.scroll_wheel(0, -2);
            frames(1);
        }
        // The extra frames let the scrolling come to rest, so positions read afterwards are the
        // ones a click will meet.
        frames(20);
    }
    // The whole sentence has to match, curly quotes and ellipsis included; a part of it does not
    // count. Toasts of earlier steps that are still held are found too.
    bool toasted(std::string_view text) const {
        for (const auto& t : app->toasts()) {
            if (t.text == text) return true;
        }
        return false;
    }
    // A sum over the preview's pixels, to tell pictures apart.
    std::uint64_t picture_sum() const {
        // A missing picture is recorded as a failure and then gives 0, as the loop's own check on
        // `image` keeps it from being read. An ASSERT could not be used, since it returns without
        // a value.
        const auto tex = state->player.texture();
        const auto* image = tex ? window.texture_image(tex->id) : nullptr;
        EXPECT_NE(image, nullptr);
        std::uint64_t sum = 0;
        // The weight runs from 1 to 7 with the position, so moved pixels change the sum too: a
        // byte of 10 adds 10 at index 0 and 20 at index 1, where a plain sum would not tell the
        // two apart. Different sums prove different pictures, but equal sums do not prove equal
        // ones, so the tests use it only to show a difference.
        for (std::size_t i = 0; image && i < image->rgba.size(); ++i) sum += image->rgba[i] * (i % 7 + 1);
        return sum;
    }
};

// All additions are made with the playhead at 2 s, so each new layer overlaps the ones before it
// and goes to an overlay track of its own. That is why the step labels count up from Overlay 1 to
// Overlay 4, and why a step added in the middle changes the labels after it.
TEST_F(StickersGui, ShapesEmojiAndLibraryStickersAreAddedFromTheTab) {
    open();
    state->seek(2);
    click("Stickers");
    ASSERT_EQ(state->left_tab, 3);
    settle();
    // With the red clip alone the count is 0, so the pixels counted after the heart is added can
    // come only from the heart.
    EXPECT_EQ(ink_pixels(), 0);

    click("Shapes");
    // The colour is set before the shape is added: it belongs to the tab and is given to shapes
    // added from then on.
    click("Colour #22c55e");
    EXPECT_EQ(state->stickers_ui.colour, "#22c55e");
    one_step("Added Heart on Overlay 1", [&] { click("Add Heart at the playhead"); });
    ASSERT_EQ(state->doc.overlays.size(), 1U);
    EXPECT_DOUBLE_EQ(state->doc.overlays[0].start, 2);
    EXPECT_EQ(state->editing.pick.overlay, std::optional<std::string>(state->doc.overlays[0].id));
    settle();
    const int heart = ink_pixels();
    EXPECT_GT(heart, 300) << "the green heart is in the preview";

    // With Outline on, a shape is stored with a paint of kind "none" instead of the chosen solid
    // colour.
    click("Outline");
    one_step("Added Square on Overlay 2", [&] { click("Add Square at the playhead"); });
    EXPECT_NE(kavro_core::json::to_text(*kavro_core::model::graphic(state->doc.overlays.back().visual))
                  .find(R"("paint":{"kind":"none"})"),
              std::string::npos);
    // The square and the heart are in the recents; a favourite star lists the heart under Favourites.
    hover("Add Heart at the playhead");
    // The star is reached by hovering over the tile first. The count stays at 2, the heart and the
    // square, because favourites live in the preferences and not in the project, so undo never
    // touches them.
    click("Favourite Heart");
    EXPECT_EQ(steps(), 2U) << "a favourite is no edit";
    EXPECT_TRUE(editor::stickers::sticker_prefs_of(state->stickers_ui.prefs.lists).is_favourite("shape:heart"));
    EXPECT_FALSE(state->stickers_ui.prefs.changed) << "the editor kept the favourite in the preferences";
    click("All");
    click("Favourites");
    EXPECT_NE(node("Add Heart at the playhead"), nullptr);
    EXPECT_EQ(node("Add Square at the playhead"), nullptr);
    click("Recent");
    EXPECT_NE(node("Add Square at the playhead"), nullptr);
    click("All", Role::Button);

    // Library stickers by group, with their search.
    click("People");
    ASSERT_NE(node("Add Wave"), nullptr);
    one_step("Added Wave on Overlay 3", [&] { click("Add Wave"); });
    click("Travel");
    // The count is taken before the click because a refused sticker must leave the undo history as
    // it was, beside telling the user why.
    const std::size_t before = steps();
    click("Add Cloud");
    EXPECT_EQ(steps(), before);
    EXPECT_TRUE(toasted("\u201cCloud\u201d isn\u2019t downloaded on this computer yet."));

    click("Emoji");
    const std::string fire = "\U0001F525";
    // Whether an emoji can be drawn depends on the fonts of the machine, so the test asks the same
    // drawing function first and expects either the added layer or the sentence that refuses it.
    if (kavro_text::emoji::draw_emoji(fire, 64)) {
        one_step("Added " + fire + " on Overlay 4", [&] { click("Add " + fire + " at the playhead"); });
    } else {
        click("Add " + fire + " at the playhead");
        EXPECT_TRUE(toasted("The sticker could not be made."));
    }
}

// Signed in, a sticker the library's index lists but this computer lacks waits as its tile's download: a click
// fetches it and adds it once it is here, in one undo step.
TEST_F(StickersGui, AStickerNotOnThisComputerIsAddedOnceItsDownloadEnds) {
    using kavro_net::testing::LibraryServer;
    // The server, its library and the account are local to the test and are set up before the
    // editor opens, so the first request already finds the user and the listing.
    kavro_net_test::MakerServer server;
    server.add_user("ada@example.com", "correct horse", "Ada");
    LibraryServer library(server.server());
    const std::string id = LibraryServer::id_of(51);
    const auto pixels = green_apng();
    const std::string png(pixels.begin(), pixels.end());
    // The listing is made by the helper, which fits it to the bytes of the picture, and then given
    // the fields the Stickers tab sorts and names by. The picture is the same animated PNG the
    // other tests use.
    auto listing = *kavro_core::json::parse(LibraryServer::listing(id, "sticker", 1, png));
    listing.as_object()["name"] = "Comet";
    listing.as_object()["group"] = "travel";
    listing.as_object()["appId"] = "st:comet";
    listing.as_object()["engine"] = "data";
    library.put(id, {kavro_core::json::to_text(listing), R"({"words":"space"})", png});
    // Downloads are held back until the test lets them go. Otherwise a fast one could end within
    // the frames of the click, and the checks for the "Downloading…" badge and for the unchanged
    // step count would depend on timing.
    library.hold(true);
    auto client = support::account_of(server);
    ASSERT_TRUE(client->sign_in("ada@example.com", "correct horse"));
    open();
    app->use_account(client, true);
    auto& hub = app->network().library;
    // The index arrives while frames go on, so the test waits for its single row before it opens
    // the tab.
    ASSERT_TRUE(frames_until([&] { return hub.index() && hub.index()->rows().size() == 1; })) << "the index came";
    click("Stickers");
    click("Travel");
    ASSERT_TRUE(frames_until([&] { return node("Add Comet") != nullptr; })) << "listed, not kept";
    // Once an index is there, it decides what the shelf shows: Cloud has a record in the local
    // folder and is still left out.
    EXPECT_EQ(node("Add Cloud"), nullptr) << "the index does not list it";
    EXPECT_NE(node("Click to download it."), nullptr);
    const std::size_t before = steps();
    click("Add Comet");
    EXPECT_NE(node("Downloading\u2026"), nullptr);
    EXPECT_EQ(steps(), before) << "nothing is added before the sticker is here";
    library.hold(false);
    // Letting the download go is all the test does here. The sticker is added without a second
    // click, and it arrives as exactly one step.
    ASSERT_TRUE(frames_until([&] { return steps() == before + 1; })) << toasts();
    ASSERT_EQ(state->doc.overlays.size(), 1U);
    // The recent list keeps the sticker's appId, "st:comet", and not the id under which the server
    // stores it.
    EXPECT_TRUE(editor::stickers::sticker_prefs_of(state->stickers_ui.prefs.lists).recent ==
                std::vector<std::string>{"st:comet"});
    frames(2);
    EXPECT_EQ(node("Downloading\u2026"), nullptr) << "kept now: no badge";
    // The application is destroyed by hand because the local server and library go at the end of
    // this body, before TearDown runs; otherwise it would outlive the server it talks to. `hub`
    // refers into it and must not be used after this.
    app.reset();
}

TEST_F(StickersGui, TilePicturesAreDrawnOnTheShelfsJob) {
    open();
    click("Stickers");
    click("People");
    auto& pictures = *state->stickers_ui.pictures;
    // Tile pictures are made away from the frame and handed over later, so a tile can be asked for
    // before its picture exists. No pending jobs means that each requested picture has either
    // arrived or failed.
    ASSERT_TRUE(frames_until([&] { return pictures.pending() == 0; }));
    // The library sticker's tile shows the first frame of its file, at its own size.
    const auto wave = pictures.tile("lib:wave1", std::monostate{});
    ASSERT_TRUE(wave.has_value());
    EXPECT_EQ(wave->width, 32);
    EXPECT_EQ(wave->height, 32);
    const auto* image = window.texture_image(wave->id);
    ASSERT_NE(image, nullptr);
    // The first pixel has green 200 = 200 + 20 × 0, which shows that the tile uses frame 0; frame
    // 1 would give 220.
    EXPECT_EQ(image->rgba[0], 0);
    EXPECT_EQ(image->rgba[1], 200);
    click("Travel");
    ASSERT_TRUE(frames_until([&] { return pictures.pending() == 0; }));
    EXPECT_FALSE(pictures.tile("lib:cloud1", std::monostate{}).has_value())
        << "no file: the tile keeps its placeholder";

    // A shape tile in a new colour is a new picture, drawn in that colour.
    click("Shapes");
    // The first colour's pictures are finished before the colour changes, so the next wait is for
    // the pictures in the new colour.
    ASSERT_TRUE(frames_until([&] { return pictures.pending() == 0; }));
    click("Colour #3b82f6");
    ASSERT_TRUE(frames_until([&] { return pictures.pending() == 0; }));
    // The colour is part of the key, so a changed colour asks for another picture and can never be
    // answered with one drawn in the old colour.
    const auto square = pictures.tile("shape:square:#3b82f6:false", std::monostate{});
    ASSERT_TRUE(square.has_value());
    const auto* blue = window.texture_image(square->id);
    ASSERT_NE(blue, nullptr);
    // The byte offset of the centre pixel, four bytes to a pixel: a 64 × 64 picture would give (32
    // × 64 + 32) × 4 = 8320. The centre lies inside the square, away from its softened edges.
    const std::size_t middle = (static_cast<std::size_t>(blue->height / 2) * blue->width + blue->width / 2) * 4;
    EXPECT_EQ(blue->rgba[middle], 0x3b);
    EXPECT_EQ(blue->rgba[middle + 2], 0xf6);
    EXPECT_EQ(steps(), 0U) << "pictures are no edit";
}

TEST_F(StickersGui, OwnAnimatedPictureAndItsPlayMode) {
    const fs::path dance = data / "in" / "dance.png";
    write(dance, green_apng());
    const fs::path broken = data / "in" / "broken.gif";
    // The file begins with a valid GIF signature and breaks off right after it, so it looks like a
    // picture by name and first bytes and fails only when it is read.
    write(broken, {'G', 'I', 'F', '8', '9', 'a', 1, 2, 3});
    // The dialogs answer in this order: the first "Add a file…" gets the broken file and the
    // second gets dance.png, so the refusal is seen before any sticker exists.
    open({broken, dance});
    state->seek(1);
    click("Stickers");
    click("Yours");
    EXPECT_NE(node("Stickers made from your own files show here."), nullptr);

    click("Add a file\u2026");
    EXPECT_TRUE(toasted("This file couldn\u2019t be read as a picture."));
    EXPECT_EQ(steps(), 0U);
    EXPECT_TRUE(state->doc.overlays.empty()) << "nothing half-added";

    one_step("Added dance on Overlay 1", [&] { click("Add a file\u2026"); });
    ASSERT_EQ(state->doc.overlays.size(), 1U);
    const std::string id = state->doc.overlays[0].id;
    frames(2);
    ASSERT_NE(node("Add dance again"), nullptr) << "the own sticker is listed";
    settle();
    EXPECT_GT(ink_pixels(), 300) << "the green sticker is in the preview";

    // The picked sticker's panel sets how it plays.
    one_step("Sticker play", [&] { click("Once"); });
    EXPECT_EQ(editor::stickers::sticker_play(*state, id), editor::stickers::Play::Once);
    one_step("Sticker play", [&] { click("Repeat"); });
    EXPECT_EQ(editor::stickers::sticker_play(*state, id), editor::stickers::Play::Repeat);

    // A sticker of one's own can be added again from its tile without another dialog, and one undo
    // removes just that second layer.
    one_step("Added dance on Overlay 2", [&] { click("Add dance again"); });
    state->undo();
    EXPECT_EQ(state->doc.overlays.size(), 1U);
}

TEST_F(StickersGui, AShapeIsChangedFromItsPanelOneStepEach) {
    open();
    state->seek(2);
    click("Stickers");
    click("Shapes");
    click("Add Square at the playhead");
    ASSERT_EQ(state->doc.overlays.size(), 1U);
    const std::string id = state->doc.overlays[0].id;
    // Each call reads the shape from the project again and returns a copy, so a check after an
    // edit or an undo never sees an older state.
    const auto graphic = [&] { return editor::shapes::shape_graphic(*state, id).value().get_object(); };
    // Counted after the square was added, so the undo loop at the end stops with the square still
    // there.
    const std::size_t first = steps();

    one_step("Changed Square", [&] { click("Fill: Gradient"); });
    // The gradient starts from the shape's present colour, here white, and runs to black.
    EXPECT_EQ(kavro_core::json::to_text(graphic().at("paint")),
              R"({"kind":"linear","angle":90,"stops":[{"at":0,"color":"#ffffff"},{"at":1,"color":"#000000"}]})");
    // Opening the popup and choosing a colour are two clicks but one step, since only the choice
    // changes the project.
    one_step("Changed Square", [&] {
        click("Second colour");
        click("Use #22C55E");
    });
    click("Second colour");  // closes the popup
    EXPECT_NE(kavro_core::json::to_text(graphic().at("paint")).find("#22c55e"), std::string::npos);
    // A drag passes through many values and still makes one step. The square gets a radius above 0
    // and from here on is named "Rounded square" in the labels.
    one_step("Changed Rounded square", [&] { drag("Corner radius", Role::Slider, 60); });
    EXPECT_GT(graphic().at("radius").to_number<double>(), 0);
    one_step("Changed Rounded square", [&] { click("Stroke"); });
    EXPECT_EQ(kavro_core::json::to_text(graphic().at("stroke")), R"({"color":"#ffffff","width":8})");
    one_step("Changed Rounded square", [&] { drag("Weight", Role::Slider, 80); });
    EXPECT_GT(graphic().at("stroke").at("width").to_number<double>(), 8);
    one_step("Changed Rounded square", [&] { click("Shadow"); });
    one_step("Changed Rounded square", [&] { drag("Blur", Role::Slider, 60); });
    EXPECT_GT(graphic().at("shadow").at("blur").to_number<double>(), 8);
    settle();
    EXPECT_GT(ink_pixels(), 300) << "the shape is in the preview";

    while (steps() > first) state->undo();
    EXPECT_EQ(kavro_core::json::to_text(graphic().at("paint")), R"({"kind":"solid","color":"#ffffff"})");
    EXPECT_FALSE(graphic().contains("stroke"));
}

TEST_F(StickersGui, PatternFillsStrokeStylesCapsAndKeyedColours) {
    open();
    state->seek(2);
    click("Stickers");
    click("Shapes");
    click("Colour #ef4444");
    click("Add Square at the playhead");
    ASSERT_EQ(state->doc.overlays.size(), 1U);
    const std::string id = state->doc.overlays[0].id;
    const auto graphic = [&] { return editor::shapes::shape_graphic(*state, id).value().get_object(); };
    const auto text_of = [&](std::string_view key) { return kavro_core::json::to_text(graphic().at(key)); };
    // The stored text of the paint is kept for comparison: a texture is stored beside the paint
    // and not in its place. That is why going back to Solid only has to remove the texture to
    // bring the red back.
    const std::string paint = text_of("paint");
    settle();
    const auto solid_sum = picture_sum();

    // A pattern fill starts as dots of the shape's colour on black and leaves the paint as it was.
    one_step("Changed Square", [&] { click("Fill: Texture"); });
    EXPECT_EQ(text_of("texture"), R"({"pattern":"dots","color":"#ef4444","back":"#000000","scale":24,"angle":0})");
    EXPECT_EQ(text_of("paint"), paint);
    one_step("Changed Square", [&] { click("Pattern: Stripes"); });
    one_step("Changed Square", [&] { drag("Pattern \u00b7 Scale", Role::Slider, 40); });
    EXPECT_EQ(graphic().at("texture").at("pattern").as_string(), "stripes");
    EXPECT_GT(graphic().at("texture").at("scale").to_number<double>(), 24);
    settle();
    EXPECT_NE(picture_sum(), solid_sum) << "the preview shows the pattern";
    one_step("Changed Square", [&] { click("Fill: Solid"); });
    EXPECT_FALSE(graphic().contains("texture"));
    EXPECT_EQ(text_of("paint"), R"({"kind":"solid","color":"#ef4444"})");

    // The outline's style and opacity; the values an absent key stands for remove it.
    one_step("Changed Square", [&] { click("Stroke"); });
    EXPECT_EQ(node("Start cap: Arrow"), nullptr) << "a closed shape has no caps";
    one_step("Changed Square", [&] { click("Style: Dashed"); });
    EXPECT_EQ(text_of("stroke"), R"({"color":"#ffffff","width":8,"style":"dashed"})");
    // A drag to the left lowers the opacity below 1, which puts the key into the outline.
    one_step("Changed Square", [&] { drag("Stroke \u00b7 Opacity", Role::Slider, -80); });
    EXPECT_LT(graphic().at("stroke").at("opacity").to_number<double>(), 1);
    one_step("Changed Square", [&] { click("Style: Solid"); });
    EXPECT_FALSE(graphic().at("stroke").as_object().contains("style"));

    // A keyed fill colour: a picked colour is a keyframe at the playhead and the stored paint stays.
    const auto fill_keys = [&] { return kavro_core::key_values::keys_of(state->doc.overlays[0].extra, "shape.fill"); };
    one_step("Keyframe on the overlay on Overlay 1", [&] { click("Keyframe: Shape colour"); });
    ASSERT_EQ(fill_keys().size(), 1U);
    // The playhead moves away from the first keyframe at 2 s; a colour picked at the same time
    // would change that keyframe instead of making a second one.
    state->seek(3);
    frames(2);
    one_step("Shape colour", [&] {
        click("Colour");
        click("Use #22C55E");
    });
    click("Colour");  // closes the popup
    ASSERT_EQ(fill_keys().size(), 2U);
    // A keyed colour is stored as one number, 0xRRGGBB: #22C55E is 0x22c55e, or 2278750.
    EXPECT_EQ(fill_keys()[1].value, 0x22c55e);
    EXPECT_EQ(text_of("paint"), R"({"kind":"solid","color":"#ef4444"})");

    // An open line has caps instead of a fill.
    click("Add Line arrow at the playhead");
    ASSERT_EQ(state->doc.overlays.size(), 2U);
    const std::string line = state->doc.overlays[1].id;
    // The line is picked directly in the state, so the panel is sure to show it and not the
    // square, and the frames after it draw that panel.
    state->editing.pick.overlay = line;
    frames(2);
    EXPECT_EQ(node("Fill: Solid"), nullptr);
    one_step("Changed Line", [&] { click("End cap: None"); });
    one_step("Changed Line", [&] { click("Start cap: Round"); });
    const auto stroke = editor::shapes::shape_graphic(*state, line).value().at("stroke").as_object();
    // Choosing None for the end removes its key, while Round is stored at the start: a cap that is
    // absent from the record is no cap.
    EXPECT_FALSE(stroke.contains("end"));
    EXPECT_EQ(stroke.at("start").as_string(), "round");
}

TEST_F(StickersGui, ShapeAndStickerPanelsHaveLayerCardsAndAMotionTab) {
    open();
    state->seek(2);
    click("Stickers");
    click("Shapes");
    click("Add Heart at the playhead");
    ASSERT_EQ(state->doc.overlays.size(), 1U);
    const editor::details::Layer heart{state->doc.overlays[0].id};
    // The Transform and Blend cards of the layer follow the shape's own card.
    EXPECT_NE(node("Keyframe: Rotate"), nullptr);
    const std::size_t before = steps();
    // This step stays in the history to the end of the test and is counted in the total further
    // down.
    click("Multiply");
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(kavro_core::looks::blend_of(*state->target_extra(heart)), kavro_core::looks::Blend::Multiply);
    // And the Motion blur card: its switch, then its choices, each one step.
    EXPECT_EQ(node("Amount", Role::Slider), nullptr);
    one_step("Motion blur of the layer on track 1", [&] { click("Motion blur"); });
    frames(2);
    ASSERT_NE(node("Amount", Role::Slider), nullptr);
    one_step("Motion blur of the layer on track 1", [&] { click("Direction: Forward"); });
    one_step("Motion blur of the layer on track 1", [&] { click("Samples: 6"); });
    // The card was switched on without touching the amount, so 50 is its starting value; the other
    // two are the values just chosen.
    EXPECT_EQ(kavro_core::json::to_text(state->target_extra(heart)->at("motionBlur")),
              R"({"amount":50,"direction":"forward","samples":6})");
    // Three undos for the three motion blur steps. The blend step remains, so the count is back at
    // before + 1.
    state->undo();
    state->undo();
    state->undo();
    frames(2);
    EXPECT_FALSE(state->target_extra(heart)->contains("motionBlur"));

    // A live shape moves as text does: its Motion tab is the titles' Motion page (In, Out and Loop segments, the
    // text motions as tiles, the chosen one's settings), written into the shape's own slots.
    kavro_text::live::set_world(support::world_with_motions());
    click("Motion");
    EXPECT_EQ(node("Fill: Solid"), nullptr);
    EXPECT_EQ(node("Pop"), nullptr) << "no clip animations for a live shape";
    // A phase without a motion has no key in the shape's record and reads as an empty string here,
    // which is what the check after None looks for.
    const auto slot = [&](std::string_view phase) {
        const auto g = editor::shapes::shape_graphic(*state, heart.id).value().as_object();
        const auto* v = g.if_contains(phase);
        return v != nullptr ? kavro_core::json::to_text(*v) : std::string();
    };
    EXPECT_EQ(node("Out motion: Fade out", Role::Button), nullptr) << "one phase at a time";
    one_step("Changed Heart", [&] { click("In motion: Fade"); });
    EXPECT_NE(node("In \u2022", Role::Button), nullptr) << "the phase with a motion is marked";
    // A shape moves only whole, whatever the motion offers; a drag of a setting is one step.
    EXPECT_NE(node("Whole text", Role::Button), nullptr);
    EXPECT_EQ(node("Each letter", Role::Button), nullptr);
    const std::size_t whole = steps();
    const std::string unstaggered = slot("in");
    // The slider can be dragged while the shape moves whole, but there are no letters to set
    // apart, so neither the history nor the stored motion may change.
    drag("One after another", Role::Slider, 40);
    EXPECT_EQ(steps(), whole) << "nothing to stagger on a shape moving whole";
    EXPECT_EQ(slot("in"), unstaggered);
    one_step("Changed Heart", [&] { drag("In intensity", Role::Slider, 40); });
    EXPECT_NE(slot("in").find("\"intensity\""), std::string::npos) << slot("in");
    click("Loop");
    one_step("Changed Heart", [&] { click("Loop: Pulse"); });
    click("Out");
    one_step("Changed Heart", [&] { click("Out motion: Fade out"); });
    EXPECT_NE(slot("in").find("\"id\":\"in-fade\""), std::string::npos) << slot("in");
    EXPECT_NE(slot("out").find("\"id\":\"out-fade\""), std::string::npos) << slot("out");
    EXPECT_NE(slot("loop").find("\"id\":\"loop-pulse\""), std::string::npos) << slot("loop");
    // The label carries the bullet because the In phase has a motion by now, so the plain label
    // "In" would not find it.
    click("In \u2022");
    one_step("Changed Heart", [&] { click("None"); });
    EXPECT_EQ(slot("in"), "");
    const std::size_t after_none = steps();
    click("None");
    EXPECT_EQ(steps(), after_none) << "None on a phase without a motion makes no step";
    // Six steps in all: the blend mode, then Fade, its intensity, Pulse, Fade out and None. The
    // refused stagger drag and the second None add nothing.
    EXPECT_EQ(steps(), before + 6);
    state->stop();
    click("Shape");
    EXPECT_NE(node("Fill: Solid"), nullptr);

    // A sticker's panel has the same cards, and shares the chosen tab with the shape panel.
    click("People");
    click("Add Wave");
    ASSERT_EQ(state->doc.overlays.size(), 2U);
    EXPECT_NE(node("Plays"), nullptr);
    EXPECT_NE(node("Keyframe: Rotate"), nullptr);
    click("Motion");
    EXPECT_NE(node("Pop"), nullptr);
    EXPECT_EQ(node("Keyframe: Rotate"), nullptr);
    click("Sticker");
    click("Multiply");
    EXPECT_EQ(kavro_core::looks::blend_of(*state->target_extra(editor::details::Layer{state->doc.overlays[1].id})),
              kavro_core::looks::Blend::Multiply);
}

TEST_F(StickersGui, ATextGraphicLayerOpensTheStickerPanel) {
    open({}, R"({"id":"o1","lane":0,"start":0,"end":8,"visual":{"id":"words","kind":"image","pexelsId":0,)"
             R"("sourceUrl":"","thumbnailUrl":"","localPath":"","width":512,"height":256,"creatorName":"Hello",)"
             R"("graphic":{"kind":"text","text":"Hello","color":"#ffffff"}},"videoOffset":0})");
    ASSERT_EQ(state->doc.overlays.size(), 1U);
    state->seek(1);
    // The layer comes from the project file and was never clicked, so it is picked in the state to
    // make its panel show.
    state->editing.pick.overlay = "o1";
    frames(2);
    EXPECT_EQ(node("Sticker settings come with a later build."), nullptr);
    EXPECT_NE(node("Hello"), nullptr) << "the sticker page names the layer";
    EXPECT_NE(node("Motion"), nullptr);
    // Its layer cards work as a sticker's do: one step each.
    const std::size_t before = steps();
    click("Multiply");
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(kavro_core::looks::blend_of(*state->target_extra(editor::details::Layer{"o1"})),
              kavro_core::looks::Blend::Multiply);
}

TEST_F(StickersGui, AShapePictureIsChangedFromTheShapePanelAndBecomesALiveShape) {
    open(
        {},
        R"({"id":"o1","lane":0,"start":0,"end":8,"visual":{"id":"pic","kind":"image","pexelsId":0,)"
        R"("sourceUrl":"","thumbnailUrl":"","localPath":"","width":512,"height":512,"graphic":{"kind":"shape","shape":"square",)"
        R"("color":"#22c55e"}},"videoOffset":0})");
    ASSERT_EQ(state->doc.overlays.size(), 1U);
    state->seek(1);
    state->editing.pick.overlay = "o1";
    frames(2);
    EXPECT_EQ(node("Shape settings come with a later build."), nullptr);
    ASSERT_NE(node("Fill: Gradient"), nullptr) << "the shape panel shows the picture's values";
    // The panel can show a shape that is stored as a picture without converting it: shape_graphic
    // finds a live shape only after the first edit.
    EXPECT_FALSE(editor::shapes::shape_graphic(*state, "o1")) << "showing it changes nothing";
    settle();
    const int before = ink_pixels();

    // The edit turns the picture into a live shape and sets the gradient in the same step, so
    // there is no state between the two for undo to stop at.
    one_step("Changed Square", [&] { click("Fill: Gradient"); });
    const auto graphic = editor::shapes::shape_graphic(*state, "o1");
    ASSERT_TRUE(graphic) << "the picture is a live shape now";
    // The first stop is the picture's own colour, #22c55e, which shows that its values were
    // carried over into the live shape.
    EXPECT_EQ(kavro_core::json::to_text(graphic->at("paint")),
              R"({"kind":"linear","angle":90,"stops":[{"at":0,"color":"#22c55e"},{"at":1,"color":"#000000"}]})");
    settle();
    EXPECT_GT(ink_pixels(), 300) << "the live shape is in the preview";
    EXPECT_NE(ink_pixels(), before) << "with its gradient";
    state->undo();
    frames(2);
    EXPECT_FALSE(editor::shapes::shape_graphic(*state, "o1")) << "one undo gives the picture back";
}

TEST_F(StickersGui, ThePenDrawsAShapeOnThePlayer) {
    open();
    state->seek(1);
    click("Stickers");
    click("Shapes");
    click("Colour #3b82f6");
    click("Draw");
    ASSERT_TRUE(state->stickers_ui.draw);
    click("Draw");
    EXPECT_FALSE(state->stickers_ui.draw) << "a second click stops the pen";
    click("Draw");
    const auto* area = node("Pen drawing area", Role::Button);
    ASSERT_NE(area, nullptr);
    // The bounds are copied, so the clicks below do not depend on the node after more frames have
    // been drawn.
    const auto b = area->bounds;
    // Points are given as fractions of the drawing area, whatever the window's layout. In an area
    // 800 wide and 450 high that starts at (100, 50), the point (0.3, 0.3) is a click at (340,
    // 185).
    const auto at = [&](double fx, double fy) {
        window.click(drive, b.min_x + static_cast<float>(fx) * b.width(),
                     b.min_y + static_cast<float>(fy) * b.height());
        frames(2);
    };
    const std::pair<double, double> points[] = {{0.3, 0.3}, {0.6, 0.25}, {0.7, 0.5}, {0.5, 0.7}, {0.3, 0.6}};
    for (const auto& [x, y] : points) at(x, y);
    ASSERT_TRUE(state->stickers_ui.draw);
    EXPECT_EQ(state->stickers_ui.draw->points.size(), 5U);
    // Points being drawn belong to the tab's state and not to the project, so there is nothing to
    // undo until the shape is made.
    EXPECT_EQ(steps(), 0U);
    one_step("Added Drawn shape on Overlay 1", [&] { at(0.3, 0.3); });  // the first point closes it
    EXPECT_FALSE(state->stickers_ui.draw) << "the pen is off once the shape is made";
    const auto g = editor::shapes::shape_graphic(*state, state->doc.overlays.at(0).id);
    ASSERT_TRUE(g);
    // The closing click adds no point of its own: five clicks and a sixth on the first point give
    // a shape of five points.
    EXPECT_EQ(g->at("points").as_array().size(), 5U);
    EXPECT_EQ(kavro_core::json::to_text(g->at("paint")), R"({"kind":"solid","color":"#3b82f6"})");
    settle();
    // Escape stops a path being drawn and adds nothing.
    click("Draw");
    at(0.2, 0.2);
    at(0.4, 0.2);
    // Escape throws away the two points already put, and no layer is made of them.
    window.press_combo(drive, "Escape");
    frames(2);
    EXPECT_FALSE(state->stickers_ui.draw);
    EXPECT_EQ(state->doc.overlays.size(), 1U);
    // Done, drawn over the drawing area, makes an open line of the points put so far (the pen goes off before the
    // shape is added from them).
    click("Draw");
    at(0.2, 0.2);
    at(0.4, 0.3);
    at(0.6, 0.2);
    // Done ends the path without joining its ends, so the three points become a line, and the
    // label says Line instead of Drawn shape.
    one_step("Added Line on Overlay 2", [&] { click("Done"); });
    EXPECT_FALSE(state->stickers_ui.draw);
    ASSERT_EQ(state->doc.overlays.size(), 2U);
    const auto open_path = editor::shapes::shape_graphic(*state, state->doc.overlays.at(1).id);
    ASSERT_TRUE(open_path);
    EXPECT_EQ(open_path->at("points").as_array().size(), 3U);
}

TEST_F(StickersGui, AChartsTableEditsChangeItsBars) {
    open();
    state->seek(1);
    click("Stickers");
    click("Shapes");
    one_step("Added Bar chart on Overlay 1", [&] { click("Bar chart"); });
    const std::string id = state->doc.overlays.at(0).id;
    // The table is read from the layer at each call and reduced to the first value of each row,
    // the one column a plain bar chart shows.
    const auto values = [&] {
        std::vector<double> out;
        const auto chart = editor::charts::chart_of_layer(*state, id);
        for (const auto& r : chart->rows) out.push_back(r.values.at(0));
        return out;
    };
    EXPECT_EQ(values(), (std::vector<double>{42, 68, 35, 80}));
    // The chart starts at 1 s. Two seconds into it the bars stand still, so a different picture
    // later comes from the data and not from the animation.
    state->seek(3);  // past the bars' entrance
    settle();
    const auto before = picture_sum();
    // Select all makes the typed text replace the cell's content instead of adding to it, and
    // Enter hands it in. The frames between let the field take up the keys before Enter arrives.
    const auto type = [&](std::string_view field, std::string_view text) {
        click(field, Role::TextField);
        window.press_combo(drive, "Ctrl+A");
        window.type_text(drive, std::string(text));
        frames(2);
        window.press_combo(drive, "Enter");
        frames(2);
    };
    one_step("Changed Bar chart", [&] { type("Value 1", "95"); });
    one_step("Changed Bar chart", [&] { type("Value 4", "5"); });
    EXPECT_EQ(values(), (std::vector<double>{95, 68, 35, 5}));
    settle();
    EXPECT_NE(picture_sum(), before) << "the bars changed in the preview";

    // Text in a number cell: one sentence, the cell keeps its value.
    const std::size_t steps_before = steps();
    // The text is refused when it is handed in, so no step is made and the value stays 68.
    type("Value 2", "lots");
    EXPECT_EQ(steps(), steps_before);
    EXPECT_TRUE(toasted("\u201clots\u201d isn\u2019t a number, so the cell keeps its value."));
    EXPECT_EQ(values()[1], 68);

    one_step("Changed Bar chart", [&] { click("Add row"); });
    EXPECT_EQ(values().size(), 5U);
    // The same layer changes its kind and keeps its data; from here on the labels name it a pie
    // chart.
    one_step("Changed Pie chart", [&] { click("Pie chart"); });
    EXPECT_NE(node("Value"), nullptr) << "a pie shows one value column";
    EXPECT_EQ(node("Add column"), nullptr);
    // The paste box: text with no numbers is refused and stays; a table with numbers replaces the data.
    click("Paste data");
    // The text field is asked for by its role because the button that opened the box has the same
    // label. Selecting everything matters for the second call, as refused text stays in the box.
    const auto paste = [&](const char* text) {
        click("Paste data", Role::TextField);
        window.press_combo(drive, "Ctrl+A");
        window.type_text(drive, text);
        frames(2);
        click("Use this data");
    };
    paste("nothing here");
    EXPECT_TRUE(toasted("No rows with numbers found in that text."));
    EXPECT_TRUE(state->stickers_ui.chart.paste_open);
    EXPECT_EQ(state->stickers_ui.chart.paste_text, "nothing here");
    // The first line has no number in its second column and becomes the headings, so two rows
    // remain with the values 7 and 3.
    one_step("Changed Pie chart", [&] { paste("Region,Sales\nNorth,7\nSouth,3"); });
    EXPECT_EQ(values(), (std::vector<double>{7, 3}));
    EXPECT_FALSE(state->stickers_ui.chart.paste_open) << "a used table closes and empties the box";
    EXPECT_TRUE(state->stickers_ui.chart.paste_text.empty());
}

TEST_F(StickersGui, ABarRacesTableShowsEveryColumnWithItsNameAndRemoveButtons) {
    open();
    state->seek(1);
    click("Stickers");
    click("Shapes");
    one_step("Added Bar race on Overlay 1", [&] { click("Bar race"); });
    const std::string id = state->doc.overlays.at(0).id;
    const auto chart = [&] { return editor::charts::chart_of_layer(*state, id).value(); };
    // A copy of the names at the start, used below to check which column was removed and how the
    // others moved up.
    const auto columns = chart().columns;
    ASSERT_EQ(columns.size(), 5U);
    for (std::size_t c = 0; c < columns.size(); ++c) {
        EXPECT_NE(node(fmt::format("Column {}", c + 1), Role::TextField), nullptr) << "every column of a race shows";
    }
    // A new column is named after the last; a column's remove button takes it and its values out.
    one_step("Changed Bar race", [&] { click("Add column"); });
    // The names of a race's columns are numbers, as stoi needs: after a last column named 2024 the
    // new one would be 2025.
    EXPECT_EQ(chart().columns.back(), fmt::format("{}", std::stoi(columns.back()) + 1));
    one_step("Changed Bar race", [&] { click("Remove column " + columns.front()); });
    EXPECT_EQ(chart().columns.front(), columns[1]);
    // One column added and one removed leaves five again, and the rows have to follow: each row
    // keeps one value for each column.
    EXPECT_EQ(chart().rows.front().values.size(), 5U);

    // Switching to a bar chart keeps every column but shows only the first; back to a race shows them all.
    one_step("Changed Bar chart", [&] { click("Bar chart"); });
    EXPECT_EQ(chart().columns.size(), 5U);
    EXPECT_EQ(node("Column 2", Role::TextField), nullptr);
    EXPECT_EQ(node("Remove column " + columns[1]), nullptr);

    // Rows go one by one (here, where the narrow table shows their buttons); the last one stays.
    while (chart().rows.size() > 1) {
        const std::size_t before = steps();
        click("Remove " + chart().rows.back().label);
        ASSERT_EQ(steps(), before + 1);
    }
    const std::size_t before = steps();
    click("Remove " + chart().rows.back().label);
    EXPECT_EQ(steps(), before) << "a chart keeps one row";
    // The columns hidden by the bar chart were kept in the data, so the fifth one is there again
    // without being typed in.
    one_step("Changed Bar race", [&] { click("Bar race"); });
    EXPECT_NE(node("Column 5", Role::TextField), nullptr);
}

TEST_F(StickersGui, AChartsLooksAndAFontPreviewedOnHover) {
    open();
    state->seek(1);
    click("Stickers");
    click("Shapes");
    click("Bar chart");
    const std::string id = state->doc.overlays.at(0).id;
    const auto chart = [&] { return editor::charts::chart_of_layer(*state, id).value(); };
    state->seek(3);  // past the bars' entrance
    settle();
    // Taken with the bars at rest and before any look is changed, so the later difference is due
    // to the looks.
    const auto plain = picture_sum();

    one_step("Changed Bar chart", [&] {
        click("Title", Role::TextField);
        window.type_text(drive, "Sales");
        frames(2);
        window.press_combo(drive, "Enter");
        frames(2);
    });
    EXPECT_EQ(chart().title, std::optional<std::string>("Sales"));
    one_step("Changed Bar chart", [&] { click("Colour theme: Ocean"); });
    EXPECT_EQ(chart().theme, "ocean");
    // Data labels are on in a new chart, so this one click turns them off.
    one_step("Changed Bar chart", [&] { click("Data labels"); });
    EXPECT_FALSE(chart().labels);
    // The looks lie below the table: scroll the page until they show.
    ASSERT_NO_FATAL_FAILURE(scroll_chart_to("Duration", Role::Slider));
    one_step("Changed Bar chart", [&] { click("Background: Light"); });
    EXPECT_EQ(chart().background, "light");
    one_step("Changed Bar chart", [&] { click("Animation: Fade"); });
    EXPECT_EQ(chart().anim, "fade");
    one_step("Changed Bar chart", [&] { drag("Duration", Role::Slider, 60); });
    EXPECT_GT(chart().anim_length, 1);
    settle();
    EXPECT_NE(picture_sum(), plain) << "the looks show in the preview";

    // A family hovered in the font list shows in the player only; choosing it is one step.
    click("Montserrat");
    const auto families = editor::text::font_families();
    ASSERT_FALSE(families.empty());
    const std::string family = families.front();
    const std::size_t before = steps();
    // The hovered family is held in layer_preview, which names the layer it stands in for. The
    // player draws from it while the project itself stays unchanged.
    hover(family);
    ASSERT_TRUE(state->layer_preview);
    EXPECT_EQ(state->layer_preview->id, id);
    EXPECT_EQ(steps(), before);
    EXPECT_FALSE(chart().font) << "hovering changes nothing";
    hover("Colour theme: Ocean");
    EXPECT_FALSE(state->layer_preview) << "the preview ends with the hover";
    // Hovering again puts the preview back before the click. The choice must then be one step made
    // from the stored chart, with no preview left over.
    hover(family);
    one_step("Changed Bar chart", [&] { click(family); });
    EXPECT_EQ(chart().font, std::optional<std::string>(family));
    EXPECT_FALSE(state->layer_preview);

    click("Motion");
    EXPECT_NE(node("Pop"), nullptr);
    EXPECT_EQ(node("Colour theme: Ocean"), nullptr);
    click("Chart");
    EXPECT_NE(node("Keyframe: Rotate"), nullptr) << "the layer cards follow the chart's own";
}

TEST_F(StickersGui, AFontImportedFromTheChartsFontListIsTheChartsFont) {
    // The dialog answers with the system's DejaVu Sans Bold, so this test needs that font
    // installed at this path.
    open({fs::path("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf")});
    click("Stickers");
    click("Shapes");
    click("Bar chart");
    const std::string id = state->doc.overlays.at(0).id;
    ASSERT_NO_FATAL_FAILURE(scroll_chart_to("Background: Light", Role::Button));
    click("Montserrat");
    // Importing the file and giving the chart its family are one step. The extra frames let the
    // list take up the new family and choose it.
    one_step("Changed Bar chart", [&] {
        click("Import a font\u2026");
        frames(2);
    });
    const auto own = kavro_text::fonts::own::list_own_fonts(state->text_ui.fonts_folder);
    ASSERT_EQ(own.size(), 1U);
    const auto font = editor::charts::chart_of_layer(*state, id).value().font;
    ASSERT_TRUE(font.has_value());
    // Searched for within the name rather than compared, because the family's stored name may hold
    // more than these words.
    EXPECT_NE(font->find("DejaVu Sans"), std::string::npos) << *font;
    EXPECT_FALSE(state->text_ui.font_wait) << "nothing waits once the list has taken it";
    EXPECT_EQ(node("Import a font\u2026"), nullptr) << "the list closed with the choice";

    // The list offers to remove the user's own family, and only that one; removing it takes it out of the folder
    // and of every list, and changes no project.
    click(*font);
    EXPECT_NE(node("Remove " + *font), nullptr);
    const auto families = editor::text::font_families();
    ASSERT_FALSE(families.empty());
    // Some family other than the imported one: the first in the list or, when that is the imported
    // one, the last.
    const std::string other = families.front() == *font ? families.back() : families.front();
    EXPECT_EQ(node("Remove " + other), nullptr) << "a family that is not the user's cannot be removed";
    const std::size_t before = steps();
    click("Remove " + *font);
    EXPECT_TRUE(toasted(fmt::format("Removed the font {}.", *font)));
    EXPECT_TRUE(kavro_text::fonts::own::list_own_fonts(state->text_ui.fonts_folder).empty());
    const auto left = editor::text::font_families();
    EXPECT_EQ(std::find(left.begin(), left.end(), *font), left.end());
    EXPECT_EQ(node("Remove " + *font), nullptr) << "the open list no longer shows it";
    EXPECT_EQ(steps(), before) << "the chart keeps its font name and draws with the fallback";
}

TEST_F(StickersGui, ThirtyNumberedPicturesBecomeAnAnimatedSticker) {
    const fs::path folder = data / "in" / "walk";
    // The numbers are padded to three digits, walk_001 to walk_030, so the order by name is also
    // the order by number.
    for (int i = 1; i <= 30; ++i) {
        kavro_media::picture::Picture p;
        p.width = 40;
        p.height = 40;
        p.rgba.assign(40 * 40 * 4, 255);
        for (std::size_t k = 0; k < p.rgba.size(); k += 4) p.rgba[k] = p.rgba[k + 2] = 0;  // green
        write(folder / fmt::format("walk_{:03}.png", i), *kavro_media::picture::png(p));
    }
    // The dialog answers with the folder itself, and the maker collects the pictures in it.
    open({folder});
    state->seek(2);
    click("Stickers");
    click("Yours");
    EXPECT_EQ(node("Choose a folder\u2026", Role::Button), nullptr) << "the sequence options show when asked for";
    click("Picture sequence\u2026");
    click("Choose a folder\u2026");
    // Thirty small pictures may be made before this frame ends: what the maker counted is read while it runs.
    const auto making = state->stickers_ui.making;
    if (making) {
        EXPECT_EQ(making->pictures, 30U);
    } else {
        ASSERT_EQ(state->doc.overlays.size(), 1U) << "the chosen folder starts the maker";
    }
    (void)frames_until([this] { return state->stickers_ui.making == nullptr; });
    // The wait above may also end by giving up, so this tells a finished maker from one that is
    // still running.
    ASSERT_FALSE(state->stickers_ui.making) << "the worker never answered";
    if (making) {
        EXPECT_EQ(making->done->load(), 30U) << "every frame was counted";
    }
    ASSERT_EQ(state->doc.overlays.size(), 1U);
    // The label and the count are checked by hand instead of with one_step, since the layer is
    // added by a later frame and not by the click.
    EXPECT_EQ(last_label(), "Added walk on Overlay 1");
    EXPECT_EQ(steps(), 1U);
    EXPECT_EQ(editor::stickers::sticker_play(*state, state->doc.overlays[0].id), editor::stickers::Play::Repeat);
    EXPECT_FALSE(fs::exists(data / "data" / "cache" / "sequence") &&
                 !fs::is_empty(data / "data" / "cache" / "sequence"))
        << "the made file was taken into the project and its folder removed";
    settle();
    EXPECT_GT(ink_pixels(), 300) << "the sequence sticker is in the preview";
}

TEST_F(StickersGui, ChosenPicturesBecomeASequenceInTheirNumbersOrder) {
    // Red for the odd numbers, blue for the even; chosen out of order, with a file that is no picture.
    const fs::path folder = data / "in" / "picked";
    std::deque<fs::path> chosen;
    for (const int i : {3, 1, 2}) {
        kavro_media::picture::Picture p;
        p.width = 32;
        p.height = 32;
        p.rgba.assign(32 * 32 * 4, 255);
        for (std::size_t k = 0; k < p.rgba.size(); k += 4) {
            p.rgba[k + 1] = 0;
            // Green is cleared in all of them, and then blue for an odd number, which leaves red,
            // or red for an even one, which leaves blue.
            p.rgba[k + (i % 2 == 1 ? 2 : 0)] = 0;
        }
        const fs::path file = folder / fmt::format("spin {}.png", i);
        write(file, *kavro_media::picture::png(p));
        chosen.push_back(file);
    }
    {
        // The stream lives in a block of its own, so the file is written out and closed before the
        // editor opens it.
        std::ofstream notes(folder / "notes.txt");
        notes << "not a picture";
    }
    chosen.push_back(folder / "notes.txt");
    // One dialog takes the whole list this time: four files chosen together, three of them
    // pictures.
    open(chosen);
    state->seek(1);
    click("Stickers");
    click("Yours");
    click("Picture sequence\u2026");
    click("Choose pictures\u2026");
    // The maker of three small pictures may be done before this frame ends: what it counted is read while it runs.
    if (const auto making = state->stickers_ui.making) {
        EXPECT_EQ(making->pictures, 3U) << "only pictures are counted";
    } else {
        ASSERT_EQ(state->doc.overlays.size(), 1U) << "the chosen files start the maker";
    }
    (void)frames_until([this] { return state->stickers_ui.making == nullptr; });
    ASSERT_FALSE(state->stickers_ui.making) << "the worker never answered";
    ASSERT_EQ(state->doc.overlays.size(), 1U);
    EXPECT_EQ(last_label(), "Added spin on Overlay 1") << "named after the first picture, its number dropped";
    EXPECT_EQ(editor::stickers::sticker_play(*state, state->doc.overlays[0].id), editor::stickers::Play::Repeat);
}

// The likeness of two RGBA pictures of one size over their colour channels, in dB (99 when equal, 0 when the sizes
// differ).
double sticker_psnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    // Pictures of different sizes cannot be compared byte by byte; 0 lies below any limit used
    // here, so they count as unlike.
    if (a.size() != b.size() || a.empty()) return 0;
    double se = 0;
    std::size_t n = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Each fourth byte is alpha. It is left out of the count as well, since equal alpha would
        // make the pictures seem closer than their colours are.
        if (i % 4 == 3) continue;
        const double d = static_cast<double>(a[i]) - static_cast<double>(b[i]);
        se += d * d;
        ++n;
    }
    // The peak signal-to-noise ratio, 10 × log10(255² / mean squared error). A typical error of 8
    // in each channel gives 65025 / 64, about 1016, or 30.1 dB, close to the limit of the export
    // test. Equal pictures are answered first, as their error of 0 would be divided by.
    return se == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / (se / static_cast<double>(n)));
}

TEST_F(StickersGui, TheExportShowsTheStickerShapeAndBarRaceAsThePreviewDoes) {
    open();
    // At full quality the shown picture is not reduced for speed, so a difference from the export
    // is not due to a coarser preview.
    state->preview_quality = editor::PreviewQuality::Full;
    // The layers are added at 0 s, so all three are there at the compared times.
    state->seek(0);
    click("Stickers");
    click("People");
    one_step("Added Wave on Overlay 1", [&] { click("Add Wave"); });
    click("Shapes");
    click("Colour #3b82f6");
    one_step("Added Heart on Overlay 2", [&] { click("Add Heart at the playhead"); });
    one_step("Added Bar race on Overlay 3", [&] { click("Bar race"); });
    ASSERT_EQ(state->doc.overlays.size(), 3U);
    ASSERT_TRUE(editor::charts::chart_of_layer(*state, state->doc.overlays[2].id));

    kavro_export::job::ExportJob job;
    // The job gets its own copy of the document as it stands now, with all three layers.
    job.doc = state->doc;
    // 720p, the preview's size or more: the exported frame is read back at the shown one's size, and a 1080p export
    // took most of the test's time under the sanitizers.
    job.settings = kavro_export::settings::ExportSettings::defaults("720p", 30);
    job.folder = data / "out";
    job.name = "Sale";
    // The flag that would stop the export stays false, so the job runs to its end inside this
    // call.
    const std::atomic<bool> never{false};
    const auto made = kavro_export::job::run_with(
        job, std::nullopt, job.name, [](const auto&) {}, never);
    ASSERT_TRUE(made.has_value()) << made.error().debug();
    ASSERT_TRUE(made->video);

    // Times on frames, while the bars are racing and the sticker plays its frames; the picture shown at the time
    // before.
    std::vector<std::uint8_t> before;
    // At 30 frames a second these are frames 15, 45 and 87, so the preview and the file are asked
    // for the same moment and not for one between two frames.
    for (const double t : {0.5, 1.5, 2.9}) {
        SCOPED_TRACE(t);
        state->seek(t);
        settle();
        const auto tex = state->player.texture();
        ASSERT_TRUE(tex);
        const auto* shown = window.texture_image(tex->id);
        ASSERT_NE(shown, nullptr);
        // The file is read back at the size of the shown picture, as the comparison needs equal
        // sizes. Software decoding keeps the result from depending on the machine's graphics
        // hardware.
        auto reader = kavro_media::decode::VideoReader::open(*made->video, static_cast<std::uint32_t>(shown->width),
                                                             static_cast<std::uint32_t>(shown->height),
                                                             kavro_media::decode::Decoding::SoftwareOnly);
        ASSERT_TRUE(reader);
        const auto* exported = reader->frame_at(t);
        ASSERT_NE(exported, nullptr);
        ASSERT_EQ(exported->width, static_cast<std::uint32_t>(shown->width));
        ASSERT_EQ(exported->height, static_cast<std::uint32_t>(shown->height));
        const double likeness = sticker_psnr(exported->rgba, shown->rgba);
        EXPECT_GT(likeness, 30) << "the exported frame is the previewed one";
        // The race has moved since the time before: a frame of another time would not pass as this one.
        if (!before.empty()) {
            // Below 25 dB the typical error is above 14 in each channel. This shows that the
            // picture really changes between the times, so that passing the limit of 30 means the
            // right frame.
            EXPECT_LT(sticker_psnr(exported->rgba, before), 25);
        }
        // The pixels are copied, since the next seek puts another picture into the player's
        // texture.
        before = shown->rgba;
    }
}

TEST(PenTool, ClicksCloseSkipAddOrAreIgnoredWhenFull) {
    namespace d = editor::shapes::draw;
    const std::vector<std::pair<double, double>> three = {{0.1, 0.1}, {0.5, 0.1}, {0.5, 0.5}};
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> points;
        double x, y;
        d::Step want;
    };
    // In an area 1000 wide, 0.502 is 2 pixels from the last point and is skipped, while 0.105 is 5
    // pixels from the first and closes a path of three. With two points the same click is added,
    // as two points enclose nothing. The full path has 200 points and the click is far from all of
    // them, so neither skipping nor closing can answer first.
    const Case cases[] = {
        {"first click", {}, 0.5, 0.5, d::Step::Add},
        {"near the last", {{0.5, 0.5}}, 0.502, 0.5, d::Step::Skip},
        {"near the first of three", three, 0.105, 0.1, d::Step::Close},
        {"near the first of two", {{0.1, 0.1}, {0.5, 0.5}}, 0.105, 0.1, d::Step::Add},
        {"full", std::vector<std::pair<double, double>>(200, {0.9, 0.9}), 0.1, 0.5, d::Step::Full},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(d::step(c.points, c.x, c.y, 1000, 500), c.want);
    }
}

TEST(ChartTable, ColumnWidthsFollowTheCardAndWideTablesScroll) {
    struct Case {
        float width;
        std::size_t columns;
        float label, cell, table;
    };
    // The expected table is the label, the cells and 30 more: 102 + 168 + 30 = 300, and 204 + 2 ×
    // 183 + 30 = 600. Five columns at 300 are held at 64 each beside a label of 84, so 84 + 320 +
    // 30 = 434 is wider than the card. With no columns the cell is worked out as for one, 200 − 84
    // − 30 = 86, and the table is 84 + 30 = 114.
    for (const Case& c : {Case{300, 1, 102, 168, 300}, Case{300, 5, 84, 64, 434}, Case{200, 0, 84, 86, 114},
                          Case{600, 2, 204, 183, 600}}) {
        SCOPED_TRACE(testing::Message() << c.width << " wide, " << c.columns << " columns");
        const auto sz = editor::details::table_sizes(c.width, c.columns);
        EXPECT_FLOAT_EQ(sz.label, c.label);
        EXPECT_FLOAT_EQ(sz.cell, c.cell);
        EXPECT_FLOAT_EQ(sz.table, c.table);
    }
}

TEST(StickersTab, ShapeIconsAndViews) {
    for (const std::string_view kind : editor::stickers::SHAPES) {
        SCOPED_TRACE(kind);
        const auto icon = editor::stickers::shape_icon(kind, "#ff0000", false, 64);
        ASSERT_TRUE(icon);
        int red = 0;
        // A pixel counts when both its red and its alpha are above 200, which leaves out the clear
        // background and the faint edges. The limit of 40 is low so that thin shapes such as lines
        // reach it too.
        for (std::size_t i = 0; i < icon->rgba.size(); i += 4) red += icon->rgba[i] > 200 && icon->rgba[i + 3] > 200;
        EXPECT_GT(red, 40) << "the shape is drawn in its colour";
    }
    // An unknown kind gives no icon instead of an empty picture.
    EXPECT_FALSE(editor::stickers::shape_icon("blob", "#ff0000", false, 64));
    EXPECT_EQ(editor::stickers::emoji_list().size(), 48U);
    // This emoji is two code points, the heart and U+FE0F, which asks for the coloured form; the
    // list has to keep both.
    EXPECT_EQ(editor::stickers::emoji_list()[2], "\u2764\ufe0f");
    editor::stickers::LibrarySticker more;
    more.group = "more";
    // Without library stickers there are 13 views. One sticker of the group "more" brings the
    // fourteenth, so that view is offered only when it has something to show.
    EXPECT_EQ(editor::stickers::views({}).size(), 13U);
    EXPECT_EQ(editor::stickers::views({more}).size(), 14U);
}

}  // namespace
