#include "kavro_os/x11.h"

#include <xcb/composite.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>
#include <xcb/xinput.h>
#include <xcb/xproto.h>

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>

namespace kavro_os::x11 {
namespace {

// XCB, not Xlib: a server that goes away only marks the connection broken, and closing it then is safe.
struct ConnectionCloser {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
template <class T>
struct Reply {
    std::unique_ptr<T, decltype(&std::free)> p;
    explicit Reply(T* raw) : p(raw, &std::free) {}
    explicit operator bool() const { return p != nullptr; }
    T* operator->() const { return p.get(); }
};

}  // namespace

struct Connection::Impl {
    std::unique_ptr<xcb_connection_t, ConnectionCloser> connection;
    xcb_window_t root = 0;
    bool fixes = false;  // the cursor extension answered
    // Key presses through raw input events: the extension's event code, the first-level key symbol of every
    // key code, the keys held now.
    std::optional<std::uint8_t> input_opcode;
    std::uint8_t min_keycode = 0;
    std::vector<std::uint32_t> keysyms;
    std::set<std::uint32_t> held;
    std::uint32_t raw_mask = 0;            // the raw events asked for: keys, buttons or both
    std::vector<KeyPress> keys_in;         // read from the server, not yet asked for
    std::vector<ButtonChange> buttons_in;  // likewise
    std::optional<xcb_keycode_t> grabbed;  // the key taken by `grab_key`
    bool pictures = false;                 // top-level windows are redirected (`keep_window_pictures`)

    [[nodiscard]] xcb_connection_t* c() const { return connection.get(); }
    [[nodiscard]] bool usable() const { return connection && xcb_connection_has_error(connection.get()) == 0; }
    /// Reads the raw input events the server has sent into `keys_in` and `buttons_in`.
    void read_raw();

