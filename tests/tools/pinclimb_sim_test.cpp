#include "support/file_text.h"
#include "support/game_fixture.h"
#include "support/reliability_child.h"
#include "support/run_command.h"
#include "tools/sim_input.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{
std::string Sim()
{
    return BuiltProgram("pinclimb-sim");
}

TEST(PinclimbSim, TheSameInputAndSeedGiveByteIdenticalJson)
{
    TTempFolder folder;
    const auto input = folder.Path() / "input.txt";
    std::ofstream(input) << "# strike the ball and play a little\n"
                            "10 right-down\n40 right-up\n200 left-down # flip\n230 left-up\n"
                            "300 ball 0 10 3 -20\n500 restart\n";
    const std::string command = Sim() + " --updates 900 --seed 7 --json - --input " + input.string();
    const TCommandResult first = RunCommand(command);
    const TCommandResult second = RunCommand(command);
    ASSERT_EQ(first.ExitStatus, 0);
    EXPECT_EQ(first.Out, second.Out);
    EXPECT_THAT(first.Out, testing::HasSubstr("\"update\":900"));
}

// Every table shipped in data/tables passes the checker, and its name is its file's, which the tables
// folders are searched by. Its warnings, if any, are each explained in docs/tables.md, where the message is
// quoted whole; --strict turns them into status 1.
TEST(PinclimbSim, ShippedTablesPassTheCheck)
{
    std::vector<std::filesystem::path> tables;
    for (const auto &entry :
         std::filesystem::directory_iterator(std::string(PINCLIMB_SOURCE_DIR) + "/data/tables"))
        if (entry.path().extension() == ".toml")
            tables.push_back(entry.path());
    std::sort(tables.begin(), tables.end());
    ASSERT_GE(tables.size(), 2u);
    std::ifstream docsFile(std::string(PINCLIMB_SOURCE_DIR) + "/docs/tables.md");
    const std::string docs((std::istreambuf_iterator<char>(docsFile)), std::istreambuf_iterator<char>());
    for (const std::filesystem::path &table : tables)
    {
        SCOPED_TRACE(table.string());
        // One line on stdout, and only warnings on stderr: a fault would be printed there.
        const TCommandResult run = RunCommand(Sim() + " --check --table " + table.string());
        EXPECT_EQ(run.ExitStatus, 0);
        EXPECT_THAT(run.Out, testing::HasSubstr(": valid table `" + table.stem().string() + "`: "));
        EXPECT_EQ(std::count(run.Out.begin(), run.Out.end(), '\n'), 1);
        const TCommandResult all =
            RunCommand(Sim() + " --check --table " + table.string() + " 2>&1 >/dev/null");
        std::istringstream lines(all.Out);
        size_t warnings = 0;
        for (std::string line; std::getline(lines, line);)
        {
            const size_t at = line.find(": warning: ");
            ASSERT_NE(at, std::string::npos) << line;
            EXPECT_THAT(docs, testing::HasSubstr(line.substr(at + 11))) << "not explained in docs/tables.md";
            ++warnings;
        }
        const TCommandResult strict = RunCommand(Sim() + " --check --strict --table " + table.string(), true);
        EXPECT_EQ(strict.ExitStatus, warnings > 0 ? 1 : 0) << strict.Out;
        // The built-in table is the shipped file's text: the same warnings at the same places.
        if (table.stem() == "classic")
        {
            const TCommandResult builtIn = RunCommand(Sim() + " --check --table classic 2>&1 >/dev/null");
            EXPECT_EQ(std::regex_replace(builtIn.Out, std::regex("^built-in:", std::regex::multiline),
                                         table.string() + ":"),
                      all.Out);
        }
    }
}

