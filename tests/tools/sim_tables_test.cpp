#include "support/file_text.h"
#include "support/game_fixture.h"
#include "support/run_command.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace
{
std::string Sim()
{
    return BuiltProgram("pinclimb-sim");
}

std::string Fixture(const std::string &name)
{
    return std::string(PINCLIMB_SOURCE_DIR) + "/tests/tools/tables/" + name;
}

// Tables at the edges of what the format takes load, and the built-in player plays them without a fault.
TEST(SimTables, EdgeTablesLoadAndPlay)
{
    const struct
    {
        const char *File;
        const char *Name;
    } tables[] = {{"no_cylinders.toml", "no-cylinders"}, {"edge_100.toml", "edge-100"}};
    for (const auto &t : tables)
    {
        SCOPED_TRACE(t.File);
        const TCommandResult check = RunCommand(Sim() + " --check --table " + Fixture(t.File));
        EXPECT_EQ(check.ExitStatus, 0) << check.Out;
        const TCommandResult run =
            RunCommand(Sim() + " --autoplay --updates 4000 --seed 2 --json - --table " + Fixture(t.File));
        ASSERT_EQ(run.ExitStatus, 0);
        EXPECT_THAT(run.Out, testing::HasSubstr(std::string("\"table\":\"") + t.Name + "\""));
    }
}

// A name is looked up in the tables folder of the build (data/tables/ beside the programs); the built-in
// table's name finds the build's copy of its file.
TEST(SimTables, NamesAreLookedUpBesideTheProgramAndListed)
{
    const TCommandResult run = RunCommand(Sim() + " --table classic --updates 5 --json -");
    ASSERT_EQ(run.ExitStatus, 0);
    EXPECT_THAT(run.Out, testing::HasSubstr("\"table\":\"classic\""));
    const TCommandResult missing = RunCommand(Sim() + " --table no-such-table --updates 5 2>&1");
    EXPECT_EQ(missing.ExitStatus, 2);
    EXPECT_THAT(missing.Out, testing::HasSubstr("no table named `no-such-table` in "));
    for (const std::string &program : {Sim(), BuiltProgram("pinclimb")})
    {
        SCOPED_TRACE(program);
        const TCommandResult list = RunCommand(program + " --list-tables");
        EXPECT_EQ(list.ExitStatus, 0);
        EXPECT_THAT(list.Out,
                    testing::MatchesRegex("classic +Pinclimb: the two-part table +built-in\n"
                                          "spire +Spire: the bumper triangles +" +
                                          std::string(PINCLIMB_BINARY_DIR) + "/data/tables/spire.toml\n"));
    }
}

// Without --table the simulator plays the built-in table and its JSON says so.
TEST(SimTables, JsonNamesTheTable)
{
    const TCommandResult run = RunCommand(Sim() + " --updates 1 --json -");
    ASSERT_EQ(run.ExitStatus, 0);
    EXPECT_THAT(run.Out, testing::HasSubstr(",\"table\":\"classic\",\"sounds\":"));
}

// The game refuses a table that does not load before it opens a window: the same lines as the check, on
// stderr and in its log, and status 1.
TEST(SimTables, TheGameRefusesABrokenTableAsTheCheckReportsIt)
{
    TTempFolder folder;
    const std::string table = (folder.Path() / "broken.toml").string();
    std::string text = ReadWholeFile(std::string(PINCLIMB_SOURCE_DIR) + "/data/tables/classic.toml");
    text.replace(text.find("radius = 2.5"), 12, "radios = 2.5");
    std::ofstream(table) << text << "[[cylinders]]\nindex = 200\n";
    const TCommandResult check = RunCommand(Sim() + " --check --table " + table + " 2>&1");
    EXPECT_EQ(check.ExitStatus, 1);
    EXPECT_THAT(check.Out, testing::HasSubstr(table + ":"));
    // No display: a game that tried to open its window would say so.
    const TCommandResult game =
        RunCommand("cd " + folder.Path().string() + " && env -u DISPLAY -u WAYLAND_DISPLAY " +
                   BuiltProgram("pinclimb") + " --table " + table + " 2>&1");
    EXPECT_EQ(game.ExitStatus, 1);
    EXPECT_EQ(game.Out, check.Out);
    EXPECT_THAT(ReadWholeFile((folder.Path() / "log.txt").string()),
                testing::HasSubstr(check.Out.substr(0, 40)));

    const TCommandResult unreadable = RunCommand("env -u DISPLAY " + BuiltProgram("pinclimb") + " --table " +
                                                 folder.Path().string() + "/none.toml 2>&1");
    EXPECT_EQ(unreadable.ExitStatus, 1);
    EXPECT_THAT(unreadable.Out,
                testing::MatchesRegex("pinclimb: .*/none.toml: error: cannot read the table: .*\n"));
}
} // namespace