    xcb_atom_t atom(const char* name) const {
        Reply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(
            c(), xcb_intern_atom(c(), 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
        return r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
    }

    std::string text(xcb_window_t w, xcb_atom_t property, xcb_atom_t type) const {
        Reply<xcb_get_property_reply_t> r(
            xcb_get_property_reply(c(), xcb_get_property(c(), 0, w, property, type, 0, 1024), nullptr));
        if (!r || r->format != 8) return {};
        const auto* data = static_cast<const char*>(xcb_get_property_value(r.p.get()));
        return std::string(data, static_cast<std::size_t>(xcb_get_property_value_length(r.p.get())));
    }
};

Connection::Connection(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Connection::Connection(Connection&&) noexcept = default;
Connection& Connection::operator=(Connection&&) noexcept = default;
Connection::~Connection() = default;

std::string unusable_display(std::string_view name) {
    if (name.empty()) {
        return "There's no X display to record: Kavro records the screen of an X11 session (under Wayland, start "
               "Kavro in an X11 session or through XWayland).";
    }
    return fmt::format("Kavro can't open the X display {}: check that it is running and that this user may use it.",
                       name);
}

tl::expected<Connection, PlatformError> Connection::open(const std::string& name) {
    // Without a name the connection would fall back on DISPLAY, which gave none.
    if (name.empty()) return tl::unexpected(PlatformError{unusable_display(name)});
    auto impl = std::make_unique<Impl>();
    int screen = 0;
    impl->connection.reset(xcb_connect(name.c_str(), &screen));
    if (!impl->usable()) return tl::unexpected(PlatformError{unusable_display(name)});
    auto roots = xcb_setup_roots_iterator(xcb_get_setup(impl->c()));
    impl->root = roots.data->root;
    Reply<xcb_xfixes_query_version_reply_t> fixes(
        xcb_xfixes_query_version_reply(impl->c(), xcb_xfixes_query_version(impl->c(), 4, 0), nullptr));
    impl->fixes = static_cast<bool>(fixes);
    return Connection(std::move(impl));
}

bool Connection::alive() {
    Impl& c = *impl_;
    if (!c.usable()) return false;
    Reply<xcb_get_input_focus_reply_t> r(xcb_get_input_focus_reply(c.c(), xcb_get_input_focus(c.c()), nullptr));
    return r && c.usable();
}

std::vector<Screen> Connection::screens() {
    std::vector<Screen> out;
    if (!impl_->usable()) return out;
    std::uint32_t k = 0;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(impl_->c())); it.rem > 0; xcb_screen_next(&it), ++k) {
        out.push_back({k, it.data->width_in_pixels, it.data->height_in_pixels});
    }
    return out;
}

std::optional<Window> Connection::window(std::uint32_t id) {
    Impl& c = *impl_;
    if (!c.usable()) return std::nullopt;
    Reply<xcb_get_window_attributes_reply_t> a(
        xcb_get_window_attributes_reply(c.c(), xcb_get_window_attributes(c.c(), id), nullptr));
    if (!a || a->map_state != XCB_MAP_STATE_VIEWABLE || a->_class == XCB_WINDOW_CLASS_INPUT_ONLY) return std::nullopt;
    Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c.c(), xcb_get_geometry(c.c(), id), nullptr));
    if (!g || g->width < 2 || g->height < 2) return std::nullopt;
    Reply<xcb_translate_coordinates_reply_t> at(
        xcb_translate_coordinates_reply(c.c(), xcb_translate_coordinates(c.c(), id, c.root, 0, 0), nullptr));
    Window out;
    out.id = id;
    out.x = at ? at->dst_x : g->x;
    out.y = at ? at->dst_y : g->y;
    out.width = g->width;
    out.height = g->height;
    out.title = c.text(id, c.atom("_NET_WM_NAME"), c.atom("UTF8_STRING"));
    if (out.title.empty()) out.title = c.text(id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
    // WM_CLASS holds the instance name and the class name, each ending in a zero.
    const std::string klass = c.text(id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
    if (const auto zero = klass.find('\0'); zero != std::string::npos) {
        out.app = klass.substr(zero + 1);
        if (const auto end = out.app.find('\0'); end != std::string::npos) out.app.resize(end);
    }
    return out;
}

std::vector<Window> Connection::windows() {
    std::vector<Window> out;
    Impl& c = *impl_;
    if (!c.usable()) return out;
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c.c(), xcb_query_tree(c.c(), c.root), nullptr));
    if (!tree) return out;
    const xcb_window_t* children = xcb_query_tree_children(tree.p.get());
    const int count = xcb_query_tree_children_length(tree.p.get());
    for (int k = 0; k < count; ++k) {
        if (auto w = window(children[k])) out.push_back(std::move(*w));
    }
    return out;
}

Pointer Connection::pointer() {
    Pointer out;
    Impl& c = *impl_;
    if (!c.usable()) return out;
    Reply<xcb_query_pointer_reply_t> p(xcb_query_pointer_reply(c.c(), xcb_query_pointer(c.c(), c.root), nullptr));
    if (!p) return out;
    out.x = p->root_x;
    out.y = p->root_y;
    if ((p->mask & XCB_BUTTON_MASK_1) != 0) out.buttons |= LEFT;
    if ((p->mask & XCB_BUTTON_MASK_3) != 0) out.buttons |= RIGHT;
    if ((p->mask & XCB_BUTTON_MASK_2) != 0) out.buttons |= MIDDLE;
    return out;
}

std::optional<Cursor> Connection::cursor() {
    Impl& c = *impl_;
    if (!c.usable() || !c.fixes) return std::nullopt;
    Reply<xcb_xfixes_get_cursor_image_and_name_reply_t> r(
        xcb_xfixes_get_cursor_image_and_name_reply(c.c(), xcb_xfixes_get_cursor_image_and_name(c.c()), nullptr));
    if (!r) return std::nullopt;
    Cursor out;
    out.width = r->width;
    out.height = r->height;
    out.hot_x = r->xhot;
    out.hot_y = r->yhot;
    out.serial = r->cursor_serial;
    out.name.assign(xcb_xfixes_get_cursor_image_and_name_name(r.p.get()),
                    static_cast<std::size_t>(xcb_xfixes_get_cursor_image_and_name_name_length(r.p.get())));
    const std::uint32_t* pixels = xcb_xfixes_get_cursor_image_and_name_cursor_image(r.p.get());
    const auto count = std::min<std::size_t>(
        std::size_t{out.width} * out.height,
        static_cast<std::size_t>(xcb_xfixes_get_cursor_image_and_name_cursor_image_length(r.p.get())));
    out.rgba.assign(std::size_t{out.width} * out.height * 4, 0);
    for (std::size_t k = 0; k < count; ++k) {
        // Premultiplied ARGB.
        const std::uint32_t p = pixels[k];
        const std::uint32_t a = p >> 24;
        const auto straight = [a](std::uint32_t v) {
            return static_cast<std::uint8_t>(a == 0 ? 0 : std::min<std::uint32_t>(255, (v * 255 + a / 2) / a));
        };
        out.rgba[k * 4] = straight((p >> 16) & 0xFF);
        out.rgba[k * 4 + 1] = straight((p >> 8) & 0xFF);
        out.rgba[k * 4 + 2] = straight(p & 0xFF);
        out.rgba[k * 4 + 3] = static_cast<std::uint8_t>(a);
    }
    return out;
}

namespace {

std::uint16_t modifier_of(std::uint32_t keysym) {
    switch (keysym) {
        case 0xffe1:  // Shift_L
        case 0xffe2:  // Shift_R
            return SHIFT_MASK;
        case 0xffe3:  // Control_L
        case 0xffe4:  // Control_R
            return CONTROL_MASK;
        case 0xffe7:  // Meta_L
        case 0xffe8:  // Meta_R
        case 0xffe9:  // Alt_L
        case 0xffea:  // Alt_R
            return ALT_MASK;
        case 0xffeb:  // Super_L
        case 0xffec:  // Super_R
            return SUPER_MASK;
        default:
            return 0;
    }
}

}  // namespace

namespace {

// Asks for the raw input events `bits` besides those asked for already, on the whole display; the extension's
// event code, none when the server has no input extension of version 2. Version 2.2 is asked for: from 2.1 on, raw
// events come while another program holds a grab, as every program does between a button's press and release.
std::optional<std::uint8_t> select_raw(Connection::Impl& c, std::uint32_t bits) {
    if (!c.usable()) return std::nullopt;
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c.c(), &xcb_input_id);
    if (ext == nullptr || ext->present == 0) return std::nullopt;
    Reply<xcb_input_xi_query_version_reply_t> version(
        xcb_input_xi_query_version_reply(c.c(), xcb_input_xi_query_version(c.c(), 2, 2), nullptr));
    if (!version || version->major_version < 2) return std::nullopt;
    struct {
        xcb_input_event_mask_t head;
        std::uint32_t bits;
    } mask{};
    mask.head.deviceid = XCB_INPUT_DEVICE_ALL_MASTER;
    mask.head.mask_len = 1;
    mask.bits = c.raw_mask | bits;
    const xcb_void_cookie_t selected = xcb_input_xi_select_events_checked(c.c(), c.root, 1, &mask.head);
    if (std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(xcb_request_check(c.c(), selected),
                                                                         &std::free);
        error) {
        return std::nullopt;
    }
    c.raw_mask = mask.bits;
    return ext->major_opcode;
}

}  // namespace

