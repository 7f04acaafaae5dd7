// The text fields: one line and many, their keyboard, and the emoji they hold as stand-ins while edited.
#include "kavro_editor/widgets.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>
#include <unordered_map>

#include "detail/draw.h"
#include "detail/fonts.h"
#include "detail/interact.h"
#include "detail/stand_ins.h"
#include "kavro_editor/emoji.h"
#include "kavro_editor/field_focus.h"
#include "kavro_editor/soft_wrap.h"
#include "kavro_os/key_queue.h"

namespace kavro_editor::widgets {

using detail::next_char;

namespace {
// The toolkit's text field in `font` and `color` on no fill, `pad_y` points inside its top and bottom, under the
// id `id`; the toolkit's style is restored when it ends.
class FieldStyle {
  public:
    FieldStyle(std::uint32_t id, const FontId& font, Color color, float pad_y) {
        ImFont* f = fonts::detail::font_for(font);
        ImGui::PushID(static_cast<int>(id));
        ImGui::PushFont(f);
        ImGui::SetWindowFontScale(font.size / f->FontSize);
        ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(ui::detail::im_color(color)));
        ImGui::PushStyleColor(ImGuiCol_FrameBg, IM_COL32(0, 0, 0, 0));
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(0, pad_y));
    }
    FieldStyle(const FieldStyle&) = delete;
    FieldStyle& operator=(const FieldStyle&) = delete;
    ~FieldStyle() {
        ImGui::PopStyleVar();
        ImGui::PopStyleColor(2);
        ImGui::SetWindowFontScale(1.0f);
        ImGui::PopFont();
        ImGui::PopID();
    }
};

// The text a field edits: the caller's own, or, while it holds characters outside the Basic Multilingual Plane,
// a copy with their stand-ins (one table of them, on the UI thread).
struct Bound {
    Bound(std::uint32_t field, std::string& caller) : id(field) {
        if (detail::has_wide(caller) || ins().keeps(id)) {
            standing = true;
            text = ins().shown(id, caller);
        } else {
            text = std::move(caller);
        }
    }
    // Gives the edited text back to the caller; a field no longer edited lets its stand-ins go.
    void back(std::string& caller, bool active) {
        // Writing a field's text back can count bytes the toolkit never wrote: nothing after a zero byte is text.
        if (const auto zero = text.find('\0'); zero != std::string::npos) text.resize(zero);
        if (!standing) {
            caller = std::move(text);
            return;
        }
        caller = ins().text(id, text);
        if (!active) ins().forget(id);
    }
    static detail::StandIns& ins() {
        static detail::StandIns table;
        return table;
    }
    std::uint32_t id;
    bool standing = false;
    std::string text;
};

// The field being edited in the last frame: typed characters the toolkit cannot hold become its stand-ins.
struct Editing {
    std::uint32_t id = 0;
    int frame = -10;
};
Editing& editing() {
    static Editing now;
    return now;
}
// Typed text holding such characters, as stand-ins, waiting for the field to put it in at its caret (the toolkit
// drops private-use characters typed through its input queue).
struct Waiting {
    std::uint32_t id = 0;
    std::string text;
};
Waiting& waiting() {
    static Waiting now;
    return now;
}
void note_editing(std::uint32_t id) {
    static const bool filtered = [] {
        kavro_os::window::set_typed_text_filter([](std::string_view typed) {
            const Editing& e = editing();
            if (!detail::has_wide(typed) || e.frame < ImGui::GetFrameCount() - 1) return std::string(typed);
            Waiting& w = waiting();
            if (w.id != e.id) w = {e.id, {}};
            w.text += Bound::ins().shown(e.id, typed);
            return std::string();
        });
        return true;
    }();
    (void)filtered;
    editing() = {id, ImGui::GetFrameCount()};
}

int grow_string(ImGuiInputTextCallbackData* data);

// The storage key, salted with a field's id, of its request to take the keyboard back.
constexpr ImGuiID BACK_KEY = 0x3B6E09D1u;

int text_hash(const std::string& text) { return static_cast<int>(ImHashStr(text.c_str(), text.size())); }

