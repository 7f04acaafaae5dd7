#include "kavro_core/library_uses.h"

#include <algorithm>
#include <set>

namespace kavro_core::library_uses {
namespace {

// The shelf's ids without repeats, first place kept.
std::vector<std::string> distinct(const std::vector<std::string>& ids) {
    std::vector<std::string> out;
    std::set<std::string_view> seen;
    for (const std::string& id : ids) {
        if (seen.insert(id).second) out.push_back(id);
    }
    return out;
}

// The entries of `list` that are shelf ids, in the list's order, each once.
std::vector<std::string> listed(const std::vector<std::string>& shelf, const std::vector<std::string>& list) {
    const std::set<std::string_view> on_shelf(shelf.begin(), shelf.end());
    std::set<std::string_view> taken;
    std::vector<std::string> out;
    for (const std::string& id : list) {
        if (on_shelf.contains(id) && taken.insert(id).second) out.push_back(id);
    }
    return out;
}

}  // namespace

std::optional<std::vector<std::string>> chip_order(std::size_t chip, const ChipInput& input) {
    if (chip == 0 || chip > 5) return std::nullopt;
    const std::vector<std::string> shelf = distinct(input.ids);
    std::vector<std::string> out;
    switch (static_cast<Chip>(chip)) {
        case Chip::New: {
            if (!input.facts) return out;
            std::vector<std::pair<std::int64_t, std::string>> fresh;
            for (const std::string& id : shelf) {
                const auto f = (*input.facts)(id);
                if (!f) continue;
                const std::int64_t t = f->created_ms;
                if (t <= input.now_ms + 60'000 && input.now_ms - t < NEW_FOR_MS) fresh.emplace_back(t, id);
            }
            std::stable_sort(fresh.begin(), fresh.end(),
                             [](const auto& a, const auto& b) { return a.first > b.first; });
            for (auto& [t, id] : fresh) out.push_back(std::move(id));
            return out;
        }
        case Chip::Popular: {
            if (!input.facts) return out;
            std::vector<std::pair<std::uint64_t, std::string>> used;
            for (const std::string& id : shelf) {
                const auto f = (*input.facts)(id);
                if (f && f->uses > 0) used.emplace_back(f->uses, id);
            }
            std::stable_sort(used.begin(), used.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
            for (auto& [n, id] : used) out.push_back(std::move(id));
            return out;
        }
        case Chip::UsedByMe: {
            std::vector<std::pair<std::string, Use>> mine;
            for (const auto& entry : input.mine) {
                if (entry.second.count > 0) mine.push_back(entry);
            }
            std::stable_sort(mine.begin(), mine.end(), [](const auto& a, const auto& b) {
                return a.second.count != b.second.count ? a.second.count > b.second.count
                                                        : a.second.last_ms > b.second.last_ms;
            });
            std::vector<std::string> ids;
            for (auto& [id, use] : mine) ids.push_back(std::move(id));
            return listed(shelf, ids);
        }
        case Chip::Favourites:
            return listed(shelf, input.favourites);
        case Chip::Recent:
            return listed(shelf, input.recent);
        case Chip::All:
            break;
    }
    return std::nullopt;
}

std::string_view empty_line(std::size_t chip) {
    switch (chip) {
        case 2:
            return "No one has used these yet.";
        case 3:
            return "You haven\u2019t used any of these yet.";
        case 4:
            return "Star a tile (\u2606) to keep it here.";
        case 5:
            return "What you use shows here.";
        default:
            return "Nothing new in the last 7 days.";
    }
}

}  // namespace kavro_core::library_uses
