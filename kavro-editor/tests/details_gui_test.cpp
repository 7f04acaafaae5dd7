// The details panel driven headlessly through the whole application: what each selection shows, how its rows
// write the document (one undo step a gesture, a key where the value is keyed), and that hostile keyed values in
// a project file show clean values and write nothing.
#include <gtest/gtest.h>
#include <imgui.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "editor_fixture.h"
#include "kavro_core/format.h"
#include "kavro_core/looks.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/dialogs.h"
#include "kavro_os/folders.h"
#include "kavro_os/headless.h"
#include "kavro_render/keys.h"
#include "support/drive.h"
#include "support/editor_gui.h"

namespace fs = std::filesystem;
using namespace kavro_editor;
using Role = ui::a11y::Role;

namespace {

// A cut of the video `file` in the project's media folder, with kept values `extra` (JSON members, may be empty).
std::string video_cut(int index, double start, double end, std::string_view file, std::string_view extra = "") {
    return fmt::format(
        R"({{"index":{},"start":{},"end":{},"phraseIndex":0,"visual":{{"id":"v{}","kind":"video","pexelsId":0,)"
        R"("sourceUrl":"media/{}","localPath":"media/{}","width":320,"height":180}},"videoOffset":0,)"
        R"("motion":{{"zoomFrom":1,"zoomTo":1,"panX":0,"panY":0}},"keyword":""{}{}}})",
        index, start, end, index, file, file, extra.empty() ? "" : ",", extra);
}

constexpr std::string_view MUSIC =
    R"({"id":"m1","lane":0,"start":0,"end":6,"offset":0,"track":{"source":"file","url":"media/music-0123456789ab.mp3",)"
    R"("title":"Morning Walk","author":"Ada","page":null,"license":null,"duration":6},"volumeDb":-10,"fadeIn":0,"fadeOut":2.35,"duck":false})";
constexpr std::string_view MARKER = R"({"id":"mk1","time":1,"name":""})";

std::string project(std::string_view cuts, double duration, std::string_view music = "",
                    std::string_view markers = "") {
    return fmt::format(
        R"({{"schemaVersion":5,"kind":"own","id":"p1","name":"Walk","createdAt":"2026-01-01T10:00:00.000Z",)"
        R"("updatedAt":"2026-01-02T10:00:00.000Z","script":"","options":{{"orientation":"landscape",)"
        R"("quality":"1080p","mix":"videos","voice":null,"cutLengthMode":"free","frameRate":30}},)"
        R"("phrases":[],"keywords":[],"words":[],"candidatesByPhrase":[],"seed":1,"items":[{}],"music":[{}],)"
        R"("markers":[{}],"duration":{}}})",
        cuts, music, markers, duration);
}

using support::Rgb;

class Details : public support::EditorGui {
  protected:
    explicit Details(float height = 940) : EditorGui("kavro-details", height) {}

    void open(const std::string& text, bool with_video = false, std::string_view prefs = "{}") {
        const fs::path folder = data / "projects" / "p1";
        fs::create_directories(folder / "media");
        if (with_video) {
            support::ffmpeg(folder / "media", "red.mp4",
                            {"-f", "lavfi", "-i", "color=c=red:size=320x180:rate=30:duration=4", "-c:v", "libx264",
                             "-g", "30", "-pix_fmt", "yuv420p"});
        }
        editor_fixture::write_project(data / "projects", "p1", text);
        start_app(data / "data");
        app->prefs().kept = std::string(prefs);
        ASSERT_NO_FATAL_FAILURE(open_p1());
        frame();
    }
    void pick(editor::edit::Pick p) {
        state->editing.pick = std::move(p);
        frames(2);
    }
    editor::edit::Pick cut_pick(std::uint64_t i) {
        editor::edit::Pick p;
        p.cut = i;
        return p;
    }
    void click(std::string_view label, std::optional<Role> role = Role::Button) {
        press(label, role);
        frame();
    }
    // The colour of the shown preview at a fraction of its width, half-way down.
    Rgb shown_at(double fx) const {
        EXPECT_TRUE(state->player.texture().has_value());
        return preview_rgb(fx);
    }
    // The labels of the tab strip's buttons from left to right (the strip's row only: pages hold buttons of the
    // same names, such as the Colour page's "Mask").
    std::vector<std::string> tab_labels() const {
        std::vector<std::pair<float, std::string>> tabs;
        const auto right = state->right_width.value_or(0);
        (void)right;
        const auto* strip = support::last_node(app->a11y(), "Picture", Role::Button);
        for (const auto& n : app->a11y().nodes()) {
            if (strip != nullptr && n.bounds.min_y != strip->bounds.min_y) {
                continue;
            }
            for (const std::string_view t :
                 {"Screen", "Camera", "Picture", "Mask", "Speed", "Motion", "Colour", "Sound"}) {
                if (n.label == t && n.role == Role::Button) {
                    tabs.emplace_back(n.bounds.min_x, n.label);
                }
            }
        }
        std::sort(tabs.begin(), tabs.end());
        std::vector<std::string> out;
        for (auto& [x, label] : tabs) {
            out.push_back(label);
        }
        return out;
    }
    const kavro_core::json::Object& cut_values(std::size_t i) const { return state->doc.project.items[i].extra; }
};

}  // namespace

