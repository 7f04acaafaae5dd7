// Key dispatch: every binding of the key table, pressed in a headless window, runs its action once and never
// reaches a text field drawn later in the frame; clipboard actions run once per frame; the playhead, shuttle and
// escape keys; the action entry point for outside callers.
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <imgui.h>

#include <functional>
#include <map>
#include <regex>
#include <sstream>

#include "edit_fixture.h"
#include "kavro_editor/editor/compound_clips.h"
#include "kavro_editor/editor/keymap.h"
#include "kavro_editor/editor/keys.h"
#include "kavro_editor/editor/state.h"
#include "kavro_os/headless.h"
#include "support/app_on_project.h"

namespace keys_test {

using namespace edit_fixture;
namespace keys = kavro_editor::editor::keys;

namespace {

Tracks busy() {
    auto l1 = clips::layer("L1", 0, 1, 3, "");
    auto l2 = clips::layer("L2", 1, 1, 3, "");
    // The first cut can slip both ways inside its 20 s of footage and has a look of its own.
    auto first = clips::cut(0, 4, "video");
    auto& shot = first.edit_shot();
    shot.visual.edit().extra["durationSeconds"] = 20;
    shot.video_offset = 1;
    first.extra["opacity"] = 0.5;
    return cuts({first, clips::cut(4, 8, "image"), clips::cut(8, 12, "video")})
        .with_layers({l1, l2})
        .with_music({clips::music_clip("m1", 0, 0, 6)});
}

/// Everything a key can change that a test can see, as one text.
std::string seen(const EditorState& s) {
    const Pick& p = s.editing.pick;
    std::string pick =
        fmt::format("cut {} {} | layers {} | music {} | marker {}", p.cut ? int(*p.cut) : -1, fmt::join(p.cut_set, ","),
                    fmt::join(p.overlays(), ","), fmt::join(p.musics(), ","), p.marker.value_or("-"));
    return fmt::format(
        "doc {}\nsteps {} undone {}\npick {}\nplayhead {:.6f} playing {} shuttle {} looping {}\ntool {} tab {} "
        "zoom {:.3f}\nsnap {} magnet {} link {} axis {} keylanes {}\nin {} out {}\nmenu {} attr {} paste {} "
        "clip {}\nplayer {} rulers {} guides {}\ndetails tab {} speed {}\nsaid {}",
        kavro_core::json::to_text(s.doc.data()), s.editing.history.undo_steps().size(),
        s.editing.history.redo_steps().size(), pick, s.playhead, s.playing, s.shuttle, s.looping,
        static_cast<int>(s.editing.tool), s.left_tab, s.zoom, s.editing.snapping, s.editing.magnet, s.editing.linkage,
        s.editing.preview_axis, s.key_lanes, s.mark_in.value_or(-1), s.mark_out.value_or(-1), s.open_menu.has_value(),
        s.attr_copy.has_value(), s.attr_paste.has_value(),
        s.editing.clipboard ? s.editing.clipboard->copied_text() : "-", s.tools_ui.player_zoom, s.tools_ui.rulers_on,
        s.tools_ui.ruler_guides_on, s.details_ui.clip_tab,
        s.details_ui.speed.mode_choice ? fmt::format("{} {}", s.details_ui.speed.mode_choice->first,
                                                     static_cast<int>(s.details_ui.speed.mode_choice->second))
                                       : "-",
        fmt::join(s.messages, " / "));
}

/// The first line where two `seen` texts differ, shortened; empty when they are equal. New clips' random ids do
/// not count.
std::string first_difference(const std::string& a, const std::string& b) {
    static const std::regex NEW_ID(R"((ov|music|fx|mk|marker|group)-[a-z0-9]{8,})");
    const std::string x = std::regex_replace(a, NEW_ID, "$1-new");
    const std::string y = std::regex_replace(b, NEW_ID, "$1-new");
    std::istringstream xs(x);
    std::istringstream ys(y);
    std::string lx;
    std::string ly;
    while (std::getline(xs, lx) && std::getline(ys, ly)) {
        if (lx != ly) {
            std::size_t at = 0;
            while (at < lx.size() && at < ly.size() && lx[at] == ly[at]) {
                ++at;
            }
            const std::size_t from = at > 40 ? at - 40 : 0;
            return fmt::format("…{}… vs …{}…", lx.substr(from, 120), ly.substr(from, 120));
        }
    }
    return x == y ? "" : "(a different number of lines)";
}

/// Draws one frame: key dispatch on the editor, then a focused text field and a probe of what is left of the
/// frame's keys, as a widget drawn after the dispatch would see them.
struct Probe final : kavro_os::window::App {
    EditorState* state = nullptr;
    kavro_os::window::Headless* window = nullptr;
    bool exported = false;
    std::vector<std::string> left;  ///< presses still in the input after the dispatch
    bool gui_saw_key = false;       ///< the toolkit reported one of its keys as newly pressed
    char field[64] = {};

