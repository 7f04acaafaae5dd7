#include "kavro_text/fonts/own.h"

#include "detail/files.h"
#include "detail/unicode.h"
#include "kavro_core/text.h"
#include "kavro_text/fonts/face.h"

#include <kavro_core/json.h>
#include <openssl/evp.h>
#include <unicode/uchar.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <set>
#include <tuple>

namespace kavro_text::fonts::own {

namespace json = kavro_core::json;

namespace {

bool ascii_equal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lo = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lo(a[i]) != lo(b[i])) {
            return false;
        }
    }
    return true;
}

std::string hex_id(std::span<const std::uint8_t> bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned len = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &len, EVP_sha256(), nullptr);
    static const char* HEX = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < 6; ++i) {
        out.push_back(HEX[digest[i] >> 4]);
        out.push_back(HEX[digest[i] & 15]);
    }
    return out;
}

bool is_format(std::string_view f) { return f == "ttf" || f == "otf" || f == "woff" || f == "woff2"; }

std::string family_from_file_name(std::string_view file_name) {
    std::string_view base = file_name;
    if (auto slash = base.find_last_of("/\\"); slash != std::string_view::npos) {
        base = base.substr(slash + 1);
    }
    if (auto dot = base.rfind('.'); dot != std::string_view::npos && dot != 0) {
        base = base.substr(0, dot);
    }
    std::string words(base);
    for (char& c : words) {
        if (c == '-' || c == '_') {
            c = ' ';
        }
    }
    return clean_family(words).value_or("My font");
}

std::string clean_file_name(std::string_view name) {
    std::string kept;
    for (std::size_t at = 0; at < name.size();) {
        auto d = detail::decode(name, at);
        bool control = d.c <= 0x1F || (d.c >= 0x7F && d.c <= 0x9F);
        if (!control && d.c != '/' && d.c != '\\') {
            kept.append(name.substr(at, d.next - at));
        }
        at = d.next;
    }
    std::string out(detail::first_chars(kavro_core::text::trim(kept), 200));
    return out.empty() ? std::string("font") : out;
}

}  // namespace

std::optional<std::filesystem::path> file_of(const std::filesystem::path& folder, const boost::json::object& entry) {
    auto id = json::str_of(entry, "id");
    auto format = json::str_of(entry, "format");
    if (!id || !format || id->size() != 16 || !id->starts_with("own:")) {
        return std::nullopt;
    }
    for (char c : id->substr(4)) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) {
            return std::nullopt;
        }
    }
    // Only the four formats name a file: an index edited by hand must not make a path leave the folder.
    if (!is_format(*format)) {
        return std::nullopt;
    }
    return folder / (std::string(id->substr(4)) + "." + std::string(*format));
}

std::vector<boost::json::object> list_own_fonts(const std::filesystem::path& folder) {
    std::vector<boost::json::object> out;
    auto bytes = detail::read_bounded(folder / "index.json", 16u << 20);
    if (!bytes) {
        return out;
    }
    auto value = json::parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    if (!value || !value->is_object()) {
        return out;
    }
    const auto* fonts = value->as_object().if_contains("fonts");
    if (!fonts || !fonts->is_array()) {
        return out;
    }
    // Each font once: a listing repeated by hand or by a damaged writer would otherwise be loaded, and kept in
    // memory, as many times as it is listed.
    std::set<std::string> ids;
    std::set<std::tuple<std::uint64_t, std::uint64_t, unsigned __int128>> files;
    for (const auto& e : fonts->as_array()) {
        if (!e.is_object()) {
            continue;
        }
        auto file = file_of(folder, e.as_object());
        if (!file) {
            continue;
        }
        auto identity = kavro_os::identity(*file);
        if (!identity) {
            continue;
        }
        std::string id(*json::str_of(e.as_object(), "id"));
        for (char& c : id) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        if (!ids.insert(std::move(id)).second ||
            !files.insert({identity->inode, identity->len, identity->modified_ns}).second) {
            continue;
        }
        out.push_back(e.as_object());
    }
    return out;
}

kavro_os::Io<void> write_index(const std::filesystem::path& folder, const std::vector<boost::json::object>& entries) {
    if (auto made = kavro_os::make_folders(folder); !made) {
        return made;
    }
    boost::json::object index;
    index["version"] = 1;
    boost::json::array fonts;
    for (const auto& e : entries) {
        fonts.push_back(e);
    }
    index["fonts"] = std::move(fonts);
    return kavro_os::atomic_write(folder / "index.json", json::to_pretty(index));
}

tl::expected<boost::json::object, OwnFontError> add_own_font(const std::filesystem::path& folder,
                                                             std::string_view file_name,
                                                             std::span<const std::uint8_t> bytes,
                                                             const std::vector<std::string>& taken,
                                                             std::string_view stamp) {
    auto info = read_font_file(bytes);
    if (!info) {
        return tl::make_unexpected(info.error());
    }
    std::string digits = hex_id(bytes);
    std::string id = "own:" + digits;
    auto entries = list_own_fonts(folder);
    for (const auto& e : entries) {
        if (json::str_of(e, "id") == std::optional<std::string_view>(id)) {
            return e;
        }
    }
    std::optional<std::string> family;
    if (info->family) {
        family = clean_family(*info->family);
    }
    if (!family) {
        family = family_from_file_name(file_name);
    }
    for (const auto& t : taken) {
        if (ascii_equal(kavro_core::text::trim(t), *family)) {
            family = std::string(detail::first_chars(*family, 56)) + " Own";
            break;
        }
    }
    if (!kavro_os::make_folders(folder)) {
        return tl::make_unexpected(OwnFontError::Damaged);
    }
    std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!kavro_os::atomic_write(folder / (digits + "." + info->format), raw)) {
        return tl::make_unexpected(OwnFontError::Damaged);
    }
    boost::json::object entry;
    entry["id"] = id;
    entry["family"] = *family;
    entry["fileName"] = clean_file_name(file_name);
    entry["format"] = info->format;
    entry["weight"] = info->weight;
    entry["style"] = info->italic ? "italic" : "normal";
    entry["size"] = static_cast<std::int64_t>(bytes.size());
    entry["addedAt"] = stamp;
    entries.push_back(entry);
    if (!write_index(folder, entries)) {
        return tl::make_unexpected(OwnFontError::Damaged);
    }
    return entry;
}

std::size_t remove_own_family(const std::filesystem::path& folder, std::string_view family) {
    auto entries = list_own_fonts(folder);
    std::vector<boost::json::object> rest;
    std::size_t removed = 0;
    for (const auto& e : entries) {
        auto f = json::str_of(e, "family");
        if (f && ascii_equal(*f, family)) {
            ++removed;
            if (auto file = file_of(folder, e)) {
                std::error_code ec;
                std::filesystem::remove(*file, ec);
            }
        } else {
            rest.push_back(e);
        }
    }
    if (removed > 0) {
        (void)write_index(folder, rest);
    }
    return removed;
}

}  // namespace kavro_text::fonts::own