// A warning is printed like an error, at the place of the object it names, and leaves the status alone;
// --strict makes it an error.
TEST(PinclimbSim, WarningsKeepTheStatusButStrictMakesThemErrors)
{
    TTempFolder folder;
    const std::string table = (folder.Path() / "lit.toml").string();
    std::string spire = ReadWholeFile(std::string(PINCLIMB_SOURCE_DIR) + "/data/tables/spire.toml");
    // A name of its own: not also "two tables found under one name".
    spire.replace(spire.find("name = \"spire\""), 14, "name = \"lit\"");
    std::ofstream(table) << spire << "[[triggers]]\nindex = 99\nx = 5\ny = -23\nradius = 1\n";
    // It stands at the ball's start, which it is about.
    const int line =
        static_cast<int>(std::count(spire.begin(), spire.begin() + spire.find("[ball]"), '\n')) + 1;
    const std::string warning =
        table + ":" + std::to_string(line) +
        ":1: warning: the ball's start (5, -23) lies in trigger 99's sensor: it sets off "
        "the ball before the first shot\n";
    const TCommandResult check = RunCommand(Sim() + " --check --table " + table + " 2>&1 >/dev/null");
    EXPECT_EQ(check.ExitStatus, 0);
    EXPECT_EQ(check.Out, warning);
    const TCommandResult strict = RunCommand(Sim() + " --check --strict --table " + table + " 2>&1");
    EXPECT_EQ(strict.ExitStatus, 1);
    EXPECT_EQ(strict.Out, warning);
}

TEST(PinclimbSim, ReportsTheWholeStateAndTraceLines)
{
    TTempFolder folder;
    const auto trace = folder.Path() / "trace.jsonl";
    const TCommandResult run = RunCommand(Sim() + " --updates 5 --json - --trace " + trace.string());
    ASSERT_EQ(run.ExitStatus, 0);
    for (const char *key : {"\"update\"",
                            "\"scores\"",
                            "\"best_scores\"",
                            "\"lives\"",
                            "\"section\"",
                            "\"camera_y\"",
                            "\"camera_target_y\"",
                            "\"camera_moving\"",
                            "\"gate_open\"",
                            "\"ball\"",
                            "\"x\"",
                            "\"vy\"",
                            "\"awake\"",
                            "\"radius\"",
                            "\"health\"",
                            "\"size_level\"",
                            "\"hole_timer\"",
                            "\"hole_index\"",
                            "\"recent_triggers\"",
                            "\"flippers\"",
                            "\"angle\"",
                            "\"motor_speed\"",
                            "\"objects\"",
                            "\"color_state\"",
                            "\"lit\"",
                            "\"bonus\"",
                            "\"active\"",
                            "\"particles\"",
                            "\"count\"",
                            "\"live\"",
                            "\"contacts\"",
                            "\"balls_lost\"",
                            "\"games_over\"",
                            "\"sounds\"",
                            "\"voices\""})
        EXPECT_THAT(run.Out, testing::HasSubstr(key));
    std::ifstream in(trace);
    std::string line;
    int lines = 0;
    while (std::getline(in, line))
        EXPECT_THAT(line, testing::StartsWith("{\"update\":" + std::to_string(++lines) + ","));
    EXPECT_EQ(lines, 5);
}

TEST(PinclimbSim, WritesTheSettingsIntoTheDataFolder)
{
    TTempFolder folder;
    ASSERT_EQ(RunCommand(Sim() + " --updates 1 --data " + folder.Path().string()).ExitStatus, 0);
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "physics.ini"));
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "system.ini"));
}

TEST(PinclimbSim, EscapeEndsTheRunAsInTheGame)
{
    TTempFolder folder;
    const auto input = folder.Path() / "input.txt";
    std::ofstream(input) << "20 escape\n";
    const TCommandResult run = RunCommand(Sim() + " --updates 100 --json - --input " + input.string());
    ASSERT_EQ(run.ExitStatus, 0);
    EXPECT_THAT(run.Out, testing::HasSubstr("\"update\":20,"));
}

// The last line is read by scripts. Each batch's step time is measured inside its update time, so no batch
// and therefore no median ratio can be below 1, and the step can never take longer than the update.
TEST(PinclimbSim, BenchPrintsPairedUpdateAndStepTimes)
{
    const TCommandResult run = RunCommand(Sim() + " --bench");
    ASSERT_EQ(run.ExitStatus, 0);
    std::smatch match;
    const std::regex line(R"((^|\n)update_us=([0-9.]+) step_us=([0-9.]+) ratio=([0-9.]+)\n$)");
    ASSERT_TRUE(std::regex_search(run.Out, match, line)) << run.Out;
    const double update = std::stod(match[2]), step = std::stod(match[3]), ratio = std::stod(match[4]);
    EXPECT_GT(step, 0);
    EXPECT_GE(ratio, 1.0);
    EXPECT_GE(update, step);
}

