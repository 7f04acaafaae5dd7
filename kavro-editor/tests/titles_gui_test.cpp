// Titles driven headlessly through the whole application: a title added from the Text tab lands on a layer track
// at the playhead and shows in the preview; the text panel's words box, font list, size, brand colour, outline,
// shadow, styling of selected words, motions, saved preset and track style each make one undo step; find and replace
// goes over titles and captions; a damaged font file is refused with one sentence.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "editor_fixture.h"
#include "kavro_core/edits/live_text.h"
#include "kavro_core/key_values/props.h"
#include "kavro_core/looks.h"
#include "kavro_core/presets_folder.h"
#include "kavro_core/title_recipe.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/demos.h"
#include "kavro_editor/editor/dialogs.h"
#include "kavro_editor/editor/library_prefs.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/editor/text/colour.h"
#include "kavro_editor/editor/text/path.h"
#include "kavro_editor/editor/text/styles.h"
#include "kavro_editor/editor/text/tab.h"
#include "kavro_editor/editor/timeline/widget.h"
#include "kavro_editor/editor/titles.h"
#include "kavro_os/folders.h"
#include "kavro_os/headless.h"
#include "kavro_text/captions/cues.h"
#include "kavro_text/fonts/book.h"
#include "kavro_text/fonts/face.h"
#include "kavro_text/fonts/own.h"
#include "kavro_text/model.h"
#include "support/dejavu_book.h"
#include "support/drive.h"
#include "support/editor_gui.h"
#include "support/text_world.h"

namespace fs = std::filesystem;
using namespace kavro_editor;
using Role = ui::a11y::Role;

namespace {

std::string video_cut(double end, std::string_view file) {
    return fmt::format(
        R"({{"index":0,"start":0,"end":{},"phraseIndex":0,"visual":{{"id":"v0","kind":"video","pexelsId":0,)"
        R"("sourceUrl":"media/{}","localPath":"media/{}","width":320,"height":180}},"videoOffset":0,)"
        R"("motion":{{"zoomFrom":1,"zoomTo":1,"panX":0,"panY":0}},"keyword":""}})",
        end, file, file);
}

std::string project(std::string_view cuts, double duration, std::string_view options_extra = "") {
    return fmt::format(
        R"({{"schemaVersion":5,"kind":"own","id":"p1","name":"Sale","createdAt":"2026-01-01T10:00:00.000Z",)"
        R"("updatedAt":"2026-01-02T10:00:00.000Z","script":"","options":{{"orientation":"landscape",)"
        R"("quality":"1080p","mix":"videos","voice":null,"cutLengthMode":"free","frameRate":30{}}},)"
        R"("phrases":[],"keywords":[],"words":[],"candidatesByPhrase":[],"seed":1,"items":[{}],"music":[],)"
        R"("markers":[],"duration":{}}})",
        options_extra, cuts, duration);
}

class TitlesGui : public support::EditorGui {
  protected:
    TitlesGui() : EditorGui("kavro-titles", 1900) {}

    void SetUp() override {
        kavro_text::live::install_graphic_reader();
        kavro_text::live::set_world(support::world_with_motions());
    }
    // What the preferences read at start become: emptied, or kept as read (with what the presets folder gave).
    enum class Kept : std::uint8_t { Fresh, AsRead };
    void open(std::deque<fs::path> files = {}, Kept kept = Kept::Fresh) {
        const fs::path folder = data / "projects" / "p1";
        fs::create_directories(folder / "media");
        support::ffmpeg(folder / "media", "red.mp4",
                        {"-f", "lavfi", "-i", "color=c=red:size=320x180:rate=30:duration=8", "-c:v", "libx264", "-g",
                         "30", "-pix_fmt", "yuv420p"});
        const std::string captions =
            R"(,"captions":{"on":true,"template":"plain","heard":{"words":[{"t":"Sale","s":0.5,"e":0.9},)"
            R"({"t":"now","s":1.0,"e":1.4}]}})";
        editor_fixture::write_project(data / "projects", "p1", project(video_cut(8, "red.mp4"), 8, captions));
        start(data / "data", std::move(files), kept);
    }
    // Starts the application on the data folder `folder` and opens the project.
    void start(const fs::path& folder, std::deque<fs::path> files = {}, Kept kept = Kept::Fresh) {
        start_app(folder, std::move(files));
        if (kept == Kept::Fresh) app->prefs().kept = "{}";
        ASSERT_NO_FATAL_FAILURE(open_p1());
        frames(2);
    }
    void TearDown() override {
        EditorGui::TearDown();
        kavro_text::live::set_world(nullptr);
        editor::text::colour::brand_kit_gone();
    }
    // Scrolls the title panel (under its "Motion" tab, above the timeline) until the labelled node is in sight.
    void reveal(std::string_view label, std::optional<Role> role) {
        for (int i = 0; i < 60; ++i) {
            const auto* tab = node("Motion", Role::Button);
            const auto* timeline = node("Timeline");
            if (tab == nullptr || timeline == nullptr) return;
            const auto* n = node(label, role);
            if (n != nullptr && n->bounds.min_y > tab->bounds.max_y && n->bounds.max_y < timeline->bounds.min_y - 60) {
                return;
            }
            window.move_pointer(tab->bounds.center_x(), tab->bounds.max_y + 200);
            window.scroll_wheel(0, n != nullptr && n->bounds.min_y <= tab->bounds.max_y ? 1 : -1);
            frames(2);
        }
    }
    void click(std::string_view label, std::optional<Role> role = Role::Button) {
        reveal(label, role);
        press(label, role);
        frames(2);
    }
    // Clicks segment `name` of the title's Text page: the rightmost button of that name (the Text tab's shelves on
    // the left share some names), scrolled into sight first.
    void segment(std::string_view name) {
        for (int i = 0; i < 60; ++i) {
            const auto* tab = node("Motion", Role::Button);
            ASSERT_NE(tab, nullptr);
            const ui::a11y::Node* found = nullptr;
            for (const auto& n : app->a11y().nodes()) {
                if (n.label == name && n.role == Role::Button &&
                    (found == nullptr || n.bounds.min_x > found->bounds.min_x)) {
                    found = &n;
                }
            }
            ASSERT_NE(found, nullptr) << "no segment " << name;
            if (found->bounds.min_y > tab->bounds.max_y) {
                window.click(drive, found->bounds.center_x(), found->bounds.center_y());
                frames(2);
                return;
            }
            window.move_pointer(tab->bounds.center_x(), tab->bounds.max_y + 200);
            window.scroll_wheel(0, 1);
            frames(2);
        }
        FAIL() << "segment " << name << " never came into sight";
    }
    // The test fonts with a library of `items` (each the text of a library item) as the text world.
    void with_library(std::initializer_list<std::string_view> items) {
        kavro_core::library::Library library;
        for (const std::string_view item : items) {
            auto kept = kavro_core::library::kept_item_of(*kavro_core::json::parse(item));
            ASSERT_TRUE(kept) << item;
            library.items.push_back(std::make_shared<const kavro_core::library::KeptItem>(std::move(*kept)));
        }
        kavro_text::live::set_world(std::make_shared<const kavro_text::live::TextWorld>(
            kavro_text::live::TextWorld::of(kavro_text::test::dejavu_book(), library)));
    }
    // Gives up the words box's focus with a click on its margin, where no control is.
    void leave_words() {
        const auto* words = node("Words", Role::TextField);
        ASSERT_NE(words, nullptr);
        window.click(drive, words->bounds.min_x - 4, words->bounds.center_y());
        frames(2);
    }
    // A key press with the Ctrl and Shift its combination names held, as a text field reads them.
    void key(std::string_view combo) {
        window.set_modifiers(combo.find("Ctrl+") != std::string_view::npos,
                             combo.find("Shift+") != std::string_view::npos, false);
        window.press_combo(drive, std::string(combo));
        window.set_modifiers(false, false, false);
        frames(1);  // the key is up for a frame, so the next press is a press of its own
    }
    // Selects `count` characters of the words box: the cursor put by `from`, then `count` presses of `step`.
    void select_words(std::string_view from, std::string_view step, int count) {
        click("Words", Role::TextField);
        key(from);
        for (int i = 0; i < count; ++i) key(step);
        frames(2);
    }
    // Two families in the text world: DejaVu Sans and the same face named "Quiet Mono".
    void two_families(const kavro_core::library::Library& library = {}) {
        const std::string file = kavro_os::read_all(kavro_text::test::DEJAVU).value_or(std::string{});
        const std::span<const std::uint8_t> bytes{reinterpret_cast<const std::uint8_t*>(file.data()), file.size()};
        auto book = std::make_shared<kavro_text::fonts::book::FontBook>();
        for (const char* family : {"DejaVu Sans", "Quiet Mono"}) {
            auto face =
                kavro_text::fonts::face::Face::create(bytes, 0, family, kavro_text::fonts::face::Fixed{400}, false);
            ASSERT_TRUE(face);
            book->add(*face);
        }
        book->add_fallback("DejaVu Sans");
        kavro_text::live::set_world(
            std::make_shared<const kavro_text::live::TextWorld>(kavro_text::live::TextWorld::of(book, library)));
    }
    // A library folder whose index lists items not kept here (an effect, a style, a template and two motions) beside
    // kept ones of each shelf; the library read from it.
    void waiting_library(kavro_core::library::Library& library) {
        const fs::path folder = data / "library";
        fs::create_directories(folder);
        std::ofstream(folder / "index.json") << R"({"items":[
            {"id":"w1","kind":"text","appId":"fx-ember","origin":"builtin","name":"Ember glow","group":"glow"},
            {"id":"w2","kind":"text","appId":"st-chalk","origin":"builtin","name":"Chalk","group":"basic"},
            {"id":"w3","kind":"template","appId":"tpl-flash","origin":"builtin","name":"Flash sale","group":"promo"},
            {"id":"w4","kind":"animation","appId":"anim:text:in-slide","origin":"builtin","name":"Slide in"},
            {"id":"w5","kind":"animation","appId":"anim:text:out-drop","origin":"builtin","name":"Drop out"}]})";
        library.folder = folder;
        for (const std::string_view text : {
                 R"({"kind":"text","name":"Neon sign","group":"glow","appId":"fx-neon","data":{"kind":"effect",)"
                 R"("look":{"fill":{"kind":"solid","color":"#22d3ee"}}}})",
                 R"({"kind":"text","name":"Red alert","group":"basic","appId":"st-red","data":{"kind":"style",)"
                 R"("look":{"fill":{"kind":"solid","color":"#ff4d4d"}}}})",
                 R"({"kind":"animation","name":"Fade","appId":"anim:text:in-fade","data":{"motion":{"id":"in-fade",)"
                 R"("phase":"in","name":"Fade","category":"fade","duration":0.5,)"
                 R"("keyframes":[{"at":0,"pose":{"opacity":0}},{"at":1,"pose":{"opacity":1}}]}}})",
             }) {
            auto kept = kavro_core::library::kept_item_of(*kavro_core::json::parse(text));
            ASSERT_TRUE(kept) << text;
            library.items.push_back(std::make_shared<const kavro_core::library::KeptItem>(std::move(*kept)));
        }
    }
    // Adds a title at the playhead with the "+" of the Add text shelf's Default text box.
    void add_title() {
        if (node("Default text", Role::Button) == nullptr) click("Add text");
        const auto* box = node("Default text", Role::Button);
        ASSERT_NE(box, nullptr);
        window.move_pointer(box->bounds.center_x(), box->bounds.center_y());
        frames(2);
        click("Add Default text");
    }
    void drag(std::string_view label, Role role, float dx) {
        reveal(label, role);
        EditorGui::drag(label, role, dx, 2);
    }
    // Pixels of the preview's middle band that are not the red of the clip.
    int title_pixels() const {
        const auto tex = state->player.texture();
        const auto* image = tex ? window.texture_image(tex->id) : nullptr;
        EXPECT_NE(image, nullptr);
        int n = 0;
        for (int y = image ? image->height / 3 : 0; image && y < image->height * 2 / 3; ++y) {
            for (int x = 0; x < image->width; ++x) {
                const std::uint8_t* px = &image->rgba[(static_cast<std::size_t>(y) * image->width + x) * 4];
                n += px[1] > 150 ? 1 : 0;  // white or green ink over red
            }
        }
        return n;
    }
    const kavro_core::overlays::Overlay* title() const {
        for (const auto& o : state->doc.overlays) {
            if (kavro_core::edits::live_text::title_recipe(o) != nullptr) return &o;
        }
        return nullptr;
    }
    kavro_text::model::GlyphworksGraphic item() const {
        const auto* o = title();
        EXPECT_NE(o, nullptr);
        auto g = o ? kavro_text::model::glyphworks_graphic_of(*kavro_core::edits::live_text::title_recipe(*o))
                   : std::nullopt;
        return g.value_or(kavro_text::model::GlyphworksGraphic{});
    }
};

