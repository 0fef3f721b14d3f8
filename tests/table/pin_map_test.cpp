/*
 * Checks that opening and closing the gate switch the gate wall's sensor flag and the three
 * speeders together, count the openings, and leave the rest of the table alone. The tests act on
 * the global Map, and the last one empties it first to see the gate operations run on a table with
 * no walls or objects.
 */
#include "physics/eng_box2d.h"
#include "table/pin_score_groups.h"
#include "table_fixture.h"

namespace
{
class GateTest : public TableTest
{
  protected:
    static void ExpectGate(bool open)
    {
        EXPECT_EQ(GateOpen(Map), open);
        EXPECT_EQ(IsSensor(Map.WallShapes[kGateWall]), open);
        for (int32_t index : {7, 8, 9})
            EXPECT_EQ(Object<TMapObjectSpeeder>(index).Active, open) << "speeder " << index;
    }
};

TEST_F(GateTest, OpenAndCloseAreIdempotent)
{
    struct TCase
    {
        const char *name;
        void (*operation)(TMap &);
        bool open;
        int64_t openings;
    };
    // The order matters, since each step starts from the gate the step before left. The count
    // rises only when a closed gate opens, so opening twice in a row gives 1, not 2.
    const TCase steps[] = {
        {"close a closed gate", CloseGate, false, 0},
        {"open", OpenGate, true, 1},
        {"open again", OpenGate, true, 1},
        {"close", CloseGate, false, 1},
        {"close again", CloseGate, false, 1},
        {"open once more", OpenGate, true, 2},
    };
    for (const TCase &s : steps)
    {
        SCOPED_TRACE(s.name);
        s.operation(Map);
        ExpectGate(s.open);
        EXPECT_EQ(GateOpenings, s.openings);
    }
}

TEST_F(GateTest, GateChangesNothingElse)
{
    Object<TMapObjectTrigger>(29).Lit = true;
    Object<TMapObjectCylinder>(5).ColorState = 2;
    // Kept to prove that the gate is switched in place: a recreated body or shape would leave
    // other holders with stale pointers.
    b2Body *gateBody = Map.Walls[kGateWall];
    b2Fixture *gateShape = Map.WallShapes[kGateWall];
    OpenGate(Map);
    CloseGate(Map);
    EXPECT_TRUE(Object<TMapObjectTrigger>(29).Lit);
    EXPECT_EQ(Object<TMapObjectCylinder>(5).ColorState, 2);
    EXPECT_EQ(Map.Walls[kGateWall], gateBody);
    EXPECT_EQ(Map.WallShapes[kGateWall], gateShape);
    EXPECT_EQ(Map.Groups[1].Members.size(), 8u);
    for (int i = 0; i < kMaxWalls; ++i)
    {
        // Slots without a wall hold null, and IsSensor is not called on them.
        if (i != kGateWall && Map.WallShapes[i] != nullptr)
        {
            EXPECT_FALSE(IsSensor(Map.WallShapes[i])) << "wall " << i;
        }
    }
}

TEST_F(GateTest, FreeMapForgetsTheBuild)
{
    FreeMap(Map);
    EXPECT_TRUE(Map.Objects.empty());
    for (int i = 0; i < kMaxWalls; ++i)
    {
        EXPECT_EQ(Map.Walls[i], nullptr);
        EXPECT_EQ(Map.WallShapes[i], nullptr);
    }
    // Cylinder 2 was in a group while the table was built, so -1 shows that its membership went
    // too.
    EXPECT_EQ(FindScoreGroup(2), -1);
    // With nothing built the gate operations have nothing to change.
    OpenGate(Map);
    CloseGate(Map);
    EXPECT_FALSE(GateOpen(Map));
    EXPECT_EQ(GateOpenings, 0);
}
} // namespace