TEST_F(Details, ACutShowsTheClipPanelWithPictureFirstAndNothingPickedShowsTheProject) {
    open(project(video_cut(0, 0, 4, "red.mp4") + "," +
                     R"({"index":1,"start":4,"end":6,"phraseIndex":0,"visual":{"id":"p2","kind":"image",)"
                     R"("pexelsId":0,"sourceUrl":"media/still.png"},"videoOffset":0,)"
                     R"("motion":{"zoomFrom":1,"zoomTo":1,"panX":0,"panY":0},"keyword":""})",
                 6));
    EXPECT_NE(node("Modify", Role::Button), nullptr) << "with nothing picked the project's details show";

    pick(cut_pick(0));
    EXPECT_EQ(tab_labels(), (std::vector<std::string>{"Picture", "Mask", "Speed", "Motion", "Colour", "Sound"}));
    EXPECT_EQ(node("Modify", Role::Button), nullptr);
    EXPECT_NE(node("Transform"), nullptr);
    EXPECT_NE(node("Scale", Role::Slider), nullptr);
    EXPECT_NE(node("Position X", Role::TextField), nullptr);
    EXPECT_NE(node("Opacity", Role::Slider), nullptr);
    EXPECT_NE(node("Keyframe: Scale"), nullptr);

    // The chosen tab is kept for every clip: a still picture has no Sound tab and shows its last one instead.
    click("Sound");
    EXPECT_EQ(state->details_ui.clip_tab, 5u);
    EXPECT_NE(node("Clip sound"), nullptr) << "the Sound page of a cut without sound";
    pick(cut_pick(1));
    EXPECT_EQ(tab_labels(), (std::vector<std::string>{"Picture", "Mask", "Motion", "Colour"}));
    EXPECT_NE(node("Exposure", Role::Slider), nullptr) << "the last tab, Colour, shows";
    EXPECT_EQ(state->details_ui.clip_tab, 5u) << "showing a shorter strip leaves the chosen tab alone";
    pick(cut_pick(0));
    EXPECT_NE(node("Clip sound"), nullptr) << "the Sound page of a cut without sound";
}

TEST_F(Details, DraggingPositionXMovesThePreviewInOneUndoStep) {
    open(project(video_cut(0, 0, 4, "red.mp4"), 4), true);
    pick(cut_pick(0));
    settle();
    EXPECT_GT(shown_at(0.1).r, 200) << "the picture fills the frame at first";
    const std::size_t before = steps();

    drag("Position X", Role::TextField, 480);
    settle();
    const auto box = state->box_now(editor::details::Cut{0});
    ASSERT_TRUE(box.has_value());
    EXPECT_NEAR(box->x * 1920, 480, 1) << "one point of drag is one pixel of the frame";
    EXPECT_EQ(steps(), before + 1) << "the whole drag is one step";
    EXPECT_EQ(last_label(), "Move cut 1");
    EXPECT_LT(shown_at(0.1).r, 60) << "the left of the frame no longer shows the picture";
    EXPECT_GT(shown_at(0.5).r, 200);

    ASSERT_TRUE(state->undo().has_value());
    EXPECT_FALSE(cut_values(0).contains("transform"));
}

