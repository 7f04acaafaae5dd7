/*
 * Turns one Openverse search hit into an image visual, or into nothing when a check fails. The
 * licence, id, landing page and picture properties are tested first, then the picture address and
 * its host. After that, addresses are chosen for the picture, its preview and a check image,
 * depending on the host and the wanted quality. Title, creator and tags are cleaned last and
 * written with the licence into the record.
 */
#include "kavro_core/stock.h"
#include "kavro_core/utf8.h"
#include "kavro_core/weburl.h"

#include "detail/text.h"

#include <algorithm>

namespace kavro_core::stock {

namespace {

// The length is counted in decoded characters and the content checked byte by byte, so text beyond
// ASCII fails the second test. Between 8 and 64 hexadecimal digits or hyphens pass, in any
// arrangement.
bool openverse_id(std::string_view id) {
    const std::size_t n = utf8::decoded_count(id);
    if (n < 8 || n > 64) return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == '-';
    });
}

// The licence object of a hit; none for a licence a video may not use or a version of another form.
std::optional<json::Object> openverse_licence(const json::Value& hit) {
    const std::string code = detail::ascii_lower(s(hit, "license"));
    const std::string version = s(hit, "license_version");
    // A version is either absent or one digit, a dot and one digit: "4.0" passes, "4" and "10.0"
    // do not.
    if (!version.empty() && !(version.size() == 3 && version[0] >= '0' && version[0] <= '9' && version[1] == '.' &&
                              version[2] >= '0' && version[2] <= '9')) {
        return std::nullopt;
    }
    std::string name;
    std::string url(CREATIVE_COMMONS_SITE);
    if (code == "by" || code == "by-sa") {
        // The version is part of these licence addresses, so one without it cannot be built. Code
        // "by" with "4.0" gives the path /licenses/by/4.0/ and the name "CC BY 4.0".
        if (version.empty()) return std::nullopt;
        name = code == "by" ? "CC BY" : "CC BY-SA";
        url += "/licenses/" + code + "/" + version + "/";
    } else if (code == "cc0") {
        name = "CC0";
        // The address is fixed at 1.0; a stated version changes only the name.
        url += "/publicdomain/zero/1.0/";
    } else if (code == "pdm") {
        name = "Public Domain Mark";
        url += "/publicdomain/mark/1.0/";
    } else {
        // Any other code, such as "by-nc" or "by-nd", drops the hit.
        return std::nullopt;
    }
    if (!version.empty()) name += " " + version;
    return json::Object{{"code", code}, {"name", name}, {"url", url}};
}

struct OpenverseAddresses {
    std::string picture, preview, check;
};

// Picks three addresses by host. Wikimedia pictures get renditions by width, Flickr pictures
// ending in _b.jpg get a smaller sibling, and the rest use one address for all three.
std::optional<OpenverseAddresses> openverse_addresses(const json::Value& hit, const weburl::WebUrl& url,
                                                      const std::string& address, double width,
                                                      std::string_view orientation, std::string_view quality) {
    const std::string path = detail::ascii_lower(url.path);
    if (url.host == WIKIMEDIA_UPLOAD_HOST) {
        const auto small = wikimedia_rendition(url.path, 500);
        // The 500 rendition also tests the path's form: if it cannot be built, the hit is dropped
        // even where the preview would not need it.
        if (!small) return std::nullopt;
        double target = orientation == "landscape" ? 1920 : 1280;
        // Landscape goes from 1920 to 1280. Other orientations go from 1280 to about 853, which is
        // neither accepted width and so becomes 960 on the next line.
        if (quality == "720p") target /= 1.5;
        if (target != 1920 && target != 1280) target = 960;
        OpenverseAddresses a;
        std::optional<std::string> rendition;
        // Requested only when the original is wider than the target, so a picture is not enlarged.
        if (width > target) rendition = wikimedia_rendition(url.path, static_cast<std::uint32_t>(target));
        if (rendition) {
            a.picture = *rendition;
        } else {
            const double size = n(hit, "filesize");
            // The original file is used only with a known size of at most 12 * 1024 * 1024; a
            // missing or larger size drops the hit.
            if (!(size > 0 && size <= 12'582'912)) return std::nullopt;
            a.picture = address;
        }
        a.preview = width > 500 ? *small : address;
        // A landscape picture 3000 wide, when its renditions can be formed, thus has 1920 as
        // picture, 500 as preview and 960 for checking.
        const auto medium = width > 960 ? wikimedia_rendition(url.path, 960) : std::nullopt;
        a.check = medium ? *medium : address;
        return a;
    }
    if (url.host == FLICKR_STATIC_HOST && path.ends_with("_b.jpg")) {
        // The smaller Flickr size sits at the same address with another ending; a query after the path stays.
        const std::size_t at = address.find(url.path) + url.path.size() - 6;
        // Both endings are six characters long, so only those are exchanged: "1_b.jpg?x=1" becomes
        // "1_z.jpg?x=1". The original stays as the full picture.
        std::string smaller = address;
        smaller.replace(at, 6, "_z.jpg");
        return OpenverseAddresses{address, smaller, smaller};
    }
    return OpenverseAddresses{address, address, address};
}

