/*
 * Small vector and angle helpers, plus a random generator whose whole state is one 64-bit value,
 * so equal seeds and equal calls give equal results.
 */
#include "physics/eng_utils.h"

#include <cmath>
#include <numbers>

b2Vec2 Vector(float x, float y)
{
    return b2Vec2(x, y);
}

float VectorDistance(const b2Vec2 &a, const b2Vec2 &b)
{
    // Widened before squaring: a difference of 1e20 would overflow a float when squared.
    const long double dx = static_cast<long double>(a.x) - b.x;
    const long double dy = static_cast<long double>(a.y) - b.y;
    return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

float DegToRad(float degrees)
{
    return static_cast<float>(static_cast<long double>(degrees) * std::numbers::pi_v<long double> / 180.0L);
}

b2Vec2 Direction(double degrees, double scale)
{
    // The radians are a rounded float too, so Direction(90, 1) has an x of about -4e-8, not 0.
    const double radians = DegToRad(static_cast<float>(degrees));
    return Vector(static_cast<float>(std::cos(radians) * scale),
                  static_cast<float>(std::sin(radians) * scale));
}

namespace
{
// splitmix64: small, fast and the same on every platform.
uint64_t RandomState = 0x9E3779B97F4A7C15ull;

uint64_t NextRandom()
{
    uint64_t z = (RandomState += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
} // namespace

void RandomSeed(uint64_t seed)
{
    RandomState = seed;
}

int32_t Random(int32_t range)
{
    // Returns without advancing the generator.
    if (range <= 0)
        return 0;
    // The high 32 bits scaled to the range, as multiply-shift generators do.
    return static_cast<int32_t>(((NextRandom() >> 32) * static_cast<uint64_t>(range)) >> 32);
}
