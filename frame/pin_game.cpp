#include "frame/pin_game.h"

#include "engine/eng_gl.h"
#include "engine/eng_log.h"
#include "frame/game.h"
#include "frame/ini_params.h"
#include "physics/eng_box2d.h"
#include "physics/eng_utils.h"
#include "presentation/eng_debug_draw.h"
#include "presentation/eng_particles.h"
#include "presentation/pin_sounds.h"
#include "presentation/pin_tex.h"
#include "table/pin_ball.h"
#include "table/pin_contact_listener.h"
#include "table/pin_flipper.h"
#include "table/pin_map.h"
#include "table/pin_nudge.h"

#include <box2d/box2d.h>

#include <cmath>
#include <cstdio>

namespace
{
// The world with the game's contact listener and, where OpenGL can show it, the debug view.
void CreateGameWorld()
{
    ContactListener = new TContactListener();
    DebugDraw = GLAvailable() ? new TDebugDraw() : nullptr;
    CreateWorld(Vector(static_cast<float>(PhysicsParams.world.gravity_x),
                       static_cast<float>(PhysicsParams.world.gravity_y)),
                ContactListener, DebugDraw);
}

// The world with all its bodies, then the listener and the debug view it reported to.
void DestroyGameWorld()
{
    DestroyWorld();
    delete ContactListener;
    ContactListener = nullptr;
    delete DebugDraw;
    DebugDraw = nullptr;
}
} // namespace

void SetupGame()
{
    CreateGameWorld();
    const TTableDesc &table = CurrentTable();
    CreateMap(Map, World, table);
    CreateFlipper(Flippers[0], World, table.FlipperPivots[0]);
    CreateFlipper(Flippers[1], World, table.FlipperPivots[1]);
    CreateBall(Ball, World, table.BallStart);
    LeftPressed = false;
    RightPressed = false;
    LoadSpeederTexture();
    FlipperMask = 0b11;
    Lives = 3;
    ResetNudges();
}

namespace
{
// The steps that LoseBall and RestartGame share: a new ball at the start, the view back to the lower part
// (scrolled there, as in play, when scroll is set; a new game places it at once).
void ReturnBallToStart(bool scroll)
{
    CloseGate(Map);
    FreeBall(Ball);
    CreateBall(Ball, World, CurrentTable().BallStart);
    Section = 1;
    if (!scroll)
        return;
    const float lowerView = CurrentTable().Lower.View;
    if (std::nearbyint(CameraY) != std::nearbyint(lowerView))
        PlaySound(SoundScrollDown, 1, 0);
    CameraTargetY = lowerView;
    CameraMoving = true;
}
} // namespace

void LoseBall()
{
    const float x = Ball.Body->GetPosition().x;
    ReturnBallToStart(true);
    EndTilt();
    Lives = Lives - 1;
    ++BallsLost;
    // The last ball's loss is heard as the game over.
    if (Lives > 0)
        PlaySound(SoundBallLost, 1, x);
}

void RestartGame()
{
    ReturnBallToStart(false);
    DestroyGameWorld();
    SetupGame();
    Lives = 3;
    Scores = 0;
    PlaceViewOnLowerPart();
    // The update after a new ball settles the view and steps nothing, after a restart as after a ball lost
    // (the recorded replays count on it); the view is already in place, so it is that one update only.
    CameraMoving = true;
}

void PlaceViewOnLowerPart()
{
    CameraY = CameraTargetY = CurrentTable().Lower.View;
    CameraMoving = false;
}

namespace
{
// False only while the built-in table itself plays (SetTableInPlay).
bool TableInPlayFromFile = false;
} // namespace

void SetTableInPlay(const TTableDesc &table, bool fromFile)
{
    SetCurrentTable(table);
    TableInPlayFromFile = fromFile;
}

std::string ScoresTableName()
{
    const std::string &name = CurrentTable().Name;
    // Not a table name (it has a '.'), so it is no other table's either.
    return TableInPlayFromFile && name == kBuiltInTableName ? name + ".file" : name;
}

void SaveBestScore()
{
    if (!(static_cast<double>(Scores) > BestScores))
        return;
    // Compared with the file, not only with the best known at start-up: another game sharing the settings
    // may have saved a higher one since. A score that could not be saved does not become the best, so a
    // later game that beats the file is still saved.
    if (!RaiseBestScore(SystemSettingsFile, Scores, BestScores, BestScoreKey(ScoresTableName())))
    {
        // A best score that could not be saved must not end the game: report it and play on.
        const std::string message = UnableToWriteMessage(SettingsPath(SystemSettingsFile));
        LogLine(message);
        std::fprintf(stderr, "%s\n", message.c_str());
    }
}

void ApplySectionRules()
{
    const TTableDesc &table = CurrentTable();
    const float y = Ball.Body->GetPosition().y;
    if (y > table.Lower.Edge && CameraTargetY != table.Upper.View && Section == 1)
    {
        CameraMoving = true;
        CameraTargetY = table.Upper.View;
        Section = 2;
        ++UpperReached;
        PlaySound(SoundScrollUp, 1, Ball.Body->GetPosition().x);
    }
    if (y < table.Upper.Edge && CameraTargetY != table.Lower.View && Section == 2)
    {
        CameraMoving = true;
        CameraTargetY = table.Lower.View;
        Section = 1;
        CloseGate(Map);
        PlaySound(SoundScrollDown, 1, Ball.Body->GetPosition().x);
    }
}

void ScrollStep()
{
    if (CameraY < CameraTargetY)
        CameraY = CameraY + 1;
    if (CameraY > CameraTargetY)
        CameraY = CameraY - 1;
    if (std::nearbyint(CameraY) == std::nearbyint(CameraTargetY))
        CameraMoving = false;
}

bool BallIsLost()
{
    const b2Vec2 position = Ball.Body->GetPosition();
    const TTableDesc &table = CurrentTable();
    return position.y < table.Bottom || position.x < table.Left || position.x > table.Right;
}

void FreeGame()
{
    DestroyGameWorld();
    FreeMap(Map);
    Ball = TBall{};
    Flippers[0] = TFlipper{};
    Flippers[1] = TFlipper{};
    delete ParticleManager;
    ParticleManager = nullptr;
}
