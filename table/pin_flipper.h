#pragma once

#include "table/pin_map.h"

#include <cstdint>

class b2Body;
class b2Fixture;
class b2RevoluteJoint;
class b2World;
struct b2Vec2;

struct TFlipper
{
    b2Body *PivotBody = nullptr;
    b2Body *BatBody = nullptr;
    b2Fixture *PivotShape = nullptr;
    b2Fixture *BatShape = nullptr;
    b2RevoluteJoint *Joint = nullptr;
    TBodyTag Tag{KindFlipper, 0, 0};
};

extern TFlipper Flippers[2];
// Bit 0 drives flipper 0, bit 1 flipper 1.
extern uint8_t FlipperMask;

// The bat: a box of these half-extents whose centre hangs below the pivot by kBatCentreDrop.
constexpr float kBatHalfWidth = 0.5f;
constexpr float kBatHalfLength = 4.5f;
constexpr float kBatCentreDrop = 2.25f;

// Swing limit of the bats, degrees either side of hanging straight down.
constexpr float kFlipperLimitDegrees = 125;

void CreateFlipper(TFlipper &flipper, b2World *world, const b2Vec2 &pivot);
void DrawFlipper(const TFlipper &flipper);
// The motor control of both flippers from LeftPressed, RightPressed and motor_speed_koef (none while Tilted).
void DriveFlippers();
