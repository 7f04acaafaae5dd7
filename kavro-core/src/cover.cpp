/*
 * Reads and writes the "cover" object of a document. Reading is lenient: once the object exists,
 * each unusable field falls back to the default of Cover without spoiling the others. cover_json
 * writes what it is given, unchecked.
 */
#include "kavro_core/cover.h"

#include "detail/text.h"

#include <cmath>

namespace kavro_core::cover {

namespace {

bool good_image(std::string_view p) {
    // Two dots are refused wherever they stand, so a name like a..b.png is dropped as well.
    return p.starts_with("media/") && p.size() <= 199 && p.find("..") == std::string_view::npos;
}

bool good_style(std::string_view s) { return s.size() >= 3 && s.size() <= 59 && s.starts_with("ps-"); }

}  // namespace

std::string clean_title(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::size_t chars = 0;
    for (std::size_t i = 0; i < s.size() && chars < MAX_TITLE_CHARS;) {
        const detail::Char c = detail::char_at(s, i);
        // A code point of 0 is left out and does not use up the limit. Stepping by whole
        // characters means the cut can't split one.
        if (c.cp != 0) {
            out.append(s.substr(i, c.len));
            ++chars;
        }
        i += c.len;
    }
    return out;
}

std::optional<Cover> cover_of(const json::Object& document) {
    const auto* found = document.if_contains("cover");
    if (found == nullptr || !found->is_object()) return std::nullopt;
    const json::Object& o = found->get_object();
    Cover c;
    if (auto at = json::num_of(o, "at"); at && std::isfinite(*at) && *at >= 0) c.at = *at;
    if (auto image = json::str_of(o, "image"); image && good_image(*image)) c.image = std::string(*image);
    if (auto title = json::str_of(o, "title")) c.title = clean_title(*title);
    if (auto style = json::str_of(o, "style"); style && good_style(*style)) c.style = std::string(*style);
    // Any other word leaves the default place.
    if (auto place = json::str_of(o, "place"); place && (*place == "top" || *place == "middle")) {
        c.place = std::string(*place);
    }
    return c;
}

json::Object cover_json(const Cover& cover) {
    json::Object o;
    o["at"] = json::num_value(cover.at);
    o["title"] = cover.title;
    o["style"] = cover.style;
    o["place"] = cover.place;
    // Without an image the key is left out, not written as null.
    if (cover.image) o["image"] = *cover.image;
    return o;
}

void set_cover(json::Object& document, const std::optional<Cover>& cover) {
    if (cover) {
        json::set(document, "cover", cover_json(*cover));
    } else {
        json::remove(document, "cover");
    }
}

}  // namespace kavro_core::cover
