#pragma once

#include <cstdint>

// What the web page's test build (test/pinclimb.js) exports to its tests, beside the game; the shipped page
// has none of it. From the start the game runs only the updates a test grants (whatever the browser's clock
// says), with the random numbers seeded with 1, so that a scripted game ends in the same state on any
// machine. The page calls them as Module._pinclimb_test_...
extern "C"
{
    // Grants count more updates (count > 0), run in the next loop passes.
    void pinclimb_test_grant_updates(int32_t count);
    // The granted updates not yet run.
    int32_t pinclimb_test_pending_updates();
    // The updates run since the start.
    int32_t pinclimb_test_updates_run();
    // From now on the browser's clock paces the updates again (a test that plays in real time).
    void pinclimb_test_run_freely();
    // Puts the ball at (x, y) with the velocity (vx, vy), awake; false while there is no ball or for a value
    // that is not finite.
    bool pinclimb_test_put_ball(float x, float y, float vx, float vy);
    // The state of play as text (reals in the exact hexadecimal form), and its 64-bit FNV-1a hash as 16
    // hexadecimal digits; both stay valid until the next call of either.
    const char *pinclimb_test_state();
    const char *pinclimb_test_state_hash();
}