TEST_F(Details, PinInPlayerStartsAndDoneEndsTheCornerPinEditorOfThePicture) {
    open(project(video_cut(0, 0, 4, "red.mp4"), 4), true);
    pick(cut_pick(0));
    settle();
    // The Frame card lies below the fold of the Picture page: the page scrolls to it.
    const auto* transform = node("Transform");
    ASSERT_NE(transform, nullptr);
    window.move_pointer(transform->bounds.center_x(), transform->bounds.center_y());
    // Scrolled a notch at a time until the button stands in the upper part of the page shown, however long the
    // page below it is.
    for (int i = 0; i < 30; ++i) {
        const auto* pin = node("Pin in player");
        if (pin != nullptr && pin->bounds.center_y() < 360) break;
        window.scroll_wheel(0, -1);
        frame();
    }
    for (int i = 0; i < 30; ++i) {
        frame();  // the scroll glides to its place
    }
    ASSERT_NE(node("Pin in player"), nullptr);
    click("Pin in player");
    ASSERT_TRUE(state->pin_ui.pin_editing.has_value());
    EXPECT_EQ(*state->pin_ui.pin_editing, editor::details::Target{editor::details::Cut{0}});
    EXPECT_EQ(node("Pin in player"), nullptr);
    click("Done");
    EXPECT_FALSE(state->pin_ui.pin_editing.has_value()) << "Done ends the editor";
    EXPECT_NE(node("Pin in player"), nullptr);
}

TEST_F(Details, AClickedSliderStepsWithTheArrowsAndThePlayheadStays) {
    open(project(video_cut(0, 0, 4, "red.mp4"), 4));
    pick(cut_pick(0));
    state->seek(1);
    frame();
    const auto* track = node("Scale", Role::Slider);
    ASSERT_NE(track, nullptr);
    window.click(drive, track->bounds.min_x + 2, track->bounds.center_y());  // the first 10 points give the minimum
    frame();
    ASSERT_NEAR(state->box_now(editor::details::Cut{0})->scale, 0.05, 1e-9);
    window.press_combo(drive, "ArrowRight");
    frame();
    EXPECT_NEAR(state->box_now(editor::details::Cut{0})->scale, 0.06, 1e-9);
    EXPECT_DOUBLE_EQ(state->playhead, 1) << "the arrow stepped the slider, not the playhead";
    state->edit_settings.shift_step = 20;  // the edit settings' Shift step
    window.press_combo(drive, "Shift+ArrowRight");
    frame();
    EXPECT_NEAR(state->box_now(editor::details::Cut{0})->scale, 0.26, 1e-9);
    EXPECT_EQ(steps(), 1u) << "the click and the step are one gesture of one control";

    // Once the panel is gone the arrows are the playhead's again.
    pick({});
    frames(2);
    window.press_combo(drive, "ArrowRight");
    frame();
    EXPECT_GT(state->playhead, 1);
}

TEST_F(Details, ASlidersValueIsTypedInItsBoxAndItsKeysNeverReachTheTimeline) {
    open(project(video_cut(0, 0, 4, "red.mp4"), 4));
    pick(cut_pick(0));
    auto scale = [&] { return state->box_now(editor::details::Cut{0})->scale; };
    auto keys = [&](std::vector<std::string> combos) {
        for (const auto& k : combos) {
            window.queue_key(k, true);
            window.queue_key(k, false);
        }
    };
    auto drain = [&] {
        for (int guard = 0; window.keys_pending() && guard < 300; ++guard) frame();
        frames(2);
    };
    auto open_box = [&](bool twice) {
        const auto* box = node("Scale value", Role::TextField);
        ASSERT_NE(box, nullptr);
        if (twice) {
            window.double_click(drive, box->bounds.center_x(), box->bounds.center_y());
        } else {
            window.click(drive, box->bounds.center_x(), box->bounds.center_y());
        }
    };
    const std::size_t cuts = state->doc.project.items.size();
    struct Case {
        std::string name;
        bool double_click;
        std::string typed;
        std::string last_key;
        double want;
    };
    const std::vector<Case> cases = {
        {"a number and Enter", false, "150", "Enter", 1.5},
        {"the unit after it, by a double-click", true, "75 %", "Enter", 0.75},
        {"past the top", false, "900", "Enter", 5},
        {"below the bottom", false, "-3", "Enter", 0.05},
        {"a decimal comma rounds to the step", false, "42,6", "Enter", 0.43},
        {"Escape leaves the value", false, "250", "Escape", 0.43},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(open_box(c.double_click));
        // Every key of the box arrives faster than frames come; none of them is the timeline's.
        keys({"Backspace", "Backspace", "Backspace", "Backspace", "Backspace", "Backspace"});
        window.queue_text(c.typed);
        keys({c.last_key});
        drain();
        EXPECT_NEAR(scale(), c.want, 1e-9);
        EXPECT_EQ(state->doc.project.items.size(), cuts);
        EXPECT_EQ(state->editing.pick.cut, std::optional<std::uint64_t>(0)) << "the cut stays picked";
        EXPECT_FALSE(ui::keyboard_taken()) << "the box let the keyboard go";
    }

    // Text that is no number keeps the box open with a sentence, and the value.
    ASSERT_NO_FATAL_FAILURE(open_box(false));
    keys({"Mod+KeyA", "Backspace"});
    window.queue_text("big");
    keys({"Enter"});
    drain();
    EXPECT_NEAR(scale(), 0.43, 1e-9);
    EXPECT_NE(node("Type a number from 5 to 500."), nullptr);
    EXPECT_TRUE(ui::keyboard_taken()) << "the box keeps the keyboard for another try";
    keys({"Escape"});
    drain();
    EXPECT_EQ(node("Type a number from 5 to 500."), nullptr);

    // With no text box holding the keyboard, Backspace deletes the picked cut as before.
    keys({"Backspace"});
    drain();
    EXPECT_FALSE(state->editing.pick.cut) << "the key reached the timeline";
}

