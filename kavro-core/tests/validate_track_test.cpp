/*
 * Checks the rules for a project's main track: when its entries count as continuous, how runs of
 * gaps are tidied, and how validation accepts or mends the track inside a whole document. Fixed
 * tables pin down chosen cases first. After them a plain entry-by-entry version of the same rules
 * runs beside the library on randomly built tracks, and the two must agree. The last test damages
 * a valid cut at random and requires whatever still passes the entry check to be readable as a
 * cut. The random tests use fixed seeds, so a failing round comes up again on the next run.
 */
#include "validate_test_util.h"

#include "kavro_core/model.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <random>

using namespace validate_test;

namespace {

// Returned by value, because the parsed document it comes from is a temporary that is gone once
// the statement ends.
json::Array array_of(std::string_view text) { return parsed(text).get_array(); }

}  // namespace

TEST(ValidateTrack, Continuity) {
    struct Case {
        const char* items;
        double duration;
        bool holds;
    };
    // The end of the track may miss the duration by up to 0.000001: 10 against 10.0000005 holds,
    // against 10.01 it does not. Joints have no such margin, so 5 followed by 5.0000001 fails. The
    // first start must equal 0, which -0.0 does, each entry must have a positive length, and a
    // time given as the string "3" is no number. An empty track holds over whatever duration it is
    // given here.
    const Case cases[] = {
        {"[]", 5, true},
        {R"([{"start":0,"end":10}])", 10.0000005, true},
        {R"([{"start":0,"end":10}])", 10.01, false},
        {R"([{"start":0.0,"end":10}])", 10, true},
        {R"([{"start":0,"end":5},{"start":5,"end":10}])", 10, true},
        {R"([{"start":0,"end":5},{"start":5.0000001,"end":10}])", 10, false},
        {R"([{"start":0,"end":5},{"start":4,"end":10}])", 10, false},
        {R"([{"start":3,"end":3}])", 3, false},
        {R"([{"start":0,"end":3},{"start":3,"end":3}])", 3, false},
        {R"([{"start":0.5,"end":3}])", 3, false},
        {R"([{"start":0,"end":"3"}])", 3, false},
        {R"([{"end":3}])", 3, false},
        {R"([{"start":0,"end":2},{"start":2}])", 2, false},
        {R"([{"start":-0.0,"end":2}])", 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("{} over {}", c.items, c.duration));
        EXPECT_EQ(validate::timeline_invariants_hold(array_of(c.items), c.duration), c.holds);
    }
}

