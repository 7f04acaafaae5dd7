#include "kavro_editor/flavor.h"

namespace kavro_editor::flavor {

std::atomic<std::uint8_t> FLAVOR{0};

}  // namespace kavro_editor::flavor