TEST_F(Details, ScaleKeyedAtTwoTimesFollowsItsEaseBetweenThemAndTheArrowsJump) {
    open(project(video_cut(0, 0, 4, "red.mp4"), 4));
    pick(cut_pick(0));
    const editor::details::Cut cut{0};
    EXPECT_EQ(node("Next keyframe: Scale"), nullptr) << "no arrows before the first key";

    state->seek(0.5);
    frame();
    click("Keyframe: Scale");
    EXPECT_EQ(last_label(), "Keyframe on cut 1");
    ASSERT_EQ(kavro_render::keys::keys_of(cut_values(0), "scale").size(), 1u);

    // A second key: the slider writes a key because the value is keyed, at the new playhead.
    state->seek(1.5);
    frame();
    const auto* track = node("Scale", Role::Slider);
    ASSERT_NE(track, nullptr);
    window.click(drive, track->bounds.max_x - 5, track->bounds.center_y());  // the last 10 points give the maximum
    frame();
    auto keys = kavro_render::keys::keys_of(cut_values(0), "scale");
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_NEAR(keys[1].time, 1.5, 1e-6);
    EXPECT_DOUBLE_EQ(keys[1].value, 5);

    ASSERT_TRUE(state->set_prop_ease(cut, "scale", kavro_render::keys::Ease::in_out(), 0.5));
    state->seek(1.0);
    frame();
    const double eased = kavro_render::keys::Ease::in_out().apply(0.5);
    ASSERT_TRUE(state->box_now(cut).has_value());
    EXPECT_NEAR(state->box_now(cut)->scale, 1 + 4 * eased, 1e-6);
    EXPECT_NE(node(fmt::format("{:.0f}", std::floor((1 + 4 * eased) * 1000 + 0.5) / 10)), nullptr)
        << "the slider shows the eased value";

    // From between the keys the arrows go to either one; the filled diamond removes the key under the playhead.
    click("Next keyframe: Scale");
    EXPECT_NEAR(state->playhead, 1.5, 1e-9);
    click("Last keyframe: Scale");
    EXPECT_NEAR(state->playhead, 0.5, 1e-9);
    click("Keyframe: Scale");
    EXPECT_EQ(last_label(), "Removed a keyframe from cut 1");
    EXPECT_EQ(kavro_render::keys::keys_of(cut_values(0), "scale").size(), 1u);
}

