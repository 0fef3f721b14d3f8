/*
 * Builds a complete game around one test and takes it down again. SetUp makes a folder, points the
 * settings globals at it, lets the subclass write its files, and only then starts the engine and
 * opens the game, so the settings exist before anything can read them. TearDown frees the headless
 * part, the game and the engine in that order, and removes the folder last.
 */
#include "support/game_fixture.h"

#include "engine/eng_engine.h"
#include "engine/eng_headless.h"
#include "frame/game.h"
#include "frame/ini_params.h"
#include "frame/pin_game.h"
#include "physics/eng_box2d.h"
#include "table/pin_ball.h"

#include <box2d/box2d.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

TTempFolder::TTempFolder()
{
    // mkdtemp overwrites the six X characters in place, so the name is usable only after the call.
    std::string pattern = (std::filesystem::temp_directory_path() / "pinclimb-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary folder");
    PathValue = pattern;
}

TTempFolder::~TTempFolder()
{
    // The error_code overloads keep the destructor from throwing, and the owner's rights come back
    // first because a folder without them cannot be emptied.
    std::error_code ignored;
    std::filesystem::permissions(PathValue, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(PathValue, ignored);
}

void TGameFixture::SetUp()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "pinclimb-game-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    Dir = pattern;
    SettingsDir = Dir.string() + "/";
    PhysicsSettingsFile = "physics.ini";
    SystemSettingsFile = "system.ini";
    FixedRandomSeed = 1;
    ResetGameState();
    WriteSettings();
    HeadlessUseOffscreenGL(UseOffscreenGL());
    HeadlessUseSound(Sound());
    exInit(&Engine, LogFile().c_str(), 0);
    GameOpen();
    HeadlessInit();
}

void TGameFixture::TearDown()
{
    HeadlessFree();
    FreeGame();
    exFree();
    std::error_code ignored;
    std::filesystem::permissions(Dir, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ignored);
    std::filesystem::remove_all(Dir, ignored);
}

void TGameFixture::Updates(int n)
{
    for (int i = 0; i < n; ++i)
        HeadlessUpdate();
}

void TGameFixture::PlaceBall(float x, float y, float vx, float vy)
{
    // Box2D wakes a body for a non-zero velocity only, so a ball placed at rest needs the explicit
    // wake.
    Ball.Body->SetTransform(b2Vec2(x, y), 0);
    Ball.Body->SetLinearVelocity(b2Vec2(vx, vy));
    WakeUp(Ball.Body);
}

void TGameFixture::WriteFile(const std::string &name, const std::string &text)
{
    std::ofstream(Dir / name, std::ios::binary) << text;
}

std::string TGameFixture::ReadFile(const std::string &name) const
{
    std::ifstream in(Dir / name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
