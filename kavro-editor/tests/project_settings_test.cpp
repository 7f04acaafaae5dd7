// The project settings: the draft made from the project, the dialog driven through the accessibility record, and
// a saved draft applied as direct changes and undoable steps.
#include <gtest/gtest.h>

#include "editor_fixture.h"
#include "kavro_core/validate.h"
#include "kavro_editor/editor/project_settings.h"
#include "kavro_editor/editor/state.h"
#include "support/app_on_project.h"

using namespace kavro_editor;
namespace json = kavro_core::json;

namespace {

// An editor over a project with the given options and kind, its main track holding one 1920 × 1080 clip.
std::unique_ptr<editor::EditorState> editor_of(std::string_view kind, std::string_view options) {
    // An empty kind leaves the key out of the JSON instead of writing an empty value, which is how
    // the cases get a project with no kind.
    const std::string kind_key = kind.empty() ? "" : fmt::format(R"("kind":"{}",)", kind);
    // Dropping the first character joins the caller's object onto the fixed keys, so options must
    // begin with its brace and hold at least one key; an empty object would leave a comma before
    // the closing brace, and an empty string makes substr throw.
    const std::string full = R"({"mix":"videos","voice":null,"cutLengthMode":"free",)" + std::string(options.substr(1));
    // The doubled braces are literal ones for fmt; the single pairs take kind_key and the joined
    // options, in that order.
    const std::string text =
        fmt::format(R"({{"schemaVersion":5,{}"id":"p-1","name":"Trip","createdAt":"2026-01-01T10:00:00.000Z",)"
                    R"("updatedAt":"2026-01-02T10:00:00.000Z","script":"","options":{},)"
                    R"("phrases":[],"keywords":[],"words":[],"candidatesByPhrase":[],"seed":1,"items":[)"
                    R"({{"index":0,"start":0,"end":4,"phraseIndex":0,"visual":{{"id":"c1","kind":"video","pexelsId":0,)"
                    R"("sourceUrl":"media/one.mp4","width":1920,"height":1080}},"videoOffset":0,)"
                    R"("motion":{{"zoomFrom":1,"zoomTo":1,"panX":0,"panY":0}},"keyword":""}}],"duration":4}})",
                    kind_key, full);
    auto value = json::parse(text);
    EXPECT_TRUE(value.has_value());
    auto valid = kavro_core::validate::validate(*value);
    // The fatal ASSERT macros need a function returning void, so a refused project is recorded as
    // a failure and nullptr is returned for the caller to check.
    if (!valid) {
        ADD_FAILURE() << valid.error().message;
        return nullptr;
    }
    return std::make_unique<editor::EditorState>(
        "p-1", kavro_core::editor_doc::EditorDoc::make(valid->take_project(), "/tmp/p-1"), true);
}

constexpr const char* LANDSCAPE = R"({"orientation":"landscape","quality":"1080p"})";

}  // namespace

