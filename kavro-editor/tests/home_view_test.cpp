/*
 * Checks how the home page orders, filters and words its projects by calling the view functions
 * directly, with hand-made projects and fixed clock values and no window. Small builders fill in
 * only what a check reads, and lists are compared by id so that a failure prints a short order.
 * Wording that depends on the local calendar is checked under a guard object that sets the time
 * zone and later puts the old one back. That zone belongs to the whole process, so these checks
 * must not share it with threads that also read local time.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>

#include "kavro_core/format.h"
#include "kavro_editor/home/view.h"

namespace home_view_test {

using namespace kavro_editor::home::view;
using std::chrono::milliseconds;

namespace {

HomeProject project(std::string id, std::string name, std::string edited) {
    HomeProject p;
    p.id = std::move(id);
    p.name = std::move(name);
    p.updated_at = std::move(edited);
    return p;
}

std::vector<std::string> ids(const std::vector<HomeProject>& list) {
    std::vector<std::string> out;
    for (const auto& p : list) {
        out.push_back(p.id);
    }
    return out;
}

// Runs the body with the process in a fixed time zone.
struct Zone {
    explicit Zone(const char* tz) {
        const char* old = std::getenv("TZ");
        // The old value is copied before setenv runs, because the pointer from getenv may no
        // longer hold it once the variable changes.
        saved = old ? std::optional<std::string>(old) : std::nullopt;
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    // An unset TZ is told apart from an empty one, so a process that began without the variable
    // ends without it. The closing tzset makes the C library take up the restored value.
    ~Zone() {
        if (saved) {
            ::setenv("TZ", saved->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
    std::optional<std::string> saved;
};

Instant at_ms(std::int64_t ms) { return Instant(milliseconds(ms)); }

}  // namespace

TEST(NameOrder, NaturalAndCaseInsensitive) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    // Runs of digits compare as numbers: x10 follows x9, x010 equals x10, and v1.10 follows v1.9
    // because 10 is more than 9. Case folding reaches past ASCII: the third row is Ä against ä,
    // and the last is a dotted capital I, which folds to two code points.
    const Case cases[] = {
        {"", "", 0},
        {"", "a", -1},
        {"\xC3\x84", "\xC3\xA4", 0},
        {"x10", "x9", 1},
        {"x010", "x10", 0},
        {"x 1", "x1", -1},
        {"Clip 2", "clip 10", -1},
        {"Take 9b", "take 10a", -1},
        {"v1.10", "v1.9", 1},
        {"a b", "a-b", -1},
        {"file 07", "File 7", 0},
        {"0", "00", 0},
        {"abc", "ab", 1},
        {"\xC4\xB0", "i\xCC\x87", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        const auto r = name_order(c.a, c.b);
        EXPECT_EQ(r < 0 ? -1 : r > 0 ? 1 : 0, c.expected);
    }
}

TEST(SortProjects, KeysDirectionsAndTieBreak) {
    std::vector<HomeProject> list = {
        project("a", "Trip 10", "2025-03-01T10:00:00.000Z"), project("b", "trip 2", "2025-03-03T10:00:00.000Z"),
        project("c", "Trip 11", "2025-03-02T10:00:00.000Z"), project("d", "trip 2", "2025-03-04T10:00:00.000Z")};
    // The two zeros test the order itself: d was edited after b, so if they counted as equal, the
    // tie rule would put d first. The ascending result b, d, a, c shows that they don't.
    list[0].duration = 5;
    list[1].duration = -0.0;
    list[2].duration = std::numeric_limits<double>::quiet_NaN();
    list[3].duration = 0.0;
    // b and d keep no size and so tie with each other. The newer d stays ahead of b in both
    // directions, which means descending is not simply ascending reversed.
    list[0].folder_size = 100;
    list[2].folder_size = 50;

    auto sorted = [&](SortKey key, bool asc) {
        // Each call sorts a fresh copy, so no check starts from the order an earlier one left
        // behind.
        auto copy = list;
        sort_projects(copy, key, asc);
        return ids(copy);
    };
    EXPECT_EQ(sorted(SortKey::Edited, false), (std::vector<std::string>{"d", "b", "c", "a"}));
    EXPECT_EQ(sorted(SortKey::Edited, true), (std::vector<std::string>{"a", "c", "b", "d"}));
    // Equal names keep the newer edit first in both directions.
    EXPECT_EQ(sorted(SortKey::Name, true), (std::vector<std::string>{"d", "b", "a", "c"}));
    EXPECT_EQ(sorted(SortKey::Name, false), (std::vector<std::string>{"c", "a", "d", "b"}));
    // Negative zero before positive zero, not-a-number at the end.
    EXPECT_EQ(sorted(SortKey::Length, true), (std::vector<std::string>{"b", "d", "a", "c"}));
    // Projects without a size first when ascending, last when descending.
    EXPECT_EQ(sorted(SortKey::Size, true), (std::vector<std::string>{"d", "b", "c", "a"}));
    EXPECT_EQ(sorted(SortKey::Size, false), (std::vector<std::string>{"a", "c", "d", "b"}));
}

TEST(SortProjects, EqualStampsKeepTheStoreOrder) {
    std::vector<HomeProject> list = {project("x", "B", "2025-01-01T00:00:00.000Z"),
                                     project("y", "A", "2025-01-01T00:00:00.000Z")};
    // The names run against the store order, so a hidden tie-break by name would put y first and
    // fail here.
    sort_projects(list, SortKey::Edited, false);
    EXPECT_EQ(ids(list), (std::vector<std::string>{"x", "y"}));
}

TEST(ByShape, ClassesOfFrames) {
    std::vector<HomeProject> list = {project("none", "", ""), project("tall", "", ""), project("square", "", ""),
                                     project("feed", "", "")};
    list[1].frame = "9:16";
    list[2].frame = "1:1";
    list[3].frame = "4:5";
    EXPECT_EQ(ids(by_shape(list, ShapeFilter::All)).size(), 4u);
    // A project whose frame was not set counts as horizontal. 4:5 is vertical like 9:16, since
    // only the longer side matters.
    EXPECT_EQ(ids(by_shape(list, ShapeFilter::Horizontal)), (std::vector<std::string>{"none"}));
    EXPECT_EQ(ids(by_shape(list, ShapeFilter::Vertical)), (std::vector<std::string>{"tall", "feed"}));
    EXPECT_EQ(ids(by_shape(list, ShapeFilter::Square)), (std::vector<std::string>{"square"}));
}

TEST(SizeWords, DecimalUnits) {
    // The unit changes before a number gets awkward: 610 bytes already read as 0.6 KB, and 999'500
    // would round to 1000 KB, so it becomes 1.0 MB. One decimal is kept while the rounded value is
    // below 10. TB is the last unit and simply grows.
    const std::pair<std::optional<std::uint64_t>, const char*> cases[] = {
        {std::nullopt, "\xE2\x80\x94"},
        {0, "0 B"},
        {609, "609 B"},
        {610, "0.6 KB"},
        {9'949, "9.9 KB"},
        {9'950, "10 KB"},
        {999'499, "999 KB"},
        {999'500, "1.0 MB"},
        {2'500'000'000, "2.5 GB"},
        {1'500'000'000'000'000, "1500 TB"},
    };
    for (const auto& [bytes, words] : cases) {
        SCOPED_TRACE(words);
        EXPECT_EQ(size_words(bytes), words);
    }
}

TEST(Relative, RoundsAfterChoosingTheUnit) {
    const std::int64_t now = 1'700'000'000'000;
    // The unit comes from the unrounded distance: 3'590'000 ms is under an hour, so it is counted
    // in minutes, and 59.8 then rounds to 60 rather than turning into 1 hour.
    const std::pair<std::int64_t, const char*> cases[] = {
        {-59'499, "now"},
        {-90'000, "2 minutes ago"},
        {3'600'000, "in 1 hour"},
        {-2 * 86'400'000, "2 days ago"},
        {86'400'000, "tomorrow"},
        {-86'400'000, "yesterday"},
        {-3'590'000, "60 minutes ago"},
        {-86'000'000, "24 hours ago"},
        {-60'000, "1 minute ago"},
        {300'000, "in 5 minutes"},
    };
    for (const auto& [delta, words] : cases) {
        SCOPED_TRACE(words);
        EXPECT_EQ(relative(now + delta, now), words);
    }
}

TEST(WhenWords, TodayYesterdayThisYearAndBefore) {
    // The guard needs a name: an unnamed temporary would restore the old zone at the end of this
    // statement.
    const Zone zone("UTC");
    // 2025-03-05 15:00:00 UTC
    const Instant now = at_ms(1'741'186'800'000);
    EXPECT_EQ(when_words("2025-03-05T12:00:00.000Z", now), "3 hours ago");
    // Only 18 hours have passed, but the calendar day differs, and that decides.
    EXPECT_EQ(when_words("2025-03-04T21:00:00.000Z", now), "yesterday");
    EXPECT_EQ(when_words("2025-02-14T09:00:00Z", now), "14 Feb");
    EXPECT_EQ(when_words("2024-02-14T09:00:00.5+02:00", now), "14 Feb 2024");
    EXPECT_EQ(when_words("2025-03-05T15:05:00.000Z", now), "in 5 minutes");
    EXPECT_EQ(when_words("2025-03-08T15:00:00.000Z", now), "in 3 days");
    EXPECT_EQ(when_words("yesterday", now), "");
    EXPECT_EQ(when_words("2025-13-01T00:00:00Z", now), "");
}

TEST(WhenWords, LocalCalendarDecidesTheDay) {
    const Zone zone("Asia/Tokyo");  // UTC+9
    // 2025-03-05 01:00 local is 2025-03-04 16:00 UTC; local midnight is 15:00 UTC.
    const Instant now = at_ms(1'741'104'000'000);
    EXPECT_EQ(when_words("2025-03-04T15:30:00Z", now), "30 minutes ago");
    // 14:00+09:00 is 05:00 UTC on 4 March, the same UTC day as now. Only in local time has the
    // date moved on to the 5th.
    EXPECT_EQ(when_words("2025-03-04T14:00:00+09:00", now), "yesterday");
    EXPECT_EQ(when_words("2025-03-03T14:00:00Z", now), "3 Mar");
}

// Home reads a length as every other screen does, to the nearest second.
TEST(ClockWords, MinutesAndHours) {
    EXPECT_EQ(kavro_core::format::length_text(0), "0:00");
    // Rounding happens before the split into minutes and seconds, so 59.9 carries over to 1:00 and
    // never shows 0:60.
    EXPECT_EQ(kavro_core::format::length_text(59.9), "1:00");
    EXPECT_EQ(kavro_core::format::length_text(3599.4), "59:59");
    EXPECT_EQ(kavro_core::format::length_text(3600), "1:00:00");
    EXPECT_EQ(kavro_core::format::length_text(3725.9), "1:02:06");
    EXPECT_EQ(kavro_core::format::length_text(-4), "0:00");
    EXPECT_EQ(kavro_core::format::length_text(std::nan("")), "0:00");
}

TEST(SortJson, KnownTextsOnly) {
    for (const auto& row : SORT_LABELS) {
        EXPECT_EQ(sort_from_json(sort_json(row.key)), row.key);
    }
    const auto bad = sort_from_json("newest");
    ASSERT_FALSE(bad.has_value());
    EXPECT_NE(bad.error().message.find("expected one of"), std::string::npos);
    EXPECT_EQ(sort_label(SortKey::Edited), "Last edited");
}

TEST(LaneSizes, NamesAndBackDroppingUnknown) {
    const std::map<std::string, TrackSize> sizes{{"a", TrackSize::Tall}, {"b", TrackSize::Short}};
    const auto names = lane_size_names(sizes);
    EXPECT_EQ(names, (std::map<std::string, std::string>{{"a", "tall"}, {"b", "short"}}));
    // An unknown size name drops its own lane only; the lanes beside it are kept.
    EXPECT_EQ(lane_sizes_from_names({{"a", "tall"}, {"b", "huge"}}),
              (std::map<std::string, TrackSize>{{"a", TrackSize::Tall}}));
}

}  // namespace home_view_test
