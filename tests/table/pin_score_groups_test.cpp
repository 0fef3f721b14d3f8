/*
 * Checks the rules that turn group membership, colours and lights into a multiplier, using bare
 * objects and no physics world. SetUp fills the global Map with objects at fixed slots, SetGroup
 * lists some of them in a group, and the tests then change colours, lights or the group count row
 * by row and ask the scoring functions for their answer.
 */
#include "table/pin_map_objects.h"
#include "table/pin_score_groups.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

namespace
{
using TMembers = std::initializer_list<std::pair<uint8_t, int32_t>>;

// Objects without bodies: the group rules read only the lights and colours. Slots 0 to 3 hold cylinders,
// 4 to 7 triggers, 8 a huinya; 9 stays empty.
class ScoreGroupsTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Map is global, so whatever an earlier test left is cleared first. The slots that resize
        // adds are null, which is why slot 9 stays empty without further work.
        FreeMap(Map);
        Map.Objects.resize(10);
        for (int32_t i = 0; i < 4; ++i)
            Map.Objects[i] = std::make_unique<TMapObjectCylinder>();
        for (int32_t i = 4; i < 8; ++i)
            Map.Objects[i] = std::make_unique<TMapObjectTrigger>();
        Map.Objects[8] = std::make_unique<TMapObjectHuinya>();
    }
    void TearDown() override
    {
        FreeMap(Map);
    }

    // Appends to what the group already holds, so a second call for the same group extends it.
    // GroupCount is not touched; a test that searches the groups has to set it.
    static void SetGroup(int32_t g, TMembers members)
    {
        for (const auto &[kind, index] : members)
            AddToGroup(Map.Groups[g], kind, index);
    }
    static TMapObjectCylinder &Cylinder(int32_t i)
    {
        // The cast is unchecked, so i must be 0 to 3. Another slot holds a different type or null,
        // and using the reference would be undefined behaviour.
        return static_cast<TMapObjectCylinder &>(*Map.Objects[i]);
    }
    static TMapObjectTrigger &Trigger(int32_t i)
    {
        // Unchecked as well: i must be 4 to 7.
        return static_cast<TMapObjectTrigger &>(*Map.Objects[i]);
    }
};

TEST_F(ScoreGroupsTest, AddToGroupAppendsInOrder)
{
    // A local group is enough, since AddToGroup works on the reference it is given and not on Map.
    TScoresGroup group;
    AddToGroup(group, KindHole, 10);
    AddToGroup(group, KindTrigger, 35);
    ASSERT_EQ(group.Members.size(), 2u);
    EXPECT_EQ(group.Members[0].Kind, KindHole);
    EXPECT_EQ(group.Members[0].ObjectIndex, 10);
    EXPECT_EQ(group.Members[1].Kind, KindTrigger);
    EXPECT_EQ(group.Members[1].ObjectIndex, 35);
}

TEST_F(ScoreGroupsTest, FindScoreGroupTakesTheLastGroupListingTheIndex)
{
    // Group 0: 0, 4; group 1: 1, 5; group 2: empty; group 3: 1 again, and 8 listed under the trigger kind.
    SetGroup(0, {{KindCylinder, 0}, {KindTrigger, 4}});
    SetGroup(1, {{KindCylinder, 1}, {KindTrigger, 5}});
    SetGroup(3, {{KindCylinder, 1}, {KindTrigger, 8}, {KindTrigger, 8}});
    struct TCase
    {
        int32_t groupCount;
        int32_t index;
        int32_t expected;
    };
    const TCase cases[] = {
        {4, 0, 0},  {4, 4, 0},  {4, 5, 1},   {4, 1, 3}, // listed in groups 1 and 3: the later one
        {2, 1, 1},                                      // groups beyond the count are not searched
        {4, 8, 3},                                      // the member's kind is not compared
        {4, 2, -1}, {4, 9, -1}, {4, -1, -1}, {0, 0, -1}, {-1, 0, -1},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(testing::Message() << "groups " << c.groupCount << ", index " << c.index);
        // Only the count changes between rows; the member lists stay. Index 1 is listed in groups
        // 1 and 3, so a count of 4 finds 3 and a count of 2 stops early and finds 1. A count of
        // zero or below searches nothing.
        Map.GroupCount = c.groupCount;
        EXPECT_EQ(FindScoreGroup(c.index), c.expected);
    }
}

TEST_F(ScoreGroupsTest, CylinderMultiplierCountsSameColourAndLitTriggers)
{
    SetGroup(0,
             {{KindCylinder, 0}, {KindCylinder, 1}, {KindCylinder, 2}, {KindTrigger, 4}, {KindTrigger, 5}});
    struct TCase
    {
        const char *name;
        int32_t colours[4]; // cylinders 0 to 3
        bool lit[4];        // triggers 4 to 7
        int32_t hit;
        int32_t expected;
    };
    // The result is colour x members of the hit cylinder's colour + lit triggers + 1. Two at
    // colour 2 with one light give 2 x 2 + 1 + 1 = 6. Three at colour 3 with both lights give 3 x
    // 3 + 2 + 1 = 12; cylinder 3 has that colour too, but is no member and would make it 15.
    // Colour 0 cancels the first term whatever the number of cylinders.
    const TCase cases[] = {
        {"all at colour 0, dark", {0, 0, 0, 0}, {}, 0, 1},
        {"colour 0 counts only the lights", {0, 0, 0, 0}, {true, true}, 0, 3},
        {"alone in colour 2", {2, 0, 1, 0}, {}, 0, 3},
        {"two at colour 2, one light", {2, 2, 1, 0}, {true}, 1, 6},
        {"all three at colour 3, both lights", {3, 3, 3, 3}, {true, true}, 2, 12},
        {"lights outside the group do not count", {1, 0, 0, 0}, {false, false, true, true}, 0, 2},
        {"a hit cylinder outside the group counts the members only", {1, 1, 0, 1}, {}, 3, 3},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.name);
        // Writes all eight objects, so no colour or light carries over from the row before. Values
        // a row leaves out are false or 0.
        for (int32_t i = 0; i < 4; ++i)
        {
            Cylinder(i).ColorState = c.colours[i];
            Trigger(4 + i).Lit = c.lit[i];
        }
        EXPECT_EQ(CylinderMultiplier(Map.Groups[0], c.hit), c.expected);
    }
}

TEST_F(ScoreGroupsTest, LitMultiplierCountsLitTriggerMembers)
{
    // Trigger 7 is listed under the huinya kind, so its light is not read.
    SetGroup(0, {{KindHuinya, 8}, {KindTrigger, 4}, {KindTrigger, 5}, {KindHuinya, 7}});
    struct TCase
    {
        bool lit[4]; // triggers 4 to 7
        int32_t expected;
    };
    // With all four lit the answer is still 2 + 1 = 3, because trigger 6 is not a member and 7 has
    // the wrong kind. The kind does count here, unlike in FindScoreGroup.
    const TCase cases[] = {
        {{}, 1},
        {{true}, 2},
        {{true, true}, 3},
        {{true, true, true, true}, 3},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(testing::Message() << "lit " << c.lit[0] << c.lit[1] << c.lit[2] << c.lit[3]);
        for (int32_t i = 0; i < 4; ++i)
            Trigger(4 + i).Lit = c.lit[i];
        EXPECT_EQ(LitMultiplier(Map.Groups[0]), c.expected);
    }
    // No members gives 1 and not 0, so multiplying by it leaves the points as they are.
    EXPECT_EQ(LitMultiplier(TScoresGroup{}), 1);
}
} // namespace