TEST_F(Details, AMusicClipShowsItsVolumeAndFadesAndADragIsOneStep) {
    open(project(video_cut(0, 0, 6, "red.mp4"), 6, MUSIC));
    editor::edit::Pick p;
    p.music = "m1";
    pick(p);
    EXPECT_NE(node("Morning Walk"), nullptr);
    EXPECT_NE(node("By Ada"), nullptr);
    for (const char* slider : {"Volume", "Fade in", "Fade out"}) {
        SCOPED_TRACE(slider);
        EXPECT_NE(node(slider, Role::Slider), nullptr);
    }
    EXPECT_EQ(node("Lower by", Role::Slider), nullptr) << "the depth shows only while lowering is on";
    EXPECT_NE(node("-10.0"), nullptr);

    const std::size_t before = steps();
    drag("Volume", Role::Slider, -60);
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(last_label(), "Music volume");
    EXPECT_LT(state->doc.music[0].volume_db, -10);

    click("Lower under the voice");
    EXPECT_TRUE(state->doc.music[0].duck);
    frames(2);
    EXPECT_NE(node("Lower by", Role::Slider), nullptr);
}

TEST_F(Details, TwoClipsShowTheSeveralItemsViewAndAMarkerItsPanel) {
    open(project(video_cut(0, 0, 3, "red.mp4") + "," + video_cut(1, 3, 6, "red.mp4"), 6, MUSIC, MARKER));
    ASSERT_EQ(state->doc.project.items.size(), 2u);
    editor::edit::Pick two;
    two.cut = 0;
    two.cut_set = {1};
    pick(two);
    EXPECT_NE(node("2 cuts selected"), nullptr);
    two.music = "m1";
    pick(two);
    EXPECT_NE(node("3 clips selected"), nullptr);
    EXPECT_NE(node("Delete", Role::Button), nullptr);

    pick(editor::edit::Pick::of_marker("mk1"));
    EXPECT_NE(node("Marker", Role::Button), nullptr);
    EXPECT_NE(node(fmt::format("At {}", kavro_core::format::format_timecode(1))), nullptr);
    click("Red");
    EXPECT_EQ(state->doc.markers[0].color, std::optional<std::string>("red"));
    EXPECT_EQ(last_label(), "Coloured Marker 1");
    const std::size_t before = steps();
    click("Red");
    EXPECT_EQ(steps(), before) << "the current colour changes nothing";
    click("Yellow");
    EXPECT_FALSE(state->doc.markers[0].color.has_value()) << "yellow is stored as no colour";

    click("Delete marker");
    EXPECT_TRUE(state->doc.markers.empty());
}