TEST_F(TitlesGui, AddAndStyleATitleFromTheTextTabAndItsPanel) {
    open();
    state->seek(2);
    click("Text");
    ASSERT_EQ(state->left_tab, 2);
    settle();
    EXPECT_EQ(title_pixels(), 0);

    one_step("Added a text on Overlay 1", [&] { add_title(); });
    // The page's preset tiles are drawn off the UI thread and appear as textures.
    (void)frames_until([this] { return state->text_ui.tiles->pending() == 0; });
    EXPECT_GE(state->text_ui.tiles->made(), 4U) << "the preset styles in sight have their pictures";
    ASSERT_NE(title(), nullptr);
    EXPECT_DOUBLE_EQ(title()->start, 2) << "at the playhead";
    EXPECT_EQ(state->editing.pick.overlay, std::optional<std::string>(title()->id));
    settle();
    EXPECT_GT(title_pixels(), 200) << "the title is in the preview";

    one_step("Changed a text", [&] {
        click("Words", Role::TextField);
        key("Ctrl+KeyA");
        window.type_text(drive, "Big summer sale");
        frames(2);
        EXPECT_EQ(item().text, "Default text") << "typed words are written when the box lets go";
        leave_words();
    });
    EXPECT_EQ(item().text, "Big summer sale") << "every keystroke folded into one step";

    one_step("Changed a text", [&] {
        click(item().typography.font_family);
        click("DejaVu Sans");
    });
    EXPECT_EQ(item().typography.font_family, "DejaVu Sans");

    one_step("Changed a text", [&] { drag("Size", Role::Slider, 60); });
    EXPECT_GT(item().typography.font_size, 96);
    one_step("Changed a text", [&] { drag("Weight", Role::Slider, -80); });
    EXPECT_LT(item().typography.font_weight, 700);

    editor::text::colour::set_brand_colours({{"Brand orange", "#e9552b"}});
    one_step("Changed a text", [&] {
        click("Colour");
        click("Use Brand orange");
    });
    const auto coloured = item();
    const auto* fill = std::get_if<kavro_text::model::PaintSolid>(&coloured.look.fill);
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->color, "#e9552b");
    click("Colour");  // a second click on the box closes its popup

    segment("Effects");
    one_step("Changed a text", [&] { click("Outline"); });
    EXPECT_EQ(item().look.strokes.size(), 1U);
    // A new title has a soft shadow: off, then on again.
    one_step("Changed a text", [&] { click("Shadow"); });
    EXPECT_TRUE(item().look.shadows.empty());
    one_step("Changed a text", [&] { click("Shadow"); });
    EXPECT_EQ(item().look.shadows.size(), 1U);

    // Two selected words styled apart: "Big" coloured, then "sale" bold.
    segment("Basic");
    select_words("Ctrl+Home", "Shift+ArrowRight", 3);
    one_step("Changed a text", [&] {
        click("Selected text colour");
        click("Use #22C55E");
    });
    click("Selected text colour");
    select_words("Ctrl+End", "Shift+ArrowLeft", 4);
    one_step("Changed a text", [&] { click("Selected text bold"); });
    const auto spans = item().spans;
    ASSERT_EQ(spans.size(), 2U);
    EXPECT_EQ(spans[0].color, std::optional<std::string>("#22c55e"));
    EXPECT_EQ(spans[0].end, 3U);
    EXPECT_EQ(spans[1].bold, std::optional<bool>(true));
    EXPECT_EQ(spans[1].start, 11U);

    segment("Bubble");
    EXPECT_NE(node("Save as preset", Role::Button), nullptr) << "the bubble page ends with the style foot";
    EXPECT_EQ(node("Apply to all on this track", Role::Button), nullptr) << "without its track rows";
    one_step("Changed a text", [&] { click("Bubble: Speech"); });
    EXPECT_EQ(item().bubble, std::optional<std::string>("speech"));
    // With the bubble, the text takes the colour that reads on it; "No bubble" keeps the colour.
    const auto fill_of = [&] {
        const auto shown = item();
        const auto* solid = std::get_if<kavro_text::model::PaintSolid>(&shown.look.fill);
        return solid ? solid->color : std::string("not solid");
    };
    EXPECT_EQ(fill_of(), "#111111");
    one_step("Changed a text", [&] { click("Bubble: Dark"); });
    EXPECT_EQ(item().bubble, std::optional<std::string>("dark"));
    EXPECT_EQ(fill_of(), "#ffffff");
    ASSERT_TRUE(state->undo());
    frames(2);
    EXPECT_EQ(item().bubble, std::optional<std::string>("speech")) << "one step undoes both";
    EXPECT_EQ(fill_of(), "#111111");
    ASSERT_TRUE(state->redo());
    frames(2);
    one_step("Changed a text", [&] { click("Bubble: No bubble"); });
    EXPECT_FALSE(item().bubble);
    EXPECT_EQ(fill_of(), "#ffffff");
    (void)frames_until([this] { return state->text_ui.tiles->pending() == 0; });
    EXPECT_GE(state->text_ui.tiles->made(), 12U) << "the bubble kinds in sight have their pictures";
    one_step("Changed a text", [&] { click("Bubble: Speech"); });
    segment("Basic");
    one_step("Changed a text", [&] { drag("Curve", Role::Slider, 40); });
    EXPECT_TRUE(item().typography.curve);

    click("Motion");
    // One phase at a time under the In, Out and Loop segments; a phase with a motion is marked " •".
    EXPECT_NE(node("In motion: Fade", Role::Button), nullptr);
    EXPECT_EQ(node("Out motion: Fade out", Role::Button), nullptr) << "the Out list waits under its segment";
    one_step("Changed a text", [&] { click("In motion: Fade"); });
    EXPECT_NE(node("In \u2022", Role::Button), nullptr);
    EXPECT_NE(node("Out", Role::Button), nullptr);
    segment("Out");
    EXPECT_EQ(node("In motion: Fade", Role::Button), nullptr);
    EXPECT_EQ(node("In duration", Role::Slider), nullptr) << "the In settings stay under In";
    one_step("Changed a text", [&] { click("Out motion: Fade out"); });
    segment("Loop");
    one_step("Changed a text", [&] { click("Loop: Pulse"); });
    EXPECT_NE(node("Loop \u2022", Role::Button), nullptr);
    ASSERT_TRUE(item().in_);
    EXPECT_EQ(item().in_->id, "in-fade");
    ASSERT_TRUE(item().out);
    EXPECT_EQ(item().out->id, "out-fade");
    // Each chosen motion's settings: a drag is one step, written rounded.
    struct Setting {
        std::string_view segment;
        std::string_view slider;
        float dx;
        std::function<double()> value;
        double before;
    };
    const std::vector<Setting> settings = {
        {"In \u2022", "In duration", -40, [&] { return item().in_->duration; }, 0.5},
        {"Out \u2022", "Out duration", 40, [&] { return item().out->duration; }, 0.5},
        {"Out \u2022", "Out intensity", -40, [&] { return item().out->intensity; }, 1},
        {"Loop \u2022", "Loop speed", 40, [&] { return item().loop_->speed; }, 1},
    };
    for (const auto& setting : settings) {
        SCOPED_TRACE(setting.slider);
        segment(setting.segment);
        EXPECT_DOUBLE_EQ(setting.value(), setting.before);
        one_step("Changed a text", [&] { drag(setting.slider, Role::Slider, setting.dx); });
        const double v = setting.value();
        EXPECT_NE(v, setting.before);
        EXPECT_NEAR(v * 100, std::round(v * 100), 1e-6) << "rounded";
    }
    const auto* layer = title();
    ASSERT_NE(layer, nullptr);
    EXPECT_LE(item().in_->duration, layer->end - layer->start) << "never past the layer";
    EXPECT_EQ(item().in_->id, "in-fade") << "the motion itself stays";
    ASSERT_TRUE(item().loop_);
    EXPECT_EQ(item().loop_->id, "loop-pulse");
    click("Text");
}

// Once the title's size or colour is keyed, the Text page shows it at the playhead and a change there is a keyframe,
// the stored value left as it was; the preview draws the keyed values.
// The title panel's tiles are drawn whatever the left side shows: with the Audio tab open instead of the Text tab,
// the Bubble segment's tiles still get their pictures.
TEST_F(TitlesGui, TheBubbleTilesGetTheirPicturesWhileAnotherTabIsOpen) {
    ASSERT_NO_FATAL_FAILURE(open());
    click("Text");
    add_title();
    ASSERT_NE(title(), nullptr);
    auto& tiles = *state->text_ui.tiles;
    ASSERT_TRUE(frames_until([&] { return tiles.pending() == 0; }));
    click("Audio");
    ASSERT_EQ(state->left_tab, 1);
    const std::size_t before = tiles.made();
    segment("Bubble");
    ASSERT_NE(node("Bubble: Speech", Role::Button), nullptr);
    EXPECT_TRUE(frames_until([&] { return tiles.pending() == 0 && tiles.made() > before; }))
        << "the bubble tiles were asked for and never made";
}

TEST_F(TitlesGui, ASelectionInTheWordsBoxStylesItsRunWithTheTypedWords) {
    open();
    click("Text");
    add_title();
    ASSERT_NE(title(), nullptr);
    const std::string id = title()->id;
    const auto set_words = [&](std::string_view words) {
        kavro_text::edits::TextPatch p;
        p.text = std::string(words);
        ASSERT_TRUE(editor::titles::change_text(*state, id, p));
        frames(2);
    };
    // The topmost node of the panel with that label (the selected-text box sits above the title's own rows).
    const auto in_panel = [&](std::string_view label, Role role) {
        const auto* box = node("Words", Role::TextField);
        const ui::a11y::Node* found = nullptr;
        for (const auto& n : app->a11y().nodes()) {
            if (box != nullptr && n.label == label && n.role == role && n.bounds.min_x >= box->bounds.min_x - 20 &&
                (found == nullptr || n.bounds.min_y < found->bounds.min_y)) {
                found = &n;
            }
        }
        return found;
    };

    // Words typed but not written yet, then "now" selected and made italic: the click on the toggle writes the
    // words as the box lets go, then the style over them.
    set_words("Big sale");
    select_words("Ctrl+End", "ArrowRight", 0);
    window.type_text(drive, " now");
    frames(2);
    EXPECT_EQ(item().text, "Big sale") << "not written while typed";
    for (int i = 0; i < 3; ++i) key("Shift+ArrowLeft");
    frames(2);
    EXPECT_EQ(state->text_ui.draft.word_selection, (editor::WordSelection{9, 12}));
    const std::size_t typed = steps();
    click("Selected text italic");
    EXPECT_EQ(steps(), typed + 2);
    EXPECT_EQ(last_label(), "Changed a text");
    EXPECT_EQ(item().text, "Big sale now");
    ASSERT_EQ(item().spans.size(), 1U);
    EXPECT_EQ(item().spans[0].italic, std::optional<bool>(true));
    EXPECT_EQ(item().spans[0].start, 9U);
    EXPECT_EQ(item().spans[0].end, 12U);
    EXPECT_NE(node("Selected text bold", Role::Button), nullptr) << "the selection outlives the box's focus";

    // Words changed elsewhere show in the box while it is not typed in. The emoji alone is two units, so its span
    // ends two apart; bigger, then italic.
    set_words("Hi \U0001F600 there");
    EXPECT_EQ(state->text_ui.draft.words_typed, "Hi \U0001F600 there");
    select_words("Ctrl+Home", "ArrowRight", 3);
    key("Shift+ArrowRight");
    frames(2);
    EXPECT_EQ(state->text_ui.draft.word_selection, (editor::WordSelection{3, 5}));
    EXPECT_NE(node("2 letters"), nullptr);
    const auto* size = in_panel("Size", Role::Slider);
    ASSERT_NE(size, nullptr);
    one_step("Changed a text", [&] {
        float x = size->bounds.center_x();
        const float y = size->bounds.center_y();
        window.move_pointer(x, y);
        frames(1);
        window.set_button(0, true);
        for (int i = 0; i < 3; ++i) {
            frames(1);
            x += 20;
            window.move_pointer(x, y);
        }
        frames(1);
        window.set_button(0, false);
        frames(2);
    });
    EXPECT_EQ(item().text, "Hi \U0001F600 there");
    ASSERT_FALSE(item().spans.empty());
    EXPECT_GT(item().spans[0].scale.value_or(1), 1.0);
    EXPECT_EQ(item().spans[0].start, 3U);
    EXPECT_EQ(item().spans[0].end, 5U) << "an emoji is two units";
    one_step("Changed a text", [&] { click("Selected text italic"); });
    EXPECT_EQ(item().spans[0].italic, std::optional<bool>(true));

    // "Clear" over all the words removes every style and the "spans" key with them.
    select_words("Ctrl+KeyA", "ArrowRight", 0);
    const auto* clear = in_panel("Clear", Role::Button);
    ASSERT_NE(clear, nullptr);
    one_step("Changed a text", [&] {
        window.click(drive, clear->bounds.center_x(), clear->bounds.center_y());
        frames(2);
    });
    EXPECT_TRUE(item().spans.empty());
    const auto* recipe = kavro_core::edits::live_text::title_recipe(*title());
    ASSERT_NE(recipe, nullptr);
    EXPECT_EQ(recipe->as_object().if_contains("spans"), nullptr);

    // A click that only places the cursor takes the selected-text box away.
    set_words("Hi there");
    click("Words", Role::TextField);
    frames(2);
    EXPECT_EQ(node("Selected text bold", Role::Button), nullptr);
    // Enter puts a line break in and writes the words with it.
    one_step("Changed a text", [&] {
        key("Ctrl+End");
        key("Enter");
        frames(2);
    });
    EXPECT_EQ(item().text, "Hi there\n");
    // Blank words are not written: the box shows the warning, then takes the title's words back.
    key("Ctrl+KeyA");
    key("Delete");
    frames(2);
    EXPECT_NE(node("Write at least one word"), nullptr);
    const std::size_t before = steps();
    leave_words();
    EXPECT_EQ(steps(), before);
    EXPECT_EQ(state->text_ui.draft.words_typed, "Hi there\n");
}

// A motion tile rests on its still picture drawn off the UI thread; the tile under the pointer plays its motion on
// the sample word, and stops when the pointer leaves.
TEST_F(TitlesGui, TheMotionTileUnderThePointerPlaysItsMotionAndRestsWhenLeft) {
    ASSERT_NO_FATAL_FAILURE(with_library({
        R"({"kind":"animation","name":"Fade","appId":"anim:text:in-fade","data":{"motion":{"id":"in-fade",)"
        R"("phase":"in","name":"Fade","category":"fade","duration":0.5,)"
        R"("keyframes":[{"at":0,"pose":{"opacity":0}},{"at":1,"pose":{"opacity":1}}]}}})",
    }));
    open();
    click("Text");
    add_title();
    ASSERT_NE(title(), nullptr);
    click("Motion");
    auto& tiles = *state->text_ui.tiles;
    EXPECT_TRUE(frames_until([&] { return tiles.pending() == 0; }));
    const std::size_t made = tiles.made();
    EXPECT_FALSE(tiles.playing());
    const auto* fade = node("In motion: Fade", Role::Button);
    ASSERT_NE(fade, nullptr);
    window.move_pointer(fade->bounds.center_x(), fade->bounds.min_y + 10);
    frames(2);
    const auto first = tiles.playing();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->first, "anim:in-fade");
    // The fade's card plays from 0 to its length and 0.8 s more, looping.
    EXPECT_GE(first->second, 0.0);
    EXPECT_LT(first->second, 1.3);
    EXPECT_TRUE(frames_until([&] {
        const auto now = tiles.playing();
        return now && now->second != first->second;
    })) << "the motion moves on while the pointer stays";
    EXPECT_EQ(tiles.made(), made) << "the playing picture is not one of the resting tiles";
    window.move_pointer(fade->bounds.center_x(), fade->bounds.max_y + 300);
    frames(2);
    EXPECT_FALSE(tiles.playing()) << "leaving the tile stops it";
}