TEST(PinclimbSim, BadArgumentsExitWithStatusTwoAndOneLine)
{
    TTempFolder folder;
    const auto writeInput = [&](const char *name, const char *text) {
        std::ofstream(folder.Path() / name) << text;
        return (folder.Path() / name).string();
    };
    const std::string cases[] = {
        "--updates",
        "--updates ten",
        "--updates -5",
        "--seed x",
        "--frobnicate",
        "--speed-limit",
        "--input " + (folder.Path() / "missing.txt").string(),
        "--input " + writeInput("bad1.txt", "5 jump\n"),
        "--input " + writeInput("bad2.txt", "0 left-down\n"),
        "--input " + writeInput("bad3.txt", "5 ball 1 2 3\n"),
        "--input " + writeInput("bad4.txt", "x left-down\n"),
        "--input " + writeInput("bad5.txt", "5 left-down extra\n"),
        "--input " + writeInput("bad6.txt", "5 ball nan 0 0 0\n"),
        "--input " + writeInput("bad7.txt", "5 ball 0 inf 0 0\n"),
        "--input " + writeInput("bad8.txt", "5 ball 0 0 -infinity 0\n"),
        "--input " + writeInput("bad9.txt", "5 ball 0 0 0 1e39\n"),
        "--input " + writeInput("bad10.txt", "5 text\n"),
        "--input " + writeInput("bad11.txt", "5 text ab\n"),
        "--input " + writeInput("bad12.txt", "5 text \xC3\n"),
        "--high-scores --autoplay",
        "--strict --table classic",
    };
    for (const std::string &args : cases)
    {
        SCOPED_TRACE(args);
        const TCommandResult run = RunCommand(Sim() + " " + args + " 2>&1 >/dev/null");
        EXPECT_EQ(run.ExitStatus, 2);
        EXPECT_EQ(std::count(run.Out.begin(), run.Out.end(), '\n'), 1) << run.Out;
    }
}

// The number after "key": in the simulator's JSON.
double JsonNumber(const std::string &json, const std::string &key)
{
    const size_t at = json.find("\"" + key + "\":");
    return at == std::string::npos ? -1 : std::stod(json.substr(at + key.size() + 3));
}

TEST(PinclimbSim, SpeedLimitProbeRebuildsBox2DsVelocitiesAndLeavesPlayAlone)
{
    const std::string command = Sim() + " --autoplay --updates 20000 --seed 2 --json -";
    const TCommandResult plain = RunCommand(command);
    const TCommandResult probed = RunCommand(command + " --speed-limit");
    ASSERT_EQ(plain.ExitStatus, 0);
    ASSERT_EQ(probed.ExitStatus, 0);
    // The same game, with the probe's object added at the end.
    ASSERT_GT(plain.Out.size(), 2u);
    EXPECT_EQ(probed.Out.substr(0, plain.Out.size() - 2), plain.Out.substr(0, plain.Out.size() - 2));
    EXPECT_THAT(probed.Out, testing::HasSubstr(",\"speed_limit\":{"));

    // Where the limit did not cut, the rebuilt velocity is Box2D's own, to float rounding.
    EXPECT_GT(JsonNumber(probed.Out, "checked_updates"), 10000);
    EXPECT_GE(JsonNumber(probed.Out, "worst_mismatch"), 0);
    EXPECT_LT(JsonNumber(probed.Out, "worst_mismatch"), 1e-3);
    // Strong strikes exist in such a game, and the limit cuts them to 120.
    const double limited = JsonNumber(probed.Out, "limited_strikes");
    EXPECT_GT(limited, 0);
    EXPECT_LE(limited, JsonNumber(probed.Out, "strikes"));
    EXPECT_GT(JsonNumber(probed.Out, "max"), 120);
}

