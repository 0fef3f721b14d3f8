// libFuzzer target for the table loader and the warnings of --check: the fuzzed bytes are read as a table
// file's text, as pinclimb-sim --table reads a file a user hands it. Every fault must come back as an error
// with a place and a message; a table without errors must hold only finite numbers, its warnings come back
// as lines, and the game must build its world and play it: a table the loader takes and Box2D's assertions
// refuse (built here with them on) stops the target.
#include "fuzz/fuzz_support.h"
#include "physics/eng_box2d.h"
#include "physics/eng_utils.h"
#include "presentation/eng_particles.h"
#include "table/pin_ball.h"
#include "table/pin_contact_listener.h"
#include "table/pin_flipper.h"
#include "table/pin_map.h"
#include "table/pin_params.h"
#include "table/pin_play_state.h"
#include "table/pin_table_file.h"
#include "table/pin_table_warnings.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#ifdef NDEBUG
#error "table_fuzz needs assert(): Box2D's assertions are what it looks for"
#endif

namespace
{

bool Finite(const b2Vec2 &v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// The table's world as the game sets it up, played for some updates with the flippers beating and the gate
// opening and closing, then torn down.
void Play(const TTableDesc &table)
{
    TParticleManager particles;
    ParticleManager = &particles;
    TContactListener listener;
    CreateWorld(Vector(static_cast<float>(PhysicsParams.world.gravity_x),
                       static_cast<float>(PhysicsParams.world.gravity_y)),
                &listener, nullptr);
    CreateMap(Map, World, table);
    CreateFlipper(Flippers[0], World, table.FlipperPivots[0]);
    CreateFlipper(Flippers[1], World, table.FlipperPivots[1]);
    CreateBall(Ball, World, table.BallStart);
    FlipperMask = 0b11;
    for (int update = 0; update < 60; ++update)
    {
        LeftPressed = update % 20 < 10;
        RightPressed = update % 30 < 15;
        if (update == 20)
            OpenGate(Map);
        if (update == 40)
            CloseGate(Map);
        DriveFlippers();
        StepWorld();
        particles.UpdateAll();
    }
    LeftPressed = RightPressed = false;
    FreeBall(Ball);
    FreeMap(Map);
    DestroyWorld();
    ParticleManager = nullptr;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > kMaxTableFileBytes)
        return 0;
    const TTableLoad load = LoadTableText(std::string_view(reinterpret_cast<const char *>(data), size));
    for (const TTableError &error : load.Errors)
    {
        FuzzCheck(!error.Message.empty(), "an error without a message");
        FuzzCheck(error.Message.find('\n') == std::string::npos, "an error of more than one line");
        FuzzCheck(error.Line >= 0 && error.Column >= 0, "an error at a negative place");
        FuzzCheck(error.Message.size() < 2000, "an error message of more than 2000 bytes");
    }
    if (load.Errors.empty())
    {
        FuzzCheck(Finite(load.Table.BallStart), "a valid table with a ball start that is not finite");
        for (const TWallDesc &wall : load.Table.Walls)
            FuzzCheck(std::isfinite(wall.X) && std::isfinite(wall.Y) && std::isfinite(wall.Angle),
                      "a valid table with a wall that is not finite");
        // The warnings of --check read every valid table's geometry.
        for (const TTableError &warning :
             TableWarnings(load.Table, std::string_view(reinterpret_cast<const char *>(data), size)))
        {
            FuzzCheck(!warning.Message.empty(), "a warning without a message");
            FuzzCheck(warning.Message.find('\n') == std::string::npos, "a warning of more than one line");
        }
        Play(load.Table);
    }
    return 0;
}