bool Connection::watch_keys() {
    Impl& c = *impl_;
    if (!c.usable()) return false;
    const xcb_setup_t* setup = xcb_get_setup(c.c());
    c.min_keycode = setup->min_keycode;
    const auto count = static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1);
    Reply<xcb_get_keyboard_mapping_reply_t> map(
        xcb_get_keyboard_mapping_reply(c.c(), xcb_get_keyboard_mapping(c.c(), setup->min_keycode, count), nullptr));
    if (!map || map->keysyms_per_keycode == 0) return false;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.p.get());
    const auto length = static_cast<std::size_t>(xcb_get_keyboard_mapping_keysyms_length(map.p.get()));
    c.keysyms.assign(count, 0);
    for (std::size_t k = 0; k < count && k * map->keysyms_per_keycode < length; ++k) {
        c.keysyms[k] = syms[k * map->keysyms_per_keycode];
    }
    const auto opcode = select_raw(c, XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE);
    if (!opcode) return false;
    c.input_opcode = opcode;
    c.held.clear();
    c.keys_in.clear();
    return true;
}

bool Connection::watch_buttons() {
    Impl& c = *impl_;
    const auto opcode =
        select_raw(c, XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE);
    if (!opcode) return false;
    c.input_opcode = opcode;
    c.buttons_in.clear();
    return true;
}

