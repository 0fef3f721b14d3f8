#pragma once

#include <box2d/b2_math.h>

#include <cstdint>

// Builds a vector from x and y given as single-precision values.
b2Vec2 Vector(float x, float y);
// Distance of two points, computed in double precision and rounded to single precision.
float VectorDistance(const b2Vec2 &a, const b2Vec2 &b);
// degrees * pi / 180 in double precision, rounded to single precision.
float DegToRad(float degrees);
// The direction (cos, sin) of an angle in degrees (rounded to single precision first), scaled.
b2Vec2 Direction(double degrees, double scale);

// The game's one random number generator, seeded once (from the clock in the game, from --seed in the
// simulator), so that a seeded run repeats exactly.
void RandomSeed(uint64_t seed);
// A random integer in 0 .. range - 1 (0 when range <= 0).
int32_t Random(int32_t range);