TEST_F(Details, TheSelectionChoosesThePanelInOrder) {
    const std::string gap = R"({"index":1,"start":2,"end":3,"phraseIndex":0,"visual":null,"videoOffset":0,)"
                            R"("motion":{"zoomFrom":1,"zoomTo":1,"panX":0,"panY":0},"keyword":"","gap":true})";
    // With the main-track magnet off the gap stays.
    open(project(video_cut(0, 0, 2, "red.mp4") + "," + gap + "," + video_cut(2, 3, 6, "red.mp4"), 6, MUSIC, MARKER),
         false, R"({"editor": {"mainMagnet": false}})");
    ASSERT_EQ(state->doc.project.items.size(), 3u);
    using Pick = editor::edit::Pick;
    auto with = [](auto change) {
        Pick p;
        change(p);
        return p;
    };
    struct Case {
        const char* what;
        Pick pick;
        const char* shown;  // a text the chosen panel shows
    };
    const Case cases[] = {
        {"gaps are not counted", with([](Pick& p) {
             p.cut = 0, p.cut_set = {1, 2};
         }),
         "2 cuts selected"},
        {"a cut and a music clip", with([](Pick& p) { p.cut = 0, p.music = "m1"; }), "2 clips selected"},
        {"the voice before a cut", with([](Pick& p) { p.voice = true, p.cut = 0; }), "Normalize loudness"},
        {"a marker before a cut", with([](Pick& p) { p.marker = "mk1", p.cut = 0; }), "Delete marker"},
        {"no transition into the first cut", with([](Pick& p) { p.transition = 0, p.cut = 0; }), "Transform"},
        {"a cut point without a transition", with([](Pick& p) { p.transition = 2; }), "Add Dissolve"},
        {"a layer that is gone leaves the cut", with([](Pick& p) { p.overlay = "gone", p.cut = 2; }), "Transform"},
        {"a gap shows its card", with([](Pick& p) { p.cut = 1; }), "Gap \u00B7 1.0 s"},
        {"a cut past the end shows the project", with([](Pick& p) { p.cut = 9; }), "Modify"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pick(c.pick);
        EXPECT_NE(node(c.shown), nullptr) << "picked cut " << state->editing.pick.cut.value_or(99) << " overlay "
                                          << state->editing.pick.overlay.value_or("-");
    }
    // A picked effect clip that is gone draws nothing, and no project details either.
    pick(Pick::of_effect("gone"));
    EXPECT_EQ(node("Modify"), nullptr);
    EXPECT_EQ(node("Transform"), nullptr);

    // "Delete marker" deletes the marker alone and leaves nothing picked.
    pick(with([](Pick& p) { p.marker = "mk1", p.cut = 0; }));
    click("Delete marker");
    EXPECT_TRUE(state->doc.markers.empty());
    EXPECT_EQ(state->doc.project.items.size(), 3u);
    EXPECT_FALSE(state->editing.pick.cut.has_value());
}

TEST_F(Details, HostileKeyedValuesShowCleanValuesAndWriteNothing) {
    std::string fifty;
    for (int i = 0; i < 50; ++i) {
        fifty += fmt::format(R"({}{{"t":{},"v":{}}})", i ? "," : "", i * 0.05, i % 2 ? 0.5 : -0.5);
    }
    struct Case {
        const char* what;
        std::string extra;
    };
    const Case cases[] = {
        {"fifty keys on x, the limit", R"("keys":{"x":[)" + fifty + "]}"},
        {"keys out of order", R"("keys":{"scale":[{"t":3,"v":2},{"t":0.5,"v":1},{"t":1.5,"v":4}]})"},
        {"times that are no numbers", R"("keys":{"scale":[{"t":null,"v":2},{"t":"NaN","v":3},{"t":1,"v":0.5}]})"},
        {"values that are no numbers", R"("keys":{"opacity":[{"t":0,"v":"x"},{"t":1}]})"},
        {"a property cuts do not have", R"("keys":{"text.size":[{"t":0,"v":40}],"intensity":[{"t":0,"v":9}]})"},
        {"a transform out of range", R"("transform":{"scale":70,"x":9,"y":-0.5,"rotation":540},"opacity":7)"},
        {"a keys object of the wrong kind", R"("keys":[1,2,3],"transform":"big")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app.reset();
        std::error_code ec;
        fs::remove_all(data / "projects", ec);
        open(project(video_cut(0, 0, 4, "red.mp4", c.extra), 4));
        const kavro_core::json::Object stored = cut_values(0);
        pick(cut_pick(0));
        for (const double t : {0.0, 1.0, 2.6, 3.99}) {
            state->seek(t);
            frames(2);
            const auto box = state->box_now(editor::details::Cut{0});
            ASSERT_TRUE(box.has_value());
            EXPECT_TRUE(std::isfinite(box->scale) && box->scale >= 0.05 && box->scale <= 5);
            EXPECT_TRUE(std::isfinite(box->x) && box->x >= -2 && box->x <= 2);
            EXPECT_NE(node("Scale", Role::Slider), nullptr);
        }
        EXPECT_EQ(steps(), 0u) << "drawing the rows writes nothing";
        EXPECT_EQ(cut_values(0), stored);
    }
}

// A window tall enough that every row of the longest details page shows without scrolling.
class DetailsTall : public Details {
  protected:
    DetailsTall() : Details(2600) {}
};

// Every number of every details page is typed into after one click, and while it has the keyboard no key reaches
// the timeline: Backspace, Delete and Ctrl+A there leave the clips and the selection as they were.
TEST_F(DetailsTall, EveryNumberOfEveryPageTakesTheKeyboardAfterOneClick) {
    const std::string text_layer =
        R"({"id":"o1","lane":0,"start":0,"end":4,"visual":{"id":"words","kind":"image","pexelsId":0,)"
        R"("sourceUrl":"","thumbnailUrl":"","localPath":"","width":512,"height":256,"creatorName":"Hello",)"
        R"("graphic":{"kind":"text","text":"Hello","color":"#ffffff"}},"videoOffset":0})";
    std::string text = project(video_cut(0, 0, 3, "red.mp4") + "," + video_cut(1, 3, 6, "red.mp4"), 6, MUSIC);
    text.insert(text.rfind(R"(,"duration")"), R"(,"overlays":[)" + text_layer + "]");
    // A clip with its own sound, so that the Sound page shows its rows.
    fs::create_directories(data / "projects" / "p1" / "media");
    support::ffmpeg(data / "projects" / "p1" / "media", "red.mp4",
                    {"-f", "lavfi", "-i", "color=c=red:size=320x180:rate=30:duration=6", "-f", "lavfi", "-i",
                     "sine=frequency=440:duration=6", "-c:v", "libx264", "-g", "30", "-pix_fmt", "yuv420p", "-c:a",
                     "aac", "-shortest"});
    open(text);
    ASSERT_EQ(state->doc.overlays.size(), 1u);
    auto keys = [&](std::vector<std::string> combos) {
        for (const auto& k : combos) {
            window.queue_key(k, true);
            window.queue_key(k, false);
        }
        for (int guard = 0; window.keys_pending() && guard < 300; ++guard) frame();
        frames(2);
    };
    using Pick = editor::edit::Pick;
    struct Page {
        std::string name;
        Pick pick;
        std::string tab;    // the page's tab button, or empty for the panel's first page
        std::string shows;  // a button that makes the page show its rows (a mask's shape, a clip's sound), or empty
    };
    std::vector<Page> pages;
    for (const char* tab : {"Picture", "Mask", "Speed", "Motion", "Colour", "Sound"}) {
        pages.push_back({fmt::format("cut, {}", tab), cut_pick(0), tab,
                         tab == std::string("Mask")    ? "Rectangle"
                         : tab == std::string("Sound") ? "Play its sound"
                                                       : ""});
    }
    pages.push_back({"music clip", Pick::of_music("m1"), "", ""});
    pages.push_back({"text layer", Pick::of_overlay("o1"), "", ""});
    pages.push_back({"text layer, Motion", Pick::of_overlay("o1"), "Motion", ""});
    Pick cut_point;
    cut_point.transition = 1;
    pages.push_back({"transition", cut_point, "", "Add Dissolve"});

    std::size_t fields_tried = 0;
    for (const Page& page : pages) {
        SCOPED_TRACE(page.name);
        pick(page.pick);
        if (!page.tab.empty()) {
            click(page.tab);
            frames(2);
        }
        if (!page.shows.empty() && node(page.shows) != nullptr) {
            click(page.shows);
            frames(2);
        }
        // The details panel is the right-hand column of the screen, above the timeline.
        const float panel_left = 1440 * 0.62f;
        std::vector<ui::a11y::Node> sliders;
        std::vector<ui::a11y::Node> fields;
        for (const auto& n : app->a11y().nodes()) {
            if (n.bounds.min_x < panel_left || !n.enabled) continue;
            if (n.role == Role::Slider) sliders.push_back(n);
            if (n.role == Role::TextField) fields.push_back(n);
        }
        EXPECT_FALSE(sliders.empty() && fields.empty()) << "the page shows numbers";
        // Each slider's number sits in a box on its row that can be typed in.
        for (const auto& s : sliders) {
            const bool boxed = std::any_of(fields.begin(), fields.end(), [&](const ui::a11y::Node& f) {
                return f.bounds.min_x >= s.bounds.max_x - 1 && f.bounds.min_y < s.bounds.max_y &&
                       f.bounds.max_y > s.bounds.min_y;
            });
            EXPECT_TRUE(boxed) << "the slider " << s.label << " has no box to type its number in";
        }
        for (const auto& f : fields) {
            SCOPED_TRACE(f.label);
            const Pick before = state->editing.pick;
            const std::size_t cuts = state->doc.project.items.size();
            const std::size_t layers = state->doc.overlays.size();
            const std::size_t music = state->doc.music.size();
            window.click(drive, f.bounds.center_x(), f.bounds.center_y());
            frames(2);
            EXPECT_TRUE(ui::typing_into_field()) << "one click opens the number for typing";
            keys({"Backspace", "Delete", "Mod+KeyA", "Backspace", "Escape"});
            EXPECT_FALSE(ui::keyboard_taken()) << "Escape lets the keyboard go";
            EXPECT_EQ(state->doc.project.items.size(), cuts);
            EXPECT_EQ(state->doc.overlays.size(), layers);
            EXPECT_EQ(state->doc.music.size(), music);
            EXPECT_EQ(state->editing.pick, before) << "the keys never reached the timeline";
            ++fields_tried;
            while (state->doc.project.items.size() != cuts && state->undo()) frame();
            if (state->editing.pick != before) pick(page.pick);
        }
    }
    EXPECT_GT(fields_tried, pages.size()) << "the pages' numbers were found";
}

namespace {

// The ink of an icon as the last frame painted it: the alpha of its texture, rows from the top.
struct Ink {
    int width = 0;
    int height = 0;
    std::vector<int> alpha;
    [[nodiscard]] int at(int x, int y) const { return alpha[static_cast<std::size_t>(y * width + x)]; }
    // How far the ink is from its mirror image about the vertical centre line (left and right swapped), or the
    // horizontal one: 0 for a drawing that is its own mirror image, up to 2.
    [[nodiscard]] double off_mirror(bool about_vertical) const {
        double off = 0, all = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const int mirrored = about_vertical ? at(width - 1 - x, y) : at(x, height - 1 - y);
                off += std::abs(at(x, y) - mirrored);
                all += at(x, y);
            }
        }
        return all > 0 ? off / all : 2;
    }
    // The ink in the outer thirds to the left and right, or at the top and bottom.
    [[nodiscard]] double outer_thirds(bool left_and_right) const {
        double sum = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const int along = left_and_right ? x : y;
                const int side = left_and_right ? width : height;
                sum += 3 * along < side || 3 * along >= 2 * side ? at(x, y) : 0;
            }
        }
        return sum;
    }
};