TEST_F(TitlesGui, TheMotionPageFindsMotionsAndSetsWhatMovesAndHow) {
    // A library with a fade and a typing motion that moves words or letters and can show a cursor.
    ASSERT_NO_FATAL_FAILURE(with_library({
        R"({"kind":"animation","name":"Fade","appId":"anim:text:in-fade","data":{"motion":{"id":"in-fade",)"
        R"("phase":"in","name":"Fade","category":"fade","duration":0.5,)"
        R"("keyframes":[{"at":0,"pose":{"opacity":0}},{"at":1,"pose":{"opacity":1}}]}}})",
        R"({"kind":"animation","name":"Type on","appId":"anim:text:in-type","data":{"motion":{"id":"in-type",)"
        R"("phase":"in","name":"Type on","category":"typewriter","duration":0.8,"targets":["word","char"],)"
        R"("cursor":true,"keyframes":[{"at":0,"pose":{"opacity":0}},{"at":1,"pose":{"opacity":1}}]}}})",
    }));
    open();
    click("Text");
    add_title();
    ASSERT_NE(title(), nullptr);
    click("Motion");
    ASSERT_NE(node("In motion: Type on", Role::Button), nullptr);
    const std::size_t at_first = steps();
    click("None");
    EXPECT_EQ(steps(), at_first) << "None on a phase without a motion changes nothing";

    // Categories and search narrow the tiles.
    click("Typewriter");
    EXPECT_NE(node("In motion: Type on", Role::Button), nullptr);
    EXPECT_EQ(node("In motion: Fade", Role::Button), nullptr);
    click("Fade");
    EXPECT_NE(node("In motion: Fade", Role::Button), nullptr);
    EXPECT_EQ(node("In motion: Type on", Role::Button), nullptr);
    click("Search animations", Role::TextField);
    window.type_text(drive, "zzz");
    frames(2);
    EXPECT_NE(node("Nothing matches"), nullptr);
    key("Ctrl+KeyA");
    key("Delete");
    click("Typewriter");

    one_step("Changed a text", [&] { click("In motion: Type on"); });
    ASSERT_TRUE(item().in_);
    EXPECT_EQ(item().in_->id, "in-type");
    // "Moves" offers what the motion moves: words and letters only.
    EXPECT_EQ(node("Each line", Role::Button), nullptr);
    EXPECT_EQ(node("Whole text", Role::Button), nullptr);
    one_step("Changed a text", [&] { click("Each letter"); });
    EXPECT_EQ(item().in_->target, kavro_text::model::MotionTarget::Char);
    one_step("Changed a text", [&] { click("Backwards"); });
    EXPECT_EQ(item().in_->stagger.order, kavro_text::model::StaggerOrder::Reverse);
    one_step("Changed a text", [&] { drag("One after another", Role::Slider, 60); });
    EXPECT_GT(item().in_->stagger.amount, 0);
    EXPECT_EQ(item().in_->stagger.order, kavro_text::model::StaggerOrder::Reverse) << "the order stays";
    // The typing motion starts with its cursor on and blinking; the blinking shows only while the cursor is on.
    EXPECT_TRUE(item().in_->cursor);
    one_step("Changed a text", [&] { click("Cursor blinks", std::nullopt); });
    EXPECT_FALSE(item().in_->cursor_blink);
    one_step("Changed a text", [&] { click("Cursor", std::nullopt); });
    EXPECT_FALSE(item().in_->cursor);
    EXPECT_TRUE(frames_until([this] { return node("Cursor blinks") == nullptr; }));
    // A second click on the chosen motion gives back its own settings; "None" takes the phase off.
    one_step("Changed a text", [&] { click("In motion: Type on"); });
    EXPECT_TRUE(item().in_->cursor);
    EXPECT_TRUE(item().in_->cursor_blink);
    EXPECT_EQ(item().in_->stagger.amount, 0);
    one_step("Changed a text", [&] { click("None"); });
    EXPECT_FALSE(item().in_);
    EXPECT_EQ(node("In \u2022", Role::Button), nullptr);
}

TEST_F(TitlesGui, KeyedSizeAndColourAreKeyframesAtThePlayheadAndDrawInThePreview) {
    open();
    state->seek(2);
    click("Text");
    one_step("Added a text on Overlay 1", [&] { add_title(); });
    ASSERT_NE(title(), nullptr);
    const auto keys_of = [&](std::string_view name) { return kavro_core::key_values::keys_of(title()->extra, name); };
    // Shares of the preview's picture: the player draws smaller pictures while frames are slow to come.
    struct Ink {
        double light = 0, green = 0;
    };
    const auto ink = [&] {
        settle();
        const auto tex = state->player.texture();
        const auto* image = tex ? window.texture_image(tex->id) : nullptr;
        EXPECT_NE(image, nullptr);
        Ink out;
        if (image == nullptr || image->rgba.empty()) return out;
        for (std::size_t i = 0; i + 3 < image->rgba.size(); i += 4) {
            const std::uint8_t* px = &image->rgba[i];
            out.light += px[1] > 150 ? 1 : 0;  // white or green over the red clip
            out.green += px[1] > 150 && px[0] < 90 && px[2] < 130 ? 1 : 0;
        }
        const double n = static_cast<double>(image->rgba.size() / 4);
        return Ink{out.light / n, out.green / n};
    };
    const double at_rest = ink().light;
    EXPECT_GT(at_rest, 0.005);

    one_step("Keyframe on the overlay on Overlay 1", [&] { click("Keyframe: Font size"); });
    ASSERT_EQ(keys_of("text.size").size(), 1U);
    EXPECT_EQ(keys_of("text.size")[0].value, 96);
    state->seek(3);
    frames(2);
    one_step("Font size", [&] { drag("Size", Role::Slider, 60); });
    ASSERT_EQ(keys_of("text.size").size(), 2U);
    EXPECT_GT(keys_of("text.size")[1].value, 96);
    EXPECT_EQ(keys_of("text.size")[1].value, std::round(keys_of("text.size")[1].value)) << "a whole size";
    EXPECT_EQ(item().typography.font_size, 96) << "the stored size stays";
    EXPECT_GT(ink().light, at_rest * 3) << "the preview draws the keyed size";

    one_step("Keyframe on the overlay on Overlay 1", [&] { click("Keyframe: Text colour"); });
    ASSERT_EQ(keys_of("text.color").size(), 1U);
    EXPECT_EQ(keys_of("text.color")[0].value, 0xffffff);
    state->seek(4);
    frames(2);
    one_step("Text colour", [&] {
        click("Colour");
        click("Use #22C55E");
    });
    click("Colour");  // closes the popup
    ASSERT_EQ(keys_of("text.color").size(), 2U);
    EXPECT_EQ(keys_of("text.color")[1].value, 0x22c55e);
    const auto stored = item();
    const auto* fill = std::get_if<kavro_text::model::PaintSolid>(&stored.look.fill);
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->color, "#ffffff") << "the stored colour stays";
    const Ink green = ink();
    EXPECT_GT(green.green, at_rest * 3) << "the preview draws the keyed colour";
    EXPECT_GT(green.green, green.light * 0.9);

    // Back at the first keys the page and the preview show the stored values again.
    state->seek(2);
    EXPECT_NEAR(ink().light, at_rest, at_rest / 10);
    EXPECT_EQ(ink().green, 0);
}

// The font list searches the families, stars favourites and keeps the fonts chosen last; each family's name is
// drawn in its own face off the UI thread. Starring changes no project.
TEST_F(TitlesGui, TheFontListFloatsOverThePageAndEscapeOrAPressOutsideClosesIt) {
    open();
    ASSERT_NO_FATAL_FAILURE(two_families());
    click("Text");
    add_title();
    const std::string first = item().typography.font_family;
    const auto* size = node("Size", Role::Slider);
    ASSERT_NE(size, nullptr);
    const float size_top = size->bounds.min_y;
    struct Close {
        const char* name;
        std::function<void()> gesture;
    };
    const std::vector<Close> closes = {
        {"Escape", [&] { key("Escape"); }},
        {"a press outside", [&] { leave_words(); }},
    };
    for (const Close& c : closes) {
        SCOPED_TRACE(c.name);
        click(first);
        ASSERT_NE(node("Quiet Mono", Role::Button), nullptr) << "the list is open";
        const auto* under = node("Size", Role::Slider);
        ASSERT_NE(under, nullptr);
        EXPECT_EQ(under->bounds.min_y, size_top) << "the rows under the font stay where they were";
        c.gesture();
        frames(2);
        EXPECT_EQ(node("Quiet Mono", Role::Button), nullptr) << "closed";
        EXPECT_EQ(item().typography.font_family, first) << "nothing chosen";
    }
}

TEST_F(TitlesGui, TheFontListSearchesStarsAndKeepsTheFontsChosenLast) {
    open();
    ASSERT_NO_FATAL_FAILURE(two_families());
    state->seek(2);
    click("Text");
    one_step("Added a text on Overlay 1", [&] { add_title(); });
    const std::string first = item().typography.font_family;
    // The library chips of the list sit right of the Text tab's own.
    const auto chip = [&](std::string_view label) {
        const ui::a11y::Node* found = nullptr;
        for (const auto& n : app->a11y().nodes()) {
            if (n.label == label && (found == nullptr || n.bounds.min_x > found->bounds.min_x)) found = &n;
        }
        ASSERT_NE(found, nullptr) << label;
        window.click(drive, found->bounds.center_x(), found->bounds.center_y());
        frames(2);
    };
    const auto listed = [&](std::string_view family) { return node(family, Role::Button) != nullptr; };

    click(first);
    EXPECT_TRUE(listed("DejaVu Sans"));
    EXPECT_TRUE(listed("Quiet Mono"));
    EXPECT_TRUE(frames_until([&] { return state->text_ui.font_samples->made() >= 2; }))
        << "each family's name is drawn in its face";

    // Words are looked for in the family's name and its group's words: Quiet Mono's face is a sans.
    struct Search {
        std::string_view words;
        bool dejavu, quiet;
    };
    for (const Search& s :
         {Search{"quiet", false, true}, Search{"DEJA sans", true, false}, Search{"mono sans", false, true},
          Search{"mono serif", false, false}, Search{"", true, true}}) {
        SCOPED_TRACE(s.words);
        click("Search fonts", Role::TextField);
        for (int i = 0; i < 16; ++i) window.press_key(drive, kavro_os::window::Headless::Key::Backspace);
        window.type_text(drive, s.words);
        frames(2);
        EXPECT_EQ(listed("DejaVu Sans"), s.dejavu);
        EXPECT_EQ(listed("Quiet Mono"), s.quiet);
        EXPECT_EQ(node("No fonts match") != nullptr, !s.dejavu && !s.quiet);
    }

    // A star keeps the family among the favourite fonts, and nothing of the project changes.
    const std::size_t before = steps();
    click("Favourite DejaVu Sans");
    EXPECT_EQ(editor::font_favourites(state->text_ui.prefs), std::vector<std::string>{"DejaVu Sans"});
    frames(2);
    EXPECT_NE(app->prefs().kept.find("fontFavourites"), std::string::npos) << "kept with the preferences";
    EXPECT_EQ(steps(), before);
    chip("Favourites");
    EXPECT_TRUE(listed("DejaVu Sans"));
    EXPECT_FALSE(listed("Quiet Mono"));
    chip("Recent");
    EXPECT_FALSE(listed("DejaVu Sans"));
    EXPECT_NE(node("What you use shows here."), nullptr);
    chip("Used by me");
    EXPECT_NE(node("You haven\u2019t used any of these yet."), nullptr);

    // A chosen font goes first among the recent ones; the list opens afresh on All.
    chip("All");
    one_step("Changed a text", [&] { click("Quiet Mono"); });
    EXPECT_EQ(item().typography.font_family, "Quiet Mono");
    EXPECT_EQ(editor::font_recent(state->text_ui.prefs), std::vector<std::string>{"Quiet Mono"});
    click("Quiet Mono");
    EXPECT_TRUE(listed("DejaVu Sans"));
    chip("Recent");
    EXPECT_FALSE(listed("DejaVu Sans"));
    EXPECT_TRUE(listed("Quiet Mono"));
    // A chosen font counts as a use: "Used by me" lists it, and the record is on disk.
    chip("Used by me");
    EXPECT_TRUE(listed("Quiet Mono"));
    EXPECT_FALSE(listed("DejaVu Sans"));
    ASSERT_FALSE(state->library.uses_file.empty());
    EXPECT_NE(editor_fixture::read(state->library.uses_file).find("Quiet Mono"), std::string::npos);
    chip("All");
    click("Unfavourite DejaVu Sans", Role::Button);
    EXPECT_TRUE(editor::font_favourites(state->text_ui.prefs).empty());
}

