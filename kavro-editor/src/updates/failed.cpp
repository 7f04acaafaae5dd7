/*
 * Remembers versions marked as failed, plus one of them that is still to be told, in a JSON file.
 * load reads that file and takes in marker files from the same directory, whose names end in a
 * version tag; forget and told write the file again after a change. There is no lock in here:
 * FeedChecker calls has and forget while holding the mutex stored beside the object.
 */
#include "kavro_editor/updates/failed.h"

#include <boost/json.hpp>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace kavro_editor::updates::failed {
namespace {

// all_of is true for an empty run, so that case is refused first; otherwise "1..0" would pass.
bool digits(std::string_view run) {
    return !run.empty() && std::all_of(run.begin(), run.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Reads the record; anything unreadable or of the wrong shape is an empty one.
std::pair<std::vector<std::string>, std::optional<std::string>> read_record(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    boost::system::error_code ec;
    const auto doc = boost::json::parse(text.str(), ec);
    if (ec) return {};
    const boost::json::value* list = nullptr;
    const boost::json::value* untold = nullptr;
    // Two shapes are accepted: an object with "versions" and "untold", or an array of exactly
    // those two values in that order, such as [["1.2.0"], "1.2.0"]. save writes the object, so an
    // array is replaced at the next save.
    if (const auto* object = doc.if_object()) {
        list = object->if_contains("versions");
        untold = object->if_contains("untold");
    } else if (const auto* array = doc.if_array(); array != nullptr && array->size() == 2) {
        list = &(*array)[0];
        untold = &(*array)[1];
    } else {
        return {};
    }
    std::vector<std::string> versions;
    if (list != nullptr) {
        const auto* items = list->if_array();
        if (items == nullptr) return {};
        for (const auto& item : *items) {
            const auto* s = item.if_string();
            // One entry that isn't a string discards the whole record, not just that entry.
            if (s == nullptr) return {};
            versions.emplace_back(*s);
        }
    }
    std::optional<std::string> last;
    if (untold != nullptr && !untold->is_null()) {
        const auto* s = untold->if_string();
        if (s == nullptr) return {};
        last = std::string(*s);
    }
    return {std::move(versions), std::move(last)};
}

}  // namespace

bool is_version_tag(std::string_view text) {
    const auto dash = text.find('-');
    const auto version = text.substr(0, dash);
    const auto a = version.find('.');
    if (a == std::string_view::npos) return false;
    const auto b = version.find('.', a + 1);
    if (b == std::string_view::npos) return false;
    if (!digits(version.substr(0, a)) || !digits(version.substr(a + 1, b - a - 1)) || !digits(version.substr(b + 1))) {
        return false;
    }
    if (dash == std::string_view::npos) return true;
    const auto suffix = text.substr(dash + 1);
    return !suffix.empty() && std::all_of(suffix.begin(), suffix.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '-';
    });
}

FailedVersions FailedVersions::load(const std::filesystem::path& data) {
    FailedVersions memory;
    memory.path_ = data / FILE_NAME;
    std::tie(memory.versions_, memory.untold_) = read_record(memory.path_);
    std::vector<std::string> names;
    std::error_code ec;
    // Names are collected before any file is removed, as removing entries during the walk could
    // affect what it returns. A directory that can't be read ends the loop.
    for (std::filesystem::directory_iterator it(data, ec), end; !ec && it != end; it.increment(ec)) {
        names.push_back(it->path().filename().string());
    }
    // Directory order is unspecified. Sorting makes the last tag in text order the untold one:
    // markers for 1.3.0 and 1.4.0 leave 1.4.0.
    std::sort(names.begin(), names.end());
    bool took = false;
    for (const auto& name : names) {
        if (!name.starts_with(MARKER_PREFIX)) continue;
        const std::string tag = name.substr(MARKER_PREFIX.size());
        if (!is_version_tag(tag)) continue;
        if (std::find(memory.versions_.begin(), memory.versions_.end(), tag) == memory.versions_.end()) {
            memory.versions_.push_back(tag);
        }
        memory.untold_ = tag;
        std::error_code gone;
        std::filesystem::remove(data / name, gone);
        took = true;
    }
    // The file is written only when a marker was taken in, so an ordinary load leaves it
    // untouched.
    if (took) memory.save();
    return memory;
}

void FailedVersions::save() const {
    boost::json::object object;
    boost::json::array list;
    for (const auto& v : versions_) list.emplace_back(v);
    object["versions"] = std::move(list);
    // Left out when there is nothing to tell; read_record takes a missing key as none.
    if (untold_) object["untold"] = *untold_;
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out << boost::json::serialize(object);
}

bool FailedVersions::has(std::string_view version) const {
    return std::find(versions_.begin(), versions_.end(), version) != versions_.end();
}

void FailedVersions::forget(std::string_view version) {
    if (!has(version)) return;
    std::erase(versions_, std::string(version));
    // A version that may be tried again no longer needs to be reported as failed.
    if (untold_ == version) untold_.reset();
    save();
}

// Clears only the pending notice; the version stays in the list, so has still finds it.
void FailedVersions::told() {
    if (!untold_) return;
    untold_.reset();
    save();
}

}  // namespace kavro_editor::updates::failed
