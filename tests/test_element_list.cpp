// The deck's element lists: elements read back as added, type names shared
// in one table, labels changed in place, and elements dropped in order.

#include "converter/model/InpElementList.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;

namespace
{
InpElementList mixedList()
{
    return {{7, "C3D8", {1, 2, 3, 4, 5, 6, 7, 8}},
            {3, "CPS3", {1, 2, 3}},
            {9, "C3D8", {8, 7, 6, 5, 4, 3, 2, 1}},
            {4, "", {}},
            {2, "CPS3", {4, 5, 6}}};
}
} // namespace

TEST(InpElementList, ReadsBackWhatWasAdded)
{
    auto const list = mixedList();
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[0].id, 7u);
    EXPECT_EQ(list[0].type, "C3D8");
    EXPECT_THAT(list[0].nodes, ElementsAre(1, 2, 3, 4, 5, 6, 7, 8));
    EXPECT_EQ(list[1].type, "CPS3");
    EXPECT_THAT(list[1].nodes, ElementsAre(1, 2, 3));
    EXPECT_EQ(list[3].type, "");
    EXPECT_TRUE(list[3].nodes.empty());
    EXPECT_EQ(list.back().id, 2u);
    EXPECT_THAT(list.back().nodes, ElementsAre(4, 5, 6));
    // One name per type, however often and in whatever order it comes.
    EXPECT_EQ(&list[0].type, &list[2].type);
    EXPECT_EQ(&list[1].type, &list[4].type);
    std::vector<std::uint64_t> ids;
    for (auto const element : list)
        ids.push_back(element.id);
    EXPECT_THAT(ids, ElementsAre(7, 3, 9, 4, 2));
    EXPECT_EQ(list.labelCount(), 22u);
    auto const copy = list[2].copy();
    EXPECT_EQ(copy.id, 9u);
    EXPECT_EQ(copy.type, "C3D8");
    EXPECT_THAT(copy.nodes, ElementsAre(8, 7, 6, 5, 4, 3, 2, 1));
}

TEST(InpElementList, LabelsChangeInPlace)
{
    auto list = mixedList();
    for (auto& label : list.nodesOf(1))
        label += 100;
    EXPECT_THAT(list[1].nodes, ElementsAre(101, 102, 103));
    for (auto& label : list.allNodes())
        label *= 2;
    EXPECT_THAT(list[1].nodes, ElementsAre(202, 204, 206));
    EXPECT_THAT(list[4].nodes, ElementsAre(8, 10, 12));
}

TEST(InpElementList, KeepIfKeepsTheRestInOrder)
{
    struct Case
    {
        std::vector<bool> keep;
        std::vector<std::uint64_t> ids;
    };
    for (auto const& c : {Case{{true, true, true, true, true}, {7, 3, 9, 4, 2}},
                          Case{{false, true, true, true, true}, {3, 9, 4, 2}},
                          Case{{true, false, true, false, true}, {7, 9, 2}},
                          Case{{false, false, false, false, true}, {2}},
                          Case{{false, false, false, false, false}, {}}})
    {
        auto const before = mixedList();
        auto list = mixedList();
        std::vector<std::size_t> moved_to;
        list.keepIf(
            [&](std::size_t const i, std::size_t const kept)
            {
                // The element is read before it moves.
                EXPECT_EQ(list[i].id, before[i].id);
                if (c.keep[i])
                    moved_to.push_back(kept);
                return c.keep[i];
            });
        ASSERT_EQ(list.size(), c.ids.size());
        for (std::size_t k = 0; k < c.ids.size(); ++k)
        {
            EXPECT_EQ(moved_to[k], k);
            EXPECT_EQ(list[k].id, c.ids[k]);
            // Each kept element has the type and labels it had.
            for (auto const element : before)
            {
                if (element.id == c.ids[k])
                {
                    EXPECT_EQ(list[k].type, element.type);
                    EXPECT_EQ(list[k].nodes, element.nodes);
                }
            }
        }
        // The list goes on growing after it shrank.
        list.push_back({11, "C3D4", {1, 2, 3, 4}});
        EXPECT_EQ(list.back().id, 11u);
        EXPECT_THAT(list.back().nodes, ElementsAre(1, 2, 3, 4));
    }
}

TEST(InpElementList, AMovedFromListStartsAgainEmpty)
{
    auto list = mixedList();
    InpElementList const taken = std::move(list);
    EXPECT_EQ(taken.size(), 5u);
    // A moved-from list is cleared and used again, as the assembly does.
    list.clear(); // NOLINT(bugprone-use-after-move)
    EXPECT_TRUE(list.empty());
    list.push_back({1, "T3D2", {5, 6}});
    EXPECT_THAT(list[0].nodes, ElementsAre(5, 6));
    EXPECT_EQ(taken[4].type, "CPS3");
}