// A title whose look came from the library resets a part to that look's part, not to the built-in default.
TEST_F(TitlesGui, APartResetsToTheLibraryLookTheTitleTookItsLookFrom) {
    ASSERT_NO_FATAL_FAILURE(with_library(
        {R"({"kind":"text","name":"Red alert","group":"basic","appId":"st-red","data":{"kind":"style",)"
         R"("look":{"fill":{"kind":"solid","color":"#ff4d4d"},"strokes":[{"color":"#000000","width":6}]}}})"}));
    open();
    click("Text");
    add_title();
    ASSERT_NE(title(), nullptr);
    const std::string id = title()->id;
    const auto world = kavro_text::live::world();
    ASSERT_EQ(world->catalogue->looks.size(), 1U);
    kavro_text::edits::TextPatch look;
    look.look_entry = kavro_text::edits::LookEntry{"st-red", world->catalogue->looks[0].look, boost::json::object{}};
    ASSERT_TRUE(editor::titles::change_text(*state, id, look));
    kavro_text::edits::TextPatch blue;
    blue.fill = "#0000ff";
    ASSERT_TRUE(editor::titles::change_text(*state, id, blue));
    segment("Effects");
    const auto fill_of = [&] {
        const auto shown = item();
        const auto* solid = std::get_if<kavro_text::model::PaintSolid>(&shown.look.fill);
        return solid ? solid->color : std::string("not solid");
    };
    EXPECT_EQ(fill_of(), "#0000ff");
    one_step("Changed a text", [&] { click("Reset Fill"); });
    EXPECT_EQ(fill_of(), "#ff4d4d") << "the library look's fill, not white";
    EXPECT_FALSE(node("Reset Fill", Role::Button)->enabled) << "at its reset value";
    // The look's own outline is where the outline resets to: off while it is there.
    ASSERT_EQ(item().look.strokes.size(), 1U);
    EXPECT_FALSE(node("Reset Outline", Role::Button)->enabled);

    // A look id the library does not know (a look gone from it) keeps the title drawing its own look, and a part
    // resets to the built-in default.
    look.look_entry = kavro_text::edits::LookEntry{"st-gone", world->catalogue->looks[0].look, boost::json::object{}};
    ASSERT_TRUE(editor::titles::change_text(*state, id, look));
    ASSERT_TRUE(editor::titles::change_text(*state, id, blue));
    frames(2);
    EXPECT_EQ(item().look_id, std::optional<std::string>("st-gone"));
    one_step("Changed a text", [&] { click("Reset Fill"); });
    EXPECT_EQ(fill_of(), "#ffffff") << "the built-in default fill";
    EXPECT_TRUE(node("Reset Outline", Role::Button)->enabled) << "the look's outline differs from no outline";
}

// The texture part chooses a material and a blend and sets its strength and scale; each part's reset returns it to
// its default (a white fill, no outline, no texture) as one step and is off while the part is at its default.
TEST_F(TitlesGui, TheTexturePartAndEachPartsResetAreOneStepEach) {
    open();
    click("Text");
    add_title();
    ASSERT_NE(title(), nullptr);
    segment("Effects");
    const auto texture = [&] {
        const auto* look =
            kavro_core::title_recipe::parts_of(*kavro_core::edits::live_text::title_recipe(*title())).look;
        const auto* t = look != nullptr ? look->as_object().if_contains("texture") : nullptr;
        return t != nullptr ? kavro_core::json::to_text(*t) : std::string("none");
    };
    const auto enabled = [&](std::string_view label) {
        reveal(label, Role::Button);
        const auto* n = node(label, Role::Button);
        return n != nullptr && n->enabled;
    };
    EXPECT_FALSE(enabled("Reset Texture")) << "no texture is the default";
    one_step("Changed a text", [&] { click("Texture"); });
    EXPECT_EQ(texture(), R"({"id":"grain","opacity":0.5,"blend":"overlay","scale":1})");
    EXPECT_TRUE(enabled("Reset Texture"));
    one_step("Changed a text", [&] {
        click("Material");
        click("Chalk");
    });
    one_step("Changed a text", [&] {
        click("Blend");
        click("multiply");
    });
    EXPECT_EQ(texture(), R"({"id":"chalk","opacity":0.5,"blend":"multiply","scale":1})");
    one_step("Changed a text", [&] { drag("Scale", Role::Slider, 30); });
    ASSERT_TRUE(item().look.texture);
    const double scale = item().look.texture->scale.value_or(1);
    EXPECT_GT(scale, 1);
    EXPECT_NEAR(scale * 100, std::round(scale * 100), 1e-9) << "two decimals at most";
    one_step("Changed a text", [&] { click("Reset Texture"); });
    EXPECT_EQ(texture(), "none");
    EXPECT_FALSE(enabled("Reset Texture"));

    // A colour fill returns to white; the new title's shadow goes.
    one_step("Changed a text", [&] { click("Fill: None"); });
    EXPECT_TRUE(enabled("Reset Fill"));
    one_step("Changed a text", [&] { click("Reset Fill"); });
    const auto filled = item();
    const auto* solid = std::get_if<kavro_text::model::PaintSolid>(&filled.look.fill);
    ASSERT_NE(solid, nullptr);
    EXPECT_EQ(solid->color, "#ffffff");
    EXPECT_FALSE(enabled("Reset Fill"));
    ASSERT_FALSE(item().look.shadows.empty());
    one_step("Changed a text", [&] { click("Reset Shadow"); });
    EXPECT_TRUE(item().look.shadows.empty());
    EXPECT_FALSE(enabled("Reset Shadow"));
}

// The Default text box plays a new title in the player, above every layer and titled for it, without touching the
// project; a second click stops it, and the box's "+" adds the title. A preset style tile of the title's page then
// gives it the preset's look as one step.
TEST_F(TitlesGui, TheDefaultTextTriesItsTitleInThePlayerBeforeItsPlusAddsIt) {
    open();
    state->seek(2);
    click("Text");
    settle();
    ASSERT_EQ(title_pixels(), 0);
    const std::size_t before = state->editing.history.undo_steps().size();

    click("Default text");
    ASSERT_TRUE(state->text_ui.demo);
    EXPECT_EQ(state->text_ui.demo->key, "default");
    const auto shown = editor::demos::title(state->demo_parts());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->kind, "Text");
    EXPECT_EQ(shown->name, "Default text");
    EXPECT_TRUE(frames_until([&] { return title_pixels() > 200; })) << "the title is in the preview";
    // Played through, it rests on its first frame at the playhead.
    state->text_ui.demo->started = std::chrono::steady_clock::now() - std::chrono::seconds(4);
    frames(2);
    EXPECT_FALSE(state->text_ui.demo->started);
    EXPECT_DOUBLE_EQ(editor::timeline::preview_time(state->timeline_parts()), 2);
    settle();
    EXPECT_GT(title_pixels(), 200);
    EXPECT_EQ(title(), nullptr) << "the project has no title";
    EXPECT_EQ(state->editing.history.undo_steps().size(), before);

    click("Default text");
    EXPECT_FALSE(state->text_ui.demo) << "a second click stops it";
    settle();
    EXPECT_EQ(title_pixels(), 0);

    click("Default text");
    ASSERT_TRUE(state->text_ui.demo);
    const auto* tile = node("Default text", Role::Button);
    ASSERT_NE(tile, nullptr);
    window.move_pointer(tile->bounds.center_x(), tile->bounds.center_y());
    frames(2);
    one_step("Added a text on Overlay 1", [&] { click("Add Default text"); });
    EXPECT_FALSE(state->text_ui.demo) << "adding ends the preview";
    ASSERT_NE(title(), nullptr);
    EXPECT_DOUBLE_EQ(title()->start, 2);

    one_step("Changed a text", [&] { click("Yellow"); });
    const auto styled = item();
    const auto* fill = std::get_if<kavro_text::model::PaintSolid>(&styled.look.fill);
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->color, "#ffe14d") << "the preset's whole look";
    EXPECT_EQ(styled.look.strokes.size(), 1U);
}

TEST_F(TitlesGui, ATitlesPageEndsWithItsLayerCardsBlendAndMotionBlurEachOneStep) {
    open();
    state->seek(2);
    click("Text");
    one_step("Added a text on Overlay 1", [&] { add_title(); });
    ASSERT_NE(title(), nullptr);
    const editor::details::Layer layer{title()->id};
    settle();
    const int plain = title_pixels();

    const std::size_t before = steps();
    click("Multiply");
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(kavro_core::looks::blend_of(*state->target_extra(layer)), kavro_core::looks::Blend::Multiply);
    one_step("Motion blur of the layer on track 1", [&] { click("Motion blur"); });
    // The card opens smoothly; its choices are pressed once it stands still.
    std::optional<float> last_top;
    (void)frames_until([&] {
        const auto* n = node("Samples: 6");
        const std::optional<float> top = n != nullptr ? std::optional(n->bounds.min_y) : std::nullopt;
        return top && std::exchange(last_top, top) == top;
    });
    // The card's last row lies at the panel's foot: scroll it up into sight.
    for (int i = 0; i < 4; ++i) {
        const auto* tab = node("Motion", Role::Button);
        ASSERT_NE(tab, nullptr);
        window.move_pointer(tab->bounds.center_x(), tab->bounds.max_y + 200);
        window.scroll_wheel(0, -1);
        frames(2);
    }
    one_step("Motion blur of the layer on track 1", [&] { click("Samples: 6"); });
    EXPECT_EQ(kavro_core::json::to_text(state->target_extra(layer)->at("motionBlur")),
              R"({"amount":50,"direction":"both","samples":6})");
    settle();
    EXPECT_NE(title_pixels(), plain) << "a white title multiplied over red shows less of itself";
}

TEST_F(TitlesGui, ALookPartSwitchedOnShowsItsControlsAndEachDragIsOneStep) {
    open();
    click("Text");
    add_title();
    ASSERT_NE(title(), nullptr);
    // The panel scrolls until the slider is in sight, then drags it.
    const auto slide = [&](std::string_view label, float dx) {
        reveal(label, Role::Slider);
        drag(label, Role::Slider, dx);
    };
    segment("Effects");
    EXPECT_EQ(node("Strength", Role::Slider), nullptr) << "no glow controls while the glow is off";
    // The fill: a gradient from the colour to black, its angle dragged, then none at all.
    one_step("Changed a text", [&] { click("Fill: Gradient"); });
    auto graded = item();
    const auto* linear = std::get_if<kavro_text::model::PaintLinear>(&graded.look.fill);
    ASSERT_NE(linear, nullptr);
    ASSERT_EQ(linear->stops.size(), 2U);
    EXPECT_EQ(linear->stops[0].color, "#ffffff");
    EXPECT_EQ(linear->stops[1].color, "#000000");
    EXPECT_EQ(linear->angle, 90);
    one_step("Changed a text", [&] { slide("Gradient angle", 60); });
    graded = item();
    linear = std::get_if<kavro_text::model::PaintLinear>(&graded.look.fill);
    ASSERT_NE(linear, nullptr);
    EXPECT_GT(linear->angle, 90);
    one_step("Changed a text", [&] { click("Fill: None"); });
    EXPECT_TRUE(std::holds_alternative<kavro_text::model::PaintNone>(item().look.fill));
    EXPECT_EQ(node("Second colour"), nullptr);
    one_step("Changed a text", [&] { click("Fill: Solid"); });
    EXPECT_TRUE(std::holds_alternative<kavro_text::model::PaintSolid>(item().look.fill));

    // A new title's soft shadow: its distance down, past the colour and blur rows.
    const double down = item().look.shadows.at(0).y;
    one_step("Changed a text", [&] { slide("Distance Y", 40); });
    EXPECT_GT(item().look.shadows.at(0).y, down);
    EXPECT_EQ(item().look.shadows.at(0).blur, 12) << "the blur stays";
    one_step("Changed a text", [&] { click("Glow"); });
    const double blur = item().look.glows.at(0).blur;
    one_step("Changed a text", [&] { slide("Blur", 60); });
    ASSERT_EQ(item().look.glows.size(), 1U);
    EXPECT_GT(item().look.glows[0].blur, blur) << "one drag, one step";
    EXPECT_EQ(item().look.glows[0].color, "#7dd3fc") << "the other members stay";

    one_step("Changed a text", [&] { click("Background box"); });
    ASSERT_TRUE(item().look.background);
    one_step("Changed a text", [&] { slide("Round corners", -60); });
    EXPECT_LT(item().look.background->radius, 18);
    EXPECT_EQ(item().look.background->pad_x, 28) << "the paddings stay";

    one_step("Changed a text", [&] { click("Shine"); });
    one_step("Changed a text", [&] { slide("Position", 50); });
    ASSERT_TRUE(item().look.shine);
    EXPECT_GT(item().look.shine->position, 0.35);
    EXPECT_GT(item().look.glows[0].blur, blur) << "each part keeps its own values";
}

TEST_F(TitlesGui, WordsFollowALineDrawnInThePlayerEachStrokeOneStep) {
    open();
    state->seek(1);
    click("Text");
    add_title();
    ASSERT_NE(title(), nullptr);
    settle();
    EXPECT_EQ(node("Draw the path", Role::Button), nullptr) << "the player's handles until drawing starts";
    click("Draw path");
    EXPECT_EQ(state->text_ui.path_drawing, std::optional<std::string>(title()->id));
    ASSERT_NE(node("Draw the path", Role::Button), nullptr);
    EXPECT_NE(node(editor::text::path::HINT), nullptr);

    one_step("Changed a text", [&] { drag("Draw the path", Role::Button, 120); });
    const auto path = item().typography.path;
    ASSERT_TRUE(path);
    ASSERT_GE(path->size(), 2U);
    EXPECT_LT(path->front().first, path->back().first) << "drawn from left to right";
    EXPECT_NEAR(path->front().second, path->back().second, 0.01) << "a level line";
    EXPECT_FALSE(item().typography.curve) << "a path takes the place of the curve";
    EXPECT_TRUE(state->text_ui.path_drawing) << "drawing goes on for more strokes";
    // A stroke too short to follow writes nothing.
    const std::size_t before = steps();
    drag("Draw the path", Role::Button, 1);
    EXPECT_EQ(steps(), before);

    window.press_key(drive, kavro_os::window::Headless::Key::Escape);
    frames(2);
    EXPECT_FALSE(state->text_ui.path_drawing) << "Escape ends drawing";
    one_step("Changed a text", [&] { click("Clear path"); });
    EXPECT_FALSE(item().typography.path);
}

// A template tile's click plays the template in the player, one lane per element above the project's layers, and
// changes nothing; its "+" adds the layers as one group in one step.
TEST_F(TitlesGui, ATemplateTilePlaysTheTemplateAndItsPlusAddsItsLayersAsOneGroupInOneStep) {
    open();
    state->seek(1);
    click("Text");
    click("Text template");
    ASSERT_EQ(state->text_ui.view, 1U);
    (void)frames_until([this] { return state->text_ui.tiles->pending() == 0; });
    EXPECT_NE(node("Big title", Role::Button), nullptr) << "every category at first";
    click("Intros");
    EXPECT_EQ(state->text_ui.cat[1], "intro");
    EXPECT_EQ(node("Big title", Role::Button), nullptr) << "only the intros now";
    ASSERT_NE(node("Welcome", Role::Button), nullptr);
    settle();
    EXPECT_EQ(title_pixels(), 0);

    const auto add = [&](const std::string& name) {
        const auto* tile = node(name, Role::Button);
        ASSERT_NE(tile, nullptr);
        window.move_pointer(tile->bounds.center_x(), tile->bounds.center_y());
        frames(2);
        click("Add " + name);
    };
    const std::size_t before = state->editing.history.undo_steps().size();
    click("Welcome");
    ASSERT_TRUE(state->text_ui.demo);
    const auto& demo = *state->text_ui.demo;
    EXPECT_EQ(demo.label, "Welcome");
    std::vector<std::uint64_t> lanes;
    for (const auto& o : demo.placed(0)) {
        lanes.push_back(o.lane);
        EXPECT_EQ(o.group(), std::optional<std::string_view>("demo-group"));
        EXPECT_DOUBLE_EQ(o.start - demo.layers[lanes.size() - 1].start, 1) << "timed from the playhead";
    }
    EXPECT_EQ(lanes, (std::vector<std::uint64_t>{0, 1, 2})) << "one lane per element";
    EXPECT_TRUE(frames_until([&] { return title_pixels() > 200; })) << "the template plays in the preview";
    EXPECT_TRUE(state->doc.overlays.empty());
    EXPECT_EQ(state->editing.history.undo_steps().size(), before);

    one_step("Added the Welcome template", [&] { add("Welcome"); });
    EXPECT_FALSE(state->text_ui.demo) << "adding ends the preview";
    ASSERT_EQ(state->doc.overlays.size(), 3U) << "two titles and a line";
    const auto group = state->doc.overlays[0].group();
    ASSERT_TRUE(group);
    for (const auto& o : state->doc.overlays) {
        EXPECT_EQ(o.group(), group);
        EXPECT_GE(o.start, 1) << "from the playhead";
    }
    ASSERT_NE(title(), nullptr);
    EXPECT_EQ(state->editing.pick.overlay, std::optional<std::string>(title()->id)) << "the first title is picked";
    // A click on a text of the group (the timeline's and the player's picks the group) offers that text to edit,
    // and the group stays picked to move or delete as one.
    state->editing.pick = {};
    frames(1);
    state->pick_with_group(title()->id);
    frames(2);
    EXPECT_EQ(state->editing.pick.overlays().size(), 3U) << "the group stays picked";
    EXPECT_EQ(node("3 clips selected"), nullptr);
    EXPECT_NE(node("Words", Role::TextField), nullptr) << "its words are there to type in";
    settle();
    EXPECT_GT(title_pixels(), 200) << "the template is in the preview";
    ASSERT_TRUE(state->undo());
    EXPECT_TRUE(state->doc.overlays.empty()) << "one undo takes the whole template back";

    // No room left before the end of the video: one sentence and nothing added.
    state->seek(7.8);
    add("Welcome");
    EXPECT_TRUE(state->doc.overlays.empty());
    ASSERT_FALSE(app->toasts().empty());
    EXPECT_EQ(app->toasts().back().text, editor::titles::NO_TEMPLATE_ROOM);
}

TEST_F(TitlesGui, APresetGoesToEveryTitleOnTheTrackAndFindReplaceReachesCaptions) {
    open();
    click("Text");
    state->seek(0);
    add_title();
    const std::string first = title()->id;
    // Alone on its track, a title has no one to give its style to: the button is off.
    reveal("Apply to all on this track", Role::Button);
    const auto* alone = node("Apply to all on this track", Role::Button);
    ASSERT_NE(alone, nullptr);
    EXPECT_FALSE(alone->enabled);
    state->seek(5);
    state->editing.pick = {};
    add_title();
    ASSERT_EQ(state->doc.overlays.size(), 2U);
    ASSERT_EQ(state->doc.overlays[0].lane, state->doc.overlays[1].lane);
    state->editing.pick = editor::edit::Pick::of_overlay(first);
    frames(2);
    segment("Effects");
    click("Outline");
    segment("Basic");
    click("Save as preset");
    click("Preset name", Role::TextField);
    window.type_text(drive, "Sale look");
    frames(2);
    click("Save");
    ASSERT_EQ(editor::text::saved_styles(state->text_ui).size(), 1U);
    EXPECT_EQ(editor::text::saved_styles(state->text_ui)[0].name, "Sale look");
    click("Yours");
    EXPECT_NE(node("Sale look"), nullptr) << "the preset is a tile of the Text tab's Yours shelf";
    reveal("Apply to all on this track", Role::Button);
    ASSERT_TRUE(node("Apply to all on this track", Role::Button)->enabled);
    one_step("Style applied to 1 title", [&] { click("Apply to all on this track"); });
    EXPECT_EQ(state->doc.overlays[0].visual.extra.get().at("graphic").at("look"),
              state->doc.overlays[1].visual.extra.get().at("graphic").at("look"));

    click("Find and replace");
    click("Find", Role::TextField);
    window.type_text(drive, "default");
    frames(2);
    click("Replace with", Role::TextField);
    window.type_text(drive, "Sale");
    frames(2);
    EXPECT_NE(node("1 of 2"), nullptr);
    const std::size_t then = steps();
    click("Replace all");
    EXPECT_EQ(steps(), then + 1);
    EXPECT_EQ(last_label(), "Replaced \u201cdefault\u201d with \u201cSale\u201d");
    // The words now match the caption's too: the one find counts both.
    click("Find", Role::TextField);
    window.press_combo(drive, "Ctrl+A");
    window.type_text(drive, "sale");
    frames(2);
    EXPECT_NE(node("1 of 3"), nullptr);
}

TEST_F(TitlesGui, TheFindBarStepsThroughMatchesInTimeOrderAndReplacesOneAtATime) {
    open();  // its caption reads "Sale now" from 0.5 s
    click("Text");
    state->seek(5);
    add_title();
    const std::string late = title()->id;
    state->seek(0);
    state->editing.pick = {};
    add_title();
    std::string early;
    for (const auto& o : state->doc.overlays) {
        if (o.id != late) early = o.id;
    }
    ASSERT_FALSE(early.empty());
    EXPECT_EQ(node("Find", Role::TextField), nullptr) << "the bar starts closed";
    click("Find and replace");
    window.type_text(drive, "E");  // the find box took the focus
    frames(2);
    // "Default text" holds two e's, "Sale now" one; Match case leaves only capitals.
    EXPECT_NE(node("1 of 5"), nullptr);
    click("Match case");
    EXPECT_NE(node("No matches"), nullptr);
    ASSERT_NE(node("Next match", Role::Button), nullptr);
    EXPECT_FALSE(node("Next match", Role::Button)->enabled);
    EXPECT_FALSE(node("Replace", Role::Button)->enabled);
    click("Match case");
    EXPECT_NE(node("1 of 5"), nullptr);

    // Each step picks the title or the caption and moves the playhead to its start; both ends wrap around.
    struct Stop {
        std::string_view button;
        std::string_view count;
        std::optional<std::string> layer;
        std::optional<std::uint64_t> row;
        double time;
    };
    const std::vector<Stop> stops = {
        {"Next match", "2 of 5", early, std::nullopt, 0},    {"Next match", "3 of 5", std::nullopt, 0, 0.5},
        {"Next match", "4 of 5", late, std::nullopt, 5},     {"Next match", "5 of 5", late, std::nullopt, 5},
        {"Next match", "1 of 5", early, std::nullopt, 0},    {"Previous match", "5 of 5", late, std::nullopt, 5},
        {"Previous match", "4 of 5", late, std::nullopt, 5},
    };
    for (const auto& stop : stops) {
        SCOPED_TRACE(stop.count);
        const std::size_t then = steps();
        click(stop.button);
        EXPECT_NE(node(stop.count), nullptr);
        EXPECT_EQ(state->editing.pick.overlay, stop.layer);
        EXPECT_EQ(state->editing.pick.caption_row, stop.row);
        EXPECT_DOUBLE_EQ(state->playhead, stop.time);
        EXPECT_EQ(steps(), then) << "stepping edits nothing";
    }
    // Enter in the find box steps on, Shift+Enter back.
    click("Find", Role::TextField);
    window.press_combo(drive, "Enter");
    frames(2);
    EXPECT_NE(node("5 of 5"), nullptr);
    click("Find", Role::TextField);
    window.press_combo(drive, "Shift+Enter");
    frames(2);
    EXPECT_NE(node("4 of 5"), nullptr);

    // Replace changes the current match alone, as one step, and the same place shows the next match.
    click("Replace with", Role::TextField);
    window.type_text(drive, "3");
    frames(2);
    one_step("Replaced \u201cE\u201d with \u201c3\u201d", [&] { click("Replace"); });
    const auto words_of = [&](const std::string& id) {
        for (const auto& o : state->doc.overlays) {
            if (o.id == id) {
                return std::string(
                    *kavro_core::title_recipe::parts_of(*kavro_core::edits::live_text::title_recipe(o)).text);
            }
        }
        return std::string();
    };
    EXPECT_EQ(words_of(late), "D3fault text");
    EXPECT_EQ(words_of(early), "Default text");
    EXPECT_NE(node("4 of 4"), nullptr);
    // A caption match: only that row changes.
    click("Previous match");
    EXPECT_EQ(state->editing.pick.caption_row, std::optional<std::uint64_t>(0));
    one_step("Replaced \u201cE\u201d with \u201c3\u201d", [&] { click("Replace"); });
    EXPECT_EQ(kavro_text::captions::caption_cues_of(state->doc.project, 0).at(0).text, "Sal3 now");
    EXPECT_EQ(words_of(early), "Default text");
    EXPECT_NE(node("3 of 3"), nullptr) << "the next match takes the replaced one's place";
    EXPECT_EQ(state->undo(), "Replaced \u201cE\u201d with \u201c3\u201d");
    frames(2);
    EXPECT_EQ(kavro_text::captions::caption_cues_of(state->doc.project, 0).at(0).text, "Sale now");
    EXPECT_NE(node("3 of 4"), nullptr);

    // Closing keeps the words for the next time.
    click("Close");
    EXPECT_EQ(node("Find", Role::TextField), nullptr);
    click("Find and replace");
    EXPECT_NE(node("3 of 4"), nullptr);
}

// Accented words are found whatever their letter case, and one replaced behind an emoji keeps the rest whole.
TEST_F(TitlesGui, TheFindBarFindsAccentedWordsInEitherCaseAndReplacesOneBehindAnEmoji) {
    open();
    click("Text");
    state->seek(2);
    add_title();
    const std::string id = title()->id;
    kavro_text::edits::TextPatch p;
    p.text = "\u00c9T\u00c9 \U0001F600 \u00e9t\u00e9";
    ASSERT_TRUE(editor::titles::change_text(*state, id, p));
    click("Find and replace");
    window.type_text(drive, "\u00e9t\u00e9");
    frames(2);
    EXPECT_NE(node("1 of 2"), nullptr) << "capital and small accented letters alike";
    click("Match case");
    EXPECT_NE(node("1 of 1"), nullptr);
    click("Match case");
    click("Next match");
    EXPECT_NE(node("2 of 2"), nullptr);
    click("Replace with", Role::TextField);
    window.type_text(drive, "summer");
    frames(2);
    one_step("Replaced \u201c\u00e9t\u00e9\u201d with \u201csummer\u201d", [&] { click("Replace"); });
    EXPECT_EQ(item().text, "\u00c9T\u00c9 \U0001F600 summer");
    EXPECT_NE(node("1 of 1"), nullptr);
}

// A quick click, whose press and release both come before one frame (as a real pointer's often do), chooses a row
// of the font list whether or not the pointer rested on the row first.
TEST_F(TitlesGui, AQuickClickChoosesAFontRow) {
    open();
    ASSERT_NO_FATAL_FAILURE(two_families());
    state->seek(2);
    click("Text");
    one_step("Added a text on Overlay 1", [&] { add_title(); });
    struct Case {
        std::string_view family;
        bool rest_first;  // a frame with the pointer on the row before the press
    };
    for (const Case& c : {Case{"Quiet Mono", true}, Case{"DejaVu Sans", false}, Case{"Quiet Mono", false}}) {
        SCOPED_TRACE(c.family);
        const std::string current = item().typography.font_family;
        // The frame that took the last choice drew the list before closing it: its row of the chosen family, which
        // shares the button's name, is the last node of that name until a frame without the list is drawn.
        frame();
        click(current);
        ASSERT_NE(node("Search fonts", Role::TextField), nullptr) << "the font list is open";
        const auto* row = node(c.family, Role::Button);
        ASSERT_NE(row, nullptr);
        one_step("Changed a text", [&] {
            window.move_pointer(row->bounds.center_x(), row->bounds.center_y());
            if (c.rest_first) frames(2);
            window.set_button(0, true);
            window.set_button(0, false);
            frames(3);
            EXPECT_FALSE(window.pointer_pending());
        });
        EXPECT_EQ(item().typography.font_family, c.family);
    }
}

// The first click on the font button right after a title is added opens the font list, whether the press and
// release come in one frame or the button is held for a while.
TEST_F(TitlesGui, TheFirstClickOnTheFontButtonAfterAddingATitleOpensTheList) {
    open();
    state->seek(2);
    click("Text");
    struct Case {
        const char* name;
        int held_frames;  // frames between the press and the release
    };
    for (const Case& c : {Case{"quick", 0}, Case{"slow", 8}}) {
        SCOPED_TRACE(c.name);
        add_title();
        const std::string current = item().typography.font_family;
        reveal(current, Role::Button);
        ASSERT_EQ(node("Search fonts", Role::TextField), nullptr);
        const auto* button = node(current, Role::Button);
        ASSERT_NE(button, nullptr);
        window.move_pointer(button->bounds.center_x(), button->bounds.center_y());
        frame();
        window.set_button(0, true);
        frames(c.held_frames);
        window.set_button(0, false);
        frames(3);
        EXPECT_NE(node("Search fonts", Role::TextField), nullptr) << "the font list is open";
        // The list's row of the family now in use is the last node of its name: choosing it again closes the list.
        if (node("Search fonts", Role::TextField) != nullptr) click(current);
    }
}

TEST_F(TitlesGui, ADamagedOrHugeFontFileIsRefusedWithOneSentence) {
    fs::create_directories(data);
    const fs::path bad = data / "broken.ttf";
    {
        std::ofstream f(bad, std::ios::binary);
        const std::string junk = std::string("\x00\x01\x00\x00\x00\x0f", 6) + std::string(4000, '\xff');
        f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    const fs::path huge = data / "huge.ttf";
    {
        std::ofstream f(huge, std::ios::binary);
        f << "OTTO";
    }
    fs::resize_file(huge, 16u * 1024 * 1024);  // made here, never checked in
    open({bad, huge});
    click("Text");
    add_title();
    const std::string family = item().typography.font_family;
    // Both files are chosen at once: each refusal is its own sentence, naming its file.
    if (node("Import a font\u2026") == nullptr) click(item().typography.font_family);
    click("Import a font\u2026");
    frames(2);
    const auto& toasts = app->toasts();
    ASSERT_GE(toasts.size(), 2U);
    for (std::size_t k = 0; k < 2; ++k) {
        const char* what = k == 0 ? "broken.ttf" : "huge.ttf";
        SCOPED_TRACE(what);
        const std::string said = toasts[toasts.size() - 2 + k].text;
        const std::string named = std::string(what) + ": ";
        ASSERT_TRUE(said.starts_with(named)) << "the refused file is named: " << said;
        EXPECT_EQ(std::count(said.begin() + static_cast<std::ptrdiff_t>(named.size()), said.end(), '.'), 1) << said;
    }
    EXPECT_TRUE(kavro_text::fonts::own::list_own_fonts(state->text_ui.fonts_folder).empty()) << "nothing kept";
    EXPECT_EQ(item().typography.font_family, family) << "the title keeps its font";
    EXPECT_EQ(app->toasts().back().text, "huge.ttf: This font file is too big (15 MB at most).");
}

TEST_F(TitlesGui, AnOwnFontIsKeptWithTheProjectAndDrawsWhereTheStoreLacksIt) {
    open({fs::path("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf")});
    click("Text");
    add_title();
    click(item().typography.font_family);
    click("Import a font\u2026");
    const std::string family = item().typography.font_family;
    EXPECT_EQ(family, "DejaVu Sans Own") << "a family the pickers show already is told apart";
    ASSERT_EQ(kavro_text::fonts::own::list_own_fonts(state->text_ui.fonts_folder).size(), 1U);

    app->close_editor();  // the editor saves as it closes
    frame();
    const auto saved = kavro_core::json::parse(editor_fixture::read(data / "projects" / "p1" / "project.json"));
    ASSERT_TRUE(saved.has_value());
    const auto* fonts = saved->as_object().if_contains("fonts");
    ASSERT_NE(fonts, nullptr) << "the font is listed with the project";
    ASSERT_EQ(fonts->as_array().size(), 1U);
    EXPECT_EQ(fonts->as_array()[0].at("family").as_string(), family);
    const std::string file(fonts->as_array()[0].at("faces").at(0).at("file").as_string());
    EXPECT_TRUE(fs::is_regular_file(data / "projects" / "p1" / file)) << file;

    // Another data folder, without the font, and a text world without it.
    app.reset();
    kavro_text::live::set_world(support::world_with_motions());
    ASSERT_FALSE(kavro_text::live::world()->fonts->has_family(family));
    start(data / "other-data");
    EXPECT_TRUE(kavro_text::fonts::own::list_own_fonts(data / "other-data" / "fonts").empty());
    EXPECT_TRUE(kavro_text::live::world()->fonts->has_family(family)) << "the kept font draws the title";
    state->seek(1);
    settle();
    EXPECT_GT(title_pixels(), 200);
}

TEST_F(TitlesGui, TheStyleFootNamesPresetsAndSetsTheStyleOfNewTitles) {
    open();
    click("Text");
    add_title();
    ASSERT_NE(title(), nullptr);
    const std::size_t before = steps();

    // Cancel closes the naming row and keeps nothing; a click elsewhere leaves it open.
    click("Save as preset");
    ASSERT_NE(node("Preset name", Role::TextField), nullptr);
    click("Cancel");
    EXPECT_EQ(node("Preset name", Role::TextField), nullptr);
    EXPECT_TRUE(editor::text::saved_styles(state->text_ui).empty());
    click("Save as preset");
    click("Preset name", Role::TextField);
    window.type_text(drive, "Ignored for now");
    segment("Effects");
    click("Outline");
    segment("Basic");
    EXPECT_NE(node("Preset name", Role::TextField), nullptr) << "the row stays open while the user works elsewhere";
    EXPECT_TRUE(editor::text::saved_styles(state->text_ui).empty());

    // Enter in the name box saves; a blank name is "Text N"; a long name is cut to 40 characters.
    struct Case {
        std::string typed;
        std::string name;
    };
    const std::string long_name(60, 'x');
    const Case cases[] = {{"  Sale look  ", "Sale look"}, {"   ", "Text 2"}, {long_name, std::string(40, 'x')}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        if (node("Preset name", Role::TextField) == nullptr) click("Save as preset");
        click("Preset name", Role::TextField);
        window.press_combo(drive, "Ctrl+A");
        window.type_text(drive, c.typed);
        frames(2);
        window.press_combo(drive, "Enter");
        frames(2);
        const auto saved = editor::text::saved_styles(state->text_ui);
        ASSERT_FALSE(saved.empty());
        EXPECT_EQ(saved.front().name, c.name) << "the newest first";
        EXPECT_EQ(app->toasts().back().text, fmt::format("Saved \u201c{}\u201d in Text \u203a Yours", c.name));
        EXPECT_EQ(node("Preset name", Role::TextField), nullptr) << "a save closes the row";
    }
    const auto saved = editor::text::saved_styles(state->text_ui);
    ASSERT_EQ(saved.size(), 3U);
    EXPECT_NE(saved[0].id, saved[1].id) << "every save its own id";
    EXPECT_FALSE(saved[0].style.as_object().at("typography").as_object().contains("fontSize"));
    frames(2);
    EXPECT_NE(app->prefs().kept.find(
                  fmt::format(R"("presets":[{{"id":"{}","name":"{}","typography":{{)", saved[0].id, saved[0].name)),
              std::string::npos)
        << "kept with the preferences as saved styles";
    EXPECT_EQ(app->prefs().kept.find("savedStyles"), std::string::npos);
    EXPECT_EQ(steps(), before + 1) << "only the outline changed the project";

    // New titles start in this style until Stop; its size does not count.
    click("Use for new titles");
    EXPECT_EQ(app->toasts().back().text, "New titles will start in this style.");
    reveal("Stop", Role::Button);
    ASSERT_NE(node("Stop", Role::Button), nullptr);
    EXPECT_NE(node("\u2713 New titles use this style"), nullptr);
    frames(2);
    EXPECT_NE(app->prefs().kept.find(R"("newTitle":{"id":"new-title","name":"New titles","typography":{)"),
              std::string::npos);
    drag("Size", Role::Slider, 60);
    reveal("Stop", Role::Button);
    EXPECT_NE(node("Stop", Role::Button), nullptr) << "the size is not part of the style";
    state->seek(5);
    state->editing.pick = {};
    frames(2);
    add_title();
    ASSERT_EQ(state->doc.overlays.size(), 2U);
    const auto* second = kavro_core::edits::live_text::title_recipe(state->doc.overlays[1]);
    ASSERT_NE(second, nullptr);
    const auto outlined = kavro_text::model::glyphworks_graphic_of(*second);
    ASSERT_TRUE(outlined.has_value());
    EXPECT_EQ(outlined->look.strokes.size(), 1U) << "the new title starts in the stored style";
    EXPECT_EQ(outlined->typography.font_size, 96) << "at the plain size";
    click("Stop");
    EXPECT_NE(node("Use for new titles", Role::Button), nullptr);
    state->editing.pick = {};
    frames(2);
    add_title();
    ASSERT_EQ(state->doc.overlays.size(), 3U);
    const auto plain =
        kavro_text::model::glyphworks_graphic_of(*kavro_core::edits::live_text::title_recipe(state->doc.overlays[2]));
    ASSERT_TRUE(plain.has_value());
    EXPECT_TRUE(plain->look.strokes.empty()) << "after Stop, new titles start plain";

    // A saved style leaves the Text tab's shelf through its delete button, with no undo step.
    const std::size_t kept = steps();
    click("Yours");
    ASSERT_NE(node("Delete preset Sale look", Role::Button), nullptr);
    press("Delete preset Sale look", Role::Button);
    frames(2);
    const auto left = editor::text::saved_styles(state->text_ui);
    ASSERT_EQ(left.size(), 2U);
    EXPECT_TRUE(std::none_of(left.begin(), left.end(), [](const auto& s) { return s.name == "Sale look"; }));
    EXPECT_EQ(steps(), kept);
}

TEST_F(TitlesGui, TheTextPageTogglesPatternCaseAndAlignmentOneStepEach) {
    open();
    click("Text");
    add_title();
    ASSERT_NE(title(), nullptr);
    using kavro_text::model::Align;
    using kavro_text::model::GlyphworksGraphic;
    using kavro_text::model::TextCase;
    using kavro_text::model::Vertical;
    struct Case {
        const char* toggle;
        std::function<bool(const GlyphworksGraphic&)> holds;
    };
    const std::vector<Case> cases = {
        {"Bold", [](const auto& g) { return g.typography.font_weight == 400; }},  // a new title starts bold
        {"Bold", [](const auto& g) { return g.typography.font_weight == 700; }},
        {"Italic", [](const auto& g) { return g.typography.italic; }},
        {"Underline", [](const auto& g) { return g.typography.underline; }},
        {"Upper case", [](const auto& g) { return g.typography.text_case == TextCase::Upper; }},
        {"As typed", [](const auto& g) { return g.typography.text_case == TextCase::None; }},
        {"Vertical, top", [](const auto& g) { return g.typography.vertical == Vertical::Top; }},
        {"Right", [](const auto& g) { return g.typography.align == Align::Right && !g.typography.vertical; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.toggle);
        one_step("Changed a text", [&] { click(c.toggle); });
        EXPECT_TRUE(c.holds(item()));
    }
    const std::size_t before = steps();
    click("Right");
    EXPECT_EQ(steps(), before) << "a lit choice clicked again changes nothing";
}

TEST_F(TitlesGui, AFontHoveredInTheListShowsInThePlayerOnlyUntilChosen) {
    open();
    click("Text");
    add_title();
    ASSERT_NE(title(), nullptr);
    const std::string id = title()->id;
    click(item().typography.font_family);
    const auto hover = [&](std::string_view label) {
        const auto* n = node(label, Role::Button);
        ASSERT_NE(n, nullptr) << "no node " << label;
        window.move_pointer(n->bounds.center_x(), n->bounds.center_y());
        frames(2);
    };
    const auto previewed_family = [&]() -> std::string {
        if (!state->layer_preview) return "";
        const auto* recipe = kavro_core::edits::live_text::title_recipe(*state->layer_preview);
        const auto g = recipe ? kavro_text::model::glyphworks_graphic_of(*recipe) : std::nullopt;
        return g ? g->typography.font_family : "";
    };
    const std::size_t before = steps();
    hover("DejaVu Sans");
    ASSERT_TRUE(state->layer_preview);
    EXPECT_EQ(state->layer_preview->id, id);
    EXPECT_EQ(previewed_family(), "DejaVu Sans");
    EXPECT_EQ(steps(), before) << "hovering changes nothing";
    EXPECT_NE(item().typography.font_family, "DejaVu Sans");
    hover("Import a font\u2026");
    EXPECT_FALSE(state->layer_preview) << "the preview ends with the hover";
    hover("DejaVu Sans");
    one_step("Changed a text", [&] { click("DejaVu Sans"); });
    EXPECT_EQ(item().typography.font_family, "DejaVu Sans");
    EXPECT_FALSE(state->layer_preview);
}

TEST_F(TitlesGui, AFontHoveredForSelectedWordsShowsOnThemAndEachChoiceIsOneStep) {
    two_families();
    open();
    click("Text");
    add_title();
    ASSERT_NE(title(), nullptr);
    const std::string id = title()->id;
    kavro_text::edits::TextPatch p;
    p.text = "Big sale";
    p.typography = boost::json::object{{"fontFamily", "DejaVu Sans"}};
    ASSERT_TRUE(editor::titles::change_text(*state, id, p));
    frames(2);
    select_words("Ctrl+Home", "Shift+ArrowRight", 3);
    ASSERT_EQ(state->text_ui.draft.word_selection, (editor::WordSelection{0, 3}));
    // The selected text's font button (showing `shown`) sits above the title's own.
    const auto open_selection_fonts = [&](std::string_view shown) {
        const ui::a11y::Node* upper = nullptr;
        for (const auto& n : app->a11y().nodes()) {
            if (n.label == shown && n.role == Role::Button &&
                (upper == nullptr || n.bounds.min_y < upper->bounds.min_y)) {
                upper = &n;
            }
        }
        ASSERT_NE(upper, nullptr);
        window.click(drive, upper->bounds.center_x(), upper->bounds.center_y());
        frames(2);
    };
    // A row of the open font list: a button of that label standing as far left as the list's import button.
    const auto row = [&](std::string_view label) -> const ui::a11y::Node* {
        const auto* import = node("Import a font\u2026", Role::Button);
        for (const auto& n : app->a11y().nodes()) {
            if (import != nullptr && n.label == label && n.role == Role::Button &&
                std::abs(n.bounds.min_x - import->bounds.min_x) < 8) {
                return &n;
            }
        }
        return nullptr;
    };
    const auto hover = [&](std::string_view label) {
        const auto* n = row(label);
        ASSERT_NE(n, nullptr) << "no node " << label;
        window.move_pointer(n->bounds.center_x(), n->bounds.center_y());
        frames(2);
    };
    const auto press_hovered = [&](std::string_view label) {
        hover(label);
        const auto* n = row(label);
        ASSERT_NE(n, nullptr) << "no node " << label;
        window.click(drive, n->bounds.center_x(), n->bounds.center_y());
        frames(2);
    };
    // The spans of the title the player shows while previewing; none when it shows the stored title.
    const auto previewed_spans = [&]() -> std::optional<std::vector<kavro_text::model::TextSpan>> {
        if (!state->layer_preview || state->layer_preview->id != id) return std::nullopt;
        const auto* recipe = kavro_core::edits::live_text::title_recipe(*state->layer_preview);
        const auto g = recipe ? kavro_text::model::glyphworks_graphic_of(*recipe) : std::nullopt;
        return g ? std::optional(g->spans) : std::nullopt;
    };

    const std::size_t before = steps();
    open_selection_fonts("DejaVu Sans");
    hover("Quiet Mono");
    const auto shown = previewed_spans();
    ASSERT_TRUE(shown) << "the hovered family shows on the selection in the player";
    ASSERT_EQ(shown->size(), 1U);
    EXPECT_EQ((*shown)[0].font, std::optional<std::string>("Quiet Mono"));
    EXPECT_EQ((*shown)[0].start, 0U);
    EXPECT_EQ((*shown)[0].end, 3U);
    EXPECT_EQ(item().typography.font_family, "DejaVu Sans") << "the whole title keeps its font";
    EXPECT_EQ(steps(), before) << "hovering changes nothing";
    EXPECT_TRUE(item().spans.empty());
    hover("Import a font\u2026");
    EXPECT_FALSE(state->layer_preview) << "the stored title again once the hover leaves";

    // Each choice is one step of its own; the title's own family takes the run's font off again.
    hover("Quiet Mono");
    one_step("Changed a text", [&] { press_hovered("Quiet Mono"); });
    EXPECT_FALSE(state->layer_preview);
    ASSERT_EQ(item().spans.size(), 1U);
    EXPECT_EQ(item().spans[0].font, std::optional<std::string>("Quiet Mono"));
    open_selection_fonts("Quiet Mono");
    hover("DejaVu Sans");
    const auto back = previewed_spans();
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->empty()) << "the run shown in the title's own font";
    one_step("Changed a text", [&] { press_hovered("DejaVu Sans"); });
    EXPECT_TRUE(item().spans.empty());
    const auto* recipe = kavro_core::edits::live_text::title_recipe(*title());
    ASSERT_NE(recipe, nullptr);
    EXPECT_EQ(recipe->as_object().if_contains("spans"), nullptr);
    EXPECT_EQ(steps(), before + 2);
    ASSERT_TRUE(state->undo());
    frames(2);
    ASSERT_EQ(item().spans.size(), 1U) << "one undo takes back one choice";
    EXPECT_EQ(item().spans[0].font, std::optional<std::string>("Quiet Mono"));
}

TEST_F(TitlesGui, TheFontListsGroupChipsFilterByWhatTheFontFilesAndTheLibrarySay) {
    open();
    // Three installed families; the library files DejaVu Serif under Retro.
    auto book = std::make_shared<kavro_text::fonts::book::FontBook>();
    for (const auto& [file, family] : std::vector<std::pair<std::string, std::string>>{
             {kavro_text::test::DEJAVU, "DejaVu Sans"},
             {"/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", "DejaVu Serif"},
             {"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", "DejaVu Sans Mono"}}) {
        const std::string bytes = kavro_os::read_all(file).value_or(std::string{});
        auto face =
            kavro_text::fonts::face::Face::create({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()},
                                                  0, family, kavro_text::fonts::face::Fixed{400}, false);
        ASSERT_TRUE(face) << file;
        book->add(*face);
    }
    book->add_fallback("DejaVu Sans");
    kavro_core::library::Library library;
    auto retro = kavro_core::library::kept_item_of(
        *kavro_core::json::parse(R"({"kind":"font","appId":"font-dejavu-serif","name":"DejaVu Serif","group":"retro",)"
                                 R"("data":{"family":"DejaVu Serif"}})"));
    ASSERT_TRUE(retro);
    library.items.push_back(std::make_shared<const kavro_core::library::KeptItem>(std::move(*retro)));
    kavro_text::live::set_world(
        std::make_shared<const kavro_text::live::TextWorld>(kavro_text::live::TextWorld::of(book, library)));
    click("Text");
    add_title();
    ASSERT_NE(title(), nullptr);
    click(item().typography.font_family);
    // A node of the open font list: below its search field and no further left than the list's edge.
    const auto in_list = [&](std::string_view label) -> const ui::a11y::Node* {
        const auto* search = node("Search fonts", Role::TextField);
        if (search == nullptr) return nullptr;
        for (const auto& n : app->a11y().nodes()) {
            if (n.label == label && n.bounds.min_x >= search->bounds.min_x - 40 &&
                n.bounds.min_y >= search->bounds.min_y) {
                return &n;
            }
        }
        return nullptr;
    };
    const auto chip = [&](std::string_view label) {
        const auto* n = in_list(label);
        ASSERT_NE(n, nullptr) << "no chip " << label;
        window.click(drive, n->bounds.center_x(), n->bounds.center_y());
        frames(2);
    };
    const auto listed = [&] {
        std::vector<std::string> out;
        for (const char* f : {"DejaVu Sans", "DejaVu Serif", "DejaVu Sans Mono"}) {
            if (in_list(f) != nullptr) out.emplace_back(f);
        }
        return out;
    };
    using Families = std::vector<std::string>;
    const Families all = {"DejaVu Sans", "DejaVu Serif", "DejaVu Sans Mono"};
    ASSERT_EQ(listed(), all);
    // A chip for each group some family has, and none for the others.
    for (const char* shown : {"Sans", "Mono", "Retro"}) EXPECT_NE(in_list(shown), nullptr) << shown;
    for (const char* hidden : {"Serif", "Display", "More", "Chinese, Japanese, Korean"}) {
        EXPECT_EQ(in_list(hidden), nullptr) << hidden;
    }
    struct Step {
        std::string_view chip;
        Families listed;
    };
    const std::vector<Step> steps_of = {
        {"Mono", {"DejaVu Sans Mono"}},
        {"Mono", all},  // the chosen chip again takes the group off
        {"Retro", {"DejaVu Serif"}},
        {"Sans", {"DejaVu Sans"}},
        {"All", all},  // All takes the group off too
    };
    for (const Step& s : steps_of) {
        SCOPED_TRACE(s.chip);
        chip(s.chip);
        EXPECT_EQ(listed(), s.listed);
    }
    EXPECT_FALSE(state->text_ui.font_find.category);
    // The group and the search narrow the list together.
    chip("Sans");
    click("Search fonts", Role::TextField);
    window.type_text(drive, "mono");
    frames(2);
    EXPECT_TRUE(listed().empty());
    EXPECT_NE(in_list("No fonts match"), nullptr);
    chip("Mono");
    EXPECT_EQ(listed(), Families{"DejaVu Sans Mono"});
    // A search finds a group's fonts by the group's words too, whatever their names say.
    chip("Mono");  // the group off again
    const std::pair<std::string_view, Families> searches[] = {
        {"monospace", {"DejaVu Sans Mono"}},
        {"retro", {"DejaVu Serif"}},
        {"sans retro", {}},
    };
    for (const auto& [words, families] : searches) {
        SCOPED_TRACE(words);
        state->text_ui.font_find.query = std::string(words);
        frames(2);
        EXPECT_EQ(listed(), families);
    }
}

TEST_F(TitlesGui, TheOutlineAndShadowRowsRewriteTheirLayerOneStepEach) {
    open();
    click("Text");
    add_title();
    ASSERT_NE(title(), nullptr);
    segment("Effects");
    // Every change of a title is one step under the one label.
    one_step("Changed a text", [&] { click("Outline"); });
    const kavro_text::model::TextLook before = item().look;
    ASSERT_EQ(before.strokes.size(), 1U);
    ASSERT_EQ(before.shadows.size(), 1U) << "a new title has a soft shadow";
    struct Part {
        std::string_view label;
        std::string_view amount;
    };
    for (const Part& part : {Part{"Outline", "width"}, Part{"Shadow", "blur"}}) {
        SCOPED_TRACE(part.label);
        const std::string colour = fmt::format("{} colour", part.label);
        reveal(colour, Role::Button);
        one_step("Changed a text", [&] {
            click(colour);
            click("Use #22C55E");
        });
        click(colour);  // closes its popup
        const std::string amount = fmt::format("{} {}", part.label, part.amount);
        one_step("Changed a text", [&] { drag(amount, Role::Slider, 40); });
    }
    const kavro_text::model::TextLook after = item().look;
    ASSERT_EQ(after.strokes.size(), 1U);
    ASSERT_EQ(after.shadows.size(), 1U);
    EXPECT_EQ(after.strokes[0].color, "#22c55e");
    EXPECT_GT(after.strokes[0].width, before.strokes[0].width);
    EXPECT_EQ(after.strokes[0].width, std::round(after.strokes[0].width)) << "whole widths";
    EXPECT_EQ(after.shadows[0].color, "#22c55e");
    EXPECT_GT(after.shadows[0].blur, before.shadows[0].blur);
    // The shadow's other values stay as they were.
    EXPECT_EQ(after.shadows[0].x, before.shadows[0].x);
    EXPECT_EQ(after.shadows[0].y, before.shadows[0].y);
    EXPECT_EQ(after.shadows[0].opacity, before.shadows[0].opacity);
    EXPECT_EQ(after.fill, before.fill);
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(state->undo());
    EXPECT_EQ(item().look, before) << "four steps undo to the look before";
}

TEST_F(TitlesGui, TheFontListOffersTheLibrarysFontsOrTheProgramsAndSaysWhichThisComputerLacks) {
    open();
    ASSERT_NO_FATAL_FAILURE(two_families());
    click("Text");
    add_title();
    ASSERT_NE(title(), nullptr);
    const std::string first = item().typography.font_family;
    click(first);
    // The rows of the open font list: below its search field.
    const auto listed = [&](const std::vector<std::string_view>& labels) {
        std::vector<std::string> out;
        const auto* search = node("Search fonts", Role::TextField);
        if (search == nullptr) return out;
        for (const auto label : labels) {
            for (const auto& n : app->a11y().nodes()) {
                if (n.label == label && n.role == Role::Button && n.bounds.min_y > search->bounds.max_y) {
                    out.emplace_back(label);
                    break;
                }
            }
        }
        return out;
    };
    const auto search = [&](std::string_view words) {
        state->text_ui.font_find.query = std::string(words);
        frames(2);
    };
    using Labels = std::vector<std::string>;
    // Without library fonts the program's own fonts are offered after this computer's families; it has none of
    // them, and their rows say so and choose nothing.
    const std::vector<std::string_view> program = {"DejaVu Sans", "Courier Prime: Not on this computer",
                                                   "JetBrains Mono: Not on this computer",
                                                   "Noto Naskh Arabic: Not on this computer"};
    search("typewriter");
    EXPECT_EQ(listed(program), Labels{"Courier Prime: Not on this computer"}) << "found by its tags";
    search("mono");
    EXPECT_EQ(listed(program), (Labels{"Courier Prime: Not on this computer", "JetBrains Mono: Not on this computer"}));
    search("urdu");
    EXPECT_EQ(listed(program), Labels{"Noto Naskh Arabic: Not on this computer"});
    search("typewriter");
    const std::size_t before = steps();
    click("Courier Prime: Not on this computer");
    EXPECT_EQ(steps(), before);
    ASSERT_FALSE(app->toasts().empty());
    EXPECT_EQ(app->toasts().back().text, "\u201cCourier Prime\u201d isn\u2019t downloaded on this computer yet.");
    EXPECT_EQ(item().typography.font_family, first);
    EXPECT_NE(node("Search fonts", Role::TextField), nullptr) << "the list stays open";

    // The library's font items take the program's place; their names, families, samples, categories and tags
    // are searched, and one whose family this computer lacks says so.
    kavro_core::library::Library library;
    for (const std::string_view text : {
             R"({"kind":"font","appId":"f-wed","name":"Wedding","group":"serif","data":{"family":"Quiet Mono",)"
             R"("sample":"Aa","category":"Elegant","tags":["invite",2]}})",
             R"({"kind":"font","appId":"f-far","name":"Far Poster","group":"display","data":{"family":"Far Away",)"
             R"("tags":["poster"]}})",
         }) {
        auto font = kavro_core::library::kept_item_of(*kavro_core::json::parse(text));
        ASSERT_TRUE(font) << text;
        library.items.push_back(std::make_shared<const kavro_core::library::KeptItem>(std::move(*font)));
    }
    ASSERT_NO_FATAL_FAILURE(two_families(library));
    const std::vector<std::string_view> labels = {"Wedding", "Far Poster: Not on this computer", "DejaVu Sans",
                                                  "Quiet Mono", "Courier Prime: Not on this computer"};
    const std::pair<std::string_view, Labels> searches[] = {
        {"", {"Wedding", "Far Poster: Not on this computer", "DejaVu Sans"}},
        {"invite", {"Wedding"}},
        {"ELEGANT", {"Wedding"}},
        {"quiet", {"Wedding"}},
        {"aa", {"Wedding"}},
        {"poster", {"Far Poster: Not on this computer"}},
        {"typewriter", {}},
        {"dejavu", {"DejaVu Sans"}},
    };
    for (const auto& [words, found] : searches) {
        SCOPED_TRACE(words);
        search(words);
        EXPECT_EQ(listed(labels), found);
    }
    search("wedding");
    one_step("Changed a text", [&] { click("Wedding"); });
    EXPECT_EQ(item().typography.font_family, "Quiet Mono");
}

TEST_F(TitlesGui, TheFontListShowsTheIndexsFontsAsWaitingAndSaysThereAreNoDownloads) {
    open();
    // The library's index lists two fonts that are not kept on this computer: one of a family this computer lacks,
    // and one of a family it has (the test's "Quiet Mono").
    const std::filesystem::path folder = data / "library";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "index.json") << R"({"items":[
        {"id":"a1","kind":"font","appId":"f-far","origin":"builtin","name":"Far Script","group":"script",
         "font":{"family":"Far Away","tags":["loops"],"category":"Wedding"}},
        {"id":"a2","kind":"font","appId":"f-quiet","origin":"builtin","name":"Quiet Index","group":"mono",
         "font":{"family":"Quiet Mono"}}]})";
    kavro_core::library::Library library;
    library.folder = folder;
    ASSERT_NO_FATAL_FAILURE(two_families(library));
    click("Text");
    add_title();
    ASSERT_NE(title(), nullptr);
    const std::string first = item().typography.font_family;
    click(first);
    const auto search = [&](std::string_view words) {
        state->text_ui.font_find.query = std::string(words);
        frames(2);
    };
    constexpr std::string_view FAR = "Far Script: Not on this computer";
    constexpr std::string_view NO_DOWNLOADS = "Not on this computer yet. Sign in to your Kavro account to download it.";
    struct Case {
        std::string_view query;
        bool far;
        bool quiet;
    };
    for (const Case& c : {Case{"", true, true}, Case{"loops", true, false}, Case{"wedding script", true, false},
                          Case{"quiet index", false, true}, Case{"poster", false, false}}) {
        SCOPED_TRACE(c.query);
        search(c.query);
        EXPECT_EQ(node(FAR, Role::Button) != nullptr, c.far);
        EXPECT_EQ(node("Quiet Index", Role::Button) != nullptr, c.quiet) << "its family is here: a plain row";
        EXPECT_EQ(node(NO_DOWNLOADS) != nullptr, c.far) << "the waiting row's download mark says why";
    }
    EXPECT_EQ(node("Courier Prime: Not on this computer", Role::Button), nullptr)
        << "the library's fonts take the built-in fonts' place";

    search("far");
    const std::size_t before = steps();
    click(FAR, Role::Button);
    EXPECT_EQ(steps(), before) << "a font that cannot be fetched is not chosen";
    ASSERT_FALSE(app->toasts().empty());
    EXPECT_EQ(app->toasts().back().text, "\u201cFar Script\u201d isn\u2019t downloaded on this computer yet.");
    EXPECT_EQ(item().typography.font_family, first);
    EXPECT_NE(node("Search fonts", Role::TextField), nullptr) << "the list stays open";

    search("quiet index");
    one_step("Changed a text", [&] { click("Quiet Index", Role::Button); });
    EXPECT_EQ(item().typography.font_family, "Quiet Mono") << "a library font whose family is here is chosen";
}

