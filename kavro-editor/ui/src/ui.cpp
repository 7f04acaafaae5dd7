/*
 * Holds the state that lasts one frame and the drawing primitives the widgets are built on.
 * begin_frame() drops what the last frame gathered; begin_root() and begin_floating() then open
 * ImGui windows and hand out the Ui that the drawing calls take, and both need their matching end
 * call. Shapes go to the draw list chosen by the Ui's layer, with colours turned from
 * premultiplied to straight alpha on the way. SVG pictures are rasterised by a worker and kept as
 * textures by address and size.
 */
#include "kavro_editor/ui.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "detail/draw.h"
#include "detail/svg_worker.h"

namespace kavro_editor::ui {

// Scales alpha together with the channels, which is how a premultiplied colour fades without
// changing hue. A factor above 1 is capped per channel: 200 times 1.5 gives 255. The factor must
// not be negative.
Color Color::times(float f) const {
    auto ch = [f](std::uint8_t c) {
        return static_cast<std::uint8_t>(std::min(255.0f, std::round(static_cast<float>(c) * f)));
    };
    return {ch(r), ch(g), ch(b), ch(a)};
}

namespace a11y {

// The first node with the id wins. The pointer leads into the tree's own storage, so use it before
// the tree changes or the next frame begins.
const Node* Tree::find(std::uint32_t id) const {
    for (const auto& n : nodes_) {
        if (n.id == id) {
            return &n;
        }
    }
    return nullptr;
}

// Without a role, a node of whichever role matches; among nodes with the same label the earliest
// added is returned.
const Node* Tree::find_label(std::string_view label, std::optional<Role> role) const {
    for (const auto& n : nodes_) {
        if (n.label == label && (!role || n.role == *role)) {
            return &n;
        }
    }
    return nullptr;
}

}  // namespace a11y

Gui::Gui(kavro_os::window::Context& window) : window_(&window), worker_(std::make_unique<detail::SvgWorker>()) {}

// Defined here because unique_ptr needs the complete SvgWorker type to delete it.
Gui::~Gui() = default;

void Gui::begin_frame(kavro_os::window::Context& window) {
    window_ = &window;
    ++frame_;
    a11y_.clear();
    hovered_click_.reset();
    hovered_any_.reset();
    tip_.reset();
}

// An empty result means either "not ready yet" or "could not be made". The cache key is the
// address and size, not the SVG text, so changed content needs a new address to be seen.
std::optional<Texture> Gui::svg(std::string_view address, std::string_view svg, int size_px) {
    size_px = std::max(1, size_px);
    auto key = std::make_pair(std::string(address), size_px);
    if (const auto it = svgs_.find(key); it != svgs_.end()) {
        return it->second;
    }
    // Rasterising a few dozen icons takes milliseconds of the frame that first shows them (an editor opening):
    // the worker does it, this frame paints without them and the worker's wake brings the next frame.
    detail::SvgWorker::Result image;
    if (!worker_->request(key, svg, window_->waker(), image)) {
        return std::nullopt;
    }
    std::optional<Texture> made;
    if (image) {
        if (auto id = window_->load_texture(key.first, *image)) {
            made = Texture{*id, image->width, image->height};
        }
    }
    // A failure is stored as well, as an empty entry, so a broken picture is not rasterised again
    // every frame. The key is moved only now because load_texture() above still reads its address.
    svgs_.emplace(std::move(key), made);
    return made;
}

void Gui::prepare_svgs(std::vector<SvgDocument> documents) {
    for (auto& doc : documents) {
        // The key must be formed as in svg(), with the same lower bound on the size, or the
        // prepared picture would not be found there.
        auto key = std::make_pair(std::move(doc.address), std::max(1, doc.size_px));
        if (!svgs_.contains(key)) {
            worker_->prepare(key, doc.svg);
        }
    }
}

// Waiting creates no textures: the upload happens in the next svg() call for each picture.
void Gui::wait_for_svgs() { worker_->wait_idle(); }

namespace detail {

// The tag is hashed ahead of the data, so equal bytes of different kinds lead to different ids.
std::uint32_t mix_bytes(std::uint32_t seed, char tag, const void* data, std::size_t size) {
    seed = ImHashData(&tag, 1, seed);
    return ImHashData(data, size, seed);
}

ImU32 im_color(Color c) {
    // The toolkit blends straight alpha, our colours are premultiplied.
    if (c.a == 0) {
        return IM_COL32(0, 0, 0, 0);
    }
    // Undoes the premultiplication: (90, 30, 13) at alpha 114 becomes (201, 67, 29). The cap holds
    // a channel that is larger than its alpha at 255.
    auto straight = [&](std::uint8_t ch) {
        return static_cast<unsigned>(std::min(255.0f, std::round(static_cast<float>(ch) * 255.0f / c.a)));
    };
    return IM_COL32(straight(c.r), straight(c.g), straight(c.b), c.a);
}

ImDrawList* draw_list(const Ui& ui) {
    switch (ui.layer()) {
        case Layer::Main:
            return ImGui::GetWindowDrawList();
        case Layer::Foreground:
        case Layer::Tooltip:
            return ImGui::GetForegroundDrawList();
    }
    return ImGui::GetWindowDrawList();
}

}  // namespace detail

Ui begin_root(Gui& gui) {
    const ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::Begin("##kavro", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoNav);
    // Begin() has already read both style values, so they are popped here and do not leak into the
    // windows opened inside.
    ImGui::PopStyleVar(2);
    return Ui(gui, ImGui::GetCurrentWindow()->ID);
}

void end_root() { ImGui::End(); }

Rect content_rect() {
    const ImGuiIO& io = ImGui::GetIO();
    return {0, 0, io.DisplaySize.x, io.DisplaySize.y};
}

void fill_rect(const Ui& ui, const Rect& r, Color color, float radius) {
    if (color.a == 0) {
        return;
    }
    detail::draw_list(ui)->AddRectFilled(ImVec2(r.min_x, r.min_y), ImVec2(r.max_x, r.max_y), detail::im_color(color),
                                         radius);
}

void gradient_rect(const Ui& ui, const Rect& r, Color top_left, Color top_right, Color bottom_right,
                   Color bottom_left) {
    detail::draw_list(ui)->AddRectFilledMultiColor(ImVec2(r.min_x, r.min_y), ImVec2(r.max_x, r.max_y),
                                                   detail::im_color(top_left), detail::im_color(top_right),
                                                   detail::im_color(bottom_right), detail::im_color(bottom_left));
}

void stroke_rect(const Ui& ui, const Rect& r, Color color, float radius, float width) {
    if (color.a == 0 || width <= 0) {
        return;
    }
    // Inside the edge: the stroke's centre line is inset by half its width.
    const float h = width * 0.5f;
    // The radius shrinks by the same half width, so the outer edge keeps the asked curve: radius
    // 10 with width 2 is drawn along a line of radius 9.
    detail::draw_list(ui)->AddRect(ImVec2(r.min_x + h, r.min_y + h), ImVec2(r.max_x - h, r.max_y - h),
                                   detail::im_color(color), std::max(0.0f, radius - h), 0, width);
}

void line(const Ui& ui, float x0, float y0, float x1, float y1, Color color, float width) {
    detail::draw_list(ui)->AddLine(ImVec2(x0, y0), ImVec2(x1, y1), detail::im_color(color), width);
}

void fill_convex(const Ui& ui, std::span<const std::pair<float, float>> points, Color color) {
    // Fewer than three points enclose no area. The points must form a convex outline, in clockwise
    // order for ImGui's smoothed edges to come out right.
    if (points.size() < 3 || color.a == 0) {
        return;
    }
    std::vector<ImVec2> at;
    at.reserve(points.size());
    for (const auto& [x, y] : points) {
        at.emplace_back(x, y);
    }
    detail::draw_list(ui)->AddConvexPolyFilled(at.data(), static_cast<int>(at.size()), detail::im_color(color));
}

void image(const Ui& ui, const Texture& texture, const Rect& r, float u0, float v0, float u1, float v1, Color tint,
           float radius) {
    auto* id = reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture.id));
    auto* dl = detail::draw_list(ui);
    if (radius > 0) {
        dl->AddImageRounded(id, ImVec2(r.min_x, r.min_y), ImVec2(r.max_x, r.max_y), ImVec2(u0, v0), ImVec2(u1, v1),
                            detail::im_color(tint), radius);
    } else {
        dl->AddImage(id, ImVec2(r.min_x, r.min_y), ImVec2(r.max_x, r.max_y), ImVec2(u0, v0), ImVec2(u1, v1),
                     detail::im_color(tint));
    }
}

