/*
 * Turns the arguments of an input tool into a list of steps, each carrying its events and the
 * modifier keys held during it. The arguments are checked against the screen before a list is
 * given back, so a wrong call yields a sentence and no steps at all. Clicks, drags and scrolls
 * first glide the pointer to their place and then act there, while typing and key presses need no
 * place. Separately, the drawn cursor follows its target through springs that keep their state
 * from one call to the next.
 */
#include "kavro_editor/mcp/input.h"
#include "kavro_core/utf8.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace kavro_editor::mcp {

namespace bj = boost::json;

namespace {

constexpr std::string_view GIVE_XY = "Give x and y (points, as on the screenshot).";

// Gives null both for arguments that are no object and for a missing key, so callers need one
// check. The pointer leads into args and is good only while args lives unchanged.
const bj::value* field(const bj::value& args, std::string_view key) {
    return args.is_object() ? args.get_object().if_contains(key) : nullptr;
}

std::optional<float> number(const bj::value& args, std::string_view key) {
    const auto* v = field(args, key);
    if (v == nullptr || !v->is_number()) {
        return std::nullopt;
    }
    const double d = v->to_number<double>();
    // A NaN would pass the bounds test in `inside`, since every comparison with it is false, so
    // numbers that are not finite count as missing here.
    return std::isfinite(d) ? std::optional<float>(static_cast<float>(d)) : std::nullopt;
}

std::optional<std::string> text(const bj::value& args, std::string_view key) {
    const auto* v = field(args, key);
    // An empty string is still a value here; only a missing or non-string one gives nothing.
    return v != nullptr && v->is_string() ? std::optional<std::string>(std::string(v->get_string())) : std::nullopt;
}

// With no events given, the step is a pause that still carries the held keys.
Step with(Held held, std::vector<InputEvent> events = {}) { return Step{std::move(events), held}; }

// For a wheel event, x and y carry the amounts to scroll, not a place.
InputEvent event(InputEvent::Kind kind, float x = 0, float y = 0) {
    InputEvent e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    return e;
}

InputEvent move(float x, float y) { return event(InputEvent::Kind::Move, x, y); }

InputEvent button(bool down, float x, float y, int which) {
    InputEvent s = event(down ? InputEvent::Kind::Press : InputEvent::Kind::Release, x, y);
    s.button = which;
    return s;
}

tl::expected<std::pair<float, float>, std::string> inside(const input::Screen& screen, std::optional<float> x,
                                                          std::optional<float> y) {
    if (!x || !y) {
        return tl::make_unexpected(std::string(GIVE_XY));
    }
    // The edges count as inside: in a window 1440 wide, x = 1440 passes and 1441 does not.
    if (*x < 0 || *y < 0 || *x > screen.width || *y > screen.height) {
        return tl::make_unexpected(fmt::format("({:.0f}, {:.0f}) is outside the window ({:.0f} \u00d7 {:.0f}).", *x, *y,
                                               screen.width, screen.height));
    }
    return std::pair{*x, *y};
}

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// The middle of the part a click names by its label: an exact label first, else one that contains it.
tl::expected<std::pair<float, float>, std::string> part_middle(const input::Screen& screen, const std::string& label,
                                                               std::uint64_t index) {
    // Parts not known yet differ from an empty list of parts: the first asks for get_ui, the
    // second ends as a label not found.
    if (!screen.parts) {
        return tl::make_unexpected(std::string("The screen's parts aren't known yet: call get_ui first."));
    }
    std::vector<const UiPart*> found;
    for (const auto& p : *screen.parts) {
        if (p.label == label) {
            found.push_back(&p);
        }
    }
    // Parts that only contain the label are looked for when no exact match exists, so the index
    // never counts across both kinds. With "Export", "Export" and "Export all", the label "Export"
    // with index 2 fails, while "export" matches no label exactly, finds all three and reaches
    // "Export all".
    if (found.empty()) {
        const std::string want = lower(label);
        for (const auto& p : *screen.parts) {
            if (lower(p.label).find(want) != std::string::npos) {
                found.push_back(&p);
            }
        }
    }
    // Covers both no match at all and an index past the last match.
    if (index >= found.size()) {
        return tl::make_unexpected(
            fmt::format("No part labelled \"{}\" on the screen now (get_ui).", kavro_core::utf8::quotable(label)));
    }
    const UiPart& p = *found[index];
    return std::pair{(p.left + p.right) / 2, (p.top + p.bottom) / 2};
}

std::optional<std::uint64_t> whole(const bj::value& args, std::string_view key) {
    const auto* v = field(args, key);
    // Boost.JSON's parser stores an integer as int64 when it fits and as uint64 only above that,
    // so both kinds are looked at. A negative number or one written as 2.0 gives nothing.
    if (v != nullptr && v->is_uint64()) {
        return v->get_uint64();
    }
    if (v != nullptr && v->is_int64() && v->get_int64() >= 0) {
        return static_cast<std::uint64_t>(v->get_int64());
    }
    return std::nullopt;
}

tl::expected<std::vector<Step>, std::string> click(const bj::value& args, Held held, const input::Screen& screen) {
    tl::expected<std::pair<float, float>, std::string> at = tl::make_unexpected(std::string());
    // A label takes precedence: x and y are not read when one is given. An index that is missing
    // or not a whole number means the first match.
    if (const auto label = text(args, "label")) {
        at = part_middle(screen, *label, whole(args, "index").value_or(0));
        if (at) {
            // A part may reach past the window, so its middle is checked like a given place.
            at = inside(screen, at->first, at->second);
        }
    } else {
        at = inside(screen, number(args, "x"), number(args, "y"));
    }
    if (!at) {
        return tl::make_unexpected(at.error());
    }
    const auto [x, y] = *at;
    const int which = text(args, "button") == std::optional<std::string>("right") ? 1 : 0;
    auto out = input::glide(screen, held, x, y);
    // Three steps without events leave the pointer at rest on the place before the press.
    for (int i = 0; i < 3; ++i) {
        out.push_back(with(held));
    }
    // Press and release go in separate steps with an empty one between them. With a glide of two
    // to four steps, a single click makes 8 to 10 steps and a double one 10 to 12.
    out.push_back(with(held, {button(true, x, y, which)}));
    out.push_back(with(held));
    out.push_back(with(held, {button(false, x, y, which)}));
    // Only a true boolean doubles the click. The second press follows at the same place with no
    // glide and no pause.
    if (const auto* twice = field(args, "double"); twice != nullptr && twice->is_bool() && twice->get_bool()) {
        out.push_back(with(held, {button(true, x, y, which)}));
        out.push_back(with(held, {button(false, x, y, which)}));
    }
    return out;
}

tl::expected<std::vector<Step>, std::string> drag(const bj::value& args, Held held, const input::Screen& screen) {
    const auto from = inside(screen, number(args, "from_x"), number(args, "from_y"));
    if (!from) {
        return tl::make_unexpected(from.error());
    }
    const auto to = inside(screen, number(args, "to_x"), number(args, "to_y"));
    if (!to) {
        return tl::make_unexpected(to.error());
    }
    auto out = input::glide(screen, held, from->first, from->second);
    out.push_back(with(held, {button(true, from->first, from->second, 0)}));
    const float dx = to->first - from->first;
    const float dy = to->second - from->second;
    // One move for each 40 points, held between 4 and 12: 100 points give 4 moves, 300 give 7 and
    // 1000 give 12.
    const int n = std::clamp(static_cast<int>(std::floor(std::hypot(dx, dy) / 40)), 4, 12);
    for (int i = 1; i <= n; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(n);
        // Eases in and out: a quarter of the way through the moves, the pointer has covered about
        // 0.16 of the distance. At t = 1 this is exactly 1, so the last move reaches the end
        // before the release there.
        const float e = t * t * (3 - 2 * t);
        out.push_back(with(held, {move(from->first + dx * e, from->second + dy * e)}));
    }
    out.push_back(with(held, {button(false, to->first, to->second, 0)}));
    return out;
}

tl::expected<std::vector<Step>, std::string> scroll(const bj::value& args, Held held, const input::Screen& screen) {
    const auto at = inside(screen, number(args, "x"), number(args, "y"));
    if (!at) {
        return tl::make_unexpected(at.error());
    }
    // The wheel event has no place of its own, so the pointer must be brought there first. A
    // missing dx or dy counts as 0.
    auto out = input::glide(screen, held, at->first, at->second);
    const InputEvent wheel =
        event(InputEvent::Kind::Wheel, number(args, "dx").value_or(0), number(args, "dy").value_or(0));
    out.push_back(with(held, {wheel}));
    return out;
}

// The characters of UTF-8 text, each as its bytes (an invalid byte stands for itself).
std::vector<std::string_view> characters(std::string_view s) {
    std::vector<std::string_view> out;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The first byte's high bits tell the length: 0xE2, the start of the euro sign, shifted
        // right by 4 is 14, so three bytes. A stray continuation byte falls through to 1.
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        // A character cut off at the end of the text takes only the bytes that are left, so i
        // never runs past the end.
        n = std::min(n, s.size() - i);
        out.push_back(s.substr(i, n));
        i += n;
    }
    return out;
}

