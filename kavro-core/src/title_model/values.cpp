// The lenient value reads the drawn items' readers share.
#include "kavro_core/title_model/values.h"

#include "kavro_core/text.h"
#include "kavro_core/utf8.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>

namespace kavro_core::title_model {

using detail::number;

namespace {

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool lower_or_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); }

}  // namespace

// A number outside the range goes to the nearest limit; the fallback is for a value that does not
// read as a number and is returned as given, without clamping.
double clamp(const json::Value* value, double min, double max, double fallback) {
    const auto x = number(value);
    return x ? std::clamp(*x, min, max) : fallback;
}

// Keeps "absent" apart from 0, which clamp with a fallback cannot do.
std::optional<double> opt(const json::Value* value) {
    const auto x = number(value);
    if (!x) return std::nullopt;
    return std::clamp(*x, 0.0, 1.0);
}

// The sizes stand for "#" with 3, 4, 6 or 8 hex digits. The spelling is kept as written, unlike in
// six_digit_colour.
std::optional<std::string> is_colour(const json::Value* value) {
    if (value == nullptr || !value->is_string()) return std::nullopt;
    const std::string_view s = value->get_string();
    if (s.empty() || s[0] != '#') return std::nullopt;
    if (s.size() != 4 && s.size() != 5 && s.size() != 7 && s.size() != 9) return std::nullopt;
    if (!std::all_of(s.begin() + 1, s.end(), is_hex)) return std::nullopt;
    return std::string(s);
}

// Allows letters and numbers of any script plus space, ampersand, apostrophe, dash and full stop.
// A comma is refused, so a list such as "Arial, serif" is not a name.
bool is_font_family_name(std::string_view s) {
    if (text::trim(s).empty()) return false;
    std::size_t count = 0;
    for (std::size_t i = 0; i < s.size();) {
        const auto d = utf8::decode(s, i);
        i = d.next;
        // Counts decoded characters, not bytes, so names in scripts with multi-byte letters get
        // the same 60.
        if (++count > 60) return false;
        const auto c = static_cast<UChar32>(d.c);
        const auto type = u_charType(c);
        const bool numeric = type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
        if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || numeric) continue;
        if (d.c == U' ' || d.c == U'&' || d.c == U'\'' || d.c == U'-' || d.c == U'.') continue;
        return false;
    }
    return true;
}

// An unknown or empty name falls back to Forward.
StaggerOrder order_of(std::string_view s) {
    if (s == "reverse") return StaggerOrder::Reverse;
    if (s == "ltr") return StaggerOrder::Ltr;
    if (s == "rtl") return StaggerOrder::Rtl;
    if (s == "center-out") return StaggerOrder::CenterOut;
    if (s == "edges-in") return StaggerOrder::EdgesIn;
    if (s == "random") return StaggerOrder::Random;
    return StaggerOrder::Forward;
}

MotionTarget target_named(std::string_view s) {
    if (s == "line") return MotionTarget::Line;
    if (s == "word") return MotionTarget::Word;
    if (s == "char") return MotionTarget::Char;
    return MotionTarget::Object;
}

// Splits at the first dash, so "in-fade-up" gives "in" and "fade-up". The suffix must have 1 to 79
// characters and start with a lower-case letter or digit, which refuses "in--up".
std::optional<std::string_view> motion_phase_of(std::string_view id) {
    const auto dash = id.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    const std::string_view prefix = id.substr(0, dash), suffix = id.substr(dash + 1);
    if (suffix.empty() || suffix.size() > 79 || !lower_or_digit(suffix[0])) return std::nullopt;
    if (!std::all_of(suffix.begin(), suffix.end(), [](char c) { return lower_or_digit(c) || c == '-'; }))
        return std::nullopt;
    // Returns literals and not `prefix`, so the result stays valid after the id's storage is gone.
    if (prefix == "in") return "in";
    if (prefix == "out") return "out";
    if (prefix == "loop") return "loop";
    return std::nullopt;
}

}  // namespace kavro_core::title_model
