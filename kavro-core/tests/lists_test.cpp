// The document's list type: copies share their elements, and a change copies only what it changes.
#include "kavro_core/lists.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using kavro_core::lists::List;

struct Cut {
    int at = 0;
    std::string note;
    bool operator==(const Cut&) const = default;
};

List<Cut> three() { return List<Cut>{{0, "a"}, {1, "b"}, {2, "c"}}; }

std::vector<int> ats(const List<Cut>& l) {
    std::vector<int> out;
    for (const Cut& c : l) out.push_back(c.at);
    return out;
}

}  // namespace

TEST(Lists, ACopyIsAValueThatSharesOnlyWhatNeitherChanged) {
    const List<Cut> first = three();
    List<Cut> second = first;
    EXPECT_TRUE(second.shares(first));

    second.edit(1).note = "changed";
    EXPECT_EQ(first[1].note, "b") << "the original is never changed through a copy";
    EXPECT_EQ(second[1].note, "changed");
    EXPECT_EQ(&first[0], &second[0]) << "unchanged elements stay shared";
    EXPECT_EQ(&first[2], &second[2]);
    EXPECT_NE(&first[1], &second[1]);

    const Cut* edited = &second[1];
    second.edit(1).note = "again";
    EXPECT_EQ(&second[1], edited) << "an element held alone is changed in place";
}