tl::expected<std::vector<Step>, std::string> type_text(const bj::value& args, Held held) {
    const auto words = text(args, "text");
    if (!words || words->empty()) {
        return tl::make_unexpected(std::string("Nothing to type."));
    }
    const auto chars = characters(*words);
    // Counted in characters, so no chunk splits one. Short text goes 12 at a time and longer text
    // a sixth at a time, which makes at most seven steps: 30 characters give 3, and 100 give
    // chunks of 16 and 7 steps.
    const std::size_t chunk = std::max<std::size_t>(chars.size() / 6, 12);
    std::vector<Step> out;
    for (std::size_t i = 0; i < chars.size(); i += chunk) {
        std::string part;
        for (std::size_t k = i; k < std::min(chars.size(), i + chunk); ++k) {
            part += chars[k];
        }
        InputEvent typed = event(InputEvent::Kind::Text);
        typed.text = std::move(part);
        out.push_back(with(held, {typed}));
    }
    return out;
}

tl::expected<std::vector<Step>, std::string> press_key(const bj::value& args, Held held) {
    const std::string name = text(args, "key").value_or("");
    // A missing key becomes an empty name, which matches no key and ends in the error below.
    const auto combo = input::combo_of(name, held);
    if (!combo) {
        return tl::make_unexpected(fmt::format("No key named \u201c{}\u201d.", kavro_core::utf8::quotable(name)));
    }
    InputEvent down = event(InputEvent::Kind::KeyDown);
    down.text = *combo;
    InputEvent up = event(InputEvent::Kind::KeyUp);
    up.text = *combo;
    return std::vector<Step>{with(held, {down}), with(held, {up})};
}

}  // namespace

