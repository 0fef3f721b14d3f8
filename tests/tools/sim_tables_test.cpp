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

// A fixture written with the slingshots' old key: the check warns once, at its first block, naming the new
// key; the one in the new key has no such warning.
TEST(SimTables, TheCheckWarnsOnceOfTheSlingshotsOldKey)
{
    const std::string old = Fixture("edge_100.toml");
    const std::string text = ReadWholeFile(old);
    const std::string line = std::to_string(
        std::count(text.begin(), text.begin() + static_cast<long>(text.find("[[huinya]]")), '\n') + 1);
    const TCommandResult check = RunCommand(Sim() + " --check --table " + old + " 2>&1 >/dev/null");
    EXPECT_EQ(check.ExitStatus, 0);
    EXPECT_THAT(check.Out,
                testing::HasSubstr(old + ":" + line +
                                   ":1: warning: `[[huinya]]` is the slingshots' old key (17 blocks in "
                                   "this file); write `[[slingshots]]`, which reads the same\n"));
    EXPECT_EQ(check.Out.find("old key"), check.Out.rfind("old key"));
    const TCommandResult renewed =
        RunCommand(Sim() + " --check --table " + Fixture("no_cylinders.toml") + " 2>&1 >/dev/null");
    EXPECT_EQ(renewed.ExitStatus, 0);
    EXPECT_THAT(renewed.Out, testing::Not(testing::HasSubstr("old key")));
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

// Shapes Box2D would refuse stopped every program that built them (status 134 from its assertions) though
// the check took them: the check refuses them now, with the size it takes, and the game reports the same.
TEST(SimTables, TheCheckRefusesShapesBox2DCannotBuildAndTheGameReportsThem)
{
    TTempFolder folder;
    const std::string classic = ReadWholeFile(std::string(PINCLIMB_SOURCE_DIR) + "/data/tables/classic.toml");
    const auto replaced = [&](const std::string &from, const std::string &to) {
        std::string text = classic;
        text.replace(text.find("name = \"classic\""), 16, "name = \"mine\"");
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const struct
    {
        const char *What;
        std::string Text;
        const char *Message;
    } cases[] = {
        {"a speeder 0.002 wide", replaced("hx = 3\nhy = 3\nangle = 90", "hx = 0.001\nhy = 3\nangle = 90"),
         "speeders[0] (index 7): `hx` 0.001 is too small for its arrow (two corners are closer than 0.0025, "
         "which Box2D welds into one); at least 0.00125 is accepted"},
        {"a slingshot corner 1e-7 above its base",
         replaced("corners = [[6, 0], [0, 12], [0, 4]]", "corners = [[1, 0], [0.5, 1e-7], [0, 0]]"),
         "slingshots[0] (index 0): corner 1 is 1e-07 from the edge between corners 2 and 0, too thin for its "
         "triangle (its area 5e-08 is not above Box2D's least, 1.19209e-07); at least 2.3842e-07 from that "
         "edge is accepted"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.What);
        const std::string table = (folder.Path() / "mine.toml").string();
        std::ofstream(table) << c.Text;
        const TCommandResult check = RunCommand(Sim() + " --check --table " + table + " 2>&1");
        EXPECT_EQ(check.ExitStatus, 1);
        EXPECT_THAT(check.Out, testing::HasSubstr(std::string(": error: ") + c.Message));
        const TCommandResult game =
            RunCommand("cd " + folder.Path().string() + " && env -u DISPLAY -u WAYLAND_DISPLAY " +
                       BuiltProgram("pinclimb") + " --table " + table + " 2>&1");
        EXPECT_EQ(game.ExitStatus, 1);
        EXPECT_EQ(game.Out, check.Out);
    }
}

// The built-in table's name is its own: its best score is [scores] max. --check refuses a file of another
// text that takes it, and takes the built-in table's own file.
TEST(SimTables, TheCheckRefusesATableFileNamedClassic)
{
    TTempFolder folder;
    const std::string source = std::string(PINCLIMB_SOURCE_DIR) + "/data/tables/classic.toml";
    std::string text = ReadWholeFile(source);
    text.replace(text.find("radius = 2.5"), 12, "radius = 2.4");
    const std::string table = (folder.Path() / "copy.toml").string();
    std::ofstream(table) << text;
    const TCommandResult check = RunCommand(Sim() + " --check --table " + table + " 2>&1");
    EXPECT_EQ(check.ExitStatus, 1);
    EXPECT_EQ(check.Out, table +
                             ":4:8: error: `name` classic belongs to the built-in table (its best score is "
                             "that table's); give this table a name of its own\n");
    EXPECT_EQ(RunCommand(Sim() + " --check --table " + source).ExitStatus, 0);
    EXPECT_EQ(RunCommand(Sim() + " --check --table classic").ExitStatus, 0);
}
} // namespace

// A table maker's copy of spire, edited, under spire's name: the check warns that the build's file of that
// name is the one the game plays by the name; the same text as that file is no second table.
TEST(SimTables, TheCheckWarnsOfAnotherTableOfTheName)
{
    TTempFolder folder;
    std::string text = ReadWholeFile(std::string(PINCLIMB_SOURCE_DIR) + "/data/tables/spire.toml");
    const std::string table = (folder.Path() / "mine.toml").string();
    std::ofstream(table) << text;
    EXPECT_EQ(RunCommand(Sim() + " --check --strict --table " + table + " 2>&1 >/dev/null").Out, "");
    std::ofstream(table) << text << "# edited\n";
    const std::string line = std::to_string(
        std::count(text.begin(), text.begin() + static_cast<long>(text.find("\nname = ")) + 1, '\n') + 1);
    const TCommandResult check = RunCommand(Sim() + " --check --table " + table + " 2>&1 >/dev/null");
    EXPECT_EQ(check.ExitStatus, 0);
    const std::string built = std::string(PINCLIMB_BINARY_DIR) + "/data/tables/spire.toml";
    EXPECT_EQ(check.Out, table + ":" + line +
                             ":8: warning: two tables found under one name: `spire` is also the name of " +
                             built + "; `--table spire` plays " + built + ", not this file\n");
    EXPECT_EQ(RunCommand(Sim() + " --check --strict --table " + table).ExitStatus, 1);
}