TEST(Lists, InsertEraseAndReorderKeepTheOtherCopyAndShareTheElements) {
    const List<Cut> original = three();
    struct Case {
        const char* name;
        void (*change)(List<Cut>&);
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"insert",
         [](List<Cut>& l) {
             l.insert(1, Cut{9, ""});
         },
         {0, 9, 1, 2}},
        {"insert at iterator",
         [](List<Cut>& l) {
             l.insert(l.end(), Cut{9, ""});
         },
         {0, 1, 2, 9}},
        {"erase", [](List<Cut>& l) { l.erase(l.begin() + 1); }, {0, 2}},
        {"erase range", [](List<Cut>& l) { l.erase(l.begin(), l.begin() + 2); }, {2}},
        {"erase_if", [](List<Cut>& l) { EXPECT_EQ(l.erase_if([](const Cut& c) { return c.at != 1; }), 2u); }, {1}},
        {"erase_at",
         [](List<Cut>& l) {
             l.erase_at({0, 2});
         },
         {1}},
        {"erase_at the last", [](List<Cut>& l) { l.erase_at({2}); }, {0, 1}},
        {"erase_at nothing", [](List<Cut>& l) { l.erase_at({}); }, {0, 1, 2}},
        {"push_back",
         [](List<Cut>& l) {
             l.push_back(Cut{3, ""});
         },
         {0, 1, 2, 3}},
        {"pop_back", [](List<Cut>& l) { l.pop_back(); }, {0, 1}},
        {"truncate", [](List<Cut>& l) { l.truncate(1); }, {0}},
        {"stable_sort",
         [](List<Cut>& l) { l.stable_sort([](const Cut& a, const Cut& b) { return a.at > b.at; }); },
         {2, 1, 0}},
        {"move", [](List<Cut>& l) { l.move(0, 2); }, {1, 2, 0}},
        {"swap", [](List<Cut>& l) { l.swap_elements(0, 2); }, {2, 1, 0}},
        {"set",
         [](List<Cut>& l) {
             l.set(0, Cut{7, ""});
         },
         {7, 1, 2}},
        {"clear", [](List<Cut>& l) { l.clear(); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        List<Cut> copy = original;
        c.change(copy);
        EXPECT_EQ(ats(copy), c.expected);
        EXPECT_EQ(ats(original), (std::vector<int>{0, 1, 2}));
        for (const Cut& e : copy) {
            for (const Cut& o : original) {
                if (e.at == o.at) {
                    EXPECT_EQ(&e, &o) << "element " << e.at << " was copied";
                }
            }
        }
    }
}

TEST(Lists, EqualityComparesElementsWhereverTheyAreStored) {
    const List<Cut> a = three();
    EXPECT_EQ(a, three()) << "equal elements in other storage";
    List<Cut> b = a;
    b.edit(2).note = "c";  // a copy with the same value
    EXPECT_EQ(a, b);
    b.edit(2).note = "d";
    EXPECT_NE(a, b);
    EXPECT_NE(a, List<Cut>{});
    EXPECT_EQ(List<Cut>{}, List<Cut>(std::vector<Cut>{}));
    List<Cut> emptied = three();  // holds a table with nothing left in it
    emptied.erase(emptied.begin(), emptied.end());
    EXPECT_EQ(List<Cut>{}, emptied);
    EXPECT_EQ(emptied, List<Cut>{});
}

TEST(Lists, SharedElementsMoveBetweenLists) {
    const List<Cut> from = three();
    List<Cut> to;
    to.push_back_from(from, 2);
    to.append(from);
    to.set_shared(1, from, 1);
    EXPECT_EQ(ats(to), (std::vector<int>{2, 1, 1, 2}));
    EXPECT_EQ(&to[0], &from[2]);
    EXPECT_EQ(&to[1], &from[1]);
    EXPECT_TRUE(to.shares(3, from, 2));
    EXPECT_FALSE(to.shares(0, from, 0));
}

TEST(Lists, AnEmptyListReadsAndGrowsLikeAnyOther) {
    List<Cut> l;
    EXPECT_TRUE(l.empty());
    EXPECT_EQ(l.begin(), l.end());
    EXPECT_EQ(l.erase_if([](const Cut&) { return true; }), 0u);
    l.insert(l.begin(), Cut{1, ""});
    l.resize(3);
    EXPECT_EQ(ats(l), (std::vector<int>{1, 0, 0}));
    EXPECT_EQ(l.to_vector().size(), 3u);
    EXPECT_EQ(std::vector<int>(ats(List<Cut>(2))), (std::vector<int>{0, 0}));
}

TEST(Lists, ABatchCopiesTheSharedElementsItChangesSideBySide) {
    List<Cut> original;
    for (int i = 0; i < 200; ++i) original.push_back(Cut{i, ""});
    List<Cut> changed = original;
    {
        List<Cut>::Batch batch(changed);
        for (std::size_t i = 10; i < changed.size(); ++i) batch.edit(i).note = "moved";
        const Cut* copy = &changed[10];
        batch.edit(10).at = -1;
        EXPECT_EQ(&changed[10], copy) << "a copy the batch made is changed in place";
    }
    for (std::size_t i = 0; i < original.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(original[i], (Cut{static_cast<int>(i), ""})) << "the original is never changed through a copy";
        EXPECT_EQ(changed[i].note, i < 10 ? "" : "moved");
        EXPECT_EQ(&changed[i] == &original[i], i < 10) << "only what changed is copied";
    }
    EXPECT_EQ(changed[10].at, -1);
    EXPECT_EQ(&changed[11], &changed[10] + 1) << "copies made one after the other lie side by side";

    // The copies stay values of their own: a later change of one copies it again, or changes it where it alone
    // holds it, and never reaches the other copies or lists.
    List<Cut> again = changed;
    again.edit(11).note = "again";
    EXPECT_EQ(changed[11].note, "moved");
    changed.edit(12).note = "mine";
    EXPECT_EQ(again[12].note, "moved");
}

TEST(Lists, ARemakeSharesWhatItKeepsAndCopiesWhatItChangesInOnePass) {
    List<Cut> original;
    for (int i = 0; i < 200; ++i) original.push_back(Cut{i, ""});
    List<Cut> made = three();  // what it held goes
    {
        List<Cut>::Remake remake(made, original, 198);
        for (std::size_t j = 0; j < original.size(); ++j) {
            if (j == 5 || j == 150) continue;  // left out
            if (j < 100) {
                remake.share(j);
            } else {
                remake.copy(j).note = "moved";
            }
        }
    }
    ASSERT_EQ(made.size(), 198u);
    for (std::size_t k = 0; k < made.size(); ++k) {
        SCOPED_TRACE(k);
        const std::size_t j = k + (k >= 5 ? 1 : 0) + (k >= 149 ? 1 : 0);
        EXPECT_EQ(made[k], (Cut{static_cast<int>(j), j < 100 ? "" : "moved"}));
        EXPECT_EQ(made.shares(k, original, j), j < 100) << "only what is changed is copied";
    }
    for (std::size_t i = 0; i < original.size(); ++i) {
        EXPECT_EQ(original[i], (Cut{static_cast<int>(i), ""})) << "the original is never changed through a copy";
    }
    EXPECT_EQ(&made[100], &made[99] + 1) << "copies made one after the other lie side by side";

    // The copies stay values of their own: changing one through a copy of the list, or through the list itself,
    // reaches no other list.
    List<Cut> again = made;
    again.edit(120).note = "again";
    EXPECT_EQ(made[120].note, "moved");
    made.edit(121).note = "mine";
    EXPECT_EQ(again[121].note, "moved");
    EXPECT_EQ(original[122].note, "");
}

TEST(Lists, ABatchBlockGoesWithTheLastOfItsElements) {
    struct Held {
        std::shared_ptr<int> token;
        bool operator==(const Held&) const = default;
    };
    std::vector<std::weak_ptr<int>> seen;
    List<Held> list;
    for (int i = 0; i < 3; ++i) {
        auto token = std::make_shared<int>(i);
        seen.push_back(token);
        list.push_back(Held{std::move(token)});
    }
    {
        List<Held> copy = list;
        List<Held>::Batch batch(copy);
        (void)batch.edit(0);
        (void)batch.edit(1);
        list = copy;
    }
    list.erase_at({0});
    EXPECT_FALSE(seen[0].expired()) << "the block of the copy still held keeps the copy next to it";
    list.erase_at({1});
    EXPECT_TRUE(seen[2].expired());
    list.clear();
    EXPECT_TRUE(seen[0].expired()) << "nothing holds the block any more";
    EXPECT_TRUE(seen[1].expired());
}

// Blocks made ready are those batches and appenders then make their elements in, as many as asked for; asking for
// fewer lets the rest go.
TEST(Lists, BlocksMadeReadyAreTakenByTheNextCopiesAndKeptToWhatIsAsked) {
    struct Readied {
        int at = 0;
        bool operator==(const Readied&) const = default;
    };
    ASSERT_TRUE(List<Readied>::make_ready(0, 0)) << "nothing asked, nothing kept";
    EXPECT_FALSE(List<Readied>::make_ready(200, 0)) << "none made yet";
    EXPECT_FALSE(List<Readied>::make_ready(200, 2)) << "200 elements need 4 blocks of 64: two are made";
    EXPECT_TRUE(List<Readied>::make_ready(200, 2));
    EXPECT_TRUE(List<Readied>::make_ready(200, 0)) << "kept until taken";

    List<Readied> original;
    for (int i = 0; i < 200; ++i) original.push_back(Readied{i});
    List<Readied> changed = original;
    {
        List<Readied>::Batch batch(changed);
        for (std::size_t i = 0; i < 130; ++i) batch.edit(i).at = -static_cast<int>(i);
    }
    EXPECT_FALSE(List<Readied>::make_ready(200, 0)) << "the batch took three of the blocks made ready";
    EXPECT_TRUE(List<Readied>::make_ready(64, 0)) << "one block is still ready";
    {
        List<Readied>::Appender add(changed);
        add.push_back(Readied{1000});
    }
    EXPECT_FALSE(List<Readied>::make_ready(64, 0)) << "the appender took the last";
    for (std::size_t i = 0; i < changed.size(); ++i) {
        SCOPED_TRACE(i);
        const int expected = i < 130 ? -static_cast<int>(i) : i < 200 ? static_cast<int>(i) : 1000;
        EXPECT_EQ(changed[i].at, expected);
        if (i < 200) {
            EXPECT_EQ(original[i].at, static_cast<int>(i)) << "the original is never changed";
        }
    }

    EXPECT_TRUE(List<Readied>::make_ready(300, 8));
    EXPECT_TRUE(List<Readied>::make_ready(64, 0)) << "what is beyond the asked is let go";
    {
        List<Readied> more = original;
        List<Readied>::Batch batch(more);
        (void)batch.edit(0);
    }
    EXPECT_FALSE(List<Readied>::make_ready(1, 0)) << "only one block was still kept";
}

TEST(Lists, AppendedElementsLieSideBySideAndStayValuesOfTheirOwn) {
    struct Held {
        int at = 0;
        std::shared_ptr<int> token;
        bool operator==(const Held&) const = default;
    };
    std::vector<std::weak_ptr<int>> seen;
    List<Held> list;
    list.push_back(Held{-1, nullptr});
    {
        List<Held>::Appender add(list);
        for (int i = 0; i < 130; ++i) {
            auto token = std::make_shared<int>(i);
            seen.push_back(token);
            add.push_back(Held{i, std::move(token)});
        }
    }
    ASSERT_EQ(list.size(), 131u);
    for (std::size_t i = 1; i < list.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list[i].at, static_cast<int>(i) - 1);
        // Blocks of 64: the elements at 1-64, 65-128 and 129-130.
        if (i + 1 < list.size() && i != 64 && i != 128) {
            EXPECT_EQ(&list[i + 1], &list[i] + 1) << "appended one after the other in a block";
        }
    }

    // Changing an appended element through a copy of the list copies that element only.
    List<Held> copy = list;
    copy.edit(5).at = 100;
    EXPECT_EQ(list[5].at, 4) << "the original is never changed through a copy";
    EXPECT_NE(&copy[5], &list[5]);
    EXPECT_EQ(&copy[6], &list[6]);
    const Held* edited = &copy[5];
    copy.edit(5).at = 101;
    EXPECT_EQ(&copy[5], edited) << "the copy made is changed in place afterwards";
    EXPECT_EQ(list[5].at, 4);

    // A block goes with the last of its elements.
    copy.clear();
    list.erase(list.begin() + 1, list.begin() + 64);
    EXPECT_FALSE(seen[0].expired()) << "the block still holds the element erased next to one kept";
    list.erase(list.begin() + 1);
    EXPECT_TRUE(seen[0].expired()) << "the last element of the first block went";
    EXPECT_FALSE(seen[64].expired());
}
