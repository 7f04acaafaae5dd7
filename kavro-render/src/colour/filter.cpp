#include "kavro_render/colour/filter.h"

#include "detail/num.h"
#include "kavro_core/fsx.h"
#include "kavro_core/text.h"
#include "kavro_render/colour/cube.h"
#include "kavro_render/colour/looks.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <new>

namespace kavro_render::colour::filter {

namespace {

bool name_char(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; }
bool hex_char(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

bool rest_ok(std::string_view rest, std::size_t max, bool (*ok)(char)) {
    return !rest.empty() && rest.size() <= max && std::all_of(rest.begin(), rest.end(), ok);
}

constexpr std::size_t NAME_MAX_CHARS = 120;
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

bool filter_id_ok(std::string_view id) {
    if (id.starts_with("kavro:")) return rest_ok(id.substr(6), 40, name_char);
    if (id.starts_with("qm:")) return rest_ok(id.substr(3), 80, name_char);
    if (id.starts_with("own:")) return id.size() == 16 && rest_ok(id.substr(4), 12, hex_char);
    return false;
}

std::string clean_name(std::string_view text) {
    std::string out;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 32 && u != 127) out.push_back(c);
    }
    out = std::string(kavro_core::text::trim(out));
    // Characters, not bytes: a cut never splits a UTF-8 sequence.
    std::size_t chars = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if ((static_cast<unsigned char>(out[i]) & 0xC0) == 0x80) continue;
        if (++chars > NAME_MAX_CHARS) {
            out.resize(i);
            break;
        }
    }
    return out;
}

std::optional<ClipFilter> filter_of(const json::Object& item) {
    const json::Object* o = detail::object_at(item, "filter");
    if (o == nullptr) return std::nullopt;
    const auto id = json::str_of(*o, "id");
    if (!id || !filter_id_ok(*id)) return std::nullopt;
    const auto strength = detail::finite(*o, "strength");
    if (!strength) return std::nullopt;
    ClipFilter f;
    f.id = std::string(*id);
    if (id->starts_with("own:")) {
        if (auto name = json::str_of(*o, "name")) {
            std::string cleaned = clean_name(*name);
            if (!cleaned.empty()) f.name = std::move(cleaned);
        }
    }
    f.skin = json::flag_of(*o, "skin");
    f.strength = detail::round_up(detail::clamp(*strength, 0, 100), 1);
    return f;
}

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
