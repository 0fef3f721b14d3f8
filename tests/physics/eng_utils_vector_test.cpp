/*
 * Checks the angle and vector helpers against a table of known results, one row per call.
 */
#include "physics/eng_utils.h"

#include <gtest/gtest.h>

namespace
{
TEST(EngUtils, VectorFunctionEdgeCases)
{
    const b2Vec2 a = Vector(5, -23);
    struct TCase
    {
        const char *Name;
        double Actual;
        double Expected;
    };
    const TCase cases[] = {
        {"DegToRad(125) in single precision", DegToRad(125), 2.1816616f},
        {"DegToRad(-125) is -DegToRad(125)", DegToRad(-125), -DegToRad(125)},
        {"DegToRad(0)", DegToRad(0), 0},
        {"VectorDistance(a, a)", VectorDistance(a, a), 0},
        {"VectorDistance of a 3-4-5 triangle", VectorDistance(Vector(1, 1), Vector(4, 5)), 5},
        {"Vector(5, -23).x", a.x, 5},
        {"Vector(5, -23).y", a.y, -23},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        // Compared exactly: the float literal 2.1816616f widens to double without rounding, so a
        // result worked out in double precision would not match.
        EXPECT_EQ(c.Actual, c.Expected);
    }
}
} // namespace
