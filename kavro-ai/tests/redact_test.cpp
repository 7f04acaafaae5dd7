/*
 * Checks the two levels of hiding applied to text. redact_secrets replaces keys and long
 * token-like runs with [hidden]; redact_for_agent also hides the private texts it is given and
 * turns local folder paths into [path]. Both tests are tables of input and expected output, with
 * near misses beside the matches, so that a pattern made too wide fails as surely as one made too
 * narrow.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kavro_ai/redact.h"

namespace redact_test {

using namespace kavro_ai::redact;

TEST(RedactSecrets, KeysAndTokensOfEveryKind) {
    // The lengths sit around the limit for a bare run: 39 letters stay, 40 are hidden. The 45 b's
    // are clearly over it and test what may stand next to a run, such as an accented letter or a
    // JSON quote.
    const std::string run40(40, 'a'), run39(39, 'a'), run45(45, 'b');
    struct Case {
        const char* what;
        std::string text, expected;
    };
    // A prefix counts only at the start of a word, so "ask-abcdef" stays, and it needs enough
    // characters after it, so "sk-abc" stays too. Bytes that are not UTF-8 come back as U+FFFD,
    // written here as EF BF BD, and the key between them is still hidden.
    const Case cases[] = {
        {"nothing to hide", "The model is busy, try again.", "The model is busy, try again."},
        {"a secret key in an error", "invalid key sk-proj-Ab12_cd.*ef given", "invalid key [hidden] given"},
        {"a publishable key", "pk-test-0000", "[hidden]"},
        {"a restricted key at the end", "key: rk-live-abcd", "key: [hidden]"},
        {"a prefix glued to a letter", "ask-abcdef", "ask-abcdef"},
        {"too short after the prefix", "sk-abc", "sk-abc"},
        {"a Google key", "?key=AIzaSyA1234567890_-xyz&q=1", "?key=[hidden]&q=1"},
        {"a Google prefix with too little after it", "AIza12345", "AIza12345"},
        {"a run of 39 stays", run39, run39},
        {"a run of 40 between spaces", "token " + run40 + " end", "token [hidden] end"},
        {"a run glued to an accented letter", "\xC3\xA9" + run45, "\xC3\xA9[hidden]"},
        {"a bearer token", "Authorization: Bearer " + run40 + "-_x", "Authorization: Bearer [hidden]"},
        {"a password-length token in JSON", R"({"error":")" + run45 + R"("})", R"({"error":"[hidden]"})"},
        {"bytes that are not UTF-8 around a key", "\xFF sk-abcdefgh \xFE", "\xEF\xBF\xBD [hidden] \xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(redact_secrets(c.text), c.expected);
    }
}

TEST(RedactForAgent, PrivateTextsAndFolders) {
    // Exactly 40 characters, so the token rule would hide it even if it were not listed as
    // private. Given both ways, it must still leave a single [hidden].
    const std::string token(40, 'k');
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> privates;
        std::string expected;
    };
    // A path ends before a space, a quote or a closing bracket, which keeps the JSON case
    // parseable. A folder name counts only where a path can begin: after "example.com", "." or
    // "a_" it is part of something longer and stays. /usr/share is not among the hidden folders.
    const Case cases[] = {
        {"a private text of 7 stays", "pass 1234567 here", {"1234567"}, "pass 1234567 here"},
        {"a private text of 8 goes everywhere", "12345678 and 12345678", {"12345678"}, "[hidden] and [hidden]"},
        {"an empty private text is skipped", "abc", {""}, "abc"},
        {"a private text that looks like a token is hidden once", "k=" + token, {token}, "k=[hidden]"},
        {"a home folder", "saved to /Users/ana/Documents/clip.mp4 today", {}, "saved to [path] today"},
        {"a Linux home at the start", "/home/ana/x.kavro", {}, "[path]"},
        {"a path in a JSON string keeps the JSON whole",
         R"({"file":"/tmp/kavro/ab.png","n":1})",
         {},
         R"({"file":"[path]","n":1})"},
        {"a web address's path stays",
         "see https://example.com/Users/guide",
         {},
         "see https://example.com/Users/guide"},
        {"a relative path stays", "in ./tmp/x and a_/var/y", {}, "in ./tmp/x and a_/var/y"},
        {"a folder that shows nothing stays", "/usr/share/fonts", {}, "/usr/share/fonts"},
        {"a path in brackets", "(at /Volumes/Disk/film.mov)", {}, "(at [path])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(redact_for_agent(c.text, c.privates), c.expected);
    }
}

}  // namespace redact_test
