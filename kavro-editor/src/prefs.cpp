#include "kavro_editor/prefs.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <fmt/format.h>
#include <random>

#include "kavro_core/json.h"
#include "kavro_os/folders.h"

namespace kavro_editor::prefs {
namespace {

namespace json = kavro_core::json;
namespace fs = std::filesystem;

constexpr const char* TYPED[] = {"night", "listView", "sort", "sortAsc", "nextShape", "lastOpened", "playheads"};

// Temporary file beside the target, flushed, renamed over it, folder flushed.
// TODO: use the shared atomic write of the file helpers once they are in the tree.
bool write_atomically(const fs::path& target, std::string_view bytes) {
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    std::random_device rd;
    const fs::path tmp = fmt::format("{}.{}.{:08x}.tmp", target.string(), ::getpid(), rd());
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        return false;
    }
    bool ok = true;
    for (std::size_t at = 0; ok && at < bytes.size();) {
        const auto n = ::write(fd, bytes.data() + at, bytes.size() - at);
        ok = n > 0;
        at += ok ? static_cast<std::size_t>(n) : 0;
    }
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(tmp.c_str(), target.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    const int dir = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

std::optional<Prefs> read(const json::Object& o) {
    Prefs p;
    auto flag = [&](const char* key, bool& out) {
        const auto* v = o.if_contains(key);
        if (v == nullptr) {
            return true;
        }
        const auto b = json::read_bool(*v);
        if (b) {
            out = *b;
        }
        return b.has_value();
    };
    if (!flag("night", p.night) || !flag("listView", p.list_view) || !flag("sortAsc", p.sort_asc)) {
        return std::nullopt;
    }
    if (const auto* v = o.if_contains("sort")) {
        if (!v->is_string()) {
            return std::nullopt;
        }
        const auto key = home::view::sort_from_json(std::string_view(v->as_string()));
        if (!key) {
            return std::nullopt;
        }
        p.sort = *key;
    }
    if (const auto* v = o.if_contains("nextShape")) {
        if (!v->is_string()) {
            return std::nullopt;
        }
        p.next_shape = std::string(v->as_string());
    }
    if (const auto* v = o.if_contains("lastOpened")) {
        auto ids = json::read_strings(*v);
        if (!ids) {
            return std::nullopt;
        }
        p.last_opened = std::move(*ids);
    }
    if (const auto* v = o.if_contains("playheads")) {
        if (!v->is_array()) {
            return std::nullopt;
        }
        for (const auto& pair : v->as_array()) {
            const auto* items = pair.if_array();
            if (items == nullptr || items->size() != 2 || !(*items)[0].is_string()) {
                return std::nullopt;
            }
            const auto secs = json::as_number((*items)[1]);
            if (!secs) {
                return std::nullopt;
            }
            p.playheads.emplace_back(std::string((*items)[0].as_string()), *secs);
        }
    }
    json::Object rest = o;
    for (const char* key : TYPED) {
        rest.erase(key);
    }
    p.kept = json::to_text(rest);
    return p;
}

} // namespace

Prefs Prefs::load(const fs::path& data) {
    const auto text = kavro_os::folders::read_text(data / FILE_NAME);
    if (!text) {
        return {};
    }
    const auto doc = json::parse(*text);
    if (!doc || !doc->is_object()) {
        return {};
    }
    return read(doc->as_object()).value_or(Prefs{});
}

void Prefs::save(const fs::path& data) const {
    json::Object o;
    if (const auto rest = json::parse(kept); rest && rest->is_object()) {
        o = rest->as_object();
    }
    o["night"] = night;
    o["listView"] = list_view;
    o["sort"] = home::view::sort_json(sort);
    o["sortAsc"] = sort_asc;
    o["nextShape"] = next_shape;
    json::Array ids;
    for (const auto& id : last_opened) {
        ids.emplace_back(id);
    }
    o["lastOpened"] = std::move(ids);
    json::Array heads;
    for (const auto& [id, secs] : playheads) {
        heads.emplace_back(json::Array{json::Value(id), json::num(secs)});
    }
    o["playheads"] = std::move(heads);
    (void)write_atomically(data / FILE_NAME, json::to_pretty(o));
}

void Prefs::opened(std::string_view id) {
    std::erase(last_opened, std::string(id));
    last_opened.insert(last_opened.begin(), std::string(id));
    if (last_opened.size() > MAX_LAST_OPENED) {
        last_opened.resize(MAX_LAST_OPENED);
    }
}

double Prefs::playhead(std::string_view id) const {
    for (const auto& [pid, secs] : playheads) {
        if (pid == id) {
            return secs;
        }
    }
    return 0;
}

} // namespace kavro_editor::prefs