// Fonts this computer lacks in the font list: a family a title of the project names, and a library font of the
// index. Each row says so; choosing one applies nothing and says why; its star keeps it among the favourite fonts
// like any other.
TEST_F(TitlesGui, TheFontListShowsTheProjectsMissingFontsAndStarsTheFontsThisComputerLacks) {
    open();
    const fs::path folder = data / "library";
    fs::create_directories(folder);
    std::ofstream(folder / "index.json") << R"({"items":[
        {"id":"a1","kind":"font","appId":"f-far","origin":"builtin","name":"Far Script","group":"script",
         "font":{"family":"Far Away"}}]})";
    kavro_core::library::Library library;
    library.folder = folder;
    ASSERT_NO_FATAL_FAILURE(two_families(library));
    click("Text");
    add_title();
    ASSERT_NE(title(), nullptr);
    kavro_text::edits::TextPatch lost;
    lost.typography = boost::json::object{{"fontFamily", "Lost Grotesk"}};
    ASSERT_TRUE(editor::titles::change_text(*state, title()->id, lost));
    frames(2);
    click("Lost Grotesk");
    const auto search = [&](std::string_view words) {
        state->text_ui.font_find.query = std::string(words);
        frames(2);
    };
    struct Case {
        std::string_view query, row, name, family;
    };
    const Case cases[] = {
        {"lost", "Lost Grotesk: Not on this computer", "Lost Grotesk", "Lost Grotesk"},
        {"far", "Far Script: Not on this computer", "Far Script", "Far Away"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        search(c.query);
        ASSERT_NE(node(c.row, Role::Button), nullptr) << "the font this computer lacks is listed and says so";
        const std::size_t before = steps();
        click(c.row, Role::Button);
        EXPECT_EQ(steps(), before) << "a font that is not here is not chosen";
        ASSERT_FALSE(app->toasts().empty());
        EXPECT_EQ(app->toasts().back().text,
                  fmt::format("\u201c{}\u201d isn\u2019t downloaded on this computer yet.", c.name));
        EXPECT_EQ(item().typography.font_family, "Lost Grotesk") << "the title keeps its font";

        const std::string star = fmt::format("Favourite {}", c.family);
        click(star, Role::Button);
        EXPECT_EQ(editor::font_favourites(state->text_ui.prefs).front(), c.family);
        EXPECT_EQ(steps(), before) << "a star is no edit";
        EXPECT_EQ(item().typography.font_family, "Lost Grotesk");
        EXPECT_NE(node(fmt::format("Unfavourite {}", c.family), Role::Button), nullptr);
        EXPECT_NE(node("Search fonts", Role::TextField), nullptr) << "the list stays open";
    }
    EXPECT_EQ(editor::font_favourites(state->text_ui.prefs), (std::vector<std::string>{"Far Away", "Lost Grotesk"}));
    search("");
    state->text_ui.font_find.chip = 4;  // Favourites
    frames(2);
    EXPECT_NE(node("Lost Grotesk: Not on this computer", Role::Button), nullptr) << "the Favourites chip lists it";
    EXPECT_EQ(node("Quiet Mono", Role::Button), nullptr);
    click("Unfavourite Lost Grotesk", Role::Button);
    EXPECT_EQ(editor::font_favourites(state->text_ui.prefs), (std::vector<std::string>{"Far Away"}));
}

