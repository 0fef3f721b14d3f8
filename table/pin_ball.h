#pragma once

#include "table/pin_map.h"

#include <box2d/b2_math.h>

#include <cstdint>

class b2Body;
class b2Fixture;
class b2World;

struct TBall
{
    b2Body *Body = nullptr;
    b2Fixture *Shape = nullptr;
    // 0 free; 1 or more held by a hole, counting updates since the capture; -1 released, waiting to leave it.
    int32_t HoleTimer = 0;
    float Health = 0;
    b2Vec2 SpeederImpulse{0, 0};
    // Its length (about 141.42) is the speed the speed-dependent health losses divide by.
    b2Vec2 SpeedNorm{100, 100};
    b2Vec2 HoleImpulse{0, 0};
    int32_t HoleIndex = -1;
    int32_t RecentTriggers[4] = {-1, -1, -1, -1};
    // 2 at creation (radius 1.5); 1 from the first health depletion on (radius 1.2).
    int32_t SizeLevel = 2;
    TBodyTag Tag{KindBall, 0, 0};
};

extern TBall Ball;

constexpr float kBallRadius = 1.5f;
constexpr float kSmallBallRadius = 1.2f;
constexpr int32_t kHoleHoldUpdates = 100;

// Builds the ball's body and circle in the world, asleep at the position, with fresh state.
void CreateBall(TBall &ball, b2World *world, const b2Vec2 &position);
// Destroys the ball's body (and its shape).
void FreeBall(TBall &ball);
void DrawBall(const TBall &ball);
// Once per stepped update: hole hold and release, leaving holes and triggers, health depletion.
void UpdateBall(TBall &ball);
