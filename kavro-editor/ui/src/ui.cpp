#include "kavro_editor/ui.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>

#include "detail/draw.h"
#include "detail/svg_worker.h"

namespace kavro_editor::ui {

Color Color::times(float f) const {
    auto ch = [f](std::uint8_t c) {
        return static_cast<std::uint8_t>(std::min(255.0f, std::round(static_cast<float>(c) * f)));
    };
    return {ch(r), ch(g), ch(b), ch(a)};
}

namespace a11y {

const Node* Tree::find(std::uint32_t id) const {
    for (const auto& n : nodes_) {
        if (n.id == id) {
            return &n;
        }
    }
    return nullptr;
}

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

Gui::~Gui() = default;

void Gui::begin_frame(kavro_os::window::Context& window) {
    window_ = &window;
    ++frame_;
    a11y_.clear();
    hovered_click_.reset();
    hovered_any_.reset();
    tip_.reset();
}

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
    svgs_.emplace(std::move(key), made);
    return made;
}

void Gui::prepare_svgs(std::vector<SvgDocument> documents) {
    for (auto& doc : documents) {
        auto key = std::make_pair(std::move(doc.address), std::max(1, doc.size_px));
        if (!svgs_.contains(key)) {
            worker_->prepare(key, doc.svg);
        }
    }
}

void Gui::wait_for_svgs() { worker_->wait_idle(); }

namespace detail {

std::uint32_t mix_bytes(std::uint32_t seed, char tag, const void* data, std::size_t size) {
    seed = ImHashData(&tag, 1, seed);
    return ImHashData(data, size, seed);
}

ImU32 im_color(Color c) {
    // The toolkit blends straight alpha, our colours are premultiplied.
    if (c.a == 0) {
        return IM_COL32(0, 0, 0, 0);
    }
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
    detail::draw_list(ui)->AddRect(ImVec2(r.min_x + h, r.min_y + h), ImVec2(r.max_x - h, r.max_y - h),
                                   detail::im_color(color), std::max(0.0f, radius - h), 0, width);
}

void line(const Ui& ui, float x0, float y0, float x1, float y1, Color color, float width) {
    detail::draw_list(ui)->AddLine(ImVec2(x0, y0), ImVec2(x1, y1), detail::im_color(color), width);
}

void fill_convex(const Ui& ui, std::span<const std::pair<float, float>> points, Color color) {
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
    for (int i = LAYERS; i >= 1; --i) {
        const float grow = blur * 0.5f * static_cast<float>(i) / LAYERS;
        const Rect layer{r.min_x + dx - grow, r.min_y + dy - grow, r.max_x + dx + grow, r.max_y + dy + grow};
        fill_rect(ui, layer, color.times(0.35f / LAYERS * static_cast<float>(LAYERS - i + 1) / 2.0f), radius + grow);
    }
}

void push_clip(const Ui& ui, const Rect& r) {
    detail::draw_list(ui)->PushClipRect(ImVec2(r.min_x, r.min_y), ImVec2(r.max_x, r.max_y), true);
}

void pop_clip(const Ui& ui) { detail::draw_list(ui)->PopClipRect(); }

Ui begin_floating(Gui& gui, std::string_view id_word, const Rect& rect, Pointer pointer) {
    const std::string name = "##float-" + std::string(id_word);
    ImGui::SetNextWindowPos(ImVec2(rect.min_x, rect.min_y));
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

namespace {

// What a following scroll area remembers between frames, in its window's storage: the offset it ended the last
// frame at, and whether that offset was the end of its content.
constexpr std::string_view FOLLOW_Y = "##follow-y";
constexpr std::string_view FOLLOW_END = "##follow-end";
constexpr float AT_END_SLACK = 1.0f;  // points short of the end that still count as the end

ImGuiID storage_key(const ImGuiWindow* w, std::string_view key) { return ImHashStr(key.data(), key.size(), w->ID); }

}  // namespace

Scroll begin_scroll(const Ui& parent, std::string_view salt, const Rect& rect, Follow follow) {
    ImGui::SetCursorScreenPos(ImVec2(rect.min_x, rect.min_y));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleColor(ImGuiCol_ChildBg, IM_COL32(0, 0, 0, 0));
    ImGui::BeginChild(parent.id_of(salt), ImVec2(rect.width(), rect.height()), false, ImGuiWindowFlags_NoBackground);
    ImGui::PopStyleColor();
    ImGui::PopStyleVar();
    ImGuiWindow* w = ImGui::GetCurrentWindow();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    Scroll out{Ui(parent.gui(), w->ID, parent.layer()), at.x, at.y,
               Rect{w->InnerRect.Min.x, w->InnerRect.Min.y, w->InnerRect.Max.x, w->InnerRect.Max.y}, follow};
    if (follow == Follow::End) {
        ImGuiStorage& kept = w->StateStorage;
        const ImGuiID end_key = storage_key(w, FOLLOW_END);
        const float last_y = kept.GetFloat(storage_key(w, FOLLOW_Y), -1.0f);
        // The area stays at the end while its offset is the one it ended the last frame at; once something else
        // moved it (the wheel, the scroll bar, a shorter content), where it is now decides.
        if (last_y >= 0 && std::abs(w->Scroll.y - last_y) < AT_END_SLACK) {
            out.at_end = kept.GetInt(end_key, 1) != 0;
        } else {
            out.at_end = w->Scroll.y >= w->ScrollMax.y - AT_END_SLACK;
        }
    }
    return out;
}

void end_scroll(float content_height) {
    ImGui::Dummy(ImVec2(1.0f, std::max(0.0f, content_height)));
    ImGui::EndChild();
}

void end_scroll(const Scroll& scroll, float content_height) {
    if (scroll.follow != Follow::End) {
        end_scroll(content_height);
        return;
    }
    ImGui::Dummy(ImVec2(1.0f, std::max(0.0f, content_height)));
    ImGuiWindow* w = ImGui::GetCurrentWindow();
    // The end as the toolkit will hold the offset next frame: the content drawn, less the window's height.
    const float content = std::floor(std::max(w->DC.CursorMaxPos.y, w->DC.IdealMaxPos.y) - w->DC.CursorStartPos.y);
    const float end = std::max(0.0f, content - w->InnerRect.GetHeight());
    float next_y = w->Scroll.y;
    bool at_end = scroll.at_end;
    // The toolkit holds offsets at whole points.
    if (w->ScrollTarget.y != FLT_MAX) {
        // An offset asked for in this frame wins; it is the end when it reaches it.
        next_y = std::floor(std::clamp(w->ScrollTarget.y, 0.0f, end));
        at_end = next_y >= end - AT_END_SLACK;
    } else if (at_end && w->Scroll.y < end - AT_END_SLACK) {
        ImGui::SetScrollY(end);
        next_y = std::floor(end);
        scroll.ui.gui().window().repaint_after(std::chrono::milliseconds(0));
    }
    w->StateStorage.SetFloat(storage_key(w, FOLLOW_Y), next_y);
    w->StateStorage.SetInt(storage_key(w, FOLLOW_END), at_end ? 1 : 0);
    ImGui::EndChild();
}

void set_scroll(float y) { ImGui::SetScrollY(std::max(0.0f, y)); }

double clock() { return ImGui::GetTime(); }

Scroll begin_hscroll(const Ui& parent, std::string_view salt, const Rect& rect) {
    ImGui::SetCursorScreenPos(ImVec2(rect.min_x, rect.min_y));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_ScrollbarSize, 12.0f);
    ImGui::PushStyleColor(ImGuiCol_ChildBg, IM_COL32(0, 0, 0, 0));
    ImGui::BeginChild(parent.id_of(salt), ImVec2(rect.width(), rect.height()), false,
                      ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_HorizontalScrollbar);
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(2);
    ImGuiWindow* w = ImGui::GetCurrentWindow();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    return Scroll{Ui(parent.gui(), w->ID, parent.layer()), at.x, at.y,
                  Rect{w->InnerRect.Min.x, w->InnerRect.Min.y, w->InnerRect.Max.x, w->InnerRect.Max.y}};
}

void end_hscroll(float content_width, float content_height) {
    // The content's size is measured from the area's start: the widgets drawn in it may have moved the cursor on.
    ImGui::SetCursorScreenPos(ImGui::GetCurrentWindow()->DC.CursorStartPos);
    ImGui::Dummy(ImVec2(std::max(1.0f, content_width), std::max(0.0f, content_height)));
    ImGui::EndChild();
}

Rect visible_rect() {
    const ImGuiWindow* w = ImGui::GetCurrentWindow();
    return {w->InnerRect.Min.x, w->InnerRect.Min.y, w->InnerRect.Max.x, w->InnerRect.Max.y};
}

std::optional<std::pair<float, float>> pointer() {
    const ImVec2 p = ImGui::GetIO().MousePos;
    if (!ImGui::IsMousePosValid(&p)) {
        return std::nullopt;
    }
    return std::make_pair(p.x, p.y);
}

bool pointer_pressed() { return ImGui::IsMouseClicked(ImGuiMouseButton_Left); }

bool pointer_changed() {
    for (int b = 0; b < 3; ++b) {
        if (ImGui::IsMouseClicked(b) || ImGui::IsMouseReleased(b)) {
            return true;
        }
    }
    return false;
}

namespace {
// The toolkit frame in which a text field last asked for the keyboard (UI thread only). The toolkit moves the
// focus in the next frame and reports the field as typing one frame later still; a key in between would reach
// the screen's commands (Backspace deleting the picked clip).
thread_local int asked_in = -10;
thread_local std::uint64_t asked_of = 0;  // the `context_serial` of the context that frame count belongs to

// A context's serial rides on a hook of its own, which ends with the context: a context made at the same address
// later has no such hook and gets a new serial. The hook itself does nothing.
constexpr ImGuiID SERIAL_OWNER = 0x4b53524cu;
void serial_hook(ImGuiContext*, ImGuiContextHook*) {}
std::atomic<std::uint64_t> last_serial{0};
}  // namespace

std::uint64_t context_serial() {
    ImGuiContext& g = *ImGui::GetCurrentContext();
    for (const ImGuiContextHook& hook : g.Hooks) {
        if (hook.Owner == SERIAL_OWNER && hook.Callback == serial_hook) {
            return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(hook.UserData));
        }
    }
    const std::uint64_t serial = ++last_serial;
    ImGuiContextHook hook;
    hook.Type = ImGuiContextHookType_Shutdown;
    hook.Owner = SERIAL_OWNER;
    hook.Callback = serial_hook;
    hook.UserData = reinterpret_cast<void*>(static_cast<std::uintptr_t>(serial));
    ImGui::AddContextHook(&g, &hook);
    return serial;
}

bool keyboard_taken() {
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    const bool typing_now = g.ActiveId != 0 && g.InputTextState.ID == g.ActiveId;
    const int now = ImGui::GetFrameCount();
    const bool asked = asked_of == context_serial() && asked_in >= now - 1 && asked_in <= now;
    return ImGui::GetIO().WantTextInput || typing_now || asked;
}

bool typing_into_field() {
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    return ImGui::GetIO().WantTextInput || (g.ActiveId != 0 && g.InputTextState.ID == g.ActiveId);
}

void keyboard_asked() {
    asked_in = ImGui::GetFrameCount();
    asked_of = context_serial();
}

namespace {
constexpr float TOOLTIP_PT = 12.0f;

// Where a tip of `size` goes by `control`: under it with a gap, above it when the window has no room below, moved
// sideways to stay inside the window; none when it fits on neither side.
std::optional<ImVec2> tip_place(const Rect& control, ImVec2 size) {
    constexpr float GAP = 6;
    constexpr float MARGIN = 4;
    const ImVec2 window = ImGui::GetIO().DisplaySize;
    const float x = std::max(MARGIN, std::min(control.min_x, window.x - MARGIN - size.x));
    if (control.max_y + GAP + size.y <= window.y - MARGIN) return ImVec2(x, control.max_y + GAP);
    if (control.min_y - GAP - size.y >= MARGIN) return ImVec2(x, control.min_y - GAP - size.y);
    return std::nullopt;
}

// Whether an area is most of the window (a backdrop that takes clicks), which no tip is placed by.
bool window_sized(const Rect& r) {
    const ImVec2 window = ImGui::GetIO().DisplaySize;
    return r.width() > window.x * 0.6f && r.height() > window.y * 0.6f;
}

void tooltip_text(const Ui& ui, std::optional<Rect> control, std::string_view text) {
    // The font atlas is baked at twice the interface's text size for sharp letters: the hover text is drawn at
    // the interface's own 12 pt, not over the controls at the atlas's size.
    // Long texts (a switch's description) wrap at about 32 characters' width instead of running off the window.
    const float base = ImGui::GetCurrentContext()->FontBaseSize;
    const float px = TOOLTIP_PT * ImGui::GetIO().FontGlobalScale;
    const float wrap = px * 18.0f;
    const ImVec2 pad = ImGui::GetStyle().WindowPadding;
    const ImVec2 inner = ImGui::GetFont()->CalcTextSizeA(px, FLT_MAX, wrap, text.data(), text.data() + text.size());
    const ImVec2 size(inner.x + pad.x * 2, inner.y + pad.y * 2);
    // Next to the control it explains rather than at the pointer, which stands on the control.
    const auto place = control ? tip_place(*control, size) : std::nullopt;
    if (place) ImGui::SetNextWindowPos(*place, ImGuiCond_Always);
    // One tooltip a frame: a later, more specific one (a button's with its key and the step it undoes) replaces
    // the one drawn before it instead of stacking under it.
    ImGui::BeginTooltipEx(ImGuiTooltipFlags_OverridePreviousTooltip, ImGuiWindowFlags_None);
    if (base > 0) ImGui::SetWindowFontScale(TOOLTIP_PT / base);
    const ImVec2 at = ImGui::GetWindowPos();
    ui.gui().set_tip({std::string(text), Rect::xywh(at.x, at.y, size.x, size.y), control.value_or(Rect{})});
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + wrap);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
}

}  // namespace

void tooltip(const Ui& ui, std::string_view text) {
    std::optional<Rect> control = ui.gui().hovered_control();
    if (control && window_sized(*control)) control.reset();
    // A toolkit field draws itself: its own rectangle when it is under the pointer and not part of the control.
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem)) {
        const ImVec2 a = ImGui::GetItemRectMin();
        const ImVec2 b = ImGui::GetItemRectMax();
        const Rect item{a.x, a.y, b.x, b.y};
        const bool inside = control && control->contains(item.min_x, item.min_y) &&
                            control->contains(item.max_x - 0.5f, item.max_y - 0.5f);
        if (!inside && !window_sized(item)) control = item;
    }
    tooltip_text(ui, control, text);
}

void tooltip_below(const Ui& ui, const Rect& rect, std::string_view text) { tooltip_text(ui, rect, text); }

void pointing_hand() { ImGui::SetMouseCursor(ImGuiMouseCursor_Hand); }

}  // namespace kavro_editor::ui
