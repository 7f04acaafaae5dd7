#include "kavro_editor/flavor.h"

namespace kavro_editor::flavor {

std::atomic<std::uint8_t> FLAVOR{0};

namespace {

// The assistant edition still goes by its development build's name for its folders and secrets.
constexpr Edition EDITOR{"Kavro Editor",          "Kavro", "Kavro Editor", "Kavro Editor",
                         "Kavro Editor Projects", "Kavro", "editor"};
constexpr Edition ASSISTANT{"Kavro AI",     "Kavro AI", "Kavro AI", "Kavro AI Dev", "Kavro AI Dev Projects",
                            "Kavro AI Dev", "ai"};

}  // namespace

const Edition& edition(std::uint8_t flavor) { return flavor == 1 ? ASSISTANT : EDITOR; }

}  // namespace kavro_editor::flavor