TEST(ValidateTrack, TidyGaps) {
    // Put into the rows through {}, which is why the JSON braces are doubled in rows built with
    // fmt::format and single in the others.
    const char* t = R"("transitionIn":{"type":"fade","duration":0.5})";
    struct Case {
        std::string items;
        std::string tidied;
    };
    // In the second row the gaps 0 to 2 and 2 to 4 become one gap 0 to 4, and the entry behind
    // them moves from index 2 to 1 and loses its transitionIn. Gaps merge only when their
    // hookIntro agrees: null, false and a missing key count as unset, "yes" as set. A gap flag
    // given as the text "true" makes no gap. A merged gap without an end passes null on.
    const std::vector<Case> cases = {
        // Without gaps nothing changes, wrong indexes included.
        {fmt::format(R"([{{"index":5,"start":0,"end":1,{}}}])", t),
         fmt::format(R"([{{"index":5,"start":0,"end":1,{}}}])", t)},
        {fmt::format(R"([{{"index":0,"start":0,"end":2,"gap":true,{}}},{{"index":1,"start":2,"end":4,"gap":true}},)"
                     R"({{"index":2,"start":4,"end":9,{},"k":1}}])",
                     t, t),
         R"([{"index":0,"start":0,"end":4,"gap":true},{"index":1,"start":4,"end":9,"k":1}])"},
        {fmt::format(R"([{{"index":0,"start":0,"end":2,"gap":true,"hookIntro":true}},)"
                     R"({{"index":1,"start":2,"end":4,"gap":true,{},"z":0}}])",
                     t),
         R"([{"index":0,"start":0,"end":2,"gap":true,"hookIntro":true},{"index":1,"start":2,"end":4,"gap":true,"z":0}])"},
        {R"([{"index":0,"start":0,"end":2,"gap":true,"hookIntro":"yes"},{"index":1,"start":2,"end":4,"gap":true,"hookIntro":true}])",
         R"([{"index":0,"start":0,"end":4,"gap":true,"hookIntro":"yes"}])"},
        {R"([{"index":0,"start":0,"end":2,"gap":true,"hookIntro":null},{"index":1,"start":2,"end":4,"gap":true,"hookIntro":false}])",
         R"([{"index":0,"start":0,"end":4,"gap":true,"hookIntro":null}])"},
        {fmt::format(R"([{{"index":0,"start":0,"end":2,{}}},{{"start":2,"end":4,"gap":true,{},"index":"1"}}])", t, t),
         fmt::format(R"([{{"index":0,"start":0,"end":2,{}}},{{"start":2,"end":4,"gap":true,"index":1}}])", t)},
        {R"([{"start":0,"end":1,"gap":true},{"start":1,"end":2,"gap":true},{"start":2,"end":3,"gap":true}])",
         R"([{"start":0,"end":3,"gap":true,"index":0}])"},
        {R"([{"index":0.0,"start":0,"end":1,"gap":true},{"index":7,"start":1,"end":2,"gap":"true"}])",
         R"([{"index":0.0,"start":0,"end":1,"gap":true},{"index":1,"start":1,"end":2,"gap":"true"}])"},
        {R"([{"index":0,"start":0,"end":1,"gap":true},{"index":1,"start":1,"gap":true}])",
         R"([{"index":0,"start":0,"end":null,"gap":true}])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.items);
        // Comparing text also catches changes that equal numbers would hide, such as an index of
        // 0.0 rewritten as 0.
        EXPECT_EQ(json::to_text(validate::tidy_gaps(array_of(c.items))), c.tidied);
    }
}

namespace {

// The continuity and tidying rules as they read, entry by entry: the reference for the versions that work from what
// validation learned of each entry while checking it.
double reference_time_of(const json::Value& entry, std::string_view key) {
    const json::Object* o = entry.if_object();
    // NaN stands for a time that is missing or not a number. Comparisons such as == and > are
    // false for it, so the caller's negated tests refuse it; writing !(end > start) as end <=
    // start would let it through.
    if (o == nullptr) return std::numeric_limits<double>::quiet_NaN();
    auto x = json::num_of(*o, key);
    return x ? *x : std::numeric_limits<double>::quiet_NaN();
}

bool reference_holds(const json::Array& items, double duration) {
    if (items.empty()) return true;
    if (!(reference_time_of(items.front(), "start") == 0)) return false;
    if (!(std::abs(reference_time_of(items.back(), "end") - duration) <= 0.000001)) return false;
    double previous_end = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const double start = reference_time_of(items[i], "start");
        const double end = reference_time_of(items[i], "end");
        // Neighbours must meet exactly, unlike the end of the track above. The first entry has no
        // neighbour before it, and its start was already compared with 0.
        if (!(end > start) || (i > 0 && !(start == previous_end))) return false;
        previous_end = end;
    }
    return true;
}

// Gives the entry's own object rather than a flag, so that the caller can edit the gap in place;
// nullptr for an entry that is no object or no gap.
json::Object* reference_gap(json::Value& entry) {
    json::Object* o = entry.if_object();
    return o != nullptr && json::flag_of(*o, "gap") ? o : nullptr;
}

// A value that is neither null nor a bool counts as set, whatever it holds: "yes" does, and so
// does the number 1.
bool reference_hook(const json::Object& o) {
    const json::Value* v = o.if_contains("hookIntro");
    if (v == nullptr || v->is_null()) return false;
    return v->is_bool() ? v->get_bool() : true;
}

// Works on its own copy and moves the entries over one by one, merging on the way; indexes are put
// right last, when the final positions are known.
json::Array reference_tidy(json::Array items) {
    bool any_gap = false;
    for (json::Value& v : items) any_gap = any_gap || reference_gap(v) != nullptr;
    // Without a gap the track goes back untouched, so wrong indexes survive; past this point they
    // are corrected.
    if (!any_gap) return items;
    json::Array out;
    for (json::Value& entry : items) {
        // Looked up again for each entry, since a push_back may move the stored entries and leave
        // an older pointer dangling.
        json::Object* previous = out.empty() ? nullptr : reference_gap(out.back());
        json::Object* gap = reference_gap(entry);
        if (gap != nullptr && previous != nullptr && reference_hook(*gap) == reference_hook(*previous)) {
            const json::Value* end = gap->if_contains("end");
            // The earlier gap grows to the end of this one and keeps its other keys, while this
            // one is dropped whole. As it stays last in the output, a third gap merges into it
            // too: 0 to 1, 1 to 2 and 2 to 3 give 0 to 3.
            json::set(*previous, "end", end != nullptr ? *end : json::Value());
            continue;
        }
        // A transition goes when either side of the joint is a gap: from the gap itself and from
        // the entry right after it. A gap that was not merged because its hookIntro differs gets
        // here as well.
        if (json::Object* o = entry.if_object(); o != nullptr && (gap != nullptr || previous != nullptr)) {
            json::remove(*o, "transitionIn");
        }
        out.push_back(std::move(entry));
    }
    for (std::size_t k = 0; k < out.size(); ++k) {
        json::Object* o = out[k].if_object();
        if (o == nullptr) continue;
        auto index = json::num_of(*o, "index");
        // Compared as numbers, so 0.0 at position 0 stays as written, while a missing index or the
        // text "1" is replaced.
        if (!index || *index != static_cast<double>(k)) json::set(*o, "index", static_cast<std::int64_t>(k));
    }
    return out;
}

// Up to 12 entries: now and then not an object; keys in any order, each now and then missing or of another kind.
json::Array random_entries(std::mt19937& rng) {
    auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    json::Array out;
    const int n = below(13);
    // One track in four starts at 0.5 instead of 0, which continuity must refuse.
    double t = below(4) == 0 ? 0.5 : 0;
    for (int k = 0; k < n; ++k) {
        if (below(12) == 0) {
            out.emplace_back(below(2) == 0 ? json::Value(nullptr) : json::Value("cut"));
            // The clock does not move for an entry that is no object, so the next one starts where
            // the last real entry stopped.
            continue;
        }
        std::vector<std::pair<std::string, json::Value>> members;
        // One length in six is 0, which must break continuity; the others are 0.5, 1, 1.5 or 2.
        const double length = below(6) == 0 ? 0 : 0.5 * (1 + below(4));
        if (below(10) != 0) members.emplace_back("start", t);
        if (below(10) != 0) members.emplace_back("end", below(15) == 0 ? json::Value("late") : json::Value(t + length));
        // Now and then a hole of 0.25 follows: start 1 and length 0.5 make the next start 1.5, or
        // 1.75 with the hole. These steps are exact in binary, so without a hole the joints meet
        // exactly despite the adding up.
        t += length + (below(10) == 0 ? 0.25 : 0);
        static const json::Value INDEXES[] = {json::Value(0), json::Value(1), json::Value(2.0), json::Value("1"),
                                              json::Value(7)};
        if (below(6) != 0) members.emplace_back("index", below(2) == 0 ? json::Value(k) : INDEXES[below(5)]);
        static const json::Value FLAGS[] = {json::Value(true), json::Value(false), json::Value(nullptr),
                                            json::Value("yes"), json::Value(1)};
        if (below(2) == 0) members.emplace_back("gap", below(4) == 0 ? FLAGS[below(5)] : json::Value(true));
        if (below(3) == 0) members.emplace_back("hookIntro", FLAGS[below(5)]);
        if (below(3) == 0) members.emplace_back("transitionIn", json::Object{{"type", "fade"}, {"duration", 0.5}});
        if (below(3) == 0) members.emplace_back("k", k);
        // Shuffled so that neither side can rely on keys coming in a fixed order.
        std::shuffle(members.begin(), members.end(), rng);
        json::Object o;
        for (auto& [key, value] : members) o.emplace(key, std::move(value));
        out.emplace_back(std::move(o));
    }
    return out;
}

}  // namespace