void Connection::Impl::read_raw() {
    if (!usable() || !input_opcode) return;
    while (xcb_generic_event_t* raw = xcb_poll_for_event(c())) {
        std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(raw, &std::free);
        if ((event->response_type & 0x7f) != XCB_GE_GENERIC) continue;
        const auto* ge = reinterpret_cast<const xcb_ge_generic_event_t*>(raw);
        if (ge->extension != *input_opcode) continue;
        if (ge->event_type == XCB_INPUT_RAW_BUTTON_PRESS || ge->event_type == XCB_INPUT_RAW_BUTTON_RELEASE) {
            // Buttons 4 to 7 are the wheel's steps, no clicks.
            const std::uint32_t number = reinterpret_cast<const xcb_input_raw_button_press_event_t*>(raw)->detail;
            const std::uint8_t button = number == 1 ? LEFT : number == 2 ? MIDDLE : number == 3 ? RIGHT : 0;
            if (button != 0) buttons_in.push_back({button, ge->event_type == XCB_INPUT_RAW_BUTTON_PRESS});
            continue;
        }
        if (ge->event_type != XCB_INPUT_RAW_KEY_PRESS && ge->event_type != XCB_INPUT_RAW_KEY_RELEASE) continue;
        const std::uint32_t code = reinterpret_cast<const xcb_input_raw_key_press_event_t*>(raw)->detail;
        if (code < min_keycode || code - min_keycode >= keysyms.size()) continue;
        const std::uint32_t keysym = keysyms[code - min_keycode];
        if (ge->event_type == XCB_INPUT_RAW_KEY_RELEASE) {
            held.erase(keysym);
            continue;
        }
        if (!held.insert(keysym).second) continue;  // the key repeats while held
        std::uint16_t modifiers = 0;
        for (const std::uint32_t k : held) {
            if (k != keysym) modifiers |= modifier_of(k);
        }
        keys_in.push_back({keysym, modifiers});
    }
}

std::vector<KeyPress> Connection::key_presses() {
    Impl& c = *impl_;
    c.read_raw();
    return std::exchange(c.keys_in, {});
}

std::vector<ButtonChange> Connection::button_changes() {
    Impl& c = *impl_;
    c.read_raw();
    return std::exchange(c.buttons_in, {});
}

bool Connection::keep_window_pictures() {
    Impl& c = *impl_;
    if (!c.usable()) return false;
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c.c(), &xcb_composite_id);
    if (ext == nullptr || ext->present == 0) return false;
    Reply<xcb_composite_query_version_reply_t> version(
        xcb_composite_query_version_reply(c.c(), xcb_composite_query_version(c.c(), 0, 2), nullptr));
    if (!version) return false;
    const xcb_void_cookie_t done =
        xcb_composite_redirect_subwindows_checked(c.c(), c.root, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(xcb_request_check(c.c(), done), &std::free);
    c.pictures = error == nullptr;
    return c.pictures;
}

std::optional<std::uint32_t> Connection::focus() {
    Impl& c = *impl_;
    if (!c.usable()) return std::nullopt;
    Reply<xcb_get_input_focus_reply_t> r(xcb_get_input_focus_reply(c.c(), xcb_get_input_focus(c.c()), nullptr));
    if (!r) return std::nullopt;
    xcb_window_t w = r->focus;
    if (w == XCB_INPUT_FOCUS_POINTER_ROOT) {  // the focus follows the pointer: keys go to the window under it
        Reply<xcb_query_pointer_reply_t> p(xcb_query_pointer_reply(c.c(), xcb_query_pointer(c.c(), c.root), nullptr));
        if (!p) return std::nullopt;
        w = p->child;
    }
    // The focus may lie on a window inside a top-level one (a window manager's frame holds the program's window,
    // a program may focus a child): climb to the root's child. A depth bound keeps a changing tree from looping.
    for (int depth = 0; depth < 64; ++depth) {
        if (w == XCB_NONE || w == c.root) return std::nullopt;
        Reply<xcb_query_tree_reply_t> t(xcb_query_tree_reply(c.c(), xcb_query_tree(c.c(), w), nullptr));
        if (!t) return std::nullopt;  // gone meanwhile
        if (t->parent == c.root) return w;
        w = t->parent;
    }
    return std::nullopt;
}

