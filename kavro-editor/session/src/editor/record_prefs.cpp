// Reading and writing the recording choices kept in the preferences.
#include "kavro_editor/editor/record_prefs.h"

#include <fmt/format.h>

#include <limits>

namespace kavro_editor::editor::record {
namespace json = kavro_core::json;
namespace {

using Error = json::ReadError;

// Reads the recording choices from a JSON map and writes them back under the same keys. Reading
// goes through the map entry by entry and hands the nested maps to read_screen and read_bubble. A
// missing key leaves the field at its default, an unknown key is skipped, and the first value of a
// wrong kind ends the whole read with an error. Each level puts its key before the message, so a
// bad mirror value is reported as "screen: bubble: mirror: ...".
Error at_key(std::string_view key, const Error& e) { return Error{fmt::format("{}: {}", key, e.message)}; }

tl::expected<void, Error> take_bool(const json::Value& v, std::string_view key, bool& into) {
    auto b = json::read_bool(v);
    if (!b) return tl::make_unexpected(at_key(key, b.error()));
    into = *b;
    return {};
}

// Like the other take functions, changes the field only after the value was read, so a failure
// leaves it as it was.
tl::expected<void, Error> take_text(const json::Value& v, std::string_view key, std::string& into) {
    auto s = json::read_string(v);
    if (!s) return tl::make_unexpected(at_key(key, s.error()));
    into = std::move(*s);
    return {};
}

// Null clears the field, which differs from a missing key: that one never gets here and leaves the
// default.
tl::expected<void, Error> take_optional_text(const json::Value& v, std::string_view key,
                                             std::optional<std::string>& into) {
    if (v.is_null()) {
        into.reset();
        return {};
    }
    auto s = json::read_string(v);
    // Builds its own message instead of passing on the string reader's, because null is allowed
    // here too.
    if (!s) return tl::make_unexpected(at_key(key, json::wrong_type(v, "a string or null")));
    into = std::move(*s);
    return {};
}

// The parsed number may be held as signed or unsigned, so both are tried. A negative number is
// refused before the cast could wrap it into a huge count, and so is a number held as a double.
tl::expected<void, Error> take_count(const json::Value& v, std::string_view key, std::uint64_t& into) {
    if (v.is_uint64()) {
        into = v.get_uint64();
        return {};
    }
    if (v.is_int64() && v.get_int64() >= 0) {
        into = static_cast<std::uint64_t>(v.get_int64());
        return {};
    }
    return tl::make_unexpected(at_key(key, json::wrong_type(v, "u64")));
}

// The pointer leads into v itself, so it must not be used after v is gone or changed.
tl::expected<const json::Object*, Error> object_at(const json::Value& v, std::string_view key) {
    if (!v.is_object()) return tl::make_unexpected(at_key(key, json::wrong_type(v, "a map")));
    return &v.get_object();
}

tl::expected<record_screen::BubblePrefs, Error> read_bubble(const json::Object& o) {
    record_screen::BubblePrefs b;
    for (const auto& [k, v] : o) {
        const std::string_view key(k.data(), k.size());
        // Starts out as success, so an unknown key, or a branch that reports its own errors,
        // passes the check at the end of the loop.
        tl::expected<void, Error> took;
        if (key == "shape") {
            took = take_text(v, key, b.shape);
        } else if (key == "mirror") {
            took = take_bool(v, key, b.mirror);
        } else if (key == "size") {
            auto n = json::read_f64(v);
            if (!n) return tl::make_unexpected(at_key(key, n.error()));
            b.size = static_cast<float>(*n);
        } else if (key == "pos") {
            if (v.is_null()) {
                // Null stands for no position, the form write gives an empty pos.
                b.pos.reset();
                continue;
            }
            // The length must be checked before the two elements are read by index.
            if (!v.is_array() || v.get_array().size() != 2) {
                return tl::make_unexpected(at_key(key, json::wrong_type(v, "null or two numbers")));
            }
            auto x = json::read_f64(v.get_array()[0]);
            auto y = json::read_f64(v.get_array()[1]);
            // If either number fails, the error describes the whole pair and pos stays unchanged.
            if (!x || !y) return tl::make_unexpected(at_key(key, json::wrong_type(v, "null or two numbers")));
            b.pos = std::pair{static_cast<float>(*x), static_cast<float>(*y)};
        }
        if (!took) return tl::make_unexpected(took.error());
    }
    return b;
}

tl::expected<record_screen::ScreenPrefs, Error> read_screen(const json::Object& o) {
    record_screen::ScreenPrefs s;
    for (const auto& [k, v] : o) {
        const std::string_view key(k.data(), k.size());
        tl::expected<void, Error> took;
        if (key == "fps") {
            // Read as a 32-bit unsigned number, so a negative or larger value ends the read with
            // an error.
            auto n = json::read_u32(v);
            if (!n) return tl::make_unexpected(at_key(key, n.error()));
            s.fps = *n;
        } else if (key == "mic") {
            took = take_bool(v, key, s.mic);
        } else if (key == "systemSound") {
            took = take_bool(v, key, s.system_sound);
        } else if (key == "camera") {
            took = take_optional_text(v, key, s.camera);
        } else if (key == "autoZoom") {
            took = take_bool(v, key, s.auto_zoom);
        } else if (key == "bubble") {
            auto inner = object_at(v, key);
            if (!inner) return tl::make_unexpected(inner.error());
            auto b = read_bubble(**inner);
            if (!b) return tl::make_unexpected(at_key(key, b.error()));
            // Replaces the bubble as a whole once all of it was read. Keys missing inside the map
            // get the defaults of a fresh BubblePrefs.
            s.bubble = std::move(*b);
        } else if (key == "drawPointer") {
            took = take_bool(v, key, s.draw_pointer);
        } else if (key == "keys") {
            took = take_bool(v, key, s.keys);
        }
        if (!took) return tl::make_unexpected(took.error());
    }
    return s;
}

}  // namespace

// Only a value that is not a map gets the "record" prefix; errors from inside the map start with
// their own key.
tl::expected<RecordPrefs, json::ReadError> read(const json::Value& value) {
    auto o = object_at(value, "record");
    if (!o) return tl::make_unexpected(o.error());
    RecordPrefs r;
    for (const auto& [k, v] : **o) {
        const std::string_view key(k.data(), k.size());
        tl::expected<void, Error> took;
        if (key == "mic") {
            took = take_optional_text(v, key, r.mic);
        } else if (key == "mute") {
            took = take_bool(v, key, r.mute);
        } else if (key == "echo") {
            took = take_bool(v, key, r.echo);
        } else if (key == "enhance") {
            took = take_bool(v, key, r.enhance);
        } else if (key == "prompter") {
            took = take_bool(v, key, r.prompter);
        } else if (key == "prompterText") {
            took = take_text(v, key, r.prompter_text);
        } else if (key == "prompterSpeed") {
            took = take_count(v, key, r.prompter_speed);
        } else if (key == "screen") {
            auto inner = object_at(v, key);
            if (!inner) return tl::make_unexpected(inner.error());
            auto s = read_screen(**inner);
            if (!s) return tl::make_unexpected(at_key(key, s.error()));
            // Reached only after the whole nested map was read, so a half-read screen never gets
            // into the result.
            r.screen = std::move(*s);
        }
        if (!took) return tl::make_unexpected(took.error());
    }
    return r;
}

// Writes every key, even for fields at their defaults, so a later read gets these choices back
// whatever the defaults are then. Key names must stay the same as those compared in the read
// functions, which skip a misspelt one without an error.
json::Object write(const RecordPrefs& prefs) {
    // Empty becomes null and not an empty string, so that take_optional_text gives back an empty
    // optional.
    const auto text_or_null = [](const std::optional<std::string>& s) {
        return s ? json::Value(*s) : json::Value(nullptr);
    };
    const auto& b = prefs.screen.bubble;
    // Built from the inside out, because each finished object is moved into the next one and must
    // not be filled afterwards.
    json::Object bubble;
    bubble["shape"] = b.shape;
    bubble["mirror"] = b.mirror;
    bubble["size"] = json::num(static_cast<double>(b.size));
    if (b.pos) {
        // Two numbers in the order x, y, as read_bubble expects them.
        bubble["pos"] =
            json::Array{json::num(static_cast<double>(b.pos->first)), json::num(static_cast<double>(b.pos->second))};
    } else {
        bubble["pos"] = nullptr;
    }
    const auto& s = prefs.screen;
    json::Object screen;
    screen["fps"] = s.fps;
    screen["mic"] = s.mic;
    screen["systemSound"] = s.system_sound;
    screen["camera"] = text_or_null(s.camera);
    screen["autoZoom"] = s.auto_zoom;
    screen["bubble"] = std::move(bubble);
    screen["drawPointer"] = s.draw_pointer;
    screen["keys"] = s.keys;
    json::Object out;
    out["mic"] = text_or_null(prefs.mic);
    out["mute"] = prefs.mute;
    out["echo"] = prefs.echo;
    out["enhance"] = prefs.enhance;
    out["prompter"] = prefs.prompter;
    out["prompterText"] = prefs.prompter_text;
    out["prompterSpeed"] = prefs.prompter_speed;
    out["screen"] = std::move(screen);
    return out;
}

}  // namespace kavro_editor::editor::record
