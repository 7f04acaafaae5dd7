/*
 * Runs an app's frames against an ImGui context with no real window, renderer or platform backend
 * behind it. Input is either queued in pointer_ and keys_, from which frame() takes what fits one
 * frame, or written straight into ImGui's input by calls such as press_combos and type_text, which
 * then run a frame themselves. While app.frame runs, the app calls back to ask for repaints, a
 * second window or a bubble, and frame() settles those requests once it returns. The wake flag
 * sits behind a mutex, so another thread can end wait_for_frame.
 */
#include "kavro_os/headless.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "gui_keys.h"
#include "gui_pointer.h"
#include "kavro_os/key_names.h"
#include "synthetic.h"

namespace kavro_os::window {

struct Headless::Gui {
    ImGuiContext* context = nullptr;
    // Counting starts at 1, so load_texture does not hand out 0.
    TextureId next_texture = 1;
};

// A wake given by any thread and taken by the next wait, as the real window's wake event waits in its queue.
struct Headless::Wake {
    std::mutex mutex;
    std::condition_variable changed;
    bool woken = false;
};

Headless::Headless(float width, float height)
    : gui_(new Gui), wake_(std::make_shared<Wake>()), frame_ended_(std::chrono::steady_clock::now()) {
    gui_->context = ImGui::CreateContext();
    ImGui::SetCurrentContext(gui_->context);
    ImGuiIO& io = ImGui::GetIO();
    // Null names keep ImGui from reading or writing its settings and log files, so nothing carries
    // over from one run to the next.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.DisplaySize = ImVec2(width, height);
    // ImGui takes -FLT_MAX as "no mouse", so no widget is hovered before the first pointer event.
    io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
    // Nothing is rendered from the draw lists, so a list may grow past 65,536 vertices and be split by offset as
    // a real renderer with vertex offsets would.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    // No platform backend: the toolkit's own key names are the key indices.
    for (int k = 0; k < ImGuiKey_COUNT; ++k) {
        io.KeyMap[k] = k;
    }
}

Headless::~Headless() {
    ImGui::DestroyContext(gui_->context);
    delete gui_;
}

void Headless::resize(float width, float height) {
    ImGui::SetCurrentContext(gui_->context);
    ImGui::GetIO().DisplaySize = ImVec2(width, height);
}

void Headless::frame(App& app) {
    // ImGui's current context is global, and another instance may have made its own current since
    // the last call.
    ImGui::SetCurrentContext(gui_->context);
    ImGuiIO& io = ImGui::GetIO();
    // The list is moved out before it is walked, so a rebuild that queues another leaves that one
    // for the next frame. This runs before NewFrame, which locks the font atlas against changes.
    auto rebuilds = std::move(font_rebuilds_);
    font_rebuilds_.clear();
    for (auto& rebuild : rebuilds) {
        rebuild();
    }
    // NewFrame needs a built atlas. Asking for the pixels builds it; the pixels themselves go
    // unused.
    if (!io.Fonts->IsBuilt()) {
        unsigned char* pixels = nullptr;
        int w = 0;
        int h = 0;
        io.Fonts->GetTexDataAsAlpha8(&pixels, &w, &h);
    }
    io.DeltaTime = dt_;
    // A close asked for before this frame shows in close_now_ for this frame; one asked for while
    // the app runs stays in close_asked_ for the next.
    close_now_ = close_asked_;
    close_asked_ = false;
    close_cancelled_ = false;
    // Minus one means no repaint was asked for; repaint_after replaces it.
    requested_ = std::chrono::milliseconds(-1);

    crosshair_asked_ = false;
    // Keys and clicks keep their order with each other, as in the real window (see `next_arrival`).
    const bool queued = keys_.pending();
    std::vector<KeyEvent> keys;
    if (queued) {
        // Keys that arrived after the first waiting button event stay queued. With Enter pressed
        // at arrival 1, a button at 2 and Escape at 3, this takes Enter alone; the pointer step
        // below then takes the button, and Escape waits for the next frame.
        keys = keys_.next_frame(pointer_.first_button_arrival());
    }
    // Has to follow the key step: first_arrival now gives the oldest key still waiting, and button
    // events later than it are held back. With no key left there is no bound.
    apply_pointer(pointer_.next_frame(keys_.first_arrival()));
    // Added rather than assigned, so amounts from scroll_wheel in the same frame are kept; the
    // exchange makes a synthetic amount count once.
    io.MouseWheelH += std::exchange(synthetic_wheel_x_, 0.0f);
    io.MouseWheel += std::exchange(synthetic_wheel_y_, 0.0f);
    // Queued keys make this frame's combinations; keys pressed through `press_combos` bring their own.
    if (queued) {
        for (KeyEvent& k : keys) {
            // apply_keys gets a copy, so k.combo is still there to move out below. combos_ and
            // keys_of_combos_ must grow together, as take_key uses one index for both.
            apply_keys({k});
            if (k.combo) {
                combos_.push_back(std::move(*k.combo));
                keys_of_combos_.push_back(k.key);
            }
        }
    }
    ImGui::NewFrame();
    app.frame(*this);
    ImGui::Render();
    if (queued) {
        combos_.clear();
        keys_of_combos_.clear();
    }
    crosshair_shown = crosshair_asked_;

    last_vertex_count = ImGui::GetDrawData() ? ImGui::GetDrawData()->TotalVtxCount : 0;
    last_repaint_request = requested_;
    // Like the real window, a closed second window opens again only after a frame that did not ask for it.
    if (!second_asked_) {
        second_closed_ = false;
    }
    second_shown = std::move(second_asked_);
    // Moving from an optional leaves it holding a moved-from value, so without the reset the next
    // frame would look as if it had asked again.
    second_asked_.reset();
    // The bubble opens after the first frame that asks for it and follows a changed place, as the real one does.
    if (!bubble_asked_) {
        bubble_at.reset();
    } else if (!bubble_at || !bubble_shown || bubble_shown->x != bubble_asked_->x ||
               bubble_shown->y != bubble_asked_->y || bubble_shown->side != bubble_asked_->side) {
        // The comparison above uses the side as asked, not as clamped, so a side out of range does
        // not count as a change every frame.
        const int side = std::clamp(bubble_asked_->side, BUBBLE_SMALLEST, BUBBLE_LARGEST);
        bubble_at = Bounds{bubble_asked_->x, bubble_asked_->y, side, side};
    }
    bubble_shown = std::move(bubble_asked_);
    bubble_asked_.reset();
    frame_ended_ = std::chrono::steady_clock::now();
}

bool Headless::wait_for_frame(std::chrono::milliseconds longest) {
    // One frame may leave pointer events behind, a release after its press for example, so they
    // call for another at once.
    if (pointer_.pending()) {
        return true;
    }
    const auto now = std::chrono::steady_clock::now();
    auto until = now + longest;
    bool asked = false;
    // The delay counts from the end of the last frame, not from this call. After a repaint request
    // of 16 ms and with longest at 100 ms, this returns true about 16 ms after that frame; with no
    // request and no wake it returns false after 100 ms.
    if (last_repaint_request.count() >= 0 && frame_ended_ + last_repaint_request < until) {
        until = frame_ended_ + last_repaint_request;
        asked = true;
    }
    std::unique_lock lock(wake_->mutex);
    // Testing the flag lets a wake given before this call count and ignores spurious wake-ups.
    // Clearing it below merges several wakes into one.
    const bool woken = wake_->changed.wait_until(lock, until, [this] { return wake_->woken; });
    wake_->woken = false;
    return woken || asked;
}

bool Headless::second_window(const SecondWindow& content) {
    if (second_closed_) {
        return false;
    }
    second_asked_ = content;
    return true;
}

std::optional<Bounds> Headless::bubble_window(const BubbleWindow& content) {
    bubble_asked_ = content;
    // This is the place settled by earlier frames: frame() updates bubble_at after the app has
    // run, so the first ask returns nothing.
    return bubble_at;
}

void Headless::move_pointer(float x, float y) { pointer_.move(x, y); }

void Headless::set_button(int button, bool down) { pointer_.button(button, down); }

void Headless::set_modifiers(bool ctrl, bool shift, bool alt) {
    ImGui::SetCurrentContext(gui_->context);
    ImGuiIO& io = ImGui::GetIO();
    // These stay set until changed; a queued key press or release applied later overwrites them
    // with its own modifiers.
    io.KeyCtrl = ctrl;
    io.KeyShift = shift;
    io.KeyAlt = alt;
}

void Headless::scroll_wheel(float dx, float dy) {
    ImGui::SetCurrentContext(gui_->context);
    ImGui::GetIO().MouseWheelH += dx;
    ImGui::GetIO().MouseWheel += dy;
}

void Headless::click(App& app, float x, float y) {
    // Move, press and release get a frame each, because PointerQueue lets neither a press join the
    // move that brought the pointer there nor one button change twice in a frame.
    move_pointer(x, y);
    frame(app);
    set_button(0, true);
    frame(app);
    set_button(0, false);
    frame(app);
}

void Headless::double_click(App& app, float x, float y) {
    move_pointer(x, y);
    frame(app);
    // The two presses are two frames apart. ImGui measures the gap by summed DeltaTime, so 2 * dt_
    // must stay below its double-click time.
    for (int i = 0; i < 2; ++i) {
        set_button(0, true);
        frame(app);
        set_button(0, false);
        frame(app);
    }
}

void Headless::press_key(App& app, Key key) {
    ImGui::SetCurrentContext(gui_->context);
    ImGuiKey k = ImGuiKey_Enter;
    switch (key) {
        case Key::Enter:
            k = ImGuiKey_Enter;
            break;
        case Key::Escape:
            k = ImGuiKey_Escape;
            break;
        case Key::Tab:
            k = ImGuiKey_Tab;
            break;
        case Key::Backspace:
            k = ImGuiKey_Backspace;
            break;
    }
    // Goes around the key queue and records no combination. The second frame lets ImGui see the
    // release.
    ImGui::GetIO().KeysDown[k] = true;
    frame(app);
    ImGui::SetCurrentContext(gui_->context);
    ImGui::GetIO().KeysDown[k] = false;
    frame(app);
}

namespace {
// The toolkit's own key of a combination's key name, where it has one (negative: none).
int gui_key(std::string_view combo) {
    // The key name is what follows the last '+', so "Mod+Shift+KeyZ" gives "KeyZ". A combination
    // with no '+', or ending in one, is looked up whole.
    const auto plus = combo.rfind('+');
    const std::string_view name =
        plus == std::string_view::npos || plus + 1 == combo.size() ? combo : combo.substr(plus + 1);
    static constexpr std::pair<std::string_view, ImGuiKey> KEYS[] = {
        {"ArrowLeft", ImGuiKey_LeftArrow},
        {"ArrowRight", ImGuiKey_RightArrow},
        {"ArrowUp", ImGuiKey_UpArrow},
        {"ArrowDown", ImGuiKey_DownArrow},
        {"PageUp", ImGuiKey_PageUp},
        {"PageDown", ImGuiKey_PageDown},
        {"Home", ImGuiKey_Home},
        {"End", ImGuiKey_End},
        {"Delete", ImGuiKey_Delete},
        {"Backspace", ImGuiKey_Backspace},
        {"Space", ImGuiKey_Space},
        {"Enter", ImGuiKey_Enter},
        {"Escape", ImGuiKey_Escape},
        {"Tab", ImGuiKey_Tab},
        {"KeyA", ImGuiKey_A},
        {"KeyC", ImGuiKey_C},
        {"KeyV", ImGuiKey_V},
        {"KeyX", ImGuiKey_X},
        {"KeyY", ImGuiKey_Y},
        {"KeyZ", ImGuiKey_Z},
    };
    for (const auto& [key, k] : KEYS) {
        if (name == key) {
            return k;
        }
    }
    return -1;
}
}  // namespace

void Headless::queue_key(std::string_view combo, bool down, Repeat repeat) {
    KeyEvent k;
    k.kind = down ? KeyEvent::Kind::Down : KeyEvent::Kind::Up;
    k.key = gui_key(combo);
    k.repeat = repeat == Repeat::Yes;
    if (down) {
        const auto plus = combo.rfind('+');
        // The final '+' is kept so that the last modifier matches too: "Mod+Shift+KeyA" gives
        // "Mod+Shift+", which sets ctrl and shift. A release carries neither modifiers nor a
        // combination.
        const std::string_view held = plus == std::string_view::npos ? std::string_view{} : combo.substr(0, plus + 1);
        k.ctrl = held.find("Mod+") != std::string_view::npos;
        k.alt = held.find("Alt+") != std::string_view::npos;
        k.shift = held.find("Shift+") != std::string_view::npos;
        k.combo = std::string(combo);
    }
    keys_.push(std::move(k));
    // A combination that types a character sends it as the window's text event would, after the key.
    if (const auto typed = keys::typed_char(combo); typed && down) {
        // Room for the four bytes of the longest UTF-8 character and the closing zero.
        char utf8[5] = {};
        ImTextCharToUtf8(utf8, static_cast<unsigned int>(*typed));
        // The text must come directly after its press: KeyQueue looks at the very next event to
        // tell a key that just types from one that acts.
        queue_text(utf8);
    }
}

void Headless::inject(std::span<const InputEvent> events, Held held) {
    queue_synthetic({pointer_, keys_, synthetic_wheel_x_, synthetic_wheel_y_, synthetic_held_, gui_key, 1.0f}, events,
                    held);
}

void Headless::queue_text(std::string_view text) {
    KeyEvent k;
    k.kind = KeyEvent::Kind::Text;
    k.text = std::string(text);
    keys_.push(std::move(k));
}

void Headless::press_combo(App& app, std::string combo) { press_combos(app, {std::move(combo)}); }

void Headless::press_combos(App& app, std::vector<std::string> combos) {
    ImGui::SetCurrentContext(gui_->context);
    ImGuiIO& io = ImGui::GetIO();
    std::vector<int> down;
    for (const auto& combo : combos) {
        // A key the toolkit has no index for, such as "F5", is not held down but still reaches the
        // app as a combination.
        if (const int k = gui_key(combo); k >= 0) {
            io.KeysDown[k] = true;
            down.push_back(k);
        }
        if (const auto typed = keys::typed_char(combo)) {
            io.AddInputCharacter(static_cast<unsigned int>(*typed));
        }
    }
    combos_ = std::move(combos);
    keys_of_combos_.clear();
    for (const auto& combo : combos_) {
        // Keys without an index are stored as -1 to keep both lists aligned; hide_from_gui skips
        // that value.
        keys_of_combos_.push_back(gui_key(combo));
    }
    frame(app);
    combos_.clear();
    keys_of_combos_.clear();
    ImGui::SetCurrentContext(gui_->context);
    // The release has no frame of its own; ImGui sees it when the next one starts.
    for (const int k : down) {
        ImGui::GetIO().KeysDown[k] = false;
    }
}

void Headless::take_key(std::size_t index) {
    if (index < combos_.size()) {
        // Must come before the erasing, which removes both entries it reads. Later combinations
        // then move down one place, so a caller walking the list must not step forward after
        // taking one.
        hide_from_gui(keys_of_combos_[index], combos_[index]);
        combos_.erase(combos_.begin() + static_cast<std::ptrdiff_t>(index));
        keys_of_combos_.erase(keys_of_combos_.begin() + static_cast<std::ptrdiff_t>(index));
    }
}

void Headless::drop_files(App& app, std::vector<std::string> paths) {
    hovering_ = 0;
    dropped_ = std::move(paths);
    frame(app);
    // The paths can be read during that single frame.
    dropped_.clear();
}

void Headless::type_text(App& app, std::string_view text) {
    ImGui::SetCurrentContext(gui_->context);
    KeyEvent typed;
    typed.kind = KeyEvent::Kind::Text;
    typed.text = std::string(text);
    // Going through apply_keys means the typed-text filter applies here, unlike for the characters
    // press_combos adds.
    apply_keys({typed});
    frame(app);
}

void Headless::repaint_after(std::chrono::milliseconds delay) {
    // The shortest delay of a frame wins: requests of 500, 16 and 100 ms leave 16.
    if (requested_.count() < 0 || delay < requested_) {
        requested_ = delay;
    }
}

std::function<void()> Headless::waker() {
    // The function shares ownership of the wake state, so it may be called from another thread and
    // even after this object is gone.
    return [wake = wake_] {
        {
            const std::lock_guard lock(wake->mutex);
            // Set under the lock, so a waiter cannot miss it between testing the flag and going to
            // sleep.
            wake->woken = true;
        }
        wake->changed.notify_all();
    };
}

std::optional<TextureId> Headless::load_texture(const std::string& name, const Image& image) {
    if (image.width <= 0 || image.height <= 0) {
        return std::nullopt;
    }
    texture_names.push_back(name);
    const TextureId id = gui_->next_texture++;
    images_[id] = image;
    return id;
}

bool Headless::update_texture(TextureId texture, int width, int height, std::span<const std::uint8_t> rgba) {
    const auto it = images_.find(texture);
    // The signs are tested before the casts, which would turn a negative size into a huge one. A 2
    // by 3 picture needs 24 bytes; the new size may differ from the old.
    if (it == images_.end() || width <= 0 || height <= 0 ||
        rgba.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        return false;
    }
    it->second = Image{width, height, std::vector<std::uint8_t>(rgba.begin(), rgba.end())};
    ++texture_updates;
    return true;
}

const Image* Headless::texture_image(TextureId texture) const {
    const auto it = images_.find(texture);
    // The pointer leads to the stored picture: update_texture changes what it shows, and
    // free_texture ends its life.
    return it == images_.end() ? nullptr : &it->second;
}

void Headless::rebuild_fonts(std::function<void()> rebuild) { font_rebuilds_.push_back(std::move(rebuild)); }

void Headless::free_texture(TextureId texture) {
    // Recorded even for an unknown id, so freeing a texture twice shows up as two entries.
    freed_textures.push_back(texture);
    images_.erase(texture);
}

void Headless::request_screenshot(std::function<void(Image)> done) {
    // Nothing is rendered here: the picture is the one the test set, empty (no picture) by default.
    ++screenshots_asked;
    // Runs before this call returns, so the caller must be ready for the picture by then.
    done(screenshot);
}

}  // namespace kavro_os::window
