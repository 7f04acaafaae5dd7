// Main-track cuts for tests: short makers and readers of spans, kinds and kept keys.
#pragma once

#include "kavro_core/json.h"
#include "kavro_core/model.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavro_test {

using kavro_core::model::Item;
using Cuts = kavro_core::lists::List<Item>;
using Spans = std::vector<std::pair<double, double>>;

/// A picture cut ("image", or "video" when `video`) with extra kept keys given as JSON object text.
inline Item cut(double start, double end, std::string_view kept = "{}", bool video = false) {
    namespace json = kavro_core::json;
    Item c;
    c.start = start;
    c.end = end;
    c.visual = kavro_core::model::Visual{"v", video ? "video" : "image", {}};
    c.motion = json::Object{{"zoomFrom", 1}, {"zoomTo", 1.2}};
    c.keyword = "sea";
    auto parsed = json::parse(kept);
    EXPECT_TRUE(parsed && parsed->is_object()) << kept;
    if (parsed && parsed->is_object()) c.extra = parsed->get_object();
    return c;
}

/// A gap cut, with the hook-intro mark when `hook`.
inline Item gap(double start, double end, bool hook = false) {
    return cut(start, end, hook ? R"({"gap": true, "hookIntro": true})" : R"({"gap": true})");
}

/// Sets every cut's index to its position, as a well-formed track has.
inline Cuts numbered(Cuts cuts) {
    kavro_core::model::renumber(cuts);
    return cuts;
}

inline Spans spans(const Cuts& cuts) {
    Spans out;
    for (const Item& c : cuts) out.emplace_back(c.start, c.end);
    return out;
}

/// One letter per cut: "g" for a gap, "c" for any other cut.
inline std::string kinds(const Cuts& cuts) {
    std::string out;
    for (const Item& c : cuts) out += kavro_core::model::is_gap(c) ? 'g' : 'c';
    return out;
}

inline std::vector<std::uint64_t> indexes(const Cuts& cuts) {
    std::vector<std::uint64_t> out;
    for (std::size_t k = 0; k < cuts.size(); ++k) out.push_back(kavro_core::model::index_of(cuts, k));
    return out;
}

/// The kept keys of a cut as compact JSON text, in their order.
inline std::string kept_text(const Item& c) { return kavro_core::json::to_text(c.extra); }

/// Every cut starts where the one before it ends (the first at 0) and its index is its position.
inline void expect_contiguous(const Cuts& cuts) {
    double end = 0;
    for (std::size_t k = 0; k < cuts.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(cuts[k].start, end);
        EXPECT_EQ(kavro_core::model::index_of(cuts, k), k);
        end = cuts[k].end;
    }
}

}  // namespace kavro_test