// Names that are unknown, or entries that are not strings, are passed over without an error. The
// command and control names all set the same flag, and case counts.
Held input::modifiers(const bj::value& args) {
    Held held;
    const auto* list = field(args, "modifiers");
    if (list == nullptr || !list->is_array()) {
        return held;
    }
    for (const auto& m : list->get_array()) {
        if (!m.is_string()) {
            continue;
        }
        const std::string_view k = m.get_string();
        if (k == "cmd" || k == "mod" || k == "command" || k == "ctrl" || k == "control") {
            held.ctrl = true;
        } else if (k == "alt" || k == "option") {
            held.alt = true;
        } else if (k == "shift") {
            held.shift = true;
        }
    }
    return held;
}

std::vector<Step> input::glide(const Screen& screen, Held held, float x, float y) {
    // When the pointer's place is unknown or its x is negative, the glide starts 160 right of and
    // 120 below the target, 200 points away, which gives two moves.
    const auto start =
        screen.pointer && screen.pointer->first >= 0 ? *screen.pointer : std::pair<float, float>{x + 160, y + 120};
    const float dx = x - start.first;
    const float dy = y - start.second;
    const int m = static_cast<int>(std::floor(std::hypot(dx, dy) / 120));
    // Two moves below 360 points, three from there and four from 480 on.
    const int n = m < 3 ? 2 : std::min(m, 4);
    std::vector<Step> out;
    for (int i = 1; i <= n; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(n);
        // Eases out: with two moves, the first covers 0.875 of the way. The last move uses x and y
        // themselves, so no rounding parts it from a press that follows.
        const float e = 1 - (1 - t) * (1 - t) * (1 - t);
        out.push_back(i == n ? with(held, {move(x, y)})
                             : with(held, {move(start.first + dx * e, start.second + dy * e)}));
    }
    return out;
}

// Tool names are matched exactly. Wrong arguments and an unknown tool give different error codes,
// so a caller can tell them apart.
tl::expected<std::vector<Step>, McpError> input::steps(std::string_view tool, const bj::value& args, Held held,
                                                       const Screen& screen) {
    // Each input's own sentence says what is wrong with its arguments.
    const auto wrong = [](std::string sentence) { return mcp_error("bad-arguments", std::move(sentence)); };
    if (tool == "click") {
        return click(args, held, screen).map_error(wrong);
    }
    if (tool == "drag") {
        return drag(args, held, screen).map_error(wrong);
    }
    if (tool == "scroll") {
        return scroll(args, held, screen).map_error(wrong);
    }
    if (tool == "type_text") {
        return type_text(args, held).map_error(wrong);
    }
    if (tool == "press_key") {
        return press_key(args, held).map_error(wrong);
    }
    return tl::make_unexpected(mcp_error("unknown-input", "Unknown input."));
}