void shadow(const Ui& ui, const Rect& r, Color color, float radius, float dx, float dy, float blur) {
    if (color.a == 0) {
        return;
    }
    // A few widening layers of falling strength stand in for a blur.
    constexpr int LAYERS = 6;
    // Widest and faintest first. With a blur of 12 the layers grow by 6, 5, 4, 3, 2 and 1 points
    // while their strength climbs from about 0.03 to 0.175 of the colour; where they overlap, the
    // strengths build up towards the middle.
    for (int i = LAYERS; i >= 1; --i) {
        const float grow = blur * 0.5f * static_cast<float>(i) / LAYERS;
        const Rect layer{r.min_x + dx - grow, r.min_y + dy - grow, r.max_x + dx + grow, r.max_y + dy + grow};
        fill_rect(ui, layer, color.times(0.35f / LAYERS * static_cast<float>(LAYERS - i + 1) / 2.0f), radius + grow);
    }
}

void push_clip(const Ui& ui, const Rect& r) {
    // The new clip is intersected with the current one, so it can only narrow it. pop_clip() needs
    // a Ui of the same layer, or it would pop another draw list's clip.
    detail::draw_list(ui)->PushClipRect(ImVec2(r.min_x, r.min_y), ImVec2(r.max_x, r.max_y), true);
}