/// A photograph for a film: not marked mature, not a drawing, a picture file type, large enough and of the frame's
/// orientation.
bool openverse_photo_kept(const json::Value& hit, double width, double height, std::string_view orientation) {
    const json::Value* mature = hit.get_object().if_contains("mature");
    const std::string category = s(hit, "category");
    if ((mature != nullptr && mature->is_bool() && mature->get_bool()) || category == "illustration" ||
        category == "digitized_artwork") {
        return false;
    }
    const std::string type = detail::ascii_lower(s(hit, "filetype"));
    // A missing file type passes here, since the ending of the address is tested later.
    if (!type.empty() && type != "jpg" && type != "jpeg" && type != "png" && type != "webp") return false;
    // The longer side decides, so a portrait of 700 by 1024 is large enough.
    if (std::max(width, height) < 1024) return false;
    // A square picture counts as landscape: 1500 by 1500 is kept for that orientation and refused
    // for others.
    return !(orientation == "landscape" ? width < height : width >= height);
}

/// The picture's address: https with no user part, on one of the known picture hosts, naming a picture file.
bool openverse_trusted_address(const std::string& address, const weburl::WebUrl& url) {
    if (!address.starts_with("https://")) return false;
    const std::string_view authority = std::string_view(address).substr(8, address.find_first_of("/?#", 8) - 8);
    if (authority.find('@') != std::string_view::npos) return false;
    // Hosts are compared whole, so a subdomain of a listed host does not match.
    if (url.host != WIKIMEDIA_UPLOAD_HOST && url.host != FLICKR_STATIC_HOST && url.host != RAWPIXEL_IMAGE_HOST &&
        url.host != WORDPRESS_PHOTO_HOST) {
        return false;
    }
    // Only the path is tested, so a query after the file name does not hide the ending.
    const std::string path = detail::ascii_lower(url.path);
    return path.ends_with(".jpg") || path.ends_with(".jpeg") || path.ends_with(".png") || path.ends_with(".webp");
}

/// The title followed by up to eight of the picture's tags.
std::string openverse_alt(const json::Value& hit, const std::string& title) {
    std::string alt = title;
    if (const json::Value* tags = hit.get_object().if_contains("tags"); tags != nullptr && tags->is_array()) {
        std::size_t names = 0;
        for (const json::Value& tag : tags->get_array()) {
            const std::string name = plain(s(tag, "name"));
            // Skipped before counting, so tags that are empty after cleaning do not use up one of
            // the eight places.
            if (name.empty()) continue;
            alt += ", " + name;
            if (++names == 8) break;
        }
    }
    return alt;
}

}  // namespace

// The object check comes first because the helpers call get_object on the hit without testing it.
std::optional<Visual> openverse_photo(const json::Value& hit, std::string_view query, std::string_view orientation,
                                      std::string_view quality) {
    if (!hit.is_object()) return std::nullopt;
    const std::string id = s(hit, "id");
    const auto licence = openverse_licence(hit);
    if (!licence) return std::nullopt;
    const std::string page = https(hit, "foreign_landing_url");
    const double width = n(hit, "width");
    const double height = n(hit, "height");
    if (!openverse_id(id) || page.empty() || !openverse_photo_kept(hit, width, height, orientation)) {
        return std::nullopt;
    }

    const std::string address = https(hit, "url");
    const auto url = weburl::WebUrl::parse(address);
    if (!url || !openverse_trusted_address(address, *url)) return std::nullopt;
    const auto chosen = openverse_addresses(hit, *url, address, width, orientation, quality);
    if (!chosen) return std::nullopt;

    // Cleaning comes before the cut, so the 300 characters are counted on the cleaned text. A
    // title with nothing left then becomes "Untitled", which also keeps the alt text from starting
    // with a comma.
    std::string title(utf8::first(plain(s(hit, "title")), 300));
    if (title.empty()) title = "Untitled";
    std::string creator(utf8::first(plain(s(hit, "creator")), 200));
    if (creator.empty()) creator = "Unknown author";
    std::string creator_url = https(hit, "creator_url");
    // The landing page was already checked to be non-empty, so the creator link always has a
    // value.
    if (creator_url.empty()) creator_url = page;
    const std::string alt = openverse_alt(hit, title);
    json::Object o;
    o["id"] = "openverse-image-" + id;
    o["kind"] = "image";
    o["pexelsId"] = 0;
    o["source"] = "openverse";
    o["query"] = std::string(query);
    o["sourceUrl"] = page;
    o["creatorName"] = creator;
    o["creatorUrl"] = creator_url;
    o["imageUrl"] = chosen->picture;
    o["thumbnailUrl"] = chosen->preview;
    o["checkImageUrl"] = chosen->check;
    o["width"] = json::num_value(width);
    o["height"] = json::num_value(height);
    o["alt"] = alt;
    o["title"] = title;
    o["license"] = *licence;
    return visual(std::move(o));
}

}  // namespace kavro_core::stock