// Gives the window's name of a key with its modifiers in front, or nothing for an unknown name.
// Letters must be capitals: "S" with ctrl and shift held gives "Mod+Shift+KeyS", while "s" gives
// nothing.
std::optional<std::string> input::combo_of(std::string_view name, Held held) {
    std::optional<std::string> key;
    if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') {
        key = fmt::format("Key{}", name);
    } else if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') {
        key = fmt::format("Digit{}", name);
    } else if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F' &&
               std::all_of(name.begin() + 1, name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        // The branch lets through at most two digits, so std::stoi cannot fail or overflow. "F0"
        // and "F13" fall outside the range, and "F05" is turned down for its leading zero.
        const int n = std::stoi(std::string(name.substr(1)));
        if (n >= 1 && n <= 12 && name[1] != '0') {
            key = std::string(name);
        }
    } else {
        // The tool's names of the other keys, and the window's names for them.
        static constexpr std::pair<std::string_view, std::string_view> NAMES[] = {
            {"Space", "Space"},
            {"Enter", "Enter"},
            {"Escape", "Escape"},
            {"Tab", "Tab"},
            {"Backspace", "Backspace"},
            {"Delete", "Delete"},
            {"ArrowLeft", "ArrowLeft"},
            {"ArrowRight", "ArrowRight"},
            {"ArrowUp", "ArrowUp"},
            {"ArrowDown", "ArrowDown"},
            {"Home", "Home"},
            {"End", "End"},
            {"PageUp", "PageUp"},
            {"PageDown", "PageDown"},
            {"Comma", "Comma"},
            {"Period", "Period"},
            {"Minus", "Minus"},
            {"Plus", "Equal"},
            {"Equals", "Equal"},
            {"OpenBracket", "BracketLeft"},
            {"CloseBracket", "BracketRight"},
            {"Slash", "Slash"},
            {"Backslash", "Backslash"},
            {"Semicolon", "Semicolon"},
            {"Quote", "Quote"},
            {"Backtick", "Backquote"},
        };
        for (const auto& [tool_name, window_name] : NAMES) {
            if (tool_name == name) {
                key = std::string(window_name);
            }
        }
        // A plus is a shifted equals sign.
        if (name == "Plus") {
            // Changes only this function's own copy. With ctrl held, "Plus" gives
            // "Mod+Shift+Equal" and "Equals" gives "Mod+Equal".
            held.shift = true;
        }
    }
    if (!key) {
        return std::nullopt;
    }
    return fmt::format("{}{}{}{}", held.ctrl ? "Mod+" : "", held.alt ? "Alt+" : "", held.shift ? "Shift+" : "", *key);
}

void cursor::CursorAnim::step(bool pressed, float tx, float ty, float dt) {
    // A time that is not finite counts as none, and a long pause counts as at most 0.1 seconds, so
    // the springs never take one huge leap.
    dt = std::clamp(std::isfinite(dt) ? dt : 0.0f, 0.0f, 0.1f);
    // The first call puts the cursor and its trail right on the target, so nothing flies in from
    // the corner.
    if (!started) {
        *this = CursorAnim{};
        started = has_previous = true;
        prev_x = x = trail_x = tx;
        prev_y = y = trail_y = ty;
        return;
    }
    // Splits the time into parts of about 4 ms at most, as large steps can make stiff springs
    // swing out of control: 0.01 seconds gives three parts. At least one part keeps the division
    // valid when dt is 0.
    const int n = std::max(static_cast<int>(std::ceil(dt / 0.004f)), 1);
    const float h = dt / static_cast<float>(n);
    const auto spring = [n, h](float& value, float& velocity, float target, float k, float c, float m) {
        for (int i = 0; i < n; ++i) {
            const float a = (-k * (value - target) - c * velocity) / m;
            // The velocity is updated first and the value then moves by the new one; this order
            // keeps the springs steadier than using the old velocity.
            velocity += h * a;
            value += h * velocity;
        }
    };
    spring(x, vx, tx, 380, 32, 0.6f);
    spring(y, vy, ty, 380, 32, 0.6f);
    // A softer, heavier spring than the cursor's, so the trail lags behind it.
    spring(trail_x, tvx, tx, 220, 26, 0.7f);
    spring(trail_y, tvy, ty, 220, 26, 0.7f);
    // Taken from the target's sideways movement, not the cursor's, and must be worked out before
    // prev_x is overwritten.
    const float speed = dt > 0 && has_previous ? (tx - prev_x) / dt : 0.0f;
    prev_x = tx;
    prev_y = ty;
    has_previous = true;
    // Leans towards the side of the movement, in proportion up to 25 at 1500 points per second:
    // 600 gives 10.
    const float lean = speed == 0 ? 0.0f : std::copysign(std::min(std::abs(speed) / 1500, 1.0f) * 25, speed);
    spring(tilt, tilt_v, lean, 200, 24, 0.6f);
    spring(scale, scale_v, pressed ? 0.92f : 1.0f, 500, 28, 0.5f);
}

bool cursor::CursorAnim::moving(float tx, float ty) const {
    // Scale is measured against 1, so a cursor held pressed, resting at 0.92, still counts as
    // moving.
    return std::hypot(x - tx, y - ty) > 0.3f || std::hypot(trail_x - tx, trail_y - ty) > 0.3f ||
           std::abs(tilt) > 0.2f || std::hypot(vx, vy) > 1 || std::abs(scale - 1) > 0.002f;
}

}  // namespace kavro_editor::mcp
