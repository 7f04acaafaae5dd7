// The screen-recording look: its reader with every default and clamp, its writer in the fixed key order and the
// camera bubble.
#include "kavro_core/recording/screen.h"

#include "kavro_core/look_num.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace kavro_core::recording::screen {

namespace {

double number_at(const json::Object& o, std::string_view key, double fallback, double lo, double hi) {
    return std::clamp(look_num::finite(o, key).value_or(fallback), lo, hi);
}

bool flag_at(const json::Object& o, std::string_view key, bool fallback) {
    const auto* v = o.if_contains(key);
    return v && v->is_bool() ? v->get_bool() : fallback;
}

std::string_view text_at(const json::Object& o, std::string_view key) { return json::str_of(o, key).value_or(""); }

const json::Object& empty_object() {
    static const json::Object empty;
    return empty;
}

const json::Object& object_or_empty(const json::Object& o, std::string_view key) {
    const auto* inner = look_num::object_at(o, key);
    return inner ? *inner : empty_object();
}

Pointer pointer_of(const json::Object& o) {
    Pointer p;
    p.show = flag_at(o, "show", true);
    p.size = number_at(o, "size", 1.5, 0.5, 4);
    p.smooth = number_at(o, "smooth", 50, 0, 100);
    if (const auto click = json::str_of(o, "click")) p.click = std::string(*click);
    p.blur = flag_at(o, "blur", true);
    p.hide_idle = flag_at(o, "hideIdle", false);
    p.hide_zoomed = flag_at(o, "hideZoomed", false);
    p.sway = flag_at(o, "sway", false);
    p.loop_back = flag_at(o, "loopBack", false);
    p.own = flag_at(o, "own", true);
    return p;
}

Keys keys_of(const json::Object& o) {
    Keys k;
    const auto show = text_at(o, "show");
    k.show = show == "all" ? KeysMode::All : show == "shortcuts" ? KeysMode::Shortcuts : KeysMode::Off;
    k.size = number_at(o, "size", 1, 0.5, 2);
    k.place = text_at(o, "place") == "top" ? "top" : "bottom";
    k.style = text_at(o, "style") == "light" ? "light" : "dark";
    return k;
}

Backdrop backdrop_of(const json::Object* o) {
    const BackdropGradient dusk{"dusk"};
    if (o == nullptr) return dusk;
    const auto kind = text_at(*o, "kind");
    if (kind == "blur") return BackdropBlur{};
    if (kind == "color") return hex(text_at(*o, "color")).value_or(RGB{30, 31, 34});
    if (kind == "wallpaper") {
        const auto id = json::str_of(*o, "id");
        if (id && wallpaper(*id)) return BackdropWallpaper{std::string(*id)};
        return dusk;
    }
    if (kind == "image") {
        const auto* image = look_num::object_at(*o, "image");
        if (image && json::str_of(*image, "id")) return BackdropImage{*image};
        return dusk;
    }
    const auto id = json::str_of(*o, "id");
    if (id && gradient(*id)) return BackdropGradient{std::string(*id)};
    return dusk;
}

Frame frame_of(const json::Object& o) {
    Frame f;
    f.on = flag_at(o, "on", false);
    f.background = backdrop_of(look_num::object_at(o, "background"));
    f.padding = number_at(o, "padding", 8, 0, 30);
    f.corners = number_at(o, "corners", 20, 0, 100);
    f.shadow = number_at(o, "shadow", 55, 0, 100);
    const auto device = text_at(o, "device");
    if (device == "window" || device == "laptop" || device == "browser") f.device = std::string(device);
    return f;
}

std::string hex_text(RGB c) {
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    std::string out = "#";
    for (const std::uint8_t b : {c.r, c.g, c.b}) {
        out += DIGITS[b >> 4];
        out += DIGITS[b & 15];
    }
    return out;
}

json::Object backdrop_json(const Backdrop& b) {
    json::Object o;
    if (const auto* g = std::get_if<BackdropGradient>(&b)) {
        o["kind"] = "gradient";
        o["id"] = g->id;
    } else if (const auto* c = std::get_if<RGB>(&b)) {
        o["kind"] = "color";
        o["color"] = hex_text(*c);
    } else if (const auto* w = std::get_if<BackdropWallpaper>(&b)) {
        o["kind"] = "wallpaper";
        o["id"] = w->id;
    } else if (const auto* i = std::get_if<BackdropImage>(&b)) {
        o["kind"] = "image";
        o["image"] = i->image;
    } else {
        o["kind"] = "blur";
    }
    return o;
}

}  // namespace

std::string_view Pointer::effective_click() const {
    if (click == "none" || click == "bounce") return click;
    return "ring";
}

std::optional<ScreenLook> look_of(const json::Object& item) {
    const auto* o = look_num::object_at(item, "screen");
    if (o == nullptr) return std::nullopt;
    ScreenLook look;
    auto read = zoom::read_zooms(*o);
    look.zooms = std::move(read.zooms);
    look.zooms_left_out = read.left_out;
    look.pointer = pointer_of(object_or_empty(*o, "pointer"));
    look.keys = keys_of(object_or_empty(*o, "keys"));
    look.frame = frame_of(object_or_empty(*o, "frame"));
    return look;
}