// Makes the field `item`, drawn next, hold the keyboard again. With its text as it was (`same_text`) and the
// toolkit's editing state still its own, it is made the active field directly, so the toolkit keeps its caret and
// selection (focusing it would select the whole text, and typing would replace it); else it is focused anew.
void take_keyboard_back(const Ui& ui, ImGuiID item, bool same_text) {
    ImGuiContext& g = *GImGui;
    if (!same_text || g.InputTextState.ID != item || g.ActiveId != 0) {
        ImGui::SetKeyboardFocusHere();
        ui.gui().window().repaint_after(std::chrono::milliseconds(0));
        return;
    }
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    ImGui::SetActiveID(item, window);
    ImGui::SetFocusID(item, window);
    ImGui::FocusWindow(window);
    // What the toolkit claims for a one-line field it makes active itself.
    g.ActiveIdUsingNavDirMask |= (1u << ImGuiDir_Left) | (1u << ImGuiDir_Right);
    g.ActiveIdUsingNavInputMask |= (1u << ImGuiNavInput_Cancel);
    g.ActiveIdUsingKeyInputMask |= (ImU64{1} << ImGuiKey_Home) | (ImU64{1} << ImGuiKey_End);
    g.InputTextState.CursorAnimReset();
    ui::keyboard_asked();
}

// What a field's toolkit callback needs: the string it grows and the field.
struct FieldText {
    std::string* text;
    std::uint32_t id;
};

// Grows the field's string, and puts waiting typed text in at the caret, over the selection.
int grow_and_put(ImGuiInputTextCallbackData* data) {
    auto* field = static_cast<FieldText*>(data->UserData);
    if (data->EventFlag == ImGuiInputTextFlags_CallbackAlways) {
        Waiting& w = waiting();
        if (w.id == field->id && !w.text.empty()) {
            if (data->HasSelection()) {
                const int from = std::min(data->SelectionStart, data->SelectionEnd);
                data->DeleteChars(from, std::abs(data->SelectionEnd - data->SelectionStart));
                data->CursorPos = from;
            }
            data->InsertChars(data->CursorPos, w.text.c_str());
            data->SelectionStart = data->SelectionEnd = data->CursorPos;
            w.text.clear();
        }
        return 0;
    }
    data->UserData = field->text;
    const int r = grow_string(data);
    data->UserData = field;
    return r;
}

// While a field is edited, its emoji are stand-ins the toolkit draws as blank room: each is drawn over its room as
// its picture, where the toolkit placed it (its own font, padding and scroll).
void draw_stand_ins(const Ui& ui, const FontId& font, const Rect& rect, const Bound& bound) {
    const ImGuiInputTextState* typing = ImGui::GetInputTextState(ImGui::GetItemID());
    if (typing == nullptr || !emoji::has_painter()) return;
    const std::string_view shown(bound.text.c_str());
    ImFont* f = ImGui::GetFont();
    const float size = ImGui::GetFontSize();
    const ImVec2 item = ImGui::GetItemRectMin();
    const ImVec2 origin(item.x + ImGui::GetStyle().FramePadding.x, item.y + ImGui::GetStyle().FramePadding.y);
    const float left = origin.x - typing->ScrollX;
    const float room = detail::STAND_IN_ROOM * size;
    const float s = std::min(emoji::side(font), room);
    const float mid = origin.y + size / 2;
    ui::push_clip(ui, rect);
    for (std::size_t i = 0; i < shown.size();) {
        unsigned c = 0;
        const std::size_t at = i;
        i += static_cast<std::size_t>(std::max(1, next_char(shown, i, &c)));
        if (c > detail::LAST_STAND_IN || detail::LAST_STAND_IN - c >= detail::ROOMY_STAND_INS) continue;
        const std::string wide = Bound::ins().wide_of(bound.id, c);
        if (wide.empty()) continue;
        const float x = left + f->CalcTextSizeA(size, FLT_MAX, 0, shown.data(), shown.data() + at).x;
        if (x + room < rect.min_x || x > rect.max_x) continue;
        if (const auto texture = emoji::picture(ui, wide, s)) {
            const float x0 = x + (room - s) / 2;
            ui::image(ui, *texture, {x0, mid - s / 2, x0 + s, mid + s / 2}, 0, 0, 1, 1, ui::WHITE);
        }
    }
    ui::pop_clip(ui);
}

