#include "frame/pin_game.h"
#include "physics/eng_box2d.h"
#include "physics/pin_ball.h"
#include "support/game_fixture.h"
#include "table/pin_map.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <cmath>

namespace
{
class Kicks : public TGameFixture
{
  protected:
    // Sends the ball from start along direction at the given speed and returns the velocity right after the
    // first update in which the object kicked it (its speed jumps to about 75).
    b2Vec2 KickVelocity(const b2Vec2 &start, const b2Vec2 &direction, float speed)
    {
        PlaceBall(start.x, start.y, direction.x * speed, direction.y * speed);
        for (int i = 0; i < 60; ++i)
        {
            Updates(1);
            const b2Vec2 v = Ball.Body->GetLinearVelocity();
            if (v.Length() > 50)
                return v;
        }
        return b2Vec2(0, 0);
    }
};

TEST_F(Kicks, ObjectsKickTheBallAwayAlongTheNormalAt75UnitsPerSecondInEveryGame)
{
    const b2Vec2 cylinder(-4, 6);
    const b2Vec2 kickerNormal(std::sin(38 * b2_pi / 180), -std::cos(38 * b2_pi / 180));
    const b2Vec2 huinyaNormal(std::sin(63 * b2_pi / 180), std::cos(63 * b2_pi / 180));
    struct
    {
        const char *Name;
        b2Vec2 Start, Direction, Normal;
    } cases[] = {
        {"cylinder 2 from above", cylinder + b2Vec2(0, 4.5f), b2Vec2(0, -1), b2Vec2(0, 1)},
        {"cylinder 2 from the left", cylinder + b2Vec2(-4.5f, 0), b2Vec2(1, 0), b2Vec2(-1, 0)},
        {"kicker 16", b2Vec2(-17.5f, 14.5f) + 4 * kickerNormal, -kickerNormal, kickerNormal},
        {"huinya 0", b2Vec2(-15, -11) + 3 * huinyaNormal, -huinyaNormal, huinyaNormal},
    };
    for (int game = 0; game < 3; ++game)
    {
        for (const auto &c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.Name << ", game " << game);
            const b2Vec2 v = KickVelocity(c.Start, c.Direction, 20);
            EXPECT_NEAR(v.Length(), 75, 1.5);
            b2Vec2 along = v;
            along.Normalize();
            EXPECT_GT(b2Dot(along, c.Normal), 0.97f);
        }
        // Lost balls and a restart re-create bodies, which must not change the direction of a kick.
        LoseBall();
        Updates(1);
        LoseBall();
        Updates(1);
        RestartGame();
        Updates(1);
    }
}
} // namespace
