#include "kavro_os/fnv.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace kavro_os::fnv {
namespace {

// The published FNV-1a values, and the pieces of one text carried on from each other giving the whole's hash:
// names made from these hashes (socket files, proxy copies) stay the same from one build to the next.
TEST(Fnv1a, GivesThePublishedValues) {
    struct Case {
        const char* text;
        std::uint64_t h64;
        std::uint32_t h32;
    };
    const Case cases[] = {
        {"", 0xcbf29ce484222325ULL, 0x811c9dc5U},        {"a", 0xaf63dc4c8601ec8cULL, 0xe40c292cU},
        {"foobar", 0x85944171f73967e8ULL, 0xbf9cf968U},  {"/a/b", 0x363e289cb38ee0ccULL, 0xffa0fc0cU},
        {"media/a", 0x3ab389f0906f71dfULL, 0x9138503fU},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string text = c.text;
        EXPECT_EQ(fnv1a_64(text), c.h64);
        EXPECT_EQ(fnv1a_64_bytes(text.data(), text.size()), c.h64) << "the bytes form";
        EXPECT_EQ(fnv1a_32(text), c.h32);
        for (std::size_t cut = 0; cut <= text.size(); ++cut) {
            EXPECT_EQ(fnv1a_64(text.substr(cut), fnv1a_64(text.substr(0, cut))), fnv1a_64(text)) << cut;
            EXPECT_EQ(fnv1a_32(text.substr(cut), fnv1a_32(text.substr(0, cut))), fnv1a_32(text)) << cut;
        }
    }
    static_assert(fnv1a_64("a") == 0xaf63dc4c8601ec8cULL, "usable in constant expressions");
    static_assert(fnv1a_64("\n", OFFSET_64) == fnv1a_64(std::string_view("\n")), "a literal carried on is text");
    // A byte above 0x7f counts as itself, not as a negative char.
    EXPECT_EQ(fnv1a_32("\xff"), fnv1a_32_unit(OFFSET_32, 0xff));
    EXPECT_EQ(fnv1a_64("\xff"), (OFFSET_64 ^ 0xffULL) * PRIME_64);
}

}  // namespace
}  // namespace kavro_os::fnv