// The icon texture the last frame painted inside `bounds`; none when none was.
std::optional<Ink> icon_in(const kavro_os::window::Headless& window, const ui::Rect& bounds) {
    const ImDrawData* data = ImGui::GetDrawData();
    for (int l = 0; data != nullptr && l < data->CmdListsCount; ++l) {
        const ImDrawList* list = data->CmdLists[l];
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            const auto id = static_cast<kavro_os::window::TextureId>(reinterpret_cast<std::uintptr_t>(cmd.TextureId));
            const auto* image = window.texture_image(id);
            if (image == nullptr || cmd.ElemCount == 0) continue;
            bool inside = true;
            for (unsigned i = 0; i < cmd.ElemCount && inside; ++i) {
                const ImVec2 p = list->VtxBuffer[list->IdxBuffer[cmd.IdxOffset + i] + cmd.VtxOffset].pos;
                inside = p.x >= bounds.min_x - 1 && p.x <= bounds.max_x + 1 && p.y >= bounds.min_y - 1 &&
                         p.y <= bounds.max_y + 1;
            }
            if (!inside) continue;
            Ink ink{image->width, image->height, {}};
            for (std::size_t i = 3; i < image->rgba.size(); i += 4) ink.alpha.push_back(image->rgba[i]);
            return ink;
        }
    }
    return std::nullopt;
}

}  // namespace

