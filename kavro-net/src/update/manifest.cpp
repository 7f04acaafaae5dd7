// Reading the feed's manifest: every check in a fixed order, the first failure ending the reading with its
// sentence, so nothing partial is ever handed on.
#include "kavro_core/json.h"
#include "kavro_net/update.h"
#include "kavro_os/system_words.h"

#include "update/text.h"

#include <boost/json.hpp>

#include <cmath>

namespace kavro_net::update {
namespace {

namespace json = boost::json;
using detail::trim_space;

// Manifest notes are cut to this many UTF-16 code units.
constexpr std::size_t NOTES_UNITS = 20'000;

// The longest prefix of whole characters within the UTF-16 budget (a character above U+FFFF counts two).
std::string cut_utf16(std::string_view text, std::size_t units) {
    std::size_t used = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        const std::size_t cost = length == 4 ? 2 : 1;
        if (used + cost > units) break;
        used += cost;
        i += std::min(length, text.size() - i);
    }
    return std::string(text.substr(0, i));
}

bool sha512_text_ok(std::string_view s) {
    if (s.size() < 40) return false;
    for (const char c : s) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
                        c == '/' || c == '=';
        if (!ok) return false;
    }
    return true;
}

std::string folder_of(std::string_view base) {
    std::string folder(base);
    if (!folder.ends_with('/')) folder += '/';
    return folder;
}

const json::object& empty_object() {
    static const json::object none;
    return none;
}

tl::expected<MacFile, Error> read_file(const json::value& entry, const std::string& folder) {
    const auto* object = entry.if_object();
    const auto* arch = object ? object->if_contains("arch") : nullptr;
    if (!arch || !arch->is_string() || (arch->get_string() != "x64" && arch->get_string() != "arm64")) {
        return tl::make_unexpected(Error{ErrorCode::Invalid, std::string(kavro_os::words::UPDATE_UNKNOWN_MACHINE)});
    }
    const auto* sha = object->if_contains("sha512");
    if (!sha || !sha->is_string() || !sha512_text_ok(sha->get_string())) {
        return tl::make_unexpected(Error{ErrorCode::Invalid, "The update file has no sha512 for a download."});
    }
    const auto* size = object->if_contains("size");
    const auto bytes = size ? kavro_core::json::read_f64(*size) : kavro_core::json::Read<double>{};
    if (!size || !bytes || !std::isfinite(*bytes) || *bytes <= 0) {
        return tl::make_unexpected(Error{ErrorCode::Invalid, "The update file has no size for a download."});
    }
    const auto* url = object->if_contains("url");
    std::string link = "null";
    if (url && url->is_string()) {
        link = std::string(url->get_string());
    } else if (url && !url->is_null()) {
        link = json::serialize(*url);
    }
    const auto resolved = resolve(link, folder);
    if (!resolved) return tl::make_unexpected(Error{ErrorCode::Invalid, "The update file has a broken download link."});
    if (!is_update_url(*resolved)) {
        return tl::make_unexpected(
            Error{ErrorCode::Invalid, "The update file has a download link that is not a safe web link."});
    }
    return MacFile{std::string(arch->get_string()), *resolved, std::string(sha->get_string()), *bytes};
}

}  // namespace

tl::expected<MacManifest, Error> parse_mac_manifest(const json::value& document, std::string_view base) {
    if (!document.is_object() && !document.is_array()) {
        return tl::make_unexpected(Error{ErrorCode::Invalid, "The update file is not readable."});
    }
    const auto& object = document.is_object() ? document.get_object() : empty_object();
    const auto* version = object.if_contains("version");
    if (!version || !version->is_string() || !update::parse(std::string_view(version->get_string()))) {
        return tl::make_unexpected(Error{ErrorCode::Invalid, "The update file has no readable version."});
    }
    const auto* files = object.if_contains("files");
    if (!files || !files->is_array() || files->get_array().empty()) {
        return tl::make_unexpected(Error{ErrorCode::Invalid, "The update file lists no download."});
    }
    MacManifest manifest{.version = std::string(version->get_string())};
    const auto folder = folder_of(base);
    for (const auto& entry : files->get_array()) {
        auto file = read_file(entry, folder);
        if (!file) return tl::make_unexpected(std::move(file.error()));
        manifest.files.push_back(std::move(*file));
    }
    if (const auto* notes = object.if_contains("notes"); notes && notes->is_string()) {
        manifest.notes = cut_utf16(trim_space(notes->get_string()), NOTES_UNITS);
    }
    if (const auto* date = object.if_contains("releaseDate"); date && date->is_string()) {
        manifest.release_date = std::string(date->get_string());
    }
    return manifest;
}

tl::expected<MacManifest, Error> read_mac_manifest(std::string_view bytes, std::string_view base) {
    if (bytes.size() > MANIFEST_LIMIT)
        return tl::make_unexpected(Error{ErrorCode::Invalid, "The update file is not readable."});
    const auto document = kavro_core::json::parse(bytes, kavro_core::json::Bounds{MANIFEST_LIMIT, 0});
    if (!document) return tl::make_unexpected(Error{ErrorCode::Invalid, "The update file is not readable."});
    return parse_mac_manifest(*document, base);
}

Links manifest_links(const MacManifest& manifest, const json::value& document, std::string_view base) {
    Links links;
    for (const auto& file : manifest.files) {
        auto& slot = file.arch == "arm64" ? links.arm64 : links.x64;
        if (!slot) slot = file.url;
    }
    const auto* object = document.if_object();
    const auto* group = object ? object->if_contains("links") : nullptr;
    const auto* windows = group && group->is_object() ? group->get_object().if_contains("windows") : nullptr;
    if (windows && windows->is_string()) {
        std::string folder(base);
        while (!folder.empty() && folder.back() == '/') folder.pop_back();
        folder += '/';
        const auto resolved = resolve(windows->get_string(), folder);
        if (resolved && is_update_url(*resolved)) links.windows = *resolved;
    }
    return links;
}

}  // namespace kavro_net::update
