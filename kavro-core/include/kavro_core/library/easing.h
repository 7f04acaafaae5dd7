// The easing a motion entry stores: a string names a curve, {"bezier": [x1, y1, x2, y2]} gives a CSS cubic
// Bezier curve and {"steps": n} a staircase. The text library evaluates it.
#pragma once

#include "kavro_core/json.h"

#include <optional>
#include <string>
#include <variant>

namespace kavro_core::library::easing {

struct Named {
    std::string name;
    bool operator==(const Named&) const = default;
};
struct Bezier {
    double x1 = 0, y1 = 0, x2 = 1, y2 = 1;
    bool operator==(const Bezier&) const = default;
};
struct Steps {
    double count = 1;
    bool operator==(const Steps&) const = default;
};
using Easing = std::variant<Named, Bezier, Steps>;

/// An easing from its stored form: any string is a name (known or not); a "bezier" array of exactly four members
/// needs four finite numbers and is taken before "steps", which needs a finite number. None for anything else.
[[nodiscard]] std::optional<Easing> easing_of(const json::Value& value);

}  // namespace kavro_core::library::easing
