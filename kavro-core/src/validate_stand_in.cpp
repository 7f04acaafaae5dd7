// TEMPORARY stand-in for project validation until the real rules are merged: accepts any document that
// reads as a project, repairs nothing. Removed at that merge.
#include "kavro_core/validate.h"

#include <algorithm>

namespace kavro_core::validate {

bool is_project_id(std::string_view s) {
    if (s.empty() || s.size() > 80 || s.front() == '-') return false;
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; });
}

tl::expected<Validated, std::string> validate(const json::Value& document) {
    if (!document.is_object()) return tl::make_unexpected(std::string("This project file can't be opened: it is not a project."));
    auto project = model::read_project(json::Value(document));
    if (!project) return tl::make_unexpected("This project file can't be opened: " + project.error().message);
    if (!is_project_id(project->id)) return tl::make_unexpected(std::string("This project file can't be opened: the project id is invalid."));
    return Validated{std::move(*project), {}, document.get_object()};
}

}  // namespace kavro_core::validate