    void frame(kavro_os::window::Context& ctx) override {
        exported = keys::dispatch(state->key_parts(), ctx, 1.0) || exported;
        left = ctx.pressed_keys();
        gui_saw_key = false;
        for (int k = 0; k < ImGuiKey_COUNT; ++k) {
            gui_saw_key = gui_saw_key || ImGui::IsKeyPressed(ImGui::GetKeyIndex(k), false);
        }
        ImGui::Begin("probe");
        if (!ImGui::IsAnyItemActive()) {
            ImGui::SetKeyboardFocusHere();
        }
        ImGui::InputText("field", field, sizeof field);
        ImGui::End();
    }
    void on_exit() override {}
    [[nodiscard]] kavro_os::window::ClearColor clear_color() const override { return {}; }
};

/// A fresh editor over the busy project with the playhead inside the first cut and that cut picked.
std::unique_ptr<EditorState> fresh() {
    auto s = editor_of(busy());
    static const Instant now = Instant{} + 1000s;
    s->clock = [] { return now; };
    s->seek(2);
    s->editing.pick.cut = 0;
    s->editing.magnet = false;
    s->zoom = 10;
    s->view_width = 800;
    return s;
}

/// What an action needs beyond the fresh editor to have something to act on.
const std::map<std::string_view, std::function<void(EditorState&)>>& setups() {
    static const std::map<std::string_view, std::function<void(EditorState&)>> m = {
        {"shuttleStop", [](EditorState& s) { s.play(); }},
        {"prevCut", [](EditorState& s) { s.editing.pick = Pick{}, s.editing.pick.cut = 1; }},
        {"undo", [](EditorState& s) { s.split_at_playhead(); }},
        {"redo", [](EditorState& s) { s.split_at_playhead(), (void)s.undo(); }},
        {"paste", [](EditorState& s) { s.copy_selection(), s.messages.clear(); }},
        {"pasteInsert", [](EditorState& s) { s.copy_selection(), s.messages.clear(); }},
        {"pasteLook",
         [](EditorState& s) {
             s.copy_selection(), s.messages.clear(), s.editing.pick = Pick{}, s.editing.pick.cut = 2;
         }},
        {"pasteAttrs",
         [](EditorState& s) {
             s.copy_attributes(), s.messages.clear(), s.editing.pick = Pick{}, s.editing.pick.cut = 2;
         }},
        {"volumeUp", [](EditorState& s) { s.editing.pick = Pick::of_music("m1"); }},
        {"volumeDown", [](EditorState& s) { s.editing.pick = Pick::of_music("m1"); }},
        {"duplicate", [](EditorState& s) { s.editing.pick = Pick::of_overlay("L1"); }},
        {"group", [](EditorState& s) { s.editing.pick = Pick::of_overlay("L1"), s.editing.pick.overlay_set = {"L2"}; }},
        {"ungroup",
         [](EditorState& s) {
             s.editing.pick = Pick::of_overlay("L1"), s.editing.pick.overlay_set = {"L2"};
             s.group_selected(), s.messages.clear();
         }},
        {"swapLeft", [](EditorState& s) { s.editing.pick = Pick{}, s.editing.pick.cut = 1; }},
        {"compound", [](EditorState& s) { s.editing.pick.cut_set = {1}; }},
        {"uncompound",
         [](EditorState& s) { s.editing.pick.cut_set = {1}, (void)clip_tools::make_compound_from_pick(s); }},
        {"bringForward", [](EditorState& s) { s.editing.pick = Pick::of_overlay("L1"); }},
        {"sendBackward", [](EditorState& s) { s.editing.pick = Pick::of_overlay("L2"); }},
        {"bringToFront", [](EditorState& s) { s.editing.pick = Pick::of_overlay("L1"); }},
        {"sendToBack", [](EditorState& s) { s.editing.pick = Pick::of_overlay("L2"); }},
        {"selectTool", [](EditorState& s) { s.editing.tool = edit::Tool::Blade; }},
        {"nextMarker", [](EditorState& s) { s.seek(6), (void)s.add_marker_at_playhead(false), s.seek(2); }},
        {"prevMarker", [](EditorState& s) { s.seek(1), (void)s.add_marker_at_playhead(false), s.seek(2); }},
        {"goIn", [](EditorState& s) { s.mark_in = 1; }},
        {"goOut", [](EditorState& s) { s.mark_out = 3; }},
        {"clearInOut", [](EditorState& s) { s.mark_in = 1, s.mark_out = 3; }},
        {"playerFit", [](EditorState& s) { s.tools_ui.player_zoom = 2; }},
        {"tabMedia", [](EditorState& s) { s.left_tab = 3; }},
    };
    return m;
}

std::unique_ptr<EditorState> prepared(std::string_view action) {
    auto s = fresh();
    if (const auto it = setups().find(action); it != setups().end()) {
        it->second(*s);
    }
    s->messages.clear();
    return s;
}

}  // namespace

// The whole table: for every default binding of every action, one press in a frame does what one run of the
// action does (and so not what two runs do), leaves the frame's input, and types nothing into the focused text
// field drawn after the dispatch. "export" is handed to the caller instead.
TEST(KeyDispatch, EveryBindingOfTheTableRunsItsActionOncePerPressAndGoesNoFurther) {
    keymap::set_current(keymap::Keymap{});
    for (const keymap::Def& def : keymap::table()) {
        for (const std::string_view combo : def.keys) {
            SCOPED_TRACE(fmt::format("{} ({})", def.id, combo));
            kavro_os::window::Headless window(800, 600);
            Probe probe;
            auto pressed = prepared(def.id);
            probe.state = pressed.get();
            probe.window = &window;
            window.frame(probe);  // the text field takes the focus
            window.frame(probe);
            const std::string before = seen(*pressed);
            window.press_combo(probe, std::string(combo));

            EXPECT_TRUE(probe.left.empty()) << "the press stayed in the input";
            EXPECT_FALSE(probe.gui_saw_key);
            EXPECT_STREQ(probe.field, "") << "the key typed into the text field";
            if (def.id == "export") {
                EXPECT_TRUE(probe.exported);
                EXPECT_EQ(first_difference(seen(*pressed), before), "");
                continue;
            }
            EXPECT_FALSE(probe.exported);
            auto once = prepared(def.id);
            (void)keys::run(once->key_parts(), def.id, 1.0);
            // A new compound clip's id is made afresh each time.
            const auto ids_masked = [](const std::string& text) {
                return std::regex_replace(text, std::regex("cc-[0-9a-f]{8}"), "cc-id");
            };
            EXPECT_EQ(first_difference(ids_masked(seen(*pressed)), ids_masked(seen(*once))), "");
            EXPECT_NE(first_difference(seen(*once), before), "") << "the action had no effect to check it by";
        }
    }
}

TEST(KeyDispatch, KeysWithoutABindingReachTheWidgetsDrawnLater) {
    keymap::set_current(keymap::Keymap{});
    kavro_os::window::Headless window(800, 600);
    Probe probe;
    auto state = fresh();
    probe.state = state.get();
    window.frame(probe);
    window.frame(probe);
    const std::string before = seen(*state);
    window.press_combo(probe, "KeyU");
    EXPECT_EQ(probe.left, std::vector<std::string>{"KeyU"});
    EXPECT_STREQ(probe.field, "u");
    EXPECT_EQ(seen(*state), before);

    // A key the user moved: the new combination runs the action, the old one is a plain key again.
    auto map = keymap::Keymap{};
    map.set_key("split", std::string("KeyU"));
    keymap::set_current(map);
    const std::size_t cuts = state->doc.project.items.size();
    window.press_combo(probe, "Mod+KeyB");
    EXPECT_EQ(probe.left, std::vector<std::string>{"Mod+KeyB"});
    EXPECT_EQ(state->doc.project.items.size(), cuts);
    window.press_combo(probe, "KeyU");
    EXPECT_TRUE(probe.left.empty());
    EXPECT_EQ(state->doc.project.items.size(), cuts + 1);
    keymap::set_current(keymap::Keymap{});
}

TEST(KeyDispatch, ClipboardActionsRunOncePerFrameOtherActionsEachTime) {
    keymap::set_current(keymap::Keymap{});
    struct Case {
        std::vector<std::string> pressed;
        std::vector<std::string_view> actions;
        std::vector<std::size_t> used;
    };
    const std::vector<Case> cases = {
        {{"Mod+KeyC", "Mod+KeyC"}, {"copy"}, {0, 1}},
        {{"Mod+KeyC", "KeyU", "Mod+KeyV", "Mod+KeyC", "Mod+KeyV"}, {"copy", "paste"}, {0, 2, 3, 4}},
        {{"ArrowRight", "ArrowRight", "ArrowRight"}, {"frameForward", "frameForward", "frameForward"}, {0, 1, 2}},
        {{"Mod+KeyE", "KeyM", "Mod+KeyE"}, {"export", "addMarker", "export"}, {0, 1, 2}},
        {{"Tab", "F13", ""}, {}, {}},
    };
    for (const Case& c : cases) {
        const keys::Plan p = keys::plan(keymap::current(), c.pressed);
        EXPECT_EQ(p.actions, c.actions) << fmt::format("{}", fmt::join(c.pressed, " "));
        EXPECT_EQ(p.used, c.used) << fmt::format("{}", fmt::join(c.pressed, " "));
    }

    // Through a frame: the copy runs once, its text goes to the system clipboard once; held arrows repeat.
    kavro_os::window::Headless window(800, 600);
    Probe probe;
    auto state = fresh();
    probe.state = state.get();
    window.press_combos(probe, {"Mod+KeyC", "Mod+KeyC", "ArrowRight", "ArrowRight"});
    EXPECT_EQ(state->messages.size(), 1u);
    EXPECT_EQ(window.clipboard_text, state->editing.clipboard->copied_text());
    EXPECT_NEAR(state->playhead, 2 + 2.0 / 30, 1e-9);
    EXPECT_TRUE(probe.left.empty());
}

TEST(KeyDispatch, PlayheadShuttleAndEscapeKeys) {
    // The backwards shuttle doubles up to 16×; stop ends it.
    auto s = fresh();
    std::vector<double> speeds;
    for (int i = 0; i < 6; ++i) {
        (void)keys::run(s->key_parts(), "shuttleBack");
        speeds.push_back(s->shuttle);
    }
    EXPECT_EQ(speeds, (std::vector<double>{-1, -2, -4, -8, -16, -16}));
    (void)keys::run(s->key_parts(), "shuttleStop");
    EXPECT_EQ(s->shuttle, 0);
    EXPECT_FALSE(s->reverse_clock);

    // Many frames: the edit setting's count of the project's frames.
    struct Step {
        std::optional<double> rate;
        std::uint32_t many;
        double moved;
    };
    for (const Step& c : {Step{25.0, 10, 0.4}, Step{std::nullopt, 10, 10.0 / 30}, Step{60.0, 2, 2.0 / 60}}) {
        auto t = fresh();
        if (c.rate) {
            t->doc.project.options.frame_rate = *c.rate;
        }
        t->edit_settings.many_frames = c.many;
        (void)keys::run(t->key_parts(), "manyForward");
        EXPECT_NEAR(t->playhead, 2 + c.moved, 1e-9);
        (void)keys::run(t->key_parts(), "manyBack");
        EXPECT_NEAR(t->playhead, 2, 1e-9);
    }

    // Play at the very end starts again from the beginning.
    auto end = fresh();
    end->seek(end->length() - 0.0005);
    (void)keys::run(end->key_parts(), "playPause");
    EXPECT_TRUE(end->playing);
    EXPECT_EQ(end->playhead, 0);

    // Escape leaves an open compound clip first, picking it whole, then empties the pick; one whose marks are gone
    // leaves nothing picked.
    auto esc = fresh();
    esc->editing.pick.cut_set = {1};
    ASSERT_TRUE(clip_tools::make_compound_from_pick(*esc));
    ASSERT_TRUE(clip_tools::open_compound_at(*esc, esc->timeline_view.open_compound, 1));
    (void)keys::run(esc->key_parts(), "escape");
    EXPECT_FALSE(esc->timeline_view.open_compound);
    EXPECT_EQ(esc->editing.pick.cuts(), (std::vector<std::uint64_t>{0, 1}));
    (void)keys::run(esc->key_parts(), "escape");
    EXPECT_TRUE(esc->editing.pick.is_empty());
    esc->timeline_view.open_compound = "cc-gone";
    esc->editing.pick.cut = 0;
    (void)keys::run(esc->key_parts(), "escape");
    EXPECT_FALSE(esc->timeline_view.open_compound);
    EXPECT_TRUE(esc->editing.pick.is_empty());

    // Linkage is a switch of projects of the user's own footage only.
    for (const auto kind : {std::optional<Kind>(Kind::Own), std::optional<Kind>(Kind::Lyric), std::optional<Kind>()}) {
        auto k = editor_of(busy().of_kind(kind));
        const bool before = k->editing.linkage;
        (void)keys::run(k->key_parts(), "linkage");
        EXPECT_EQ(k->editing.linkage, kind == Kind::Own ? !before : before);
    }

    // The menu key before the timeline was ever drawn opens at (400, 400).
    auto menu = fresh();
    (void)keys::run(menu->key_parts(), "contextMenu", 7);
    ASSERT_TRUE(menu->open_menu);
    EXPECT_EQ(menu->open_menu->pos, (std::pair<float, float>{400, 400}));
    EXPECT_EQ(menu->open_menu->opened_at, 7);
}

// ---- In the application --------------------------------------------------------------------------------------

struct KeysInApp : support::AppOnProject {};

TEST_F(KeysInApp, OpenWindowsKeepTheKeysAndOutsideCallsRunTheSameActions) {
    keymap::set_current(keymap::Keymap{});
    // Without a project nothing runs.
    auto none = keys::run_action(app->editor_services(), "split", &window);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error(), "No project is open in the editor.");