TEST(ValidateTrack, ContinuityAndTidyingAsTheEntryByEntryRules) {
    std::mt19937 rng(20250611);
    for (int round = 0; round < 3000; ++round) {
        const json::Array items = random_entries(rng);
        SCOPED_TRACE(json::to_text(json::Value(items)));
        const double end = items.empty() ? 0 : reference_time_of(items.back(), "end");
        // The first duration fits the last entry and the second is off by 1. When the last end is
        // no number both are NaN, and both sides must refuse.
        for (double duration : {end, end + 1}) {
            EXPECT_EQ(validate::timeline_invariants_hold(items, duration), reference_holds(items, duration));
        }
        EXPECT_EQ(json::to_text(json::Value(validate::tidy_gaps(items))),
                  json::to_text(json::Value(reference_tidy(items))));
        // One failing track is enough to look at; going on would bury it under thousands more.
        if (HasFailure()) break;
    }
}

TEST(ValidateTrack, ADocumentsTrackIsCheckedAndTidiedAsTheEntryByEntryRules) {
    // Validation checks each entry and learns what continuity and tidying read of it in one pass; the document it
    // accepts holds the track the entry-by-entry rules give, whether the document is borrowed or handed over.
    std::mt19937 rng(20261219);
    for (int round = 0; round < 1500; ++round) {
        json::Array items = random_entries(rng);
        std::optional<std::size_t> refused;
        for (std::size_t k = 0; k < items.size(); ++k) {
            json::Object* o = items[k].if_object();
            if (o != nullptr) {
                // Fills in the other keys of a cut, none of which random_entries writes, so that
                // only index, start and end can make an entry unreadable.
                o->emplace("phraseIndex", 0);
                o->emplace("videoOffset", 0);
                o->emplace("keyword", "world");
                o->emplace("visual", nullptr);
                o->emplace("motion", json::Object{{"zoomFrom", 1}, {"zoomTo", 1.1}, {"panX", 0}, {"panY", 0}});
            }
            const bool numbers =
                o != nullptr && json::num_of(*o, "index") && json::num_of(*o, "start") && json::num_of(*o, "end");
            if (!numbers && !refused) refused = k;
        }
        const double end = items.empty() ? 0 : reference_time_of(items.back(), "end");
        // The document needs a plain number here, so an end that is missing or no number, read as
        // NaN, becomes 0.
        const double duration = std::isfinite(end) && end >= 0 ? end : 0;
        json::Value doc = base();
        json::set(doc.get_object(), "items", items);
        json::set(doc.get_object(), "duration", duration);
        SCOPED_TRACE(json::to_text(doc.get_object().at("items")));
        // Copied before the loop, because the second call moves its document away while the first
        // only borrows.
        json::Value handed = doc;
        for (auto result : {validate::validate(doc), validate::validate(std::move(handed), validate::Origin::Text)}) {
            ASSERT_TRUE(result.has_value()) << result.error().message;
            if (refused) {
                // An entry that can't be read costs only itself: it is named, and the rest is mended as below.
                ASSERT_FALSE(result->unreadable_cuts.empty());
                // Cuts are named counting from 1: an unreadable entry at position 0 is reported as
                // 1.
                EXPECT_EQ(result->unreadable_cuts.front(), *refused + 1);
            }
            // One unreadable entry rules out the untouched path, even if the times around it would
            // fit.
            const bool holds = !refused && reference_holds(items, duration);
            if (holds) {
                EXPECT_EQ(json::to_text(result->data().at("items")), json::to_text(json::Value(reference_tidy(items))));
                // Merging gaps and correcting indexes is not reported as a repair.
                EXPECT_TRUE(result->repairs.empty());
            } else {
                // A track that breaks continuity is mended, not emptied: what comes out is continuous, says so, and
                // validates again unchanged.
                const json::Array& kept = result->data().at("items").get_array();
                // Measured against the duration in the result, not the one put in, since the two
                // need not agree after mending.
                EXPECT_TRUE(validate::timeline_invariants_hold(kept, *json::num_of(result->data(), "duration")));
                EXPECT_FALSE(result->repairs.empty());
                auto again = validate::validate(json::Value(result->data()));
                ASSERT_TRUE(again.has_value());
                EXPECT_TRUE(again->repairs.empty());
                EXPECT_EQ(again->data(), result->data());
            }
        }
        if (HasFailure()) break;
    }
}