std::vector<Window> Connection::windows_of(std::uint32_t pid) {
    std::vector<Window> out;
    Impl& c = *impl_;
    if (!c.usable()) return out;
    const xcb_atom_t pid_atom = c.atom("_NET_WM_PID");
    const auto pid_of = [&](xcb_window_t w) -> std::optional<std::uint32_t> {
        Reply<xcb_get_property_reply_t> r(
            xcb_get_property_reply(c.c(), xcb_get_property(c.c(), 0, w, pid_atom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
        if (!r || r->format != 32 || xcb_get_property_value_length(r.p.get()) < 4) return std::nullopt;
        return *static_cast<const std::uint32_t*>(xcb_get_property_value(r.p.get()));
    };
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c.c(), xcb_query_tree(c.c(), c.root), nullptr));
    if (!tree) return out;
    const xcb_window_t* top = xcb_query_tree_children(tree.p.get());
    for (int k = 0; k < xcb_query_tree_children_length(tree.p.get()); ++k) {
        bool ours = pid_of(top[k]) == pid;
        if (!ours) {  // a window manager's frame holds the program's window
            Reply<xcb_query_tree_reply_t> inner(xcb_query_tree_reply(c.c(), xcb_query_tree(c.c(), top[k]), nullptr));
            const int n = inner ? xcb_query_tree_children_length(inner.p.get()) : 0;
            const xcb_window_t* kids = n > 0 ? xcb_query_tree_children(inner.p.get()) : nullptr;
            for (int j = 0; j < n && !ours; ++j) ours = pid_of(kids[j]) == pid;
        }
        if (!ours) continue;
        if (auto w = window(top[k])) out.push_back(std::move(*w));
    }
    return out;
}

bool Connection::paint_under(std::uint32_t id, std::uint8_t* rgba, std::size_t stride, std::uint32_t screen_width,
                             std::uint32_t screen_height, PixelBytes bytes) {
    Impl& c = *impl_;
    if (!c.usable() || !c.pictures) return false;
    const auto self = window(id);
    if (!self) return false;
    return paint_under(id, Area{self->x, self->y, self->width, self->height}, rgba, stride, screen_width, screen_height,
                       bytes);
}

bool Connection::paint_under(std::uint32_t id, const Area& area, std::uint8_t* rgba, std::size_t stride,
                             std::uint32_t screen_width, std::uint32_t screen_height, PixelBytes bytes) {
    Impl& c = *impl_;
    if (!c.usable() || !c.pictures) return false;
    const Area* self = &area;
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c.c(), xcb_query_tree(c.c(), c.root), nullptr));
    if (!tree) return false;
    const xcb_window_t* top = xcb_query_tree_children(tree.p.get());
    const int count = xcb_query_tree_children_length(tree.p.get());
    const std::int64_t left = std::max<std::int64_t>(self->x, 0);
    const std::int64_t up = std::max<std::int64_t>(self->y, 0);
    const std::int64_t right = std::min<std::int64_t>(std::int64_t{self->x} + self->width, screen_width);
    const std::int64_t down = std::min<std::int64_t>(std::int64_t{self->y} + self->height, screen_height);
    // What no window covers is the desktop's own background, whose picture can't be had: black. Then bottom to
    // top, every window under it paints its part of the area from its own picture.
    for (std::int64_t y = up; y < down; ++y) {
        std::uint8_t* row = rgba + static_cast<std::size_t>(y) * stride;
        for (std::int64_t x = left; x < right; ++x) {
            std::uint8_t* px = row + static_cast<std::size_t>(x) * 4;
            px[0] = px[1] = px[2] = 0;
            px[3] = 255;
        }
    }
    for (int k = 0; k < count && top[k] != id; ++k) {
        const auto w = window(top[k]);
        if (!w) continue;
        const std::int64_t x0 = std::max<std::int64_t>(left, w->x);
        const std::int64_t y0 = std::max<std::int64_t>(up, w->y);
        const std::int64_t x1 = std::min<std::int64_t>(right, std::int64_t{w->x} + w->width);
        const std::int64_t y1 = std::min<std::int64_t>(down, std::int64_t{w->y} + w->height);
        if (x1 <= x0 || y1 <= y0) continue;
        const xcb_pixmap_t pixmap = xcb_generate_id(c.c());
        xcb_composite_name_window_pixmap(c.c(), top[k], pixmap);
        Reply<xcb_get_image_reply_t> image(xcb_get_image_reply(
            c.c(),
            xcb_get_image(c.c(), XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, static_cast<std::int16_t>(x0 - w->x),
                          static_cast<std::int16_t>(y0 - w->y), static_cast<std::uint16_t>(x1 - x0),
                          static_cast<std::uint16_t>(y1 - y0), ~0u),
            nullptr));
        xcb_free_pixmap(c.c(), pixmap);
        if (!image || (image->depth != 24 && image->depth != 32)) continue;
        const auto* pixels = xcb_get_image_data(image.p.get());
        const auto length = static_cast<std::size_t>(xcb_get_image_data_length(image.p.get()));
        const auto rows = static_cast<std::size_t>(y1 - y0);
        const auto columns = static_cast<std::size_t>(x1 - x0);
        if (rows == 0 || length < rows * columns * 4) continue;
        const std::size_t from_stride = length / rows;  // rows padded to the server's scanline unit
        for (std::size_t r = 0; r < rows; ++r) {
            std::uint8_t* to = rgba + (static_cast<std::size_t>(y0) + r) * stride + static_cast<std::size_t>(x0) * 4;
            const std::uint8_t* from = pixels + r * from_stride;
            if (bytes == PixelBytes::Bgrx) {  // the server's own order
                std::memcpy(to, from, columns * 4);
                continue;
            }
            for (std::size_t q = 0; q < columns; ++q) {  // BGRX in memory
                to[q * 4] = from[q * 4 + 2];
                to[q * 4 + 1] = from[q * 4 + 1];
                to[q * 4 + 2] = from[q * 4];
                to[q * 4 + 3] = 255;
            }
        }
    }
    return true;
}

