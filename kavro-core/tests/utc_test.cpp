/*
 * Checks that times turn into Unix milliseconds and RFC 3339 text and back, with finer fractions
 * cut off instead of rounded, and that malformed text is refused.
 */
#include "kavro_core/utc.h"

#include <gtest/gtest.h>

namespace {

using namespace kavro_core::utc;

TEST(Utc, WritesRfc3339WithMilliseconds) {
    EXPECT_EQ(rfc3339_ms(from_unix_ms(1'741'083'630'123)), "2025-03-04T10:20:30.123Z");
    EXPECT_EQ(rfc3339_ms(from_unix_ms(0)), "1970-01-01T00:00:00.000Z");
    // Before the epoch the millisecond borrows from the second: -1 is 59.999 of the previous day,
    // not a negative fraction.
    EXPECT_EQ(rfc3339_ms(from_unix_ms(-1)), "1969-12-31T23:59:59.999Z");
    EXPECT_EQ(unix_ms(from_unix_ms(-1)), -1);
    EXPECT_EQ(unix_ms(Time(std::chrono::nanoseconds(1'999'999))), 1);
}

TEST(Utc, ReadsRfc3339WithAnyOffset) {
    struct Case {
        const char* text;
        std::int64_t ms;
    };
    // 12:20:30 at +02:00 and 05:50:30 at -04:30 are both 10:20:30 UTC. The fourth fraction digit
    // is dropped, so .1239 reads as 123 ms.
    const Case cases[] = {
        {"2025-03-04T10:20:30.123Z", 1'741'083'630'123},      {"2025-03-04t10:20:30.1239z", 1'741'083'630'123},
        {"2025-03-04 12:20:30.123+02:00", 1'741'083'630'123}, {"2025-03-04T05:50:30.123-04:30", 1'741'083'630'123},
        {"2025-03-04T10:20:30Z", 1'741'083'630'000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto t = parse_rfc3339(c.text);
        ASSERT_TRUE(t);
        EXPECT_EQ(unix_ms(*t), c.ms);
    }
    for (const char* bad :
         {"", "yesterday", "2025-03-04", "2025-03-04T10:20:30", "2025-02-30T10:20:30Z", "2025-03-04T24:00:00Z",
          "2025-03-04T10:20:30.Z", "2025-03-04T10:20:30Z ", "2025-03-04T10:20:30+0200"}) {
        EXPECT_FALSE(parse_rfc3339(bad)) << bad;
    }
}

}  // namespace
