#include "kavro_core/history.h"

#include "detail/gzip.h"
#include "detail/record_text.h"
#include "kavro_core/project_file.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <set>

namespace kavro_core::history {

namespace {

constexpr std::size_t MAX_LABELS = 20;
// A step's label names what it took (a few clips by their words, each quoted within bounds): the History shows it
// whole, so it is kept whole; the bound only keeps an odd caller's text from growing the index.
constexpr std::size_t MAX_LABEL_CHARS = 1000;
constexpr int GZIP_LEVEL = 6;
// A step id is "{ms since 1970}-{2 hex digits per random byte}"; its snapshot is "{id}{SNAPSHOT_SUFFIX}".
constexpr std::size_t ID_RANDOM_BYTES = 3;
constexpr std::string_view SNAPSHOT_SUFFIX = ".json.gz";
// A snapshot is one project document; anything that inflates beyond this is not one of ours.
// A version is a project document: it is read within the same bounds as one.
constexpr std::size_t MAX_SNAPSHOT_BYTES = project_file::MAX_BYTES;

constexpr std::array<std::string_view, 6> STEP_KEYS = {"id", "at", "labels", "clips", "layers", "duration"};

fs::path folder_of(const fs::path& project) { return project / "history"; }
fs::path snapshot_path(const fs::path& project, std::string_view id) {
    return folder_of(project) / fmt::format("{}{}", id, SNAPSHOT_SUFFIX);
}

/// The first `max` Unicode scalar values of UTF-8 text (the text is valid UTF-8: it came from JSON).
std::string first_chars(std::string_view s, std::size_t max) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (count == max) return std::string(s.substr(0, i));
            ++count;
        }
    }
    return std::string(s);
}

bool declared_step_key(json::detail::KeyPath path, std::string_view key) {
    return path.size() == 1 && path[0].is_index &&
           std::find(STEP_KEYS.begin(), STEP_KEYS.end(), key) != STEP_KEYS.end();
}

std::optional<std::uint64_t> read_count(const json::Value* v) {
    if (v == nullptr) return std::nullopt;
    if (v->is_uint64()) return v->get_uint64();
    if (v->is_int64() && v->get_int64() >= 0) return static_cast<std::uint64_t>(v->get_int64());
    return std::nullopt;
}

std::optional<Step> read_step(const json::Value& v) {
    if (!v.is_object()) return std::nullopt;
    const json::Object& o = v.as_object();
    Step s;
    auto id = json::str_of(o, "id");
    auto at = json::str_of(o, "at");
    const json::Value* labels = o.if_contains("labels");
    auto clips = read_count(o.if_contains("clips"));
    auto layers = read_count(o.if_contains("layers"));
    auto duration = json::num_of(o, "duration");
    if (!id || !at || labels == nullptr || !clips || !layers || !duration) return std::nullopt;
    auto names = json::read_strings(*labels);
    if (!names) return std::nullopt;
    return Step{std::string(*id), std::string(*at), std::move(*names), *clips, *layers, *duration};
}

json::Value write_step(const Step& s) {
    json::Object o;
    o["id"] = s.id;
    o["at"] = s.at;
    json::Array labels;
    for (const auto& l : s.labels) labels.emplace_back(l);
    o["labels"] = std::move(labels);
    o["clips"] = s.clips;
    o["layers"] = s.layers;
    // The duration is always a floating-point number in the index ("12.0"), never the integer form.
    o["duration"] = s.duration;
    return o;
}

/// Every step "index.json" lists, whether or not its snapshot is there; none when the index is missing or damaged.
std::optional<std::vector<Step>> read_index(const fs::path& project_folder) {
    auto bytes = fsx::read_file(folder_of(project_folder) / "index.json");
    if (!bytes) return std::nullopt;
    auto v = json::detail::parse_record_text(*bytes, declared_step_key);
    if (!v || !v->is_array()) return std::nullopt;
    std::vector<Step> steps;
    for (const auto& element : v->get_array()) {
        auto step = read_step(element);
        if (!step) return std::nullopt;  // one bad entry discards the whole index
        steps.push_back(std::move(*step));
    }
    return steps;
}

/// The id "current.json" names, listed or not.
std::optional<std::string> current_pointer(const fs::path& project_folder) {
    auto pointer = fsx::read_json(folder_of(project_folder) / "current.json");
    if (!pointer || !pointer->is_object()) return std::nullopt;
    auto id = json::str_of(pointer->get_object(), "id");
    if (!id) return std::nullopt;
    return std::string(*id);
}

/// A name `record` gives a snapshot.
bool is_snapshot_name(std::string_view name) {
    constexpr std::size_t HEX = 2 * ID_RANDOM_BYTES;
    if (!name.ends_with(SNAPSHOT_SUFFIX)) return false;
    name.remove_suffix(SNAPSHOT_SUFFIX.size());
    if (name.size() < HEX + 2 || name[name.size() - HEX - 1] != '-') return false;
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const auto hex = [&](char c) { return digit(c) || (c >= 'a' && c <= 'f'); };
    return std::all_of(name.end() - HEX, name.end(), hex) && std::all_of(name.begin(), name.end() - HEX - 1, digit);
}

}  // namespace

bool is_step_id(std::string_view id) {
    if (id.empty() || id.size() > 40) return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    });
}