bool Connection::grab_key(std::uint32_t keysym, std::uint16_t modifiers) {
    Impl& c = *impl_;
    if (!c.usable()) return false;
    const xcb_setup_t* setup = xcb_get_setup(c.c());
    const auto count = static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1);
    Reply<xcb_get_keyboard_mapping_reply_t> map(
        xcb_get_keyboard_mapping_reply(c.c(), xcb_get_keyboard_mapping(c.c(), setup->min_keycode, count), nullptr));
    if (!map || map->keysyms_per_keycode == 0) return false;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.p.get());
    const auto length = static_cast<std::size_t>(xcb_get_keyboard_mapping_keysyms_length(map.p.get()));
    std::optional<xcb_keycode_t> code;
    for (std::size_t k = 0; k < length && !code; ++k) {
        if (syms[k] == keysym) code = static_cast<xcb_keycode_t>(setup->min_keycode + k / map->keysyms_per_keycode);
    }
    if (!code) return false;
    // The key counts with Caps Lock (2) and Num Lock (16, the usual second modifier) on too.
    for (const std::uint16_t locks : {0, 2, 16, 2 | 16}) {
        const xcb_void_cookie_t grab =
            xcb_grab_key_checked(c.c(), 1, c.root, static_cast<std::uint16_t>(modifiers | locks), *code,
                                 XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(xcb_request_check(c.c(), grab), &std::free);
        if (error && locks == 0) return false;  // another program holds it
    }
    c.grabbed = code;
    return true;
}

bool Connection::grabbed_key_pressed() {
    Impl& c = *impl_;
    if (!c.usable() || !c.grabbed) return false;
    bool pressed = false;
    while (xcb_generic_event_t* raw = xcb_poll_for_event(c.c())) {
        std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(raw, &std::free);
        if ((event->response_type & 0x7f) == XCB_KEY_PRESS &&
            reinterpret_cast<const xcb_key_press_event_t*>(raw)->detail == *c.grabbed) {
            pressed = true;
        }
    }
    return pressed;
}

}  // namespace kavro_os::x11