int grow_string(ImGuiInputTextCallbackData* data) {
    if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
        auto* str = static_cast<std::string*>(data->UserData);
        str->resize(static_cast<std::size_t>(data->BufTextLen));
        data->Buf = str->data();
    }
    return 0;
}
// What a wrapping editor keeps between frames: the text as shown, the width it was wrapped at, and the text as
// shown when the editor last took the focus (the toolkit puts that back when Escape cancels the edit).
struct AreaWrapping {
    soft_wrap::Wrapped now;
    soft_wrap::Wrapped at_start;
    float width = -1;
};
std::unordered_map<std::uint32_t, AreaWrapping>& wrappings() {
    static std::unordered_map<std::uint32_t, AreaWrapping> table;
    return table;
}

// A multi-line editor's callback data: the string it grows; whether its Enter leaves, and whether Enter without
// Shift came this frame; and for one that wraps, its wrapping, width and font.
struct AreaCall {
    std::string* text;
    bool leaves = false;
    bool entered = false;
    AreaWrapping* wrapping = nullptr;
    float width = 0;
    const soft_wrap::Measure* measure = nullptr;
};

// Wraps the toolkit's text anew after an edit or when the editor's width changed, in place (the same length, so
// the toolkit's caret stays where it was).
void rewrap_in_place(ImGuiInputTextCallbackData* data, const AreaCall& call) {
    AreaWrapping& w = *call.wrapping;
    const std::string_view buf(data->Buf, static_cast<std::size_t>(data->BufTextLen));
    if (buf != w.now.shown) {
        soft_wrap::take_edit(w.now, buf, call.width, *call.measure);
    } else if (w.width != call.width) {
        w.now = soft_wrap::wrap(soft_wrap::true_text(w.now.shown, w.now.soft), call.width, *call.measure);
    }
    w.width = call.width;
    if (buf != w.now.shown) {
        std::copy(w.now.shown.begin(), w.now.shown.end(), data->Buf);
        data->BufDirty = true;
    }
}

int area_callback(ImGuiInputTextCallbackData* data) {
    auto* call = static_cast<AreaCall*>(data->UserData);
    if (data->EventFlag == ImGuiInputTextFlags_CallbackCharFilter) {
        if (!call->leaves || data->EventChar != '\n' || ImGui::GetIO().KeyShift) return 0;
        call->entered = true;
        return 1;  // Enter without Shift starts no line
    }
    if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
        data->UserData = call->text;
        grow_string(data);
        data->UserData = call;
        return 0;
    }
    if (call->wrapping != nullptr) rewrap_in_place(data, *call);
    return 0;
}

// A field that was not drawn in the last frame lost the toolkit's focus without saying so: shown again, it is
// drawn for the first time once more.
void mark_field_drawn(ImGuiStorage* storage, std::uint32_t id, ImGuiID focused_key, ImGuiID back_key) {
    const ImGuiID drawn_key = id ^ 0x0D1A3F7Bu;
    if (storage->GetInt(drawn_key, -2) != ImGui::GetFrameCount() - 1) {
        storage->SetBool(focused_key, false);
        storage->SetBool(back_key, false);
    }
    storage->SetInt(drawn_key, ImGui::GetFrameCount());
}

// The keyboard asked for a field drawn for the first time, while no other item is being used.
void focus_field_once(const Ui& ui, ImGuiStorage* storage, ImGuiID focused_key) {
    if (storage->GetBool(focused_key, false) || ImGui::IsAnyItemActive()) return;
    ImGui::SetKeyboardFocusHere();
    ui::keyboard_asked();
    storage->SetBool(focused_key, true);
    // The focus moves in the next frame; without asking for it now, an idle window draws that frame only
    // when the first key arrives, and that key is lost.
    ui.gui().window().repaint_after(std::chrono::milliseconds(0));
}

// What the field just drawn did in this frame.
Edit field_outcome() {
    Edit out;
    out.focused = ImGui::IsItemActive();
    out.lost_focus = ImGui::IsItemDeactivated();
    out.escaped = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false);
    out.entered = out.lost_focus && (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
                                     ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false));
    return out;
}
}  // namespace