TEST_F(TitlesGui, TheIndexsLooksTemplatesAndMotionsNotOnThisComputerFollowTheKeptOnesAndAClickSaysWhy) {
    open();
    kavro_core::library::Library library;
    ASSERT_NO_FATAL_FAILURE(waiting_library(library));
    ASSERT_NO_FATAL_FAILURE(two_families(library));
    click("Text");
    add_title();
    ASSERT_NE(title(), nullptr);
    const kavro_core::json::Value recipe = *kavro_core::edits::live_text::title_recipe(*title());
    constexpr std::string_view NO_DOWNLOADS = "Not on this computer yet. Sign in to your Kavro account to download it.";
    struct Case {
        std::string_view shelf;
        std::function<void()> show;
        std::string_view kept, waiting, elsewhere;
    };
    const auto text_shelf = [&](std::size_t view) {
        return [this, view] {
            state->text_ui.view = view;
            frames(2);
        };
    };
    const Case cases[] = {
        {"templates", text_shelf(1), "Welcome", "Flash sale", "Chalk"},
        {"effects", text_shelf(2), "Neon sign", "Ember glow", "Chalk"},
        {"styles", text_shelf(3), "Red alert", "Chalk", "Ember glow"},
        {"in motions", [&] { click("Motion"); }, "In motion: Fade", "In motion: Slide in", "In motion: Drop out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shelf);
        c.show();
        const auto* kept = node(c.kept, Role::Button);
        const auto* waiting = node(c.waiting, Role::Button);
        ASSERT_NE(kept, nullptr);
        ASSERT_NE(waiting, nullptr) << "the index's item not on this computer has its tile";
        EXPECT_EQ(node(c.elsewhere, Role::Button), nullptr) << "another list's waiting item is not here";
        EXPECT_TRUE(support::reads_after(*kept, *waiting)) << "waiting tiles follow the kept ones";
        EXPECT_NE(node(NO_DOWNLOADS), nullptr) << "the download mark says why";

        const std::size_t before = steps();
        window.click(drive, waiting->bounds.center_x(), waiting->bounds.center_y());
        frames(2);
        EXPECT_EQ(steps(), before) << "nothing is applied";
        EXPECT_EQ(*kavro_core::edits::live_text::title_recipe(*title()), recipe) << "the title is unchanged";
        EXPECT_FALSE(state->text_ui.demo) << "nor tried in the player";
        ASSERT_FALSE(app->toasts().empty());
        const std::string name(
            c.waiting.substr(c.waiting.find(": ") == std::string_view::npos ? 0 : c.waiting.find(": ") + 2));
        EXPECT_EQ(app->toasts().back().text,
                  fmt::format("\u201c{}\u201d isn\u2019t downloaded on this computer yet.", name));
    }
}

// What a person does with a tile of the Text tab whose item is not on this computer: its "+" and a drag would fetch
// it, so they apply nothing and say why; its star marks it as a favourite in the same list the kept looks use,
// and the Favourites chip then shows it.
TEST_F(TitlesGui, TheIndexsTilesNotOnThisComputerTakeAStarAndTheirPlusAndDragSayWhy) {
    open();
    kavro_core::library::Library library;
    ASSERT_NO_FATAL_FAILURE(waiting_library(library));
    ASSERT_NO_FATAL_FAILURE(two_families(library));
    click("Text");
    // When the toasts last showed `text` (the epoch when they do not): each showing renews the one toast.
    const auto shown_at = [&](const std::string& text) {
        app::Clock::time_point at{};
        for (const auto& t : app->toasts()) {
            if (t.text == text) at = t.until;
        }
        return at;
    };
    const auto hover = [&](std::string_view name) {
        const auto* n = node(name, Role::Button);
        ASSERT_NE(n, nullptr) << name;
        window.move_pointer(n->bounds.center_x(), n->bounds.center_y());
        frames(2);
    };
    // The tiles of this frame, each asked to fetch in every way that would.
    struct Case {
        std::size_t shelf;
        std::string_view waiting;
    };
    for (const Case& c : {Case{1, "Flash sale"}, Case{2, "Ember glow"}, Case{3, "Chalk"}}) {
        SCOPED_TRACE(c.waiting);
        state->text_ui.view = c.shelf;
        frames(2);
        const std::size_t before = steps();
        const std::size_t layers = state->doc.overlays.size();
        const auto stars = editor::favourites(state->text_ui.prefs);
        const std::function<void()> gestures[] = {
            [&] {
                ASSERT_NO_FATAL_FAILURE(hover(c.waiting));
                press(fmt::format("Add {}", c.waiting), Role::Button);
                frames(2);
            },
            [&] { EditorGui::drag(c.waiting, Role::Button, 200, 3); },
        };
        const std::string why = fmt::format("\u201c{}\u201d isn\u2019t downloaded on this computer yet.", c.waiting);
        for (const auto& gesture : gestures) {
            const auto since = shown_at(why);
            toast_time.advance(std::chrono::seconds(1));  // a toast shown again ends a second later than before
            ASSERT_NO_FATAL_FAILURE(gesture());
            EXPECT_GT(shown_at(why), since) << "it says why: " << toasts();
            EXPECT_EQ(steps(), before) << "nothing is applied";
            EXPECT_EQ(state->doc.overlays.size(), layers) << "no title is added";
            EXPECT_FALSE(state->media_drag) << "nothing is carried to the timeline";
            EXPECT_FALSE(state->text_ui.demo) << "nor tried in the player";
            EXPECT_EQ(editor::favourites(state->text_ui.prefs), stars) << "the favourites are as they were";
        }
    }

    // Stars: the waiting look's and a kept one's land in one list, newest first, and the chip lists both.
    state->text_ui.view = 2;
    frames(2);
    const std::size_t before = steps();
    const auto toasted = app->toasts();
    for (const std::string_view name : {"Neon sign", "Ember glow"}) {
        ASSERT_NO_FATAL_FAILURE(hover(name));
        press(fmt::format("Add {} to favourites", name), Role::Button);
        frames(2);
    }
    EXPECT_EQ(editor::favourites(state->text_ui.prefs), (std::vector<std::string>{"fx-ember", "fx-neon"}));
    EXPECT_EQ(steps(), before);
    EXPECT_EQ(app->toasts().size(), toasted.size()) << "a star fetches nothing: " << toasts();
    ASSERT_NO_FATAL_FAILURE(hover("Ember glow"));
    EXPECT_NE(node("Remove Ember glow from favourites", Role::Button), nullptr);
    state->text_ui.order_chip[2] = 4;  // Favourites
    frames(2);
    EXPECT_NE(node("Ember glow", Role::Button), nullptr) << "the Favourites chip shows the waiting look";
    EXPECT_NE(node("Neon sign", Role::Button), nullptr);
    ASSERT_NO_FATAL_FAILURE(hover("Ember glow"));
    press("Remove Ember glow from favourites", Role::Button);
    frames(2);
    EXPECT_EQ(editor::favourites(state->text_ui.prefs), (std::vector<std::string>{"fx-neon"}));
    EXPECT_EQ(node("Ember glow", Role::Button), nullptr) << "unstarred, it leaves the Favourites chip";
    EXPECT_EQ(steps(), before);
}

TEST_F(TitlesGui, TextStylesOfThePresetsFolderWinAtStartAndTheFolderFollowsEachSave) {
    const fs::path presets = data / "data" / "presets" / "presets.json";
    fs::create_directories(presets.parent_path());
    std::ofstream(presets) << R"({"v":1,"keys":{"kavro.textPresets.v1":[{"id":"txt-a-1","name":"Shared red",)"
                              R"("typography":{"fontFamily":"DejaVu Sans"},"look":{"fill":{"kind":"solid",)"
                              R"("color":"#ff0000"}}}],"kavro.videoTemplates.v1":[]}})";
    open({}, Kept::AsRead);
    const auto shared = editor::text::saved_styles(state->text_ui);
    ASSERT_EQ(shared.size(), 1U) << "the folder's saved styles are the preferences' at start";
    EXPECT_EQ(shared[0].name, "Shared red");
    EXPECT_EQ(shared[0].id, "txt-a-1");

    click("Text");
    add_title();
    ASSERT_NE(title(), nullptr);
    reveal("Save as preset", Role::Button);
    click("Save as preset");
    click("Preset name", Role::TextField);
    window.type_text(drive, "Mine");
    frames(2);
    window.press_combo(drive, "Enter");
    frames(2);
    ASSERT_EQ(editor::text::saved_styles(state->text_ui).size(), 2U);
    // The folder's copy follows the save of the preferences, newest first; its other lists stay.
    const auto folder_names = [&] {
        std::vector<std::string> names;
        const auto lists = kavro_core::presets_folder::read(kavro_core::presets_folder::open(data / "data"));
        const auto* kept = lists ? lists->if_contains("kavro.textPresets.v1") : nullptr;
        for (const auto& v : kept != nullptr && kept->is_array() ? kept->get_array() : boost::json::array{}) {
            if (const auto* name = v.is_object() ? v.get_object().if_contains("name") : nullptr) {
                names.emplace_back(name->as_string());
            }
        }
        return names;
    };
    EXPECT_TRUE(frames_until([&] { return folder_names().size() == 2; })) << "the folder follows the save";
    EXPECT_EQ(folder_names(), (std::vector<std::string>{"Mine", "Shared red"}));
    const auto lists = kavro_core::presets_folder::read(kavro_core::presets_folder::open(data / "data"));
    ASSERT_TRUE(lists);
    EXPECT_TRUE(lists->contains("kavro.videoTemplates.v1"));
}

}  // namespace
