#pragma once
// `Target`, the addressee of a property edit. Every panel, on-picture handle and key lane edits one clip at a time
// through a `Target`; the record is looked up again on each read and write, so a target never pins it.

#include <cstdint>
#include <string>
#include <variant>

namespace kavro_editor::editor::details {

/// A main-track cut by its position in the cut list.
struct Cut {
    std::uint64_t index = 0;
    bool operator==(const Cut&) const = default;
};
/// An overlay by id.
struct Layer {
    std::string id;
    bool operator==(const Layer&) const = default;
};
/// An effect clip by id.
struct Effect {
    std::string id;
    bool operator==(const Effect&) const = default;
};

using Target = std::variant<Cut, Layer, Effect>;

/// The diagnostic form: `Cut(2)`, `Layer("o1")`, `Effect("e1")`.
[[nodiscard]] std::string describe(const Target& target);

}  // namespace kavro_editor::editor::details
