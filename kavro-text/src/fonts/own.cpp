#include "kavro_text/fonts/own.h"

#include "detail/files.h"
#include "detail/unicode.h"
#include "fonts/sfnt.h"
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

std::string_view message(OwnFontError e) {
    switch (e) {
        case OwnFontError::NotFont:
            return "This file is not a font (TTF, OTF, WOFF or WOFF2).";
        case OwnFontError::Collection:
            return "This is a font collection (.ttc) — export one font from it first.";
        case OwnFontError::Damaged:
            return "This font file is damaged.";
        case OwnFontError::TooBig:
            return "This font file is too big (15 MB at most).";
    }
    return "This font file is damaged.";
}

tl::expected<FontFileInfo, OwnFontError> read_font_file(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > MAX_OWN_FONT) {
        return tl::make_unexpected(OwnFontError::TooBig);
    }
    if (bytes.size() < 4) {
        return tl::make_unexpected(OwnFontError::NotFont);
    }
    FontFileInfo info;
    auto starts = [&](const char* magic) { return std::memcmp(bytes.data(), magic, 4) == 0; };
    if (starts("\x00\x01\x00\x00") || starts("true")) {
        info.format = "ttf";
    } else if (starts("OTTO")) {
        info.format = "otf";
    } else if (starts("wOFF")) {
        info.format = "woff";
    } else if (starts("wOF2")) {
        info.format = "woff2";
    } else if (starts("ttcf")) {
        return tl::make_unexpected(OwnFontError::Collection);
    } else {
        return tl::make_unexpected(OwnFontError::NotFont);
    }
    auto sfnt = face::sfnt_of(bytes);
    if (!sfnt || sfnt->size() < 4) {
        return tl::make_unexpected(OwnFontError::Damaged);
    }
    std::span<const std::uint8_t> d(*sfnt);
    if (std::memcmp(d.data(), "ttcf", 4) == 0) {
        return tl::make_unexpected(OwnFontError::Collection);
    }
    if (d.size() < 12 || sfnt::check(d, 0)) {
        return tl::make_unexpected(OwnFontError::Damaged);
    }
    info.family = face::Face::name_family(d, 0);
    auto os2 = sfnt::table(d, 0, "OS/2");
    if (auto axis = sfnt::wght_axis(sfnt::table(d, 0, "fvar"))) {
        auto whole = [](float v) { return std::clamp(std::round(static_cast<double>(v)), 1.0, 1000.0); };
        info.weight = boost::json::array{whole(axis->first), whole(axis->second)};
    } else if (os2.size() >= 78) {
        int w = sfnt::u16(os2, 4);
        info.weight = static_cast<std::int64_t>(std::clamp(w, 1, 1000));
    } else {
        info.weight = std::int64_t{400};
    }
    auto head = sfnt::table(d, 0, "head");
    if (os2.size() >= 78) {
        info.italic = sfnt::u16(os2, 62) & 1;
    } else if (head.size() >= 54) {
        info.italic = sfnt::u16(head, 44) & 2;
    }
    return info;
}

std::optional<std::string> clean_family(std::string_view text) {
    std::string spaced;
    for (std::size_t at = 0; at < text.size();) {
        auto d = detail::decode(text, at);
        auto c = static_cast<UChar32>(d.c);
        int8_t type = u_charType(c);
        bool number = type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
        bool keep = u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || number || d.c == ' ' || d.c == '\'' || d.c == '&' ||
                    d.c == '.' || d.c == '-';
        if (keep && d.c != 0xFFFD) {
            spaced.append(text.substr(at, d.next - at));
        } else {
            spaced.push_back(' ');
        }
        at = d.next;
    }
    std::string joined;
    for (std::size_t at = 0; at < spaced.size();) {
        auto d = detail::decode(spaced, at);
        if (detail::is_white_space(d.c)) {
            if (!joined.empty() && joined.back() != ' ') {
                joined.push_back(' ');
            }
        } else {
            joined.append(spaced, at, d.next - at);
        }
        at = d.next;
    }
    std::string out(kavro_core::text::trim(detail::first_chars(joined, 60)));
    if (out.empty()) {
        return std::nullopt;
    }
    return out;
}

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