std::uint64_t count_clips(const json::Value& document) {
    const json::Object* o = document.if_object();
    const json::Value* items = o ? o->if_contains("items") : nullptr;
    if (items == nullptr || !items->is_array()) return 0;
    std::uint64_t n = 0;
    for (const auto& item : items->get_array()) {
        const json::Object* it = item.if_object();
        if (it == nullptr) continue;
        const json::Value* visual = it->if_contains("visual");
        if (visual == nullptr || !visual->is_object()) continue;
        if (json::flag_of(*it, "gap")) continue;
        ++n;
    }
    return n;
}

std::vector<Step> index(const fs::path& project_folder) {
    auto steps = read_index(project_folder).value_or(std::vector<Step>{});
    std::erase_if(
        steps, [&](const Step& s) { return !is_step_id(s.id) || !fsx::mark_of(snapshot_path(project_folder, s.id)); });
    return steps;
}

kavro_os::Swept sweep(const fs::path& project_folder, fs::file_time_type now) {
    const fs::path folder = folder_of(project_folder);
    kavro_os::Swept swept = kavro_os::sweep_temp_files(folder, now, kavro_os::Earlier::Remove);
    // Without a whole index the steps are not known, and a snapshot is kept rather than guessed unlisted.
    const auto steps = read_index(project_folder);
    if (!steps) return swept;
    std::set<fs::path> listed;
    for (const auto& s : *steps) listed.insert(snapshot_path(project_folder, s.id));
    if (auto id = current_pointer(project_folder)) listed.insert(snapshot_path(project_folder, *id));
    std::vector<fs::path> unlisted;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (is_snapshot_name(it->path().filename().native()) && !listed.contains(it->path())) {
            unlisted.push_back(it->path());
        }
    }
    // A snapshot is written before the index lists it: the age rule keeps one a live `record` is about to list.
    for (const auto& path : unlisted) swept += kavro_os::remove_if_abandoned(path, now);
    return swept;
}

std::vector<Step> list(const fs::path& project_folder) {
    auto steps = index(project_folder);
    std::reverse(steps.begin(), steps.end());
    return steps;
}

fsx::Io<Step> record(const fs::path& project_folder, const std::vector<std::string>& labels,
                     const json::Value& document, utc::Time at) {
    fs::path folder = folder_of(project_folder);
    if (auto made = kavro_os::make_folders(folder); !made) return tl::make_unexpected(made.error());

    Step step;
    step.id = fmt::format("{}-{}", utc::unix_ms(at), fsx::random_hex(ID_RANDOM_BYTES));
    auto packed = detail::gzip(json::to_text(document), GZIP_LEVEL);
    if (!packed) return tl::make_unexpected(fsx::IoError{0, "the snapshot could not be compressed"});
    if (auto w = fsx::atomic_write(snapshot_path(project_folder, step.id), *packed); !w) {
        return tl::make_unexpected(w.error());
    }

    step.at = utc::rfc3339_ms(at);
    for (std::size_t i = 0; i < labels.size() && i < MAX_LABELS; ++i) {
        step.labels.push_back(first_chars(labels[i], MAX_LABEL_CHARS));
    }
    step.clips = count_clips(document);
    const json::Object* o = document.if_object();
    const json::Value* overlays = o ? o->if_contains("overlays") : nullptr;
    step.layers = overlays != nullptr && overlays->is_array() ? overlays->get_array().size() : 0;
    step.duration = o ? json::num_of(*o, "duration").value_or(0) : 0;

    auto steps = index(project_folder);
    steps.push_back(step);
    if (steps.size() > MAX_STEPS) {
        std::size_t drop = steps.size() - MAX_STEPS;
        for (std::size_t i = 0; i < drop; ++i) {
            std::error_code ec;
            fs::remove(snapshot_path(project_folder, steps[i].id), ec);
        }
        steps.erase(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(drop));
    }
    json::Array entries;
    for (const auto& s : steps) entries.push_back(write_step(s));
    if (auto w = fsx::atomic_write(folder / "index.json", json::to_text(entries)); !w) {
        return tl::make_unexpected(w.error());
    }
    if (auto c = set_current(project_folder, step.id); !c) return tl::make_unexpected(c.error());
    return step;
}

std::optional<json::Value> read(const fs::path& project_folder, std::string_view id) {
    if (!is_step_id(id)) return std::nullopt;
    auto bytes = fsx::read_file(snapshot_path(project_folder, id));
    if (!bytes) return std::nullopt;
    auto text = detail::gunzip(*bytes, MAX_SNAPSHOT_BYTES);
    if (!text) return std::nullopt;
    auto v = project_file::parse(*text);
    if (!v) return std::nullopt;
    return std::move(*v);
}

std::optional<std::string> current(const fs::path& project_folder) {
    auto steps = index(project_folder);
    if (steps.empty()) return std::nullopt;
    if (auto id = current_pointer(project_folder)) {
        for (const auto& s : steps) {
            if (s.id == *id) return s.id;
        }
    }
    return steps.back().id;
}

fsx::Io<void> set_current(const fs::path& project_folder, std::string_view id) {
    json::Object o;
    o["id"] = id;
    return fsx::atomic_write(folder_of(project_folder) / "current.json", json::to_text(o));
}

}  // namespace kavro_core::history