// Each flip button shows the flip it makes: "Flip horizontally" (left and right swapped) two shapes side by side,
// mirrored about an upright line, and "Flip vertically" two shapes one above the other, mirrored about a level line.
// Before, each showed the other's drawing.
TEST_F(Details, EachFlipButtonShowsTheMirrorItMakes) {
    open(project(video_cut(0, 0, 4, "red.mp4"), 4), true);
    pick(cut_pick(0));
    struct Case {
        const char* label;
        bool left_and_right;
    };
    for (const Case c : {Case{"Flip horizontally", true}, Case{"Flip vertically", false}}) {
        SCOPED_TRACE(c.label);
        std::optional<Ink> ink;
        ASSERT_TRUE(frames_until([&] {
            const auto* button = node(c.label, Role::Button);
            ink = button != nullptr ? icon_in(window, button->bounds) : std::nullopt;
            return ink.has_value();
        })) << "the button's icon was painted";
        EXPECT_LT(ink->off_mirror(c.left_and_right), 0.15) << "mirrored about the line of its flip";
        EXPECT_GT(ink->outer_thirds(c.left_and_right), 2 * ink->outer_thirds(!c.left_and_right))
            << "its two shapes stand " << (c.left_and_right ? "left and right" : "above and below") << " of the line";
        // The flip itself is the button's.
        const auto before = kavro_core::looks::flip_of(cut_values(0));
        click(c.label);
        const auto after = kavro_core::looks::flip_of(cut_values(0));
        EXPECT_EQ(after.h, before.h != c.left_and_right);
        EXPECT_EQ(after.v, before.v == c.left_and_right);
    }
}
