/*
 * Exercises the file helpers on real files, each test in a temporary directory of its own: linking
 * or copying, atomic writes, change marks and JSON reading.
 */
#include "kavro_core/fsx.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

using namespace kavro_core;
using kavro_test::put;
using kavro_test::slurp;
using kavro_test::TempDir;

TEST(LinkOrCopy, ReplacesTheDestinationAndStaysFaithfulAcrossAnAtomicWrite) {
    TempDir dir;
    put(dir / "a", "first");
    put(dir / "b", "stale");
    ASSERT_TRUE(fsx::link_or_copy(dir / "a", dir / "b"));
    EXPECT_EQ(slurp(dir / "b"), "first");
    // The write must put a new file in place of a. If b is a hard link to the old one, writing
    // into that file would change b as well.
    ASSERT_TRUE(fsx::atomic_write(dir / "a", "second"));
    EXPECT_EQ(slurp(dir / "b"), "first");
}

TEST(LinkOrCopy, AMissingSourceFailsAndTheDestinationIsGone) {
    TempDir dir;
    put(dir / "b", "stale");
    auto r = fsx::link_or_copy(dir / "missing", dir / "b");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code, ENOENT);
    // The old destination does not survive a failed call, so a caller cannot fall back on it.
    EXPECT_FALSE(std::filesystem::exists(dir / "b"));
}

TEST(MarkOf, ChangesWithEveryAtomicWriteEvenAtTheSameSize) {
    TempDir dir;
    EXPECT_FALSE(fsx::mark_of(dir / "missing"));
    ASSERT_TRUE(fsx::atomic_write(dir / "a", "aaa"));
    auto first = fsx::mark_of(dir / "a");
    // Same path and same size, so the mark must depend on more than those two.
    ASSERT_TRUE(fsx::atomic_write(dir / "a", "bbb"));
    auto second = fsx::mark_of(dir / "a");
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    EXPECT_EQ(fsx::mark_of(dir / "a"), second);
}

TEST(ReadJson, GivesNoneForBadFilesAndKeepsKeyOrder) {
    TempDir dir;
    put(dir / "empty", "");
    put(dir / "cut", R"({"a":1,)");
    put(dir / "trailing", R"({"a":1} x)");
    put(dir / "ordered", " {\"b\":1,\"a\":2}\n");
    for (const char* name : {"empty", "cut", "trailing", "missing"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(fsx::read_json(dir / name));
    }
    auto v = fsx::read_json(dir / "ordered");
    ASSERT_TRUE(v && v->is_object());
    EXPECT_EQ(v->as_object().begin()->key(), "b");
}

}  // namespace