TEST(ValidateTrack, AnEntryTheCheckPassesReadsAsACut) {
    // Validation does not read the entries of the main track a second time to see that they read as cuts: its
    // check of an entry must ask at least what reading one does.
    const json::Value cut =
        parsed(R"({"index":0,"start":0,"end":2,"phraseIndex":0,"visual":{"id":"v1","kind":"video","pexelsId":1,)"
               R"("sourceUrl":"u","extra":1},"videoOffset":0,"motion":{"zoomFrom":1,"zoomTo":1.1,"panX":0,"panY":0},)"
               R"("keyword":"world","gap":false})");
    // Both 1 and 1.5 are here, so that a key wanting a whole number is tried with a fraction too.
    static const json::Value OTHERS[] = {json::Value(nullptr),       json::Value("x"),  json::Value(1),
                                         json::Value(1.5),           json::Value(true), json::Value(json::Array{}),
                                         json::Value(json::Object{})};
    std::mt19937 rng(11);
    auto below = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    int passed = 0;
    for (int round = 0; round < 4000; ++round) {
        json::Value entry = cut;
        // One to three changes: a key of the cut or of its visual or motion taken out or given another kind of value.
        for (std::size_t change = 0, n = 1 + below(3); change < n; ++change) {
            json::Object& o = entry.get_object();
            json::Object* target = &o;
            for (const char* part : {"visual", "motion"}) {
                json::Value* inner = o.if_contains(part);
                // Visual and motion are each picked one time in three, and motion wins if both
                // are. An earlier change may have removed the part or made it something else,
                // hence the checks.
                if (below(3) == 0 && inner != nullptr && inner->is_object()) target = &inner->get_object();
            }
            // With nothing to pick from, below(0) would wrap around to a huge upper bound.
            if (target->empty()) continue;
            auto it = target->begin() + static_cast<std::ptrdiff_t>(below(target->size()));
            if (below(3) == 0) {
                target->erase(it);
            } else {
                it->value() = OTHERS[below(std::size(OTHERS))];
            }
        }
        // Only one direction is tested: an entry the check refuses may still be readable.
        if (!validate::is_item(entry)) continue;
        ++passed;
        SCOPED_TRACE(json::to_text(entry));
        EXPECT_TRUE(model::read_item(json::Object(entry.get_object())).has_value());
    }
    // Without this the test would pass with nothing tested if the check refused every entry.
    EXPECT_GT(passed, 100) << "the changes should leave many entries that pass";
}
