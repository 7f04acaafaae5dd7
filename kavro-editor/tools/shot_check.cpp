#include "shot_check.h"

#include <fmt/format.h>

namespace guide_shots {
namespace {

constexpr std::string_view ELLIPSIS = "\u2026";

// A label shows the working folder when it holds the temporary folder's path or the working folder's name (all a
// path shows when its start is covered or cut off), or when it is a path cut short while still inside either.
bool shows_work_folder(std::string_view label, const Hidden& hidden) {
    std::string root = hidden.temp_root;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    if (label.find(root + "/") != std::string_view::npos) return true;
    if (!hidden.work_name.empty() && label.find(hidden.work_name) != std::string_view::npos) return true;
    const auto cut = label.find(ELLIPSIS);
    if (cut == std::string_view::npos || cut < 3 || label.front() != '/') return false;
    const std::string_view head = label.substr(0, cut);
    const std::string work = root + "/" + hidden.work_name;
    return work.starts_with(head);
}

}  // namespace

std::string label_fault(std::string_view label, const Hidden& hidden) {
    if (label == "Preparing the picture\u2026") return "the player is preparing its picture";
    if (label == "Saving\u2026") return "the project saving (\u201cSaving\u2026\u201d)";
    if (shows_work_folder(label, hidden)) return fmt::format("a temporary path (\u201c{}\u201d)", label);
    return {};
}

}  // namespace guide_shots
