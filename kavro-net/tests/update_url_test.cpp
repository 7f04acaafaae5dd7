/*
 * Pins how update links are read, joined to the feed's address and judged. Parsing normalises a
 * text or refuses it, resolving builds on that to turn a manifest link into an absolute address,
 * and a separate rule decides whether that address may serve a download. The steps are
 * independent: a link can resolve well and still be turned down by the last rule. Each test is a
 * table of inputs with exact results.
 */
#include "kavro_net/update.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace update = kavro_net::update;
using update::Url;

// Turns a refusal into "(none)", so that accepted and refused inputs fit in one table of plain
// strings.
std::string text_of(std::string_view s) {
    const auto url = Url::parse(s);
    return url ? Url::text(*url) : std::string("(none)");
}

TEST(UpdateUrl, ParseNormalisesOrRefuses) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"  HTTPS://Example.COM:443/a/./b/../c?x=1 2#f g ", "https://example.com/a/c?x=1%202#f%20g"},
        {"https://user:pw@example.com/x", "https://example.com/x"},
        {"http://a@b@example.com/", "http://example.com/"},
        {"http://example.com:0080", "http://example.com/"},
        {"http://example.com:8080/", "http://example.com:8080/"},
        {"http://example.com:08080/", "http://example.com:8080/"},
        {"http://example.com:/", "http://example.com/"},
        {"http:\\\\Example.com\\a\\b", "http://example.com/a/b"},
        {"https://[::1]:8443/u.zip", "https://[::1]:8443/u.zip"},
        {"https://[FE80::1]x/", "https://[fe80::1]/"},
        {"https://h.example/caf\xc3\xa9 \"{}\"?q='a'#`x`",
         "https://h.example/caf%C3%A9%20%22%7B%7D%22?q=%27a%27#%60x%60"},
        {"https://h.example/100%25", "https://h.example/100%25"},
        {"http://example.com:99999/", "(none)"},
        {"http://example.com:80a/", "(none)"},
        {"http://exa mple.com/", "(none)"},
        {"http://exa%41.com/", "(none)"},
        {"http://exa|mple.com/", "(none)"},
        {"http://exa\xc2\xa0mple.com/", "(none)"},
        {"ftp://example.com/", "(none)"},
        {"example.com/a", "(none)"},
        {"1http://example.com/", "(none)"},
        {"http:///", "(none)"},
        {"https://[::1/", "(none)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(text_of(c.in), c.out);
    }
}

TEST(UpdateUrl, RemoveDotsHandlesEncodedDots) {
    // A closing dot segment leaves a slash behind, climbing above the root stops at the root, and
    // empty segments stay. The table also fixes the letter case of encoded dots: lower-case %2e%2e
    // climbs, while upper-case %2E%2E is left in the path as it is.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"/a/b/..", "/a/"},
        {"/..", "/"},
        {"/a/%2E/b", "/a/b"},
        {"/a/%2E%2E/b", "/a/%2E%2E/b"},
        {"/a/%2e%2e/b", "/b"},
        {"/a/.%2e/b", "/b"},
        {"/a/b/.", "/a/b/"},
        {"/a//b", "/a//b"},
        {"/", "/"},
        {"/a/../../b", "/b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(update::remove_dots(c.in), c.out);
    }
}

TEST(UpdateUrl, ResolveAgainstTheFeedFolder) {
    const char* base = "https://h.example/feed/";
    // An empty link gives the base with its query, and a link of only a query replaces it. A link
    // starting with two slashes takes just the scheme from the base. No value is expected where
    // the link or the base can't be parsed.
    const struct {
        const char* link;
        const char* base;
        std::optional<std::string> out;
    } cases[] = {
        {"files/app.zip", base, "https://h.example/feed/files/app.zip"},
        {"/x.zip", base, "https://h.example/x.zip"},
        {"//cdn.example/x.zip", base, "https://cdn.example/x.zip"},
        {"", "https://h.example/feed/?a=1", "https://h.example/feed/?a=1"},
        {"?b=2", "https://h.example/feed/?a=1", "https://h.example/feed/?b=2"},
        {"mailto:x", base, "mailto:x"},
        {"../up.zip", base, "https://h.example/up.zip"},
        {"a b.zip#frag", base, "https://h.example/feed/a%20b.zip#frag"},
        {"dir\\app.zip", base, "https://h.example/feed/dir/app.zip"},
        {"HTTP://Other.example:80/x", base, "http://other.example/x"},
        {"http://bad host/x", base, std::nullopt},
        {"x.zip", "not a url", std::nullopt},
        {"//bad host/x", base, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.link) + " on " + c.base);
        EXPECT_EQ(update::resolve(c.link, c.base), c.out);
    }
    // Resolving lets a foreign scheme through unchanged, so callers need this second check before
    // using the result.
    EXPECT_FALSE(update::is_update_url(*update::resolve("mailto:x", base)));
}

TEST(UpdateUrl, OnlyHttpsOrLocalHttpMayServeDownloads) {
    const struct {
        const char* url;
        bool ok;
    } cases[] = {
        {"http://192.168.1.4:8000/u.zip", true},
        {"http://[::1]/u.zip", true},
        {"http://localhost/u.zip", true},
        {"http://10.0.0.2/u.zip", true},
        {"http://127.0.0.1:9/u.zip", true},
        {"http://172.16.0.1/u.zip", true},
        {"http://172.31.255.255/", true},
        {"https://example.com/u.zip", true},
        {"https://8.8.8.8/u.zip", true},
        {"http://172.32.0.1/u.zip", false},
        {"http://172.15.0.1/u.zip", false},
        {"http://example.com/u.zip", false},
        {"http://192.168.1.4.example.com/", false},
        {"http://192.169.1.4/", false},
        {"http://10.0.0/", false},
        {"http://10.0.0.256/", false},
        {"http://[::2]/", false},
        {"ftp://localhost/", false},
        {"mailto:x", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(update::is_update_url(c.url), c.ok);
    }
}

// The host is put in lower case and the closing slash dropped, so a bare host has no path left.
// Empty text and other schemes give no value.
TEST(UpdateUrl, SourceOfGivesHostPortAndPath) {
    EXPECT_EQ(update::source_of("https://Feed.example:8443/mac/"), "feed.example:8443/mac");
    EXPECT_EQ(update::source_of("https://feed.example/"), "feed.example");
    EXPECT_EQ(update::source_of(""), std::nullopt);
    EXPECT_EQ(update::source_of("ftp://x/"), std::nullopt);
}

}  // namespace
