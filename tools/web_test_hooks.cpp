/*
 * Lets a test page decide how many updates the game runs, place the ball, and read the state of
 * play back as text or as a hash. A static initializer installs the hook that replaces the clock's
 * count of due updates with the granted one. Grants add up in a counter, and the hook takes from
 * it pass by pass until the test hands pacing back to the clock. The hash is computed from the
 * state text, so the two cannot disagree.
 */
#include "tools/web_test_hooks.h"

#include "engine/eng_web_backend.h"
#include "frame/game.h"
#include "physics/eng_box2d.h"
#include "table/pin_ball.h"
#include "table/pin_flipper.h"
#include "table/pin_map.h"
#include "table/pin_map_objects.h"
#include "table/pin_play_state.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdio>
#include <emscripten.h>
#include <string>

namespace
{
// A pass runs at most this many granted updates (the rest in the next passes): a long grant still draws.
constexpr int32_t kMaxUpdatesPerPass = 600;

bool SteppedByTest = true;
int32_t Granted = 0;
int32_t UpdatesRun = 0;
// These two own the characters behind the pointers handed to the page, which would dangle if they
// pointed into a local string.
std::string StateText;
std::string HashText;

// A grant of 1500 is handed out as 600, 600 and 300; after that the result is 0 and the game
// stands still. Updates are counted as run when they are handed out. Once the clock paces the
// game, neither counter moves here.
int TestUpdatesDue(int dueByClock)
{
    if (!SteppedByTest)
        return dueByClock;
    const int32_t due = std::min(Granted, kMaxUpdatesPerPass);
    Granted -= due;
    UpdatesRun += due;
    return due;
}

// Installed before the program's entry runs, so that the first update already is the test's.
const bool Installed = [] {
    WebUpdatesDueHook = TestUpdatesDue;
    FixedRandomSeed = 1;
    return true;
}();

// %a writes the exact bits of the value, so even the smallest difference between two runs shows in
// the text and the hash.
void Append(std::string &text, const char *key, double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, " %s=%a", key, value);
    text += buffer;
}

// Callers convert to int64_t explicitly because a plain int would fit this overload and the double
// one equally well, and the call would not compile.
void Append(std::string &text, const char *key, int64_t value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, " %s=%" PRId64, key, value);
    text += buffer;
}
} // namespace

extern "C"
{
    EMSCRIPTEN_KEEPALIVE void pinclimb_test_grant_updates(int32_t count)
    {
        // Compares by subtraction because the sum itself could overflow; a total that would is
        // held at INT32_MAX. Zero and negative counts are ignored, so Granted is never negative.
        if (count > 0)
            Granted = count > INT32_MAX - Granted ? INT32_MAX : Granted + count;
    }

    EMSCRIPTEN_KEEPALIVE int32_t pinclimb_test_pending_updates()
    {
        return Granted;
    }

    EMSCRIPTEN_KEEPALIVE int32_t pinclimb_test_updates_run()
    {
        return UpdatesRun;
    }

    EMSCRIPTEN_KEEPALIVE void pinclimb_test_run_freely()
    {
        // Leftover grants are dropped, so none stay pending. Nothing here switches back to
        // stepping.
        SteppedByTest = false;
        Granted = 0;
    }

    EMSCRIPTEN_KEEPALIVE bool pinclimb_test_put_ball(float x, float y, float vx, float vy)
    {
        // A ball put at NaN or infinity would fill the world with NaN.
        if (Ball.Body == nullptr || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(vx) ||
            !std::isfinite(vy))
            return false;
        Ball.Body->SetTransform(b2Vec2(x, y), Ball.Body->GetAngle());
        Ball.Body->SetLinearVelocity(b2Vec2(vx, vy));
        // Box2D wakes a body by itself only for a velocity other than zero, so a ball put down at
        // rest needs this.
        WakeUp(Ball.Body);
        return true;
    }

    // What the desktop's golden replay hashes, in a form of its own: the play's counters and the view, the
    // ball, the bats and the map objects (their points, the cylinders' colours, the triggers' lights, the
    // speeders' state).
    EMSCRIPTEN_KEEPALIVE const char *pinclimb_test_state()
    {
        std::string text = "play";
        Append(text, "updates", int64_t{UpdatesRun});
        Append(text, "score", int64_t{Scores});
        Append(text, "best", BestScores);
        Append(text, "lives", int64_t{Lives});
        Append(text, "section", int64_t{Section});
        Append(text, "balls_lost", BallsLost);
        Append(text, "games_over", GamesOver);
        Append(text, "gate_openings", GateOpenings);
        Append(text, "upper_reached", UpperReached);
        Append(text, "tilt_warnings", TiltWarnings);
        Append(text, "gate_open", int64_t{GateOpen(Map)});
        Append(text, "camera_y", CameraY);
        text += "\nball";
        // Without a ball the line holds just its heading.
        if (Ball.Body != nullptr)
        {
            const b2Vec2 position = Ball.Body->GetPosition();
            const b2Vec2 velocity = Ball.Body->GetLinearVelocity();
            Append(text, "x", position.x);
            Append(text, "y", position.y);
            Append(text, "vx", velocity.x);
            Append(text, "vy", velocity.y);
            Append(text, "health", Ball.Health);
            Append(text, "size_level", int64_t{Ball.SizeLevel});
            Append(text, "hole_timer", int64_t{Ball.HoleTimer});
        }
        text += "\nflippers";
        for (const TFlipper &flipper : Flippers)
            if (flipper.Joint != nullptr)
            {
                Append(text, "angle", flipper.Joint->GetJointAngle());
                Append(text, "speed", flipper.Joint->GetMotorSpeed());
            }
        text += "\nobjects";
        for (const auto &object : Map.Objects)
        {
            // Empty slots are left out; the index written with each object still tells which one
            // it is.
            if (!object)
                continue;
            // Stays 0 for the other kinds. A trigger packs two flags into one number: Lit alone
            // gives 1, Bonus alone 2, both 3.
            int64_t state = 0;
            if (object->Kind() == KindCylinder)
                state = static_cast<const TMapObjectCylinder &>(*object).ColorState;
            else if (object->Kind() == KindTrigger)
                state = static_cast<const TMapObjectTrigger &>(*object).Lit +
                        2 * static_cast<const TMapObjectTrigger &>(*object).Bonus;
            else if (object->Kind() == KindSpeeder)
                state = static_cast<const TMapObjectSpeeder &>(*object).Active;
            // index=points/state
            text += " " + std::to_string(object->Index()) + "=" + std::to_string(object->Points) + "/" +
                    std::to_string(state);
        }
        text += '\n';
        // This overwrites the text behind the pointer returned earlier, also when the call comes
        // from the hash function.
        StateText = text;
        return StateText.c_str();
    }

    EMSCRIPTEN_KEEPALIVE const char *pinclimb_test_state_hash()
    {
        uint64_t hash = 0xcbf29ce484222325ull;
        // Reads the bytes as unsigned, since a negative char would be sign-extended and disturb
        // the upper bits of the hash. The multiplication wraps modulo 2^64, as FNV-1a intends.
        for (unsigned char c : std::string(pinclimb_test_state()))
        {
            hash ^= c;
            hash *= 0x100000001b3ull;
        }
        // Sixteen digits and the terminating zero; the format keeps leading zeros, so the length
        // is fixed.
        char buffer[17];
        std::snprintf(buffer, sizeof buffer, "%016" PRIx64, hash);
        HashText = buffer;
        return HashText.c_str();
    }
}