    app->open("trip-1");
    frame();
    EditorState* state = app->editor();
    ASSERT_NE(state, nullptr);

    // The menu key opens the menu in the middle of the timeline's lanes as drawn; while it is open, keys stay in
    // the input (the menu reads its own).
    window.press_combo(drive, "Shift+F10");
    ASSERT_TRUE(state->open_menu);
    const auto lanes = state->timeline_view.last->lanes;
    EXPECT_EQ(state->open_menu->pos, (std::pair<float, float>{lanes.center_x(), lanes.center_y()}));
    const bool axis = state->editing.preview_axis;
    window.press_combo(drive, "KeyS");
    EXPECT_EQ(state->editing.preview_axis, axis);
    state->open_menu.reset();
    window.press_combo(drive, "KeyS");
    EXPECT_EQ(state->editing.preview_axis, !axis);

    // The export key opens the export window once, the same frame's other keys run too.
    window.press_combos(drive, {"Mod+KeyE", "KeyS", "Mod+KeyE"});
    EXPECT_TRUE(state->export_win);
    EXPECT_EQ(state->editing.preview_axis, axis);
    state->export_win.reset();

    struct Case {
        std::string_view action;
        std::optional<std::string> refusal;  ///< none: done
    };
    state->editing.pick = Pick{};
    state->seek(1);
    const std::vector<Case> cases = {
        {"noSuchAction", "There is no action \"noSuchAction\"."},
        {"compound", "Make a compound clip: there was nothing to act on."},  // nothing is picked
        {"freeze", "The frame couldn't be read, so nothing was changed."},
        {"selectAll", std::nullopt},
        {"copy", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto r = keys::run_action(app->editor_services(), c.action, &window);
        EXPECT_EQ(r.has_value(), !c.refusal) << c.action;
        if (c.refusal && !r) {
            EXPECT_EQ(r.error(), *c.refusal);
        }
    }
    // The copy of everything picked put its status text on the system clipboard.
    ASSERT_TRUE(state->editing.clipboard);
    EXPECT_EQ(window.clipboard_text, state->editing.clipboard->copied_text());
    // An edit the editor refuses comes back refused with the editor's sentence.
    state->editing.pick = Pick{};
    state->editing.clipboard.reset();
    const auto refused = keys::run_action(app->editor_services(), "paste", &window);
    EXPECT_FALSE(refused);
    const auto exported = keys::run_action(app->editor_services(), "export", &window);
    EXPECT_TRUE(exported);
    EXPECT_TRUE(state->export_win);
}

}  // namespace keys_test
