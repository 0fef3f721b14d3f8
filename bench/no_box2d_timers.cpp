// Measurement only, never linked into the game: preloaded into pinclimb-sim, it replaces Box2D's profiling
// timer (b2Timer, a gettimeofday call at every stage of a step, which Box2D 2.4.1 cannot switch off) with
// one that does nothing, to show what the timers cost:
//   LD_PRELOAD=BUILD/libno_box2d_timers.so BUILD/pinclimb-sim --autoplay --updates 1000000 --json /dev/null
// The game's results are the same with and without it; only b2World::GetProfile reads zeros.
#include <box2d/b2_timer.h>

void b2Timer::Reset()
{
}

float b2Timer::GetMilliseconds() const
{
    return 0;
}
