#include "kavro_render/colour/filter.h"

#include "detail/num.h"
#include "kavro_core/fsx.h"
#include "kavro_render/colour/cube.h"
#include "kavro_render/colour/looks.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <new>

namespace kavro_render::colour::filter {

namespace {

// Tables larger than this per axis are sampled down on reading: the look pass gains nothing from more points.
constexpr std::uint32_t LUT_MAX_POINTS = 65;

// The LUT files read so far, by path.
struct ReadLuts {
    std::mutex lock;
    std::map<std::filesystem::path, std::shared_ptr<const lut::Lut>> by_path;
};

ReadLuts& read_luts() {
    static ReadLuts luts;
    return luts;
}

}  // namespace

std::optional<lut::ActiveLut> active_filter(const json::Object& item, const LutLookup& lookup) {
    return active_filter(filter_of(item), lookup);
}

std::optional<lut::ActiveLut> active_filter(std::optional<ClipFilter> f, const LutLookup& lookup) {
    if (!f || f->strength <= 0 || f->id.starts_with("qm:") || !lookup) return std::nullopt;
    std::shared_ptr<const lut::Lut> table = lookup(f->id);
    if (!table) return std::nullopt;
    return lut::ActiveLut{std::move(f->id), std::move(table), f->strength / 100, f->skin};
}

std::optional<std::filesystem::path> lut_path(const std::filesystem::path& project, std::string_view id) {
    if (id.size() <= 3 || !id.starts_with("own:") || !filter_id_ok(id)) return std::nullopt;
    return project / "media" / "luts" / (std::string(id.substr(4)) + ".cube");
}

std::shared_ptr<const lut::Lut> lut_at(const std::filesystem::path& path) {
    ReadLuts& luts = read_luts();
    // Held while reading: concurrent first requests for a file wait for one read instead of each reading it.
    const std::lock_guard guard(luts.lock);
    if (auto it = luts.by_path.find(path); it != luts.by_path.end()) return it->second;
    try {
        // A file past the import limit came from elsewhere (a package, a copy by hand) and is refused unread.
        const auto text = kavro_core::fsx::read_file(path, cube::MAX_CUBE_BYTES);
        if (!text) return nullptr;
        auto parsed = cube::parse_cube(*text);
        if (!parsed) return nullptr;
        auto table = std::make_shared<const lut::Lut>(lut::resample_lut(parsed->lut, LUT_MAX_POINTS));
        luts.by_path.emplace(path, table);
        return table;
    } catch (const std::bad_alloc&) {
        // A bounded file can still meet a full memory: the frame is drawn without the look rather than not at all.
        return nullptr;
    }
}

void forget_lut(const std::filesystem::path& path) {
    ReadLuts& luts = read_luts();
    const std::lock_guard guard(luts.lock);
    luts.by_path.erase(path);
}

std::shared_ptr<const lut::Lut> project_lut(const std::filesystem::path& project, std::string_view id) {
    if (id.size() > 6 && id.starts_with("kavro:")) return looks::builtin_lut(id);
    const auto path = lut_path(project, id);
    return path ? lut_at(*path) : nullptr;
}

}  // namespace kavro_render::colour::filter
