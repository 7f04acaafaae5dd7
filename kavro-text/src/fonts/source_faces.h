// How the font sources add a face: its stored weight and style read, and its file added to the book.
#pragma once

#include "kavro_text/fonts/source.h"

#include <kavro_core/json.h>

#include <optional>
#include <string>
#include <string_view>

namespace kavro_text::fonts::source {

namespace json = kavro_core::json;
using face::Face;
using face::FaceWeight;

// A face's stored weight: a number, or a [low, high] range of a variable face; 400 for anything else.
inline FaceWeight weight_from(const boost::json::value* w) {
    if (w) {
        if (auto n = json::as_number(*w)) {
            return face::Fixed{static_cast<float>(*n)};
        }
        if (w->is_array() && w->as_array().size() == 2) {
            auto lo = json::as_number(w->as_array()[0]).value_or(400);
            auto hi = json::as_number(w->as_array()[1]).value_or(400);
            return face::Range{static_cast<float>(lo), static_cast<float>(hi)};
        }
    }
    return face::Fixed{400};
}

inline FaceWeight weight_of(const boost::json::object& o) { return weight_from(o.if_contains("weight")); }

inline bool italic_from(std::optional<std::string_view> style) {
    return style == std::optional<std::string_view>("italic");
}

inline bool italic_of(const boost::json::object& o) { return italic_from(json::str_of(o, "style")); }

inline bool add_file(FontBook& book, std::span<const std::uint8_t> bytes, std::uint32_t index, std::string family,
                     FaceWeight weight, bool italic) {
    auto f = Face::create(bytes, index, std::move(family), weight, italic);
    if (!f) {
        return false;
    }
    book.add(*f);
    return true;
}

}  // namespace kavro_text::fonts::source
