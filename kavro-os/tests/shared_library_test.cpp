#include "kavro_os/shared_library.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using kavro_os::shared_library::symbol;

TEST(SharedLibrary, FindsASymbolOnlyWhereLibraryAndSymbolExist) {
    struct Case {
        const char* soname;
        const char* name;
        bool found;
    } cases[] = {
        {"libc.so.6", "strlen", true},
        {"libc.so.6", "no_such_symbol_in_any_library", false},
        {"libno-such-library.so.1", "strlen", false},
        {"", "strlen", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.soname) + " " + c.name);
        EXPECT_EQ(symbol(c.soname, c.name) != nullptr, c.found);
    }
}

TEST(SharedLibrary, TheSymbolFoundIsTheFunctionItNames) {
    using Length = std::size_t (*)(const char*);
    auto* length = reinterpret_cast<Length>(symbol("libc.so.6", "strlen"));
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length("seven c"), 7u);
    // A second call finds the library already loaded, and the same function.
    EXPECT_EQ(reinterpret_cast<Length>(symbol("libc.so.6", "strlen")), length);
}

}  // namespace
