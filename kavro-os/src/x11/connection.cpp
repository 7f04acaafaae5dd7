#include "kavro_os/x11.h"

#include <xcb/xcb.h>
#include <xcb/xfixes.h>
#include <xcb/xinput.h>
#include <xcb/xproto.h>

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>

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

    [[nodiscard]] xcb_connection_t* c() const { return connection.get(); }
    [[nodiscard]] bool usable() const { return connection && xcb_connection_has_error(connection.get()) == 0; }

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

tl::expected<Connection, std::string> Connection::open(const std::string& name) {
    auto impl = std::make_unique<Impl>();
    int screen = 0;
    impl->connection.reset(xcb_connect(name.c_str(), &screen));
    if (!impl->usable()) return tl::unexpected(fmt::format("There's no X display {} to record", name));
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

bool Connection::watch_keys() {
    Impl& c = *impl_;
    if (!c.usable()) return false;
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c.c(), &xcb_input_id);
    if (ext == nullptr || ext->present == 0) return false;
    Reply<xcb_input_xi_query_version_reply_t> version(
        xcb_input_xi_query_version_reply(c.c(), xcb_input_xi_query_version(c.c(), 2, 0), nullptr));
    if (!version || version->major_version < 2) return false;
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
    struct {
        xcb_input_event_mask_t head;
        std::uint32_t bits;
    } mask{};
    mask.head.deviceid = XCB_INPUT_DEVICE_ALL_MASTER;
    mask.head.mask_len = 1;
    mask.bits = XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE;
    const xcb_void_cookie_t selected = xcb_input_xi_select_events_checked(c.c(), c.root, 1, &mask.head);
    if (std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(xcb_request_check(c.c(), selected),
                                                                         &std::free);
        error) {
        return false;
    }
    c.input_opcode = ext->major_opcode;
    c.held.clear();
    return true;
}

std::vector<KeyPress> Connection::key_presses() {
    std::vector<KeyPress> out;
    Impl& c = *impl_;
    if (!c.usable() || !c.input_opcode) return out;
    while (xcb_generic_event_t* raw = xcb_poll_for_event(c.c())) {
        std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(raw, &std::free);
        if ((event->response_type & 0x7f) != XCB_GE_GENERIC) continue;
        const auto* ge = reinterpret_cast<const xcb_ge_generic_event_t*>(raw);
        if (ge->extension != *c.input_opcode) continue;
        if (ge->event_type != XCB_INPUT_RAW_KEY_PRESS && ge->event_type != XCB_INPUT_RAW_KEY_RELEASE) continue;
        const std::uint32_t code = reinterpret_cast<const xcb_input_raw_key_press_event_t*>(raw)->detail;
        if (code < c.min_keycode || code - c.min_keycode >= c.keysyms.size()) continue;
        const std::uint32_t keysym = c.keysyms[code - c.min_keycode];
        if (ge->event_type == XCB_INPUT_RAW_KEY_RELEASE) {
            c.held.erase(keysym);
            continue;
        }
        if (!c.held.insert(keysym).second) continue;  // the key repeats while held
        std::uint16_t modifiers = 0;
        for (const std::uint32_t k : c.held) {
            if (k != keysym) modifiers |= modifier_of(k);
        }
        out.push_back({keysym, modifiers});
    }
    return out;
}

}  // namespace kavro_os::x11