// With no stored values the draft shows 16:9 for landscape and 30 fps. The custom width and height
// are filled from a stored frame such as 7:3 and stay empty otherwise, and fit is on exactly when
// the case has a canvas.
TEST(ProjectSettings, ADraftStartsFromTheProject) {
    struct Case {
        const char* options;
        const char* shape;
        const char* width;
        const char* height;
        const char* resolution;
        double rate;
        bool fit;
    };
    const Case cases[] = {
        {LANDSCAPE, "16:9", "", "", "1080p", 30, false},
        {R"({"orientation":"landscape","quality":"720p","frameOriginal":true,"frameRate":25})", "original", "", "",
         "720p", 25, false},
        {R"({"orientation":"landscape","quality":"1080p","frame":"7:3","canvas":{"background":"black"}})", "7:3", "7",
         "3", "1080p", 30, true},
        {R"({"orientation":"landscape","quality":"1080p","frame":"21:9"})", "21:9", "21", "9", "1080p", 30, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        auto state = editor_of("own", c.options);
        ASSERT_NE(state, nullptr);
        state->open_project_settings();
        ASSERT_TRUE(state->ps_draft.has_value());
        const auto& d = *state->ps_draft;
        EXPECT_EQ(d.name, "Trip");
        EXPECT_EQ(d.shape, c.shape);
        EXPECT_EQ(d.custom_width, c.width);
        EXPECT_EQ(d.custom_height, c.height);
        EXPECT_EQ(d.resolution, c.resolution);
        EXPECT_EQ(d.frame_rate, c.rate);
        EXPECT_EQ(d.fit, c.fit);
        // The flag tells a change made in the dialog from a canvas the project already had, so it
        // starts false even in the case with a black background.
        EXPECT_FALSE(d.canvas_touched);
    }
}

// Each case edits a fresh draft and saves it, then checks both the step names and the stored
// options. An absent option is expected as nullopt, not as its default, so a save that wrote
// defaults into an untouched project would fail.
TEST(ProjectSettings, SavingAppliesNameShapeCanvasAndRateAsTheirSteps) {
    struct Case {
        const char* name;
        const char* kind;
        const char* options;
        // Stands in for the user's edits in the dialog. It is a std::function because the fit case
        // captures blur, which a plain function pointer could not hold.
        std::function<void(editor::PsDraft&)> change;
        std::vector<std::string> steps;
        const char* orientation;
        std::optional<std::string> frame;
        std::optional<json::Value> canvas;
        std::optional<double> rate;
        std::optional<bool> original;
        const char* project_name;
    };
    // The background expected when the shape changes and the draft's canvas was not touched. An
    // own project stores 9:16 as its orientation with no frame, while a project with no kind keeps
    // its orientation and stores the frame.
    const json::Value black = json::Object{{"background", "black"}};
    const json::Value blur = json::Object{{"background", "blur"}, {"blur", 3}};
    const Case cases[] = {
        {"nothing changed",
         "own",
         LANDSCAPE,
         [](editor::PsDraft&) {},
         {},
         "landscape",
         std::nullopt,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         "Trip"},
        {"portrait over black",
         "own",
         LANDSCAPE,
         [](editor::PsDraft& d) { d.shape = "9:16"; },
         {"Frame: 9:16"},
         "portrait",
         std::nullopt,
         black,
         std::nullopt,
         std::nullopt,
         "Trip"},
        {"script project keeps its orientation",
         "",
         LANDSCAPE,
         [](editor::PsDraft& d) { d.shape = "9:16"; },
         {"Frame: 9:16"},
         "landscape",
         "9:16",
         black,
         std::nullopt,
         std::nullopt,
         "Trip"},
        {"fit only",
         "own",
         LANDSCAPE,
         [&](editor::PsDraft& d) {
             // The shape stays the same here, so the step comes from the canvas alone and is named
             // after the fit. The touched flag goes with the chosen background, which is stored as
             // given, strength 3 included.
             d.fit = true;
             d.canvas_touched = true;
             d.background = blur;
         },
         {"Frame: Fit"},
         "landscape",
         std::nullopt,
         blur,
         std::nullopt,
         std::nullopt,
         "Trip"},
        {"fit to fill",
         "own",
         R"({"orientation":"landscape","quality":"1080p","canvas":{"background":"black"}})",
         [](editor::PsDraft& d) {
             // Turning fit off removes the stored canvas, so the expected value is nullopt and the
             // step is named Fill.
             d.fit = false;
             d.canvas_touched = true;
         },
         {"Frame: Fill"},
         "landscape",
         std::nullopt,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         "Trip"},
        {"rate 23.976",
         "own",
         LANDSCAPE,
         [](editor::PsDraft& d) { d.frame_rate = 23.976; },
         {"Frame rate 23.976 fps"},
         "landscape",
         std::nullopt,
         std::nullopt,
         23.976,
         std::nullopt,
         "Trip"},
        {"original from the first clip",
         "own",
         R"({"orientation":"portrait","quality":"1080p"})",
         [](editor::PsDraft& d) { d.shape = "original"; },
         {"Frame: 16:9"},
         "landscape",
         std::nullopt,
         black,
         std::nullopt,
         std::nullopt,
         "Trip"},
        {"trimmed name",
         "own",
         LANDSCAPE,
         [](editor::PsDraft& d) { d.name = "  Sea trip  "; },
         {},
         "landscape",
         std::nullopt,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         "Sea trip"},
        {"too long a name is ignored, the rest applies",
         "own",
         LANDSCAPE,
         [](editor::PsDraft& d) {
             // A name of 101 characters is refused without stopping the save: the project stays
             // Trip and the rate still becomes 24.
             d.name = std::string(101, 'a');
             d.frame_rate = 24;
         },
         {"Frame rate 24 fps"},
         "landscape",
         std::nullopt,
         std::nullopt,
         24,
         std::nullopt,
         "Trip"},
        {"lyric takes only the name",
         "lyric",
         LANDSCAPE,
         [](editor::PsDraft& d) {
             // The shape and rate are set as well to show that they are dropped for this kind: the
             // name changes, no step is recorded and the options stay as they were.
             d.name = "Song";
             d.shape = "1:1";
             d.frame_rate = 60;
         },
         {},
         "landscape",
         std::nullopt,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         "Song"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The lyric case is loaded as an own project and gets its kind in memory afterwards, so
        // the validator sees the same JSON as for the other own cases.
        const bool lyric = std::string_view(c.kind) == "lyric";
        auto state = editor_of(lyric ? "own" : c.kind, c.options);
        ASSERT_NE(state, nullptr);
        if (lyric) {
            state->doc.project.kind = kavro_core::model::Kind::Lyric;
        }
        // A copy taken before the save, to compare with the clips afterwards.
        const auto items = state->doc.project.items;
        state->open_project_settings();
        // The draft is copied before the reset, since resetting the optional destroys the value it
        // holds. The save then works from its argument with no draft left open.
        editor::PsDraft draft = *state->ps_draft;
        state->ps_draft.reset();
        c.change(draft);
        state->save_project_settings(draft);
        const auto& o = state->doc.project.options;
        // The step names are compared in order. A rename leaves none, so the trimmed name case
        // expects an empty list although the project changed.
        EXPECT_EQ(state->editing.pending_steps, c.steps);
        EXPECT_EQ(o.orientation, c.orientation);
        EXPECT_EQ(o.frame, c.frame);
        EXPECT_EQ(o.canvas, c.canvas);
        EXPECT_EQ(o.frame_rate, c.rate);
        EXPECT_EQ(o.frame_original, c.original);
        EXPECT_EQ(state->doc.project.name, c.project_name);
        EXPECT_EQ(state->doc.project.items, items) << "no clip changes with the shape";
    }
}

// The dialog's footer calls the change one step you can undo: a new resolution is one like the shape and the rate,
// and each undo takes the newest. Before, the resolution was written outside the undo history, so Ctrl+Z after it
// undid the change before it and a project with no step before it had nothing to undo.
TEST(ProjectSettings, UndoTakesTheNewestStepTheResolutionToo) {
    auto state = editor_of("own", LANDSCAPE);
    // One round of the dialog: open, edit a copy of the draft, save. Opening again for each round
    // makes the new draft start from what earlier saves and undos left in the project.
    auto save = [&](auto change) {
        state->open_project_settings();
        editor::PsDraft d = *state->ps_draft;
        state->ps_draft.reset();
        change(d);
        state->save_project_settings(d);
    };
    save([](editor::PsDraft& d) { d.resolution = "720p"; });
    EXPECT_EQ(state->doc.project.options.quality, "720p");
    ASSERT_EQ(state->editing.history.undo_steps().size(), 1u) << "Undo is there after the resolution alone";
    EXPECT_EQ(state->undo(), "Resolution 720p");
    EXPECT_EQ(state->doc.project.options.quality, "1080p");
    EXPECT_EQ(state->redo(), "Resolution 720p");
    EXPECT_EQ(state->doc.project.options.quality, "720p");
    // Takes the redone step back, so the next part starts at 1080p again with no step left to
    // undo.
    ASSERT_TRUE(state->undo());

    // The two saves change different options, so undoing the second must leave the first in place;
    // restoring too much would lose the rate of 25.
    save([](editor::PsDraft& d) { d.frame_rate = 25; });
    save([](editor::PsDraft& d) { d.resolution = "720p"; });
    EXPECT_EQ(state->undo(), "Resolution 720p");
    EXPECT_EQ(state->doc.project.options.quality, "1080p");
    EXPECT_EQ(state->doc.project.options.frame_rate, 25) << "the rate stays until its own undo";
    EXPECT_EQ(state->undo(), "Frame rate 25 fps");
    // The project had no stored rate, so undo has to bring back the absence of one and not a
    // written 30.
    EXPECT_FALSE(state->doc.project.options.frame_rate.has_value());

    // One save of all three: three steps, the newest first.
    save([](editor::PsDraft& d) {
        // The steps are recorded as shape, rate, resolution, whatever the order of these lines, so
        // the undos below come back in reverse: resolution, rate, shape.
        d.shape = "1:1";
        d.frame_rate = 60;
        d.resolution = "720p";
    });
    EXPECT_EQ(state->undo(), "Resolution 720p");
    EXPECT_EQ(state->doc.project.options.frame_rate, 60);
    EXPECT_EQ(state->undo(), "Frame rate 60 fps");
    EXPECT_EQ(state->doc.project.options.frame, "1:1");
    EXPECT_EQ(state->undo(), "Frame: 1:1");
    // A landscape project without a frame key is 16:9 by its orientation, so the last undo removes
    // the frame instead of storing 16:9.
    EXPECT_FALSE(state->doc.project.options.frame.has_value());
    EXPECT_EQ(state->doc.project.options.quality, "1080p");
}

// The default of 30 fps is stored as no rate at all. A project that holds an explicit 30 therefore
// differs from what a save writes, and dropping the value counts as a step.
TEST(ProjectSettings, Rate30DropsAStoredRateAsAStep) {
    auto state = editor_of("own", LANDSCAPE);
    state->doc.project.options.frame_rate = 30;
    state->open_project_settings();
    // The draft is passed unedited, so the step below can come from nothing but the stored 30.
    state->save_project_settings(*state->ps_draft);
    EXPECT_EQ(state->editing.pending_steps, (std::vector<std::string>{"Frame rate 30 fps"}));
    EXPECT_FALSE(state->doc.project.options.frame_rate.has_value());
}

TEST(ProjectSettings, SizesAndTypedNumbers) {
    const struct {
        const char* shape;
        const char* resolution;
        double w;
        double h;
    } sizes[] = {{"9:16", "1080p", 1080, 1920},
                 {"2.35:1", "720p", 1692, 720},
                 {"1:1", "1080p", 1080, 1080},
                 {"5.8-inch", "1080p", 1080, 2338}};
    // The resolution gives the shorter side and the ratio the longer: 2.35:1 at 720p is 720 × 2.35
    // = 1692 wide, and 9:16 at 1080p is 1080 wide and 1080 × 16 / 9 = 1920 high.
    for (const auto& c : sizes) {
        SCOPED_TRACE(c.shape);
        EXPECT_EQ(editor::project_settings::pixel_size(c.shape, c.resolution), (std::pair{c.w, c.h}));
    }
    const std::pair<const char*, std::optional<std::uint32_t>> typed[] = {
        {"1920", 1920},       {" +7 ", 7},           {"", std::nullopt},           {"+", std::nullopt},
        {"-3", std::nullopt}, {"1e3", std::nullopt}, {"4294967296", std::nullopt}, {"4294967295", 4294967295u}};
    // Spaces around the number and one leading plus are accepted; an empty text, a lone plus, a
    // minus and an exponent are not. The upper end is the 32-bit limit: 4294967295 is read, one
    // more gives nullopt instead of wrapping to 0.
    for (const auto& [text, value] : typed) {
        SCOPED_TRACE(text);
        EXPECT_EQ(editor::project_settings::read_size(text), value);
    }
}

namespace {

// Finds a control by its label in the accessibility record and clicks the middle of its bounds, so
// the control has to be in the record before the click. A failed ASSERT here leaves click but not
// the test that called it.
struct SettingsDialog : support::AppOnProject {
    void click(std::string_view label) {
        const auto* n = app->a11y().find_label(label);
        ASSERT_NE(n, nullptr) << label;
        window.click(drive, n->bounds.center_x(), n->bounds.center_y());
    }
};

}  // namespace

// Frames are run between the clicks so that the dialog, and the controls a choice brings up, are
// in the record when the next label is looked up.
TEST_F(SettingsDialog, ModifyOpensItAndSaveChangesShapeAndRateAsUndoableSteps) {
    app->open("trip-1");
    frame();
    auto& state = *app->editor();
    // Starts the list empty, so the steps compared below are those of this dialog alone.
    state.editing.pending_steps.clear();
    click("Modify");
    frame();
    ASSERT_TRUE(state.ps_draft.has_value());
    click("9:16");
    frame();
    EXPECT_TRUE(state.ps_draft->fit) << "a new shape is fitted over a background";
    click("Blur");
    frame();
    // The strength control is looked for after Blur is chosen, as it belongs to that background.
    EXPECT_NE(app->a11y().find_label("Blur strength"), nullptr);
    click("24");
    frame();
    click("Save changes");
    frame();
    EXPECT_FALSE(state.ps_draft.has_value());
    EXPECT_EQ(state.editing.pending_steps, (std::vector<std::string>{"Frame: 9:16", "Frame rate 24 fps"}));
    // 9:16 is stored as the orientation here, with no frame. That matters further down, where a
    // nullopt frame shows that the abandoned 1:1 was not applied.
    EXPECT_EQ(state.doc.project.options.orientation, "portrait");
    // The strength was never set in the dialog, so the 2 is the one that choosing Blur brings
    // along.
    EXPECT_EQ(state.doc.project.options.canvas, (json::Value(json::Object{{"background", "blur"}, {"blur", 2}})));

    // Escape and a click beside the card close it without a change.
    click("Modify");
    frame();
    // A shape is picked before Escape so that there is a pending change to lose; closing an
    // unedited draft would prove nothing.
    click("1:1");
    frame();
    window.press_combo(drive, "Escape");
    frame();
    EXPECT_FALSE(state.ps_draft.has_value());
    click("Modify");
    frame();
    window.click(drive, 5, 500);
    frame();
    EXPECT_FALSE(state.ps_draft.has_value());
    EXPECT_EQ(state.doc.project.options.frame, std::nullopt);
    // Still the two steps of the first save: neither way of closing added one.
    EXPECT_EQ(state.editing.pending_steps.size(), 2u);
}

// The refusal comes before any change: change_frame returns false, leaves a message, and touches
// neither the options nor the steps. The 16:9 shape is refused as well, though it is what the
// landscape options already give.
TEST(ProjectSettings, ALyricVideoRefusesAFrameChangeWithItsSentence) {
    auto state = editor_of("own", LANDSCAPE);
    ASSERT_NE(state, nullptr);
    state->doc.project.kind = kavro_core::model::Kind::Lyric;
    const auto options = state->doc.project.options;
    for (const char* shape : {"1:1", "16:9"}) {
        SCOPED_TRACE(shape);
        // Cleared for each shape, so the message read below must come from this call and not from
        // the one before.
        state->messages.clear();
        EXPECT_FALSE(state->change_frame(shape, json::Value(json::Object{{"background", "black"}})));
        ASSERT_FALSE(state->messages.empty());
        EXPECT_EQ(state->messages.back(), "A lyric video stays 9:16 — its screens are drawn for that frame.");
        EXPECT_EQ(state->doc.project.options, options);
        EXPECT_TRUE(state->editing.pending_steps.empty());
    }
}

// A template's parts keep their places relative to each other when the frame changes shape: the name of a lower
// third stays in its bar in 9:16, a layer of no group keeps its place as fractions of the frame, and Undo puts the
// group back as it was.
TEST(ProjectSettings, AGroupKeepsItsShapeWhenTheFrameChanges) {
    // Builds one overlay as JSON. The id picks the lane, bar 0, name 1 and anything else 2, and an
    // empty group leaves the key out so that the layer stands alone.
    const auto layer = [](std::string_view id, std::string_view group, double w, double h, double scale, double x,
                          double y) {
        return fmt::format(R"({{"id":"{}","lane":{},"start":0,"end":4,"visual":{{"id":"v-{}","kind":"image",)"
                           R"("pexelsId":0,"sourceUrl":"","thumbnailUrl":"","width":{},"height":{}}},"videoOffset":0,)"
                           R"("transform":{{"scale":{},"x":{},"y":{},"rotation":0}}{}}})",
                           id,
                           id == "bar"    ? 0
                           : id == "name" ? 1
                                          : 2,
                           id, w, h, scale, x, y, group.empty() ? "" : fmt::format(R"(,"group":"{}")", group));
    };
    // The fixture's cut ends at 2 and is stretched to 4 to match the duration and the layers; the
    // 7 in the replace is the length of the text it overwrites. The bar and the name share group
    // g1, and the lone layer has none.
    const std::string text = fmt::format(
        R"({{"schemaVersion":5,"kind":"own","id":"p-1","name":"Trip","createdAt":"2026-01-01T10:00:00.000Z",)"
        R"("updatedAt":"2026-01-02T10:00:00.000Z","script":"","options":{{"orientation":"landscape",)"
        R"("quality":"1080p","mix":"videos","voice":null,"cutLengthMode":"free"}},"phrases":[],"keywords":[],)"
        R"("words":[],"candidatesByPhrase":[],"seed":1,"items":[{}],"duration":4,"overlays":[{},{},{}]}})",
        editor_fixture::saved_cut(0, false).replace(editor_fixture::saved_cut(0, false).find(R"("end":2)"), 7,
                                                    R"("end":4)"),
        layer("bar", "g1", 691.2, 162, 0.36, -0.26, 0.3), layer("name", "g1", 600, 90, 0.3125, -0.26, 0.27),
        layer("lone", "", 200, 200, 0.2, 0.3, -0.3));
    auto valid = kavro_core::validate::validate(json::parse(text).value());
    ASSERT_TRUE(valid.has_value()) << valid.error().message;
    editor::EditorState state("p-1", kavro_core::editor_doc::EditorDoc::make(valid->take_project(), "/tmp/p-1"), true);
    ASSERT_EQ(state.doc.overlays.size(), 3u);
    // Reads the placements from the document anew at each call, so the same lambda serves before
    // the change, after it and after the undo. The order is that of the overlays: bar, name, lone.
    const auto transforms = [&] {
        std::vector<kavro_core::looks::Transform> out;
        for (const auto& o : state.doc.overlays) out.push_back(kavro_core::looks::transform_of(*o.extra).value());
        return out;
    };
    const auto before = transforms();

    ASSERT_TRUE(state.change_frame("9:16", std::nullopt));
    const auto after = transforms();
    // In the 1080 × 1920 frame: the bar's box and the name's centre.
    const double bar_s = std::min(1080 / 691.2, 1920 / 162.0), name_s = std::min(1080 / 600.0, 1920 / 90.0);
    // A y is a fraction of the frame's height measured from its centre, and a scale of 1 fits the
    // layer inside the frame. Keeping the old fractions would fail here: the name's centre would
    // be at 960 + 1920 × 0.27 = 1478.4, above the bar's top at 1536 - 162 × 1.5625 × 0.36 / 2,
    // about 1490.4.
    const double bar_top = 960 + 1920 * after[0].y - 162 * bar_s * after[0].scale / 2;
    const double bar_bottom = 960 + 1920 * after[0].y + 162 * bar_s * after[0].scale / 2;
    const double name_y = 960 + 1920 * after[1].y;
    EXPECT_GT(name_y, bar_top) << "the name sits in its bar";
    EXPECT_LT(name_y, bar_bottom) << "the name sits in its bar";
    // The widths in the old 1920 × 1080 frame: the name is 600 × 3.2 × 0.3125 = 600 pixels wide
    // and the bar 1920 × 0.36 = 691.2, a ratio of about 0.868 that the new frame must keep.
    const double was_name = 600 * std::min(1920 / 600.0, 1080 / 90.0) * 0.3125;
    const double was_bar = 691.2 * std::min(1920 / 691.2, 1080 / 162.0) * 0.36;
    EXPECT_NEAR(600 * name_s * after[1].scale / (691.2 * bar_s * after[0].scale), was_name / was_bar, 1e-4)
        << "the name is as wide against the bar as it was";
    EXPECT_EQ(after[2], before[2]) << "a layer of no group keeps its place as fractions of the frame";

    // A single undo has to restore the frame and both grouped layers; the comparison is exact, so
    // the old values must come back themselves and not be computed again with rounding.
    ASSERT_TRUE(state.undo().has_value());
    EXPECT_EQ(transforms(), before) << "one step: Undo puts the group back";
    EXPECT_EQ(state.doc.frame(), "16:9");
}
