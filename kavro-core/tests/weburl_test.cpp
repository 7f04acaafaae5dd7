/*
 * Checks how a web address is split into scheme, host, path and query, and what is then read from
 * the parts: a query parameter and a file extension. The later tests build on parsing, so they
 * assert that it succeeded before using the result.
 */
#include "kavro_core/weburl.h"

#include <gtest/gtest.h>

using kavro_core::weburl::WebUrl;

TEST(WebUrlParse, SplitsAddressIntoParts) {
    struct Case {
        const char* text;
        WebUrl want;
    };
    // Scheme and host are lowercased, path and query keep their case. User details up to the last
    // @ and the port are dropped, so a@b@Host gives host. The fragment is cut off before the query
    // is looked for, which leaves /a#x?y without a query. A missing path becomes /.
    const Case cases[] = {
        {"HTTPS://MyHost/A/B.JPG?x=1#top", {"https", "myhost", "/A/B.JPG", "x=1"}},
        {"http://example.org/a/b", {"http", "example.org", "/a/b", ""}},
        {"https://user:pw@Host:8080/p", {"https", "host", "/p", ""}},
        {"https://a@b@Host/p", {"https", "host", "/p", ""}},
        {"https://host", {"https", "host", "/", ""}},
        {"https://host?q=1", {"https", "host", "/", "q=1"}},
        {"https://host#frag", {"https", "host", "/", ""}},
        {"https://host/a?b?c", {"https", "host", "/a", "b?c"}},
        {"https://host/a#x?y", {"https", "host", "/a", ""}},
        {"https://host/a?#x", {"https", "host", "/a", ""}},
        {"hTtP://host:/x", {"http", "host", "/x", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto got = WebUrl::parse(c.text);
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(*got, c.want);
    }
}

TEST(WebUrlParse, RefusesWhatIsNotAWebAddressWithAHost) {
    // A host must remain once user and port are taken off, so user@:8080 is refused. Leading
    // blanks are not trimmed.
    const char* refused[] = {
        "ftp://host/x",
        "host/x",
        "",
        "://host/x",
        " https://host/x",
        "https:/host",
        "https:///path",
        "https://user@:8080/p",
        "https://?q=1",
        "https://#f",
        "httpss://host",
        "mailto:someone@host",
    };
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(WebUrl::parse(text).has_value());
    }
}

TEST(WebUrlParam, FirstExactKeyValueAsWritten) {
    const auto url = WebUrl::parse("https://host/p?a=1&b=&c&a=2&s=x%20y&t=x+y");
    ASSERT_TRUE(url.has_value());
    struct Case {
        const char* name;
        std::optional<std::string> want;
    };
    // The first a wins, names match by case, and neither %20 nor + is decoded. A key without =
    // reads as empty, unlike a missing one.
    const Case cases[] = {
        {"a", "1"}, {"b", ""}, {"c", ""}, {"d", std::nullopt}, {"A", std::nullopt}, {"s", "x%20y"}, {"t", "x+y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(url->param(c.name), c.want);
    }
    EXPECT_EQ(WebUrl::parse("https://host/p")->param(""), "") << "an empty query is one empty piece";
    EXPECT_EQ(WebUrl::parse("https://host/p")->param("a"), std::nullopt);
}

TEST(WebUrlExtension, LastSegmentFromItsLastDot) {
    struct Case {
        const char* text;
        const char* want;
    };
    // Dots in folders don't count, nor does one that opens the file name, while a closing dot
    // gives just the dot.
    const Case cases[] = {
        {"HTTPS://MyHost/A/B.JPG?x=1#top", ".jpg"},
        {"https://h/dir.d/file", ""},
        {"https://h/file.TAR.GZ", ".gz"},
        {"https://h/.hidden", ""},
        {"https://h/a/b.", "."},
        {"https://h/", ""},
        {"https://h", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto url = WebUrl::parse(c.text);
        ASSERT_TRUE(url.has_value());
        EXPECT_EQ(url->extension(), c.want);
    }
}
