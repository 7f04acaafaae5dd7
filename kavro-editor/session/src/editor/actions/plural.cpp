/*
 * Picks the singular text for a count of exactly 1 and the plural for anything else, 0 included,
 * then writes the number over each {count}.
 */
#include <fmt/format.h>

#include "kavro_editor/editor/actions.h"

namespace kavro_editor::editor::actions {

std::string plural(std::uint64_t count, std::string_view one, std::string_view many) {
    static constexpr std::string_view COUNT = "{count}";
    const std::string digits = fmt::format("{}", count);
    std::string out(count == 1 ? one : many);
    // The search resumes behind the inserted digits.
    for (std::size_t at = out.find(COUNT); at != std::string::npos; at = out.find(COUNT, at + digits.size())) {
        out.replace(at, COUNT.size(), digits);
    }
    return out;
}

}  // namespace kavro_editor::editor::actions