Edit text_edit(const Ui& ui, const Rect& rect, std::uint32_t id, std::string& text, const FontId& font, Color color,
               std::string_view label, bool take_focus, bool secret, std::optional<FieldHint> hint) {
    ImGuiStorage* storage = ImGui::GetStateStorage();
    const ImGuiID focused_key = id ^ 0x5F0C05EDu;
    const ImGuiID back_key = id ^ BACK_KEY;
    mark_field_drawn(storage, id, focused_key, back_key);
    std::optional<FieldStyle> style(std::in_place, id, font, color, std::max(0.0f, (rect.height() - font.size) / 2));
    ImGui::SetCursorScreenPos(ImVec2(rect.min_x, rect.min_y));
    ImGui::SetNextItemWidth(rect.width());
    if (take_focus) focus_field_once(ui, storage, focused_key);
    // A click selects the whole text, so that typing replaces it; the toolkit's password mode refuses to copy or
    // cut a secret however much of it is selected.
    const ImGuiInputTextFlags flags = ImGuiInputTextFlags_CallbackResize | ImGuiInputTextFlags_AutoSelectAll |
                                      (secret ? ImGuiInputTextFlags_Password : 0);
    const std::string hint_text(hint ? hint->text : std::string_view{});
    if (hint) {
        ImGui::PushStyleColor(ImGuiCol_TextDisabled, ImGui::ColorConvertU32ToFloat4(ui::detail::im_color(hint->color)));
    }
    // A field not being edited whose text holds emoji shows them as pictures: the toolkit, which has no glyph for
    // them, draws its text unseen and the kit draws the text over it (while editing, the toolkit's own drawing).
    const bool kit_draws = !secret && detail::with_pictures(text) && ImGui::GetActiveID() != ImGui::GetID("##edit");
    if (kit_draws) ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(0, 0, 0, 0));
    Bound bound(id, text);
    FieldText field{&bound.text, id};
    const ImGuiID text_key = id ^ 0x71C2A845u;
    if (storage->GetBool(back_key, false)) {
        storage->SetBool(back_key, false);
        take_keyboard_back(ui, ImGui::GetID("##edit"), storage->GetInt(text_key, 0) == text_hash(bound.text));
    }
    ImGui::InputTextWithHint("##edit", hint_text.c_str(), bound.text.data(), bound.text.capacity() + 1,
                             flags | ImGuiInputTextFlags_CallbackAlways, grow_and_put, &field);
    if (ImGui::IsItemActive()) {
        note_editing(id);
        if (!secret && bound.standing) draw_stand_ins(ui, font, rect, bound);
        storage->SetInt(text_key, text_hash(bound.text));
    }
    bound.back(text, ImGui::IsItemActive());
    if (kit_draws) {
        ImGui::PopStyleColor();
        ui::push_clip(ui, rect);
        detail::paint_text(ui, font, rect.min_x, rect.min_y + std::max(0.0f, (rect.height() - font.size) / 2), color,
                           text, 0);
        ui::pop_clip(ui);
    }
    if (hint) {
        ImGui::PopStyleColor();
    }
    const Edit out = field_outcome();
    style.reset();
    if (out.lost_focus) {
        storage->SetBool(focused_key, false);
    }
    ui.gui().a11y().add({id, ui::a11y::Role::TextField, std::string(label), rect, true, std::nullopt});
    return out;
}

// The storage key of the frame in which the program last gave the keyboard to the field drawn next.
constexpr ImGuiID GIVEN_KEY = 0x5C2F8A13u;

void focus_next_field(const Ui& ui) {
    ImGui::SetKeyboardFocusHere();
    ImGui::GetStateStorage()->SetInt(GIVEN_KEY, ImGui::GetFrameCount());
    ui::keyboard_asked();
    ui.gui().window().repaint_after(std::chrono::milliseconds(0));
}

void give_keyboard_back(const Ui& ui, std::uint32_t id) {
    ImGui::GetStateStorage()->SetBool(id ^ BACK_KEY, true);
    ui::keyboard_asked();
    ui.gui().window().repaint_after(std::chrono::milliseconds(0));
}

