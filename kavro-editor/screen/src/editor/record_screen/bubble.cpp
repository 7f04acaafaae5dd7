// The camera bubble: the live camera's picture in its own small window, which the user drags to where it should
// sit over the recording and sizes by its handle. Where it ends up is kept in the bubble's "pos" and "size" and
// is where the camera layer of the recording goes.
#include <algorithm>
#include <cmath>

#include "kavro_editor/editor/record_screen.h"
#include "kavro_editor/editor/state.h"

namespace kavro_editor::editor::record_screen {
namespace {

constexpr float DEFAULT_SCREEN_HEIGHT = 900;

float clamped_side(float size) {
    return std::clamp(size, static_cast<float>(kavro_os::window::BUBBLE_SMALLEST),
                      static_cast<float>(kavro_os::window::BUBBLE_LARGEST));
}

kavro_os::window::BubbleShape shape_of(const std::string& shape) {
    if (shape == "circle") return kavro_os::window::BubbleShape::Circle;
    if (shape == "rounded") return kavro_os::window::BubbleShape::Rounded;
    return kavro_os::window::BubbleShape::Square;
}

const kavro_capture::Source* find_source(const ScreenUi& s, const SourceKey& key) {
    for (const auto& x : s.sources) {
        if (x.kind == key.kind && x.id == key.id) return &x;
    }
    return nullptr;
}

// The height of the screen the bubble first goes on: the first listed screen's, else a usual one.
float screen_height(const ScreenUi& s) {
    for (const auto& x : s.sources) {
        if (x.kind == kavro_capture::Source::Kind::Screen && x.frame_height > 0) {
            return static_cast<float>(x.frame_height);
        }
    }
    return DEFAULT_SCREEN_HEIGHT;
}

// A new camera picture goes into the bubble's texture.
void take_preview(kavro_os::window::Context& window, ScreenUi& s) {
    const auto preview = s.camera_run->preview();
    if (!preview || preview->serial == s.bubble_frame || preview->pixels.empty()) return;
    const int side = static_cast<int>(preview->side);
    if (s.bubble_texture) {
        if (!window.update_texture(*s.bubble_texture, side, side, preview->pixels)) return;
    } else {
        kavro_os::window::Image image{side, side, preview->pixels};
        s.bubble_texture = window.load_texture("kavro-camera-bubble", image);
        if (!s.bubble_texture) return;
    }
    s.bubble_frame = preview->serial;
}

// On a new source the bubble goes to its lower left, unless the bubble's centre already lies on it.
bool place_on_source(ScreenUi& s) {
    if (!s.picked_source || s.bubble_source == s.picked_source) return false;
    const auto* source = find_source(s, *s.picked_source);
    if (source == nullptr) return false;
    const float side = clamped_side(s.bubble.size);
    s.bubble_source = s.picked_source;
    const auto fx = static_cast<float>(source->x);
    const auto fy = static_cast<float>(source->y);
    const auto fw = static_cast<float>(source->frame_width);
    const auto fh = static_cast<float>(source->frame_height);
    bool keep = false;
    if (s.bubble.pos) {
        const float cx = s.bubble.pos->first + side / 2;
        const float cy = s.bubble.pos->second + side / 2;
        keep = cx >= fx && cx <= fx + fw && cy >= fy && cy <= fy + fh;
    }
    bool changed = false;
    if (!keep) {
        const std::pair<float, float> at{fx + 32, std::max(fy + fh - side - 40, fy)};
        changed = s.bubble.pos != at;
        s.bubble.pos = at;
    }
    s.bubble_place = BubbleAt{s.bubble.pos->first, s.bubble.pos->second, side};
    return changed;
}

float rounded(float v) { return static_cast<float>(std::lround(v)); }

}  // namespace

bool bubble(kavro_os::window::Context& window, EditorState& state) {
    auto& s = state.screen_ui;
    if (!s.camera_run) {
        s.bubble_rect.reset();
        s.bubble_held = false;
        if (s.bubble_texture) {
            window.free_texture(*s.bubble_texture);
            s.bubble_texture.reset();
            s.bubble_frame = 0;
        }
        return false;
    }
    take_preview(window, s);
    window.repaint_after(std::chrono::milliseconds(33));

    bool changed = place_on_source(s);
    if (!s.bubble_place) {
        const float side = clamped_side(s.bubble.size);
        const auto at =
            s.bubble.pos.value_or(std::pair<float, float>{40.0f, std::max(screen_height(s) - side - 90.0f, 40.0f)});
        s.bubble_place = BubbleAt{at.first, at.second, side};
    }

    kavro_os::window::BubbleWindow shown;
    shown.title = "Kavro camera";
    shown.x = static_cast<int>(std::lround(s.bubble_place->x));
    shown.y = static_cast<int>(std::lround(s.bubble_place->y));
    shown.side = static_cast<int>(std::lround(s.bubble_place->side));
    shown.texture = s.bubble_texture.value_or(0);
    shown.mirror = s.bubble.mirror;
    shown.shape = shape_of(s.bubble.shape);
    const auto rect = window.bubble_window(shown);
    s.bubble_rect = rect;
    s.bubble_held = rect && window.bubble_held();
    if (!rect) return changed;

    // Where the user left it becomes the bubble's place and side.
    const std::pair<float, float> at{rounded(static_cast<float>(rect->x)), rounded(static_cast<float>(rect->y))};
    if (s.bubble.pos != at) {
        s.bubble.pos = at;
        changed = true;
    }
    const float side = rounded(clamped_side(static_cast<float>(std::min(rect->width, rect->height))));
    if (std::abs(side - s.bubble.size) >= 1.0f && std::abs(rect->width - rect->height) <= 1) {
        s.bubble.size = side;
        changed = true;
    }
    return changed;
}

}  // namespace kavro_editor::editor::record_screen
