#include "kavro_editor/mcp/watch.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace kavro_editor::mcp {

std::string watch::clock(double seconds) {
    const double s = std::isfinite(seconds) && seconds > 0 ? std::round(seconds * 10) / 10 : 0.0;
    const double m = std::floor(s / 60);
    const double r = std::max(0.0, s - 60 * m);
    return fmt::format("{}:{:04.1f}", static_cast<long long>(m), r);
}

std::vector<std::pair<double, double>> direct::gaps_between(const std::vector<std::pair<double, double>>& spans,
                                                            double total) {
    std::vector<std::pair<double, double>> out;
    double cursor = 0;
    for (const auto& [start, end] : spans) {
        if (cursor < start) {
            out.emplace_back(cursor, std::min(start, total));
        }
        cursor = std::max(cursor, end);
    }
    if (cursor < total) {
        out.emplace_back(cursor, total);
    }
    std::erase_if(out, [](const auto& g) { return !(g.second - g.first > 1e-6); });
    return out;
}

}  // namespace kavro_editor::mcp