// Hostile input files: each ends the run at once with status 2 and one short line naming the problem.
TEST(PinclimbSim, HostileInputFilesEndAtOnceWithOneLine)
{
    TTempFolder folder;
    const auto write = [&](const char *name, const std::string &text) {
        std::ofstream(folder.Path() / name, std::ios::binary) << text;
        return (folder.Path() / name).string();
    };
    const std::string longWord(5000, 'w');
    struct TCase
    {
        const char *Name;
        std::string Input;
        std::string Says;
    } cases[] = {
        // Without a line end the whole device would be read as one line.
        {"/dev/zero", "/dev/zero", "line longer than 4096 bytes at /dev/zero:1"},
        {"a line over 4 KiB", write("long.txt", "10 left-down\n20 left-up " + std::string(5000, ' ') + "\n"),
         "line longer than 4096 bytes at " + (folder.Path() / "long.txt").string() + ":2"},
        {"a folder", folder.Path().string(), "a folder, not a file"},
        {"a long unknown event", write("word.txt", "5 " + longWord.substr(0, 4000) + "\n"),
         "unknown event 'wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww...'"},
        {"a long bad number", write("number.txt", "5 ball 1 2 3 " + std::string(4000, '9') + "\n"),
         "invalid number '9999999999999999999999999999999999999999...'"},
        {"nan", write("nan.txt", "5 ball nan 0 0 0\n"), "invalid number 'nan'"},
        {"inf", write("inf.txt", "1 left-down\n5 ball 0 0 inf 0\n"), "invalid number 'inf'"},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        const TChildRun run = RunChild({Sim(), "--updates", "100000000", "--input", c.Input, "--json", "-"},
                                       {.Folder = folder.Path(), .Timeout = std::chrono::seconds(30)});
        ASSERT_FALSE(run.TimedOut);
        EXPECT_EQ(run.ExitStatus, 2) << Describe(run);
        EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err.substr(0, 300);
        EXPECT_LT(run.Err.size(), 300u);
        EXPECT_THAT(run.Err, testing::HasSubstr(c.Says));
        EXPECT_EQ(run.Out, "");
    }
}

// Every output that cannot be opened ends the run before it starts (status 2); one that cannot be written
// whole ends it with status 1; either way with one line naming it.
TEST(PinclimbSim, OutputsThatCannotBeWrittenAreReported)
{
    TTempFolder folder;
    const std::string missing = (folder.Path() / "missing" / "out").string();
    ASSERT_EQ(mkfifo((folder.Path() / "fifo").c_str(), 0644), 0);
    struct TCase
    {
        std::string Option;
        std::string Path;
        int Status;
        std::string Says;
    };
    std::vector<TCase> cases;
    for (const char *option : {"--json", "--trace", "--record", "--frame"})
    {
        cases.push_back({option, missing, 2, "cannot write '" + missing + "': No such file or directory"});
        cases.push_back({option, folder.Path().string(), 2, "cannot write '" + folder.Path().string() + "'"});
        cases.push_back({option, (folder.Path() / "fifo").string(), 2, "a pipe without a reader"});
        cases.push_back({option, "/dev/full", 1, "cannot write '/dev/full': No space left on device"});
    }
    // The log is a regular file: a device is refused too.
    for (const std::string &path : {missing, folder.Path().string(), std::string("/dev/full")})
        cases.push_back({"--log", path, 2, "cannot write '" + path + "'"});
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Option + " " + c.Path);
        // Bad paths are found before the run: a run of 10^8 updates would not end in time.
        const std::string updates = c.Status == 2 ? "100000000" : "300";
        const TChildRun run = RunChild({Sim(), "--autoplay", "--updates", updates, c.Option, c.Path},
                                       {.Folder = folder.Path()});
        ASSERT_FALSE(run.TimedOut);
        EXPECT_EQ(run.ExitStatus, c.Status) << Describe(run);
        EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
        EXPECT_THAT(run.Err, testing::HasSubstr(c.Says));
    }

    // A read-only file, for a user other than root: refused before the run, and left as it was.
    const std::filesystem::path readOnly = folder.Path() / "read-only.json";
    std::ofstream(readOnly) << "keep\n";
    std::filesystem::permissions(readOnly, std::filesystem::perms(0444));
    std::filesystem::permissions(folder.Path(), std::filesystem::perms(0777));
    const TChildRun denied = RunChild({Sim(), "--updates", "100000000", "--json", readOnly.string()},
                                      {.Folder = folder.Path(), .Unprivileged = true});
    ASSERT_FALSE(denied.TimedOut);
    EXPECT_EQ(denied.ExitStatus, 2) << Describe(denied);
    EXPECT_EQ(denied.Err, "pinclimb-sim: cannot write '" + readOnly.string() + "': Permission denied\n");
    EXPECT_EQ(ReadWholeFile(readOnly), "keep\n");

    // The report on a standard output that is full.
    const TCommandResult full = RunCommand(Sim() + " --updates 10 --json - 2>&1 >/dev/full");
    EXPECT_EQ(full.ExitStatus, 1);
    EXPECT_EQ(full.Out, "pinclimb-sim: cannot write the standard output: No space left on device\n");
}

