/*
 * Reads a motion blur setting from JSON and writes one back. Reading is all or nothing: a missing
 * or unaccepted member gives no blur at all, except that a finite amount out of range is pulled
 * into it.
 */
#include "kavro_core/motion_blur.h"

#include <algorithm>
#include <cmath>

namespace kavro_core::motion_blur {

std::optional<MotionBlur> motion_blur_of(const json::Value* value) {
    if (value == nullptr || !value->is_object()) return std::nullopt;
    const json::Object& o = value->get_object();
    const std::optional<double> amount = json::num_of(o, "amount");
    if (!amount || !std::isfinite(*amount)) return std::nullopt;
    MotionBlur blur;
    // Clamping and then rounding gives a whole number from 1 to 100, with halves going up: 0.2
    // becomes 1 and 2.5 becomes 3.
    blur.amount = std::floor(std::clamp(*amount, 1.0, 100.0) + 0.5);
    const std::optional<std::string_view> direction = json::str_of(o, "direction");
    if (!direction) return std::nullopt;
    if (*direction == "both") {
        blur.direction = Direction::Both;
    } else if (*direction == "forward") {
        blur.direction = Direction::Forward;
    } else if (*direction == "backward") {
        blur.direction = Direction::Backward;
    } else {
        return std::nullopt;
    }
    const std::optional<double> samples = json::num_of(o, "samples");
    if (!samples || (*samples != 2 && *samples != 4 && *samples != 6)) return std::nullopt;
    blur.samples = static_cast<std::uint32_t>(*samples);
    return blur;
}

json::Object motion_blur_value(const MotionBlur& blur) {
    // Indexed by the numeric value of Direction, so the order of the names has to follow the
    // enum's.
    static constexpr const char* NAMES[] = {"both", "forward", "backward"};
    json::Object o;
    o["amount"] = json::num(blur.amount);
    o["direction"] = NAMES[static_cast<int>(blur.direction) % 3];
    o["samples"] = blur.samples;
    return o;
}

}  // namespace kavro_core::motion_blur