namespace {

// Lines longer than this in a text area are drawn by the kit (a line of the composer rarely passes a few hundred).
constexpr std::size_t LONG_LINE_BYTES = 4096;

bool has_long_line(std::string_view text) {
    if (text.size() <= LONG_LINE_BYTES) return false;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t nl = text.find('\n', start);
        const std::size_t end = nl == std::string_view::npos ? text.size() : nl;
        if (end - start > LONG_LINE_BYTES) return true;
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    return false;
}

// The caret's place: its line and its character in that line, counted as the toolkit counts (UTF-16 units),
// from the toolkit's own wide copy of the text.
std::optional<std::pair<std::size_t, std::size_t>> caret_place(const ImGuiInputTextState* editing) {
    if (editing == nullptr) return std::nullopt;
    const ImWchar* wide = editing->TextW.Data;
    const auto cursor = static_cast<std::size_t>(std::clamp(editing->Stb.cursor, 0, editing->CurLenW));
    const auto line = static_cast<std::size_t>(std::count(wide, wide + cursor, ImWchar('\n')));
    const ImWchar* line_start = wide + cursor;
    while (line_start > wide && line_start[-1] != '\n') --line_start;
    return std::pair{line, static_cast<std::size_t>(wide + cursor - line_start)};
}

// One line [start, end) of a text area drawn at `x` (scrolled), from the first character that reaches the area's
// left to the last that starts before its right, with the caret before character `caret_column` when
// `caret_here`.
template <class Advance>
void paint_line_in_view(const Ui& ui, const FontId& font, Color color, const Rect& rect, std::string_view text,
                        std::size_t start, std::size_t end, float x, float y, bool caret_here, std::size_t caret_column,
                        const Advance& advance) {
    std::size_t first = start;
    std::size_t column = 0;
    std::optional<float> caret_x;
    // Characters wholly left of the area are passed over, measuring only.
    while (first < end) {
        if (caret_here && column == caret_column) caret_x = x;
        unsigned c = 0;
        const int n = std::max(1, next_char(text, first, &c));
        const float w = advance(c);
        if (x + w >= rect.min_x) break;
        x += w;
        first += static_cast<std::size_t>(n);
        ++column;
    }
    std::size_t last = first;
    float right = x;
    while (last < end && right <= rect.max_x) {
        if (caret_here && column == caret_column) caret_x = right;
        unsigned c = 0;
        const int n = std::max(1, next_char(text, last, &c));
        right += advance(c);
        last += static_cast<std::size_t>(n);
        ++column;
    }
    if (caret_here && !caret_x && column == caret_column) caret_x = right;
    detail::paint_text(ui, font, x, y, color, text.substr(first, last - first), 0);
    if (caret_x) {
        ui::fill_rect(ui, Rect{*caret_x, y, *caret_x + 1, y + font.size}, color, 0);
    }
}

// Draws the lines of the text area just drawn by the toolkit (item `item`) that lie in view, each only from the
// first character that reaches the area's left to the last that starts before its right, where the toolkit
// would have drawn them (its scroll across while editing, its frame's scroll down); and the caret while editing.
void paint_area_in_view(const Ui& ui, const FontId& font, Color color, const Rect& rect, ImGuiID item,
                        std::string_view text) {
    ImGuiWindow* parent = ImGui::GetCurrentWindow();
    const ImGuiWindow* frame = ImGui::FindWindowByName(fmt::format("{}/{:08X}", parent->Name, item).c_str());
    const ImGuiInputTextState* editing = ImGui::GetActiveID() == item ? ImGui::GetInputTextState(item) : nullptr;
    const float scroll_x = editing != nullptr ? editing->ScrollX : 0.0f;
    const float scroll_y = frame != nullptr ? frame->Scroll.y : 0.0f;
    ImFont* f = fonts::detail::font_for(font);
    const float scale = font.size / f->FontSize;
    const auto advance = [&](unsigned c) {
        return f->GetCharAdvance(static_cast<ImWchar>(c <= 0xFFFF ? c : 0xFFFD)) * scale;
    };
    const auto caret = caret_place(editing);
    ui::push_clip(ui, rect);
    float y = rect.min_y - scroll_y;
    std::size_t line = 0;
    for (std::size_t start = 0; start <= text.size() && y < rect.max_y; ++line, y += font.size) {
        const std::size_t nl = text.find('\n', start);
        const std::size_t end = nl == std::string_view::npos ? text.size() : nl;
        if (y + font.size >= rect.min_y) {
            const bool caret_here = caret && caret->first == line;
            paint_line_in_view(ui, font, color, rect, text, start, end, rect.min_x - scroll_x, y, caret_here,
                               caret_here ? caret->second : 0, advance);
        }
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    ui::pop_clip(ui);
}

// The toolkit copies (and cuts) a selection as it shows it: from a wrapping editor it is copied with its spaces
// back. While the editor holds the focus, the toolkit's clipboard writer is this one's for the frame.
class CopiedAsTyped {
  public:
    CopiedAsTyped(const AreaWrapping& w, ImGuiID item) : wrapping_(w) {
        const ImGuiInputTextState* typing = ImGui::GetActiveID() == item ? ImGui::GetInputTextState(item) : nullptr;
        if (typing == nullptr || w.now.soft.empty()) return;
        // With nothing selected the toolkit copies the whole text.
        if (typing->HasSelection()) first_char_ = std::min(typing->Stb.select_start, typing->Stb.select_end);
        ImGuiIO& io = ImGui::GetIO();
        set_ = io.SetClipboardTextFn;
        user_ = io.ClipboardUserData;
        io.SetClipboardTextFn = &CopiedAsTyped::copy;
        io.ClipboardUserData = this;
    }
    CopiedAsTyped(const CopiedAsTyped&) = delete;
    CopiedAsTyped& operator=(const CopiedAsTyped&) = delete;
    ~CopiedAsTyped() {
        if (set_ == nullptr) return;
        ImGuiIO& io = ImGui::GetIO();
        io.SetClipboardTextFn = set_;
        io.ClipboardUserData = user_;
    }

  private:
    static void copy(void* self, const char* text) {
        auto* c = static_cast<CopiedAsTyped*>(self);
        c->set_(c->user_, c->as_typed(text).c_str());
    }
    // The copied text with the soft breaks of the selection as spaces; any other text as it came.
    std::string as_typed(std::string_view copied) const {
        const std::string_view shown = wrapping_.now.shown;
        std::size_t from = 0, chars = 0;
        for (; from < shown.size() && chars < static_cast<std::size_t>(first_char_); ++chars) {
            unsigned c = 0;
            from += static_cast<std::size_t>(std::max(1, next_char(shown, from, &c)));
        }
        std::string out(copied);
        if (shown.substr(from, out.size()) != copied) return out;
        for (const std::size_t at : wrapping_.now.soft) {
            if (at >= from && at < from + out.size()) out[at - from] = ' ';
        }
        return out;
    }
    const AreaWrapping& wrapping_;
    int first_char_ = 0;
    void (*set_)(void*, const char*) = nullptr;
    void* user_ = nullptr;
};

// The width a wrapping editor's lines keep within: its own, less room for the scroll bar down and the caret, so
// the toolkit never scrolls across.
float wrap_width(const Rect& rect) { return rect.width() - ImGui::GetStyle().ScrollbarSize - 2; }

// Before the toolkit draws a wrapping editor: the text it edits becomes the text as shown. While the editor is
// being typed in the toolkit holds its own copy, wrapped when it was edited last.
void show_wrapped(AreaWrapping& w, std::string& text, float width, bool active, const soft_wrap::Measure& measure) {
    if (!soft_wrap::shows(w.now, text) || (!active && w.width != width)) {
        w.now = soft_wrap::wrap(text, width, measure);
        w.width = width;
    }
    if (!active && w.at_start.shown != w.now.shown) w.at_start = w.now;
    text = w.now.shown;
}

// After the toolkit drew it: the text it left, with its soft breaks spaces again; the width of its last line.
float unwrap(AreaWrapping& w, std::string& text, const soft_wrap::Measure& measure, float width) {
    if (const auto zero = text.find('\0'); zero != std::string::npos) text.resize(zero);
    // Escape puts back the text as it was when the editor took the focus.
    if (text != w.now.shown && text == w.at_start.shown) w.now = w.at_start;
    if (text != w.now.shown) w.now = soft_wrap::Wrapped{text, {}};
    const auto nl = w.now.shown.rfind('\n');
    const std::string_view last =
        nl == std::string::npos ? std::string_view(w.now.shown) : std::string_view(w.now.shown).substr(nl + 1);
    text = soft_wrap::true_text(text, w.now.soft);
    // A last line of more than 1,024 bytes is a word wider than any editor: it is not measured every frame.
    return last.size() > 1024 ? width : measure(last);
}

// Whether the editor just activated was given the keyboard by the program (`focus_next_field`, whose focus arrives
// in the next frame) rather than taken by a click or Tab.
bool focus_was_given() {
    ImGuiStorage* storage = ImGui::GetStateStorage();
    const int asked_in = storage->GetInt(GIVEN_KEY, -10);
    storage->SetInt(GIVEN_KEY, -10);
    return ImGui::GetFrameCount() - asked_in <= 2;
}

// After the toolkit drew an editor whose Enter leaves: whether Enter gave up its focus in this frame (the line
// breaks at the end of `text` dropped).
bool leave_on_enter(std::string& text, bool entered, bool kit_draws) {
    // Taking the focus selects the whole text, as a one-line editor's does (the toolkit's own choice for that
    // leaves multi-line editors out); not a text with a long line, whose selection the toolkit would measure
    // character by character in every frame. A focus the program hands over (after a message is sent) selects
    // nothing and puts the caret at the end of the text, which may have grown meanwhile: what is typed then goes on
    // from there instead of replacing it.
    if (ImGui::IsItemActivated()) {
        const bool given = focus_was_given();
        if (ImGuiInputTextState* typing = ImGui::GetInputTextState(ImGui::GetItemID())) {
            if (given) {
                typing->Stb.cursor = typing->CurLenW;
                typing->ClearSelection();
            } else if (!kit_draws) {
                typing->SelectAll();
            }
        }
    }
    if (!entered || !ImGui::IsItemActive()) return false;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    ImGui::ClearActiveID();
    return true;
}

}  // namespace

Edit text_area(const Ui& ui, const Rect& rect, std::uint32_t id, std::string& text, const FontId& font, Color color,
               Color hint_color, std::string_view label, std::string_view hint, AreaEnter enter, AreaWrap wrap) {
    Edit out;
    std::optional<FieldStyle> style(std::in_place, id, font, color, 0.0f);
    ImGui::SetCursorScreenPos(ImVec2(rect.min_x, rect.min_y));
    Bound bound(id, text);
    const soft_wrap::Measure measure = [&font](std::string_view run) { return detail::measure(font, run, 0); };
    AreaCall call{&bound.text};
    call.leaves = enter == AreaEnter::Leaves;
    if (wrap == AreaWrap::Words) {
        call.wrapping = &wrappings()[id];
        call.width = wrap_width(rect);
        call.measure = &measure;
        show_wrapped(*call.wrapping, bound.text, call.width, ImGui::GetActiveID() == ImGui::GetID("##area"), measure);
    }
    // The toolkit walks every character of each line it draws, also far outside the area: a text with a long line
    // (a pasted book) is drawn by the kit instead, only the part of each line in view; the toolkit draws it unseen.
    const bool kit_draws = has_long_line(bound.text);
    if (kit_draws) ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(0, 0, 0, 0));
    ImGuiInputTextFlags flags = ImGuiInputTextFlags_CallbackResize;
    if (call.leaves) flags |= ImGuiInputTextFlags_CallbackCharFilter;
    if (call.wrapping != nullptr) flags |= ImGuiInputTextFlags_CallbackAlways;
    {
        std::optional<CopiedAsTyped> copying;
        if (call.wrapping != nullptr) copying.emplace(*call.wrapping, ImGui::GetID("##area"));
        ImGui::InputTextMultiline("##area", bound.text.data(), bound.text.capacity() + 1,
                                  ImVec2(rect.width(), rect.height()), flags, area_callback, &call);
    }
    if (kit_draws) {
        ImGui::PopStyleColor();
        paint_area_in_view(ui, font, color, rect, ImGui::GetItemID(), bound.text);
    }
    if (call.wrapping != nullptr) out.last_line_width = unwrap(*call.wrapping, bound.text, measure, call.width);
    if (call.leaves) out.entered = leave_on_enter(bound.text, call.entered, kit_draws);
    if (ImGui::IsItemActive()) note_editing(id);
    bound.back(text, ImGui::IsItemActive());
    out.focused = ImGui::IsItemActive() && !out.entered;
    if (out.focused) {
        if (enter == AreaEnter::NewLine) out.entered = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false);
        const ImGuiInputTextState* typing = ImGui::GetInputTextState(ImGui::GetItemID());
        if (typing != nullptr && typing->HasSelection()) {
            const auto [a, b] = std::minmax(typing->Stb.select_start, typing->Stb.select_end);
            out.selection = std::pair{static_cast<std::size_t>(a), static_cast<std::size_t>(b)};
        }
    }
    out.lost_focus = ImGui::IsItemDeactivated();
    out.escaped = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false);
    style.reset();
    if (text.empty() && !out.focused) {
        paint_wrapped(ui, font, rect.min_x, rect.min_y, hint_color, hint, rect.width());
    }
    ui.gui().a11y().add({id, ui::a11y::Role::TextField, std::string(label), rect, true, std::nullopt});
    return out;
}

}  // namespace kavro_editor::widgets
