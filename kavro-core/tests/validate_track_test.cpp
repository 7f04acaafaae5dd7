#include "validate_test_util.h"

#include <fmt/format.h>

using namespace validate_test;

namespace {

json::Array array_of(std::string_view text) { return parsed(text).get_array(); }

}  // namespace

TEST(ValidateTrack, Continuity) {
    struct Case {
        const char* items;
        double duration;
        bool holds;
    };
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
    const char* t = R"("transitionIn":{"type":"fade","duration":0.5})";
    struct Case {
        std::string items;
        std::string tidied;
    };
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
        EXPECT_EQ(json::to_text(validate::tidy_gaps(array_of(c.items))), c.tidied);
    }
}