TEST(PinclimbSim, OutputsCanGoToDevicesAndTheFrameIsAWholeImage)
{
    TTempFolder folder;
    const auto frame = folder.Path() / "frame.tga";
    const TChildRun run = RunChild({Sim(), "--autoplay", "--updates", "300", "--json", "/dev/null", "--trace",
                                    "/dev/null", "--record", "/dev/null", "--frame", frame.string()},
                                   {.Folder = folder.Path()});
    ASSERT_FALSE(run.TimedOut);
    EXPECT_EQ(run.ExitStatus, 0) << Describe(run);
    EXPECT_EQ(run.Err, "");
    // An 800 x 600 true-colour TGA: its header gives the size.
    const std::string tga = ReadWholeFile(frame);
    ASSERT_GT(tga.size(), 18u);
    EXPECT_EQ(static_cast<uint8_t>(tga[12]) | static_cast<uint8_t>(tga[13]) << 8, 800);
    EXPECT_EQ(static_cast<uint8_t>(tga[14]) | static_cast<uint8_t>(tga[15]) << 8, 600);
}
// The simulator writes nothing into the current folder: its log goes into the settings folder or where
// --log says, and its texture comes from beside the executable, not from a data/ folder where it is run.
TEST(PinclimbSim, KeepsItsLogOutOfTheCurrentFolderAndReadsItsDataBesideItself)
{
    namespace fs = std::filesystem;
    const std::string texture =
        (fs::canonical(Sim()).parent_path() / "data" / "textures" / "speeder.png").string();
    struct TCase
    {
        const char *Name;
        std::vector<std::string> Options; // "@" stands for the run's folder
        std::string Log;                  // relative to the run's folder; empty: none to look at
        std::string NoLog;                // a log that must not be written
    } cases[] = {
        {"a temporary settings folder", {}, "", ""},
        {"--data", {"--data", "@/settings"}, "settings/log.txt", ""},
        {"--log", {"--log", "@/other/sim.log"}, "other/sim.log", ""},
        {"--log with --data",
         {"--data", "@/settings", "--log", "@/other/sim.log"},
         "other/sim.log",
         "settings/log.txt"},
        {"a relative --log", {"--log", "other/sim.log"}, "other/sim.log", ""},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        TTempFolder folder;
        // A user's own file of that name, and a data folder that is not the simulator's.
        std::ofstream(folder.Path() / "log.txt") << "my notes\n";
        fs::create_directories(folder.Path() / "data" / "textures");
        for (const char *sub : {"settings", "other"})
            fs::create_directory(folder.Path() / sub);
        std::vector<std::string> args = {Sim(), "--updates", "3", "--json", "/dev/null"};
        for (const std::string &option : c.Options)
            args.push_back(option[0] == '@' ? folder.Path().string() + option.substr(1) : option);

        const TChildRun run = RunChild(args, {.Folder = folder.Path()});

        ASSERT_FALSE(run.TimedOut);
        EXPECT_EQ(run.ExitStatus, 0) << Describe(run);
        EXPECT_EQ(run.Err, "");
        EXPECT_EQ(ReadWholeFile(folder.Path() / "log.txt"), "my notes\n");
        std::vector<std::string> entries;
        for (const auto &entry : fs::directory_iterator(folder.Path()))
            entries.push_back(entry.path().filename().string());
        std::sort(entries.begin(), entries.end());
        EXPECT_EQ(entries, (std::vector<std::string>{"data", "log.txt", "other", "settings"}));
        if (!c.Log.empty())
        {
            const std::string log = ReadWholeFile(folder.Path() / c.Log);
            EXPECT_THAT(log, testing::HasSubstr("engine: headless back end starting"));
            EXPECT_THAT(log, testing::HasSubstr("texture " + texture + " loaded, "));
        }
        if (!c.NoLog.empty())
        {
            EXPECT_FALSE(fs::exists(folder.Path() / c.NoLog));
        }
    }
}

