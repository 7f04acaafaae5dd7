#include <gtest/gtest.h>

#include "kavro_core/base64.h"

namespace {

namespace base64 = kavro_core::base64;

TEST(Base64, DecodesOnlyThePaddedCanonicalForm) {
    struct Case {
        std::string_view text;
        std::optional<std::string> bytes;
        std::size_t limit = SIZE_MAX;
    };
    const Case cases[] = {
        {"YWJj", "abc"},
        {"YWI=", "ab"},
        {"YQ==", "a"},
        {"aGVsbG8=", "hello"},
        {"AAAA", std::string(3, '\0')},
        {"+/+/", "\xfb\xff\xbf"},
        {"", std::nullopt},         // nothing to decode
        {"YWJ", std::nullopt},      // not a multiple of four
        {"aGVsbG8", std::nullopt},  // padding left out
        {"YWJ=", std::nullopt},     // the bits the padding leaves over are set
        {"YR==", std::nullopt},     // likewise, two padding characters
        {"YW=j", std::nullopt},     // padding inside
        {"Y===", std::nullopt},     // three padding characters
        {"====", std::nullopt},
        {"YQ==YWJj", std::nullopt},  // data after padding
        {"Y!Jj", std::nullopt},      // outside the alphabet
        {"YW J", std::nullopt},      // white space
        {"YW-_", std::nullopt},      // the address-safe alphabet
        {"YWJj", "abc", 3},
        {"YWJjZA==", std::nullopt, 3},  // four bytes over a limit of three
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(base64::decode(c.text, c.limit), c.bytes);
    }
}

}  // namespace
