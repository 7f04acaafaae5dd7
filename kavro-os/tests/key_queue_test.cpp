#include "kavro_os/key_queue.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <fmt/format.h>

#include <cctype>

#include <string>
#include <vector>

#include "kavro_os/headless.h"

namespace kavro_os::window {
namespace {

KeyEvent down(int key, bool modifier = false, bool repeat = false) {
    KeyEvent k;
    k.key = key;
    k.modifier = modifier;
    k.repeat = repeat;
    return k;
}
KeyEvent up(int key, bool modifier = false) {
    KeyEvent k = down(key, modifier);
    k.kind = KeyEvent::Kind::Up;
    return k;
}
KeyEvent text(std::string t) {
    KeyEvent k;
    k.kind = KeyEvent::Kind::Text;
    k.text = std::move(t);
    return k;
}

// The frames a queue hands out, each written as its events ("d4" key 4 down, "u4" up, "r4" repeat, "t:a" text).
std::vector<std::string> frames_of(const std::vector<KeyEvent>& events) {
    KeyQueue q;
    for (const auto& e : events) {
        q.push(e);
    }
    std::vector<std::string> out;
    while (q.pending()) {
        std::string f;
        for (const auto& e : q.next_frame()) {
            f += f.empty() ? "" : " ";
            f += e.kind == KeyEvent::Kind::Text ? "t:" + e.text
                                                : (e.kind == KeyEvent::Kind::Up ? "u"
                                                   : e.repeat                   ? "r"
                                                                                : "d") +
                                                      std::to_string(e.key);
        }
        out.push_back(f);
    }
    return out;
}

// Each case queues its events before one frame: no press may cancel out with its release, each press (repeats
// too) gets a frame of its own, and a press never shares a frame with text typed before it.
TEST(KeyQueue, EveryPressReachesAFrameOfItsOwnInOrder) {
    constexpr int CTRL = 224;
    struct Case {
        std::string name;
        std::vector<KeyEvent> events;
        std::vector<std::string> frames;
    };
    const std::vector<Case> cases = {
        {"press and release", {down(42), up(42)}, {"d42", "u42"}},
        {"two presses", {down(42), up(42), down(42), up(42)}, {"d42", "u42", "d42", "u42"}},
        {"repeats of a held key",
         {down(42), down(42, false, true), down(42, false, true), up(42)},
         {"d42", "r42", "r42", "u42"}},
        {"a letter and its text, then Backspace",
         {down(4), text("a"), up(4), down(42), up(42)},
         {"d4 t:a u4", "d42", "u42"}},
        {"text then a press", {text("é"), down(42), up(42)}, {"t:é", "d42", "u42"}},
        {"a modifier with its key", {down(CTRL, true), down(4), up(4), up(CTRL, true)}, {"d224 d4", "u4 u224"}},
        {"two keys at once", {down(4), down(5), up(4), up(5)}, {"d4", "d5 u4", "u5"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(frames_of(c.events), c.frames);
    }
}

// Characters typed faster than frames come (a tool typing a script, a fast key repeat) all reach the next frame;
// a key that must be seen pressed still waits for a frame of its own, and Control, Alt or Super held after typed
// text waits too (the toolkit drops the characters of a frame that ends with one held).
TEST(KeyQueue, CharactersTypedBeforeAFrameAllReachIt) {
    constexpr int CTRL = 224;
    constexpr int SHIFT = 225;
    const auto with = [](KeyEvent k, bool ctrl, bool shift) {
        k.ctrl = ctrl;
        k.shift = shift;
        return k;
    };
    struct Case {
        std::string name;
        std::vector<KeyEvent> events;
        std::vector<std::string> frames;
    };
    const std::vector<Case> cases = {
        {"three letters",
         {down(4), text("a"), up(4), down(5), text("b"), up(5), down(6), text("c"), up(6)},
         {"d4 t:a u4 d5 t:b u5 d6 t:c u6"}},
        {"the same letter twice", {down(4), text("a"), up(4), down(4), text("a"), up(4)}, {"d4 t:a u4 d4 t:a u4"}},
        {"a held letter repeating",
         {down(4), text("a"), down(4, false, true), text("a"), down(4, false, true), text("a"), up(4)},
         {"d4 t:a r4 t:a r4 t:a u4"}},
        {"a capital between small letters",
         {down(4), text("a"), up(4), with(down(SHIFT, true), false, true), with(down(5), false, true), text("B"), up(5),
          up(SHIFT, true), down(6), text("c"), up(6)},
         {"d4 t:a u4 d225 d5 t:B u5 u225 d6 t:c u6"}},
        {"Backspace among letters",
         {down(4), text("a"), up(4), down(42), up(42), down(5), text("b"), up(5)},
         {"d4 t:a u4", "d42", "u42 d5 t:b u5"}},
        {"a letter after an arrow", {down(80), down(4), text("a"), up(4), up(80)}, {"d80", "d4 t:a u4 u80"}},
        {"Ctrl+A after letters",
         {down(5), text("b"), up(5), with(down(CTRL, true), true, false), with(down(4), true, false), up(4),
          up(CTRL, true)},
         {"d5 t:b u5", "d224 d4", "u4 u224"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(frames_of(c.events), c.frames);
    }
}

// A modifier let go right after its key was pressed, while the frame before took the modifier's own press alone
// (the first key to arrive wakes an idle window): the key's frame still has the modifier held, or Ctrl+A would
// reach the toolkit as a plain A. Likewise a modifier pressed after a key waits for the key's frame to pass.
TEST(KeyQueue, AModifierChangeAfterAPressWaitsForTheNextFrame) {
    constexpr int CTRL = 224;
    constexpr int SHIFT = 225;
    struct Case {
        std::string name;
        std::vector<KeyEvent> first;  // taken by a frame of their own before the rest arrive
        std::vector<KeyEvent> rest;
        std::vector<std::string> frames;
    };
    const std::vector<Case> cases = {
        {"Ctrl let go before A", {down(CTRL, true)}, {down(4), up(CTRL, true), up(4)}, {"d224", "d4", "u224 u4"}},
        {"Ctrl let go after A", {down(CTRL, true)}, {down(4), up(4), up(CTRL, true)}, {"d224", "d4", "u4 u224"}},
        {"Shift pressed after A", {}, {down(4), down(SHIFT, true), up(4), up(SHIFT, true)}, {"d4", "d225 u4", "u225"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeyQueue q;
        std::vector<std::string> frames;
        const auto take = [&] {
            std::string f;
            for (const auto& e : q.next_frame()) {
                f += f.empty() ? "" : " ";
                f += (e.kind == KeyEvent::Kind::Up ? "u" : "d") + std::to_string(e.key);
            }
            frames.push_back(f);
        };
        for (const auto& e : c.first) q.push(e);
        if (!c.first.empty()) take();
        for (const auto& e : c.rest) q.push(e);
        while (q.pending()) take();
        EXPECT_EQ(frames, c.frames);
    }
}

// A text field in headless frames, fed through the window's key queue.
class Field final : public App {
  public:
    std::string text;
    bool focus = true;
    void frame(Context&) override {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::Begin("field", nullptr, ImGuiWindowFlags_NoDecoration);
        if (focus) {
            ImGui::SetKeyboardFocusHere();
            focus = false;
        }
        char buffer[256] = {};
        text.copy(buffer, sizeof(buffer) - 1);
        ImGui::InputText("##text", buffer, sizeof(buffer));
        text = buffer;
        ImGui::End();
    }
    void on_exit() override {}
    ClearColor clear_color() const override { return {}; }
};

// Keys given faster than frames come (ten Backspace presses all before one frame, or a held key's repeats), and
// the text box's own editing keys.
TEST(KeyQueue, ATextBoxSeesEveryKeyOfAQueue) {
    using Keys = std::vector<std::pair<std::string, bool>>;  // combination, down
    Keys ten;
    for (int i = 0; i < 10; ++i) {
        ten.emplace_back("Backspace", true);
        ten.emplace_back("Backspace", false);
    }
    struct Case {
        std::string name;
        Keys keys;
        int repeats;  // repeats of the first key, sent before everything else
        std::string want;
    };
    const std::vector<Case> cases = {
        {"ten quick presses", ten, 0, "one two three"},
        {"a held key repeating", {{"Backspace", true}, {"Backspace", false}}, 9, "one two three"},
        {"Ctrl+A and a letter", {{"Mod+KeyA", true}, {"Mod+KeyA", false}, {"KeyZ", true}, {"KeyZ", false}}, 0, "z"},
        {"Ctrl+Backspace", {{"Mod+Backspace", true}, {"Mod+Backspace", false}}, 0, "one two three four "},
        {"Shift+Home and a letter",
         {{"Shift+Home", true}, {"Shift+Home", false}, {"KeyZ", true}, {"KeyZ", false}},
         0,
         "z"},
        {"Home, Shift+End and Backspace",
         {{"Home", true},
          {"Home", false},
          {"Shift+End", true},
          {"Shift+End", false},
          {"Backspace", true},
          {"Backspace", false}},
         0,
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Headless window(400, 200);
        Field field;
        field.text = "one two three four five";
        window.frame(field);
        window.frame(field);  // the field holds the focus, its caret at the end
        window.queue_key("End", true);
        window.queue_key("End", false);
        for (std::size_t i = 0; i < c.keys.size(); ++i) {
            window.queue_key(c.keys[i].first, c.keys[i].second);
            for (int r = 0; i == 0 && r < c.repeats; ++r) {
                window.queue_key(c.keys[i].first, true, Headless::Repeat::Yes);
            }
        }
        for (int guard = 0; window.keys_pending() && guard < 200; ++guard) {
            window.frame(field);
        }
        window.frame(field);
        EXPECT_EQ(field.text, c.want);
    }
}

// A sentence typed key by key before one frame shows whole in that frame; Backspace in it still takes its frame.
TEST(KeyQueue, ATextBoxShowsEveryCharacterTypedBeforeAFrame) {
    Headless window(400, 200);
    Field field;
    window.frame(field);
    window.frame(field);  // the field holds the focus
    const std::string typed = "type a long script quickly";
    for (const char c : typed) {
        const std::string key = c == ' ' ? std::string("Space") : fmt::format("Key{}", char(std::toupper(c)));
        window.queue_key(key, true);
        window.queue_key(key, false);
    }
    window.frame(field);
    EXPECT_EQ(field.text, typed);
    EXPECT_FALSE(window.keys_pending());

    for (const char* key : {"KeyA", "Backspace", "KeyZ"}) {
        window.queue_key(key, true);
        window.queue_key(key, false);
    }
    window.frame(field);
    EXPECT_EQ(field.text, typed + "a") << "Backspace waits for a frame of its own";
    for (int guard = 0; window.keys_pending() && guard < 20; ++guard) {
        window.frame(field);
    }
    window.frame(field);
    EXPECT_EQ(field.text, typed + "z");
}

// Two text fields, the first holding the focus at the start; the second's place once drawn.
class TwoFields final : public App {
  public:
    std::string first;
    std::string second;
    ImVec2 second_centre;
    bool focus = true;
    void frame(Context&) override {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(400, 200));
        ImGui::Begin("fields", nullptr, ImGuiWindowFlags_NoDecoration);
        if (focus) {
            ImGui::SetKeyboardFocusHere();
            focus = false;
        }
        edit("##first", first);
        edit("##second", second);
        const ImVec2 lo = ImGui::GetItemRectMin();
        const ImVec2 hi = ImGui::GetItemRectMax();
        second_centre = ImVec2((lo.x + hi.x) / 2, (lo.y + hi.y) / 2);
        ImGui::End();
    }
    void on_exit() override {}
    ClearColor clear_color() const override { return {}; }

  private:
    static void edit(const char* id, std::string& text) {
        char buffer[256] = {};
        text.copy(buffer, sizeof(buffer) - 1);
        ImGui::InputText(id, buffer, sizeof(buffer));
        text = buffer;
    }
};

// Letters typed into one field, a click on another and more letters, all given faster than frames come: each letter
// lands in the field that had the focus when it was typed, as keys and clicks keep their order between the window's
// two queues.
TEST(KeyQueue, KeysAndClicksKeepTheirOrder) {
    Headless window(400, 200);
    TwoFields fields;
    window.frame(fields);
    window.frame(fields);  // the first field holds the focus
    for (const char* key : {"KeyA", "KeyB", "KeyC"}) {
        window.queue_key(key, true);
        window.queue_key(key, false);
    }
    window.move_pointer(fields.second_centre.x, fields.second_centre.y);
    window.set_button(0, true);
    window.set_button(0, false);
    for (const char* key : {"KeyX", "KeyY"}) {
        window.queue_key(key, true);
        window.queue_key(key, false);
    }
    for (int guard = 0; (window.keys_pending() || window.pointer_pending()) && guard < 200; ++guard) {
        window.frame(fields);
    }
    window.frame(fields);
    EXPECT_EQ(fields.first, "abc");
    EXPECT_EQ(fields.second, "xy");
}

}  // namespace
}  // namespace kavro_os::window
