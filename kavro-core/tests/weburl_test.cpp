#include "kavro_core/weburl.h"

#include <gtest/gtest.h>

using kavro_core::weburl::WebUrl;

TEST(WebUrlParse, SplitsAddressIntoParts) {
    struct Case {
        const char* text;
        WebUrl want;
    };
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