json::Object look_json(const ScreenLook& look) {
    json::Object o;
    json::Array zooms;
    for (const auto& z : look.zooms) zooms.emplace_back(zoom::zoom_json(z));
    o["zooms"] = std::move(zooms);

    const Pointer& p = look.pointer;
    json::Object pointer;
    pointer["show"] = p.show;
    pointer["size"] = json::num(look_num::round_away(p.size, 100));
    pointer["smooth"] = json::num(look_num::round_away(p.smooth, 1));
    pointer["click"] = std::string(p.effective_click());
    pointer["blur"] = p.blur;
    pointer["hideIdle"] = p.hide_idle;
    pointer["hideZoomed"] = p.hide_zoomed;
    pointer["sway"] = p.sway;
    pointer["loopBack"] = p.loop_back;
    pointer["own"] = p.own;
    o["pointer"] = std::move(pointer);

    const Keys& k = look.keys;
    json::Object keys;
    keys["show"] = k.show == KeysMode::All ? "all" : k.show == KeysMode::Shortcuts ? "shortcuts" : "off";
    keys["size"] = json::num(look_num::round_away(k.size, 100));
    keys["place"] = k.place;
    keys["style"] = k.style;
    o["keys"] = std::move(keys);

    const Frame& f = look.frame;
    json::Object frame;
    frame["on"] = f.on;
    frame["background"] = backdrop_json(f.background);
    frame["padding"] = json::num(look_num::round_away(f.padding, 1));
    frame["corners"] = json::num(look_num::round_away(f.corners, 1));
    frame["shadow"] = json::num(look_num::round_away(f.shadow, 1));
    if (f.device) {
        frame["device"] = *f.device;
    } else {
        frame["device"] = nullptr;
    }
    o["frame"] = std::move(frame);
    return o;
}

std::optional<std::string> too_many_zooms(const ScreenLook& look) {
    static_assert(zoom::MAX_ZOOMS == 20'000, "the sentence names the number");
    if (look.zooms_left_out == 0) return std::nullopt;
    return fmt::format(
        "This recording has more zooms than Kavro can hold: the {} past the first 20,000 are left out, so its look "
        "can\u2019t be changed here (the project file keeps them all).",
        look.zooms_left_out);
}

ScreenLook new_look(std::vector<zoom::Zoom> zooms, bool pointer_shown, KeysMode keys, bool frame_on) {
    ScreenLook look;
    look.zooms = std::move(zooms);
    look.pointer.show = pointer_shown;
    look.keys.show = keys;
    look.frame.on = frame_on;
    return look;
}

int keys_mode_number(KeysMode m) { return m == KeysMode::All ? 2 : m == KeysMode::Shortcuts ? 1 : 0; }

std::optional<RGB> hex(std::string_view text) {
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    std::array<int, 6> d{};
    for (std::size_t i = 0; i < 6; ++i) {
        d[i] = look_num::hex_digit(text[i + 1]);
        if (d[i] < 0) return std::nullopt;
    }
    return RGB{static_cast<std::uint8_t>(d[0] * 16 + d[1]), static_cast<std::uint8_t>(d[2] * 16 + d[3]),
               static_cast<std::uint8_t>(d[4] * 16 + d[5])};
}

std::optional<CameraLook> camera_of(const json::Object& item) {
    const auto* o = look_num::object_at(item, "camera");
    if (o == nullptr) return std::nullopt;
    return CameraLook{flag_at(*o, "shrink", true), number_at(*o, "margin", 4, 0, 20)};
}

json::Object camera_json(const CameraLook& camera) {
    json::Object o;
    o["shrink"] = camera.shrink;
    o["margin"] = json::num(look_num::round_away(camera.margin, 1));
    return o;
}

std::optional<std::pair<double, double>> bubble_place(std::string_view place, double bubble_w, double bubble_h,
                                                      double frame_w, double frame_h, double margin) {
    const double gap = std::min(frame_w, frame_h) * margin / 100;
    const double near_x = (bubble_w / 2 + gap) / frame_w, far_x = 1 - near_x;
    const double near_y = (bubble_h / 2 + gap) / frame_h, far_y = 1 - near_y;
    if (place == "top-left") return std::pair{near_x, near_y};
    if (place == "top-right") return std::pair{far_x, near_y};
    if (place == "bottom-left") return std::pair{near_x, far_y};
    if (place == "bottom-right") return std::pair{far_x, far_y};
    if (place == "left") return std::pair{near_x, 0.5};
    if (place == "right") return std::pair{far_x, 0.5};
    if (place == "top") return std::pair{0.5, near_y};
    if (place == "bottom") return std::pair{0.5, far_y};
    if (place == "center") return std::pair{0.5, 0.5};
    return std::nullopt;
}

}  // namespace kavro_core::recording::screen