void pop_clip(const Ui& ui) { detail::draw_list(ui)->PopClipRect(); }

// Among clickable areas the last one noted wins. A hover-only area inside the one already noted is
// ignored, so the text of a disabled button does not replace the button. The half point keeps the
// far corner off the edge, letting an area of equal size count as inside.
void Gui::note_hovered(const Rect& rect, bool clickable) {
    if (clickable) {
        hovered_click_ = rect;
        return;
    }
    const bool inside_noted = hovered_any_ && hovered_any_->contains(rect.min_x, rect.min_y) &&
                              hovered_any_->contains(rect.max_x - 0.5f, rect.max_y - 0.5f);
    if (!inside_noted) hovered_any_ = rect;
}

Ui begin_floating(Gui& gui, std::string_view id_word, const Rect& rect, Pointer pointer) {
    const std::string name = "##float-" + std::string(id_word);
    ImGui::SetNextWindowPos(ImVec2(rect.min_x, rect.min_y));
    // ImGui reads a size of 0 as "fit the content", so an empty rectangle is held at one point.
    ImGui::SetNextWindowSize(ImVec2(std::max(1.0f, rect.width()), std::max(1.0f, rect.height())));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::Begin(name.c_str(), nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoNav |
                     ImGuiWindowFlags_NoFocusOnAppearing |
                     (pointer == Pointer::PassesThrough ? ImGuiWindowFlags_NoInputs : 0));
    ImGui::PopStyleVar(2);
    // Floating areas stack in the order they are drawn each frame.
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    return Ui(gui, ImGui::GetCurrentWindow()->ID);
}

void end_floating() { ImGui::End(); }

}  // namespace kavro_editor::ui