// The events are sorted before the run, so the input is read whole first: one that does not end is
// refused past a bound, whatever its lines hold, instead of filling the memory.
TEST(PinclimbSim, AnEndlessInputIsRefusedWithOneLine)
{
    struct TCase
    {
        const char *Name;
        const char *Line;
    } cases[] = {
        {"events", "1 focus-lost"},
        {"comments", "# nothing but a comment"},
        {"blank lines", ""},
    };
    // The writer stops well past the bound, so that a simulator reading on cannot take the machine.
    const std::string writerBytes = std::to_string(4 * kMaxInputBytes);
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        const TCommandResult run =
            RunCommand("yes '" + std::string(c.Line) + "' | head -c " + writerBytes + " | " + Sim() +
                       " --input /dev/stdin --updates 1 --json - 2>&1 >/dev/null");
        EXPECT_EQ(run.ExitStatus, 2);
        EXPECT_EQ(std::count(run.Out.begin(), run.Out.end(), '\n'), 1) << run.Out.substr(0, 300);
        EXPECT_THAT(run.Out, testing::StartsWith("pinclimb-sim: input longer than " +
                                                 std::to_string(kMaxInputBytes) + " bytes at /dev/stdin:"));
    }
}

// Every echo of the user's words and file names is one printable line: control bytes, newlines and broken
// UTF-8 escaped, a long word cut between characters.
TEST(PinclimbSim, MessagesEchoTheUsersTextEscapedOnOneLine)
{
    TTempFolder folder;
    const auto write = [&](const std::string &name, const std::string &text) {
        std::ofstream(folder.Path() / name, std::ios::binary) << text;
        return name;
    };
    const std::string w39(39, 'w');
    struct TCase
    {
        const char *Name;
        std::vector<std::string> Args;
        std::string Line;
    } cases[] = {
        {"NUL in a key name",
         {"--input", write("nul.txt", std::string("5 key-down a\0b\n", 15))},
         "unknown key 'a\\x00b' at nul.txt:1"},
        {"ESC in an event name",
         {"--input", write("esc.txt", "5 \x1b[31mred\n")},
         "unknown event '\\x1b[31mred' at esc.txt:1"},
        {"a two-byte character at the 40-character limit",
         {"--input", write("cut.txt", "5 " + w39 + "\xc3\xa9zz\n")},
         "unknown event '" + w39 + "\xc3\xa9...' at cut.txt:1"},
        {"a file name with a newline",
         {"--input", write("bad\nname.txt", "5 jump\n")},
         "unknown event 'jump' at bad\\nname.txt:1"},
        {"invalid UTF-8 and a C1 control",
         {"--input", write("utf8.txt", "5 ju\xffm\xc2\x9bp\xe2\x82\n")},
         "unknown event 'ju\\xffm\\xc2\\x9bp\\xe2\\x82' at utf8.txt:1"},
        {"a backslash and a tab in a file name",
         {"--input", "no\\such\tfile"},
         "cannot read input file 'no\\\\such\\tfile': No such file or directory"},
        {"an output path with a newline",
         {"--json", "missing\nfolder/out"},
         "cannot write 'missing\\nfolder/out': No such file or directory"},
        {"a number with ESC", {"--updates", "1\x1b[2J"}, "invalid --updates: '1\\x1b[2J'"},
        {"an unknown option with ESC",
         {"--x\x1b[2J"},
         "The following argument was not expected: --x\\x1b[2J"},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        std::vector<std::string> args = {Sim(), "--updates", "1"};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        const TChildRun run = RunChild(args, {.Folder = folder.Path()});
        ASSERT_FALSE(run.TimedOut);
        EXPECT_EQ(run.ExitStatus, 2) << Describe(run);
        EXPECT_EQ(run.Err, "pinclimb-sim: " + c.Line + "\n");
    }
}
} // namespace
