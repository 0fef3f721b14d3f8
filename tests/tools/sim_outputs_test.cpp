#include "support/child_process.h"
#include "support/file_text.h"
#include "support/game_fixture.h"
#include "support/run_command.h"
#include "support/wait_for.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{
std::string Sim()
{
    return BuiltProgram("pinclimb-sim");
}

void WriteText(const fs::path &path, const std::string &text)
{
    std::ofstream(path) << text;
}

std::vector<std::string> Names(const fs::path &folder)
{
    std::vector<std::string> names;
    std::error_code ignored;
    for (const fs::directory_entry &entry : fs::directory_iterator(folder, ignored))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The settings and work folders of the run with this process id: pinclimb-sim-PID-* and
// pinclimb-report-PID-*, in /tmp or /dev/shm.
std::vector<std::string> FoldersOf(pid_t pid)
{
    std::vector<std::string> found;
    const std::string id = std::to_string(pid);
    const std::string prefixes[] = {"pinclimb-sim-" + id + "-", "pinclimb-report-" + id + "-"};
    for (const fs::path parent : {"/tmp", "/dev/shm"})
        for (const std::string &name : Names(parent))
            for (const std::string &prefix : prefixes)
                if (name.rfind(prefix, 0) == 0)
                    found.push_back((parent / name).string());
    return found;
}

// The processes whose command line holds text.
int ProcessesNaming(const std::string &text)
{
    int count = 0;
    for (const std::string &name : Names("/proc"))
    {
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::string line = ReadWholeFile(fs::path("/proc") / name / "cmdline");
        std::replace(line.begin(), line.end(), '\0', ' ');
        if (line.find(text) != std::string::npos)
            ++count;
    }
    return count;
}

// A signal in the middle of a run: the outputs of the run before stay as they were, nothing of the run is
// left (temporary outputs, settings and work folders, the game processes), one line says why, and the run
// ends by the signal, as a shell expects (128 + its number).
TEST(SimOutputs, ARunEndedByASignalKeepsTheLastOutputsAndLeavesNothing)
{
    struct TCase
    {
        const char *Name;
        int Signal;
        bool Report; // a report on four processes, or one long run
    };
    const TCase cases[] = {
        {"SIGINT during a report", SIGINT, true},   {"SIGTERM during a report", SIGTERM, true},
        {"SIGHUP during a report", SIGHUP, true},   {"SIGTERM during a run", SIGTERM, false},
        {"SIGHUP during a run", SIGHUP, false},     {"SIGABRT during a run", SIGABRT, false},
        {"SIGABRT during a report", SIGABRT, true},
    };
    // This process may have been started with them ignored (nohup, a background job), which a child would
    // keep: the run must get them as a shell gives them.
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        std::signal(signal, SIG_DFL);
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        TTempFolder folder, logs;
        const std::vector<std::string> old = {"report.json", "heat.png", "state.json"};
        for (const std::string &name : old)
            WriteText(folder.Path() / name, "the last run's " + name + "\n");
        std::vector<std::string> args = {Sim(), "--autoplay", "--games", "100000", "--json", "state.json"};
        if (c.Report)
            args.insert(args.end(), {"--jobs", "4", "--report", "report.json", "--heatmap", "heat.png"});
        TChildStart start;
        start.Folder = folder.Path();
        start.Env = EnvironmentWith({});
        start.Err = logs.Path() / "stderr.txt";
        TChild child(args, start);
        // Under way: its settings folder (and the report's four work folders) made, the games playing.
        const size_t folders = c.Report ? 5 : 1;
        EXPECT_TRUE(
            WaitFor([&] { return FoldersOf(child.Pid).size() == folders; }, std::chrono::seconds(10)));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_EQ(kill(child.Pid, c.Signal), 0);
        ASSERT_TRUE(child.WaitUntilEnded(std::chrono::seconds(20)));
        EXPECT_EQ(child.Signal, c.Signal);

        const std::string err = ReadWholeFile(start.Err);
        if (c.Signal != SIGABRT)
        {
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
            EXPECT_THAT(err, testing::StartsWith("pinclimb-sim: "));
        }
        std::vector<std::string> expected = old;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Names(folder.Path()), expected);
        for (const std::string &name : old)
            EXPECT_EQ(ReadWholeFile(folder.Path() / name), "the last run's " + name + "\n");
        EXPECT_THAT(FoldersOf(child.Pid), testing::IsEmpty());
        EXPECT_EQ(ProcessesNaming(folder.Path().string()), 0);
    }
}

// The processes a report started: /proc's list of the children of its main thread.
std::vector<pid_t> ChildrenOf(pid_t pid)
{
    std::vector<pid_t> children;
    std::istringstream list(
        ReadWholeFile("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children"));
    for (pid_t child; list >> child;)
        children.push_back(child);
    return children;
}

// A report whose game process dies fails with one line, and none of its outputs replaces the last ones.
TEST(SimOutputs, AReportWhoseGameProcessDiesKeepsTheLastOutputs)
{
    TTempFolder folder, logs;
    for (const char *name : {"report.json", "heat.png"})
        WriteText(folder.Path() / name, "the last run's\n");
    TChildStart start;
    start.Folder = folder.Path();
    start.Env = EnvironmentWith({});
    start.Err = logs.Path() / "stderr.txt";
    TChild child({Sim(), "--autoplay", "--games", "100000", "--jobs", "4", "--report", "report.json",
                  "--heatmap", "heat.png"},
                 start);
    ASSERT_TRUE(WaitFor([&] { return ChildrenOf(child.Pid).size() == 4; }, std::chrono::seconds(20)));
    // The first, whose results are read first.
    ASSERT_EQ(kill(ChildrenOf(child.Pid)[0], SIGKILL), 0);
    ASSERT_TRUE(child.WaitUntilEnded(std::chrono::seconds(20)));
    EXPECT_EQ(child.ExitStatus, 1);
    const std::string err = ReadWholeFile(start.Err);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_THAT(err, testing::HasSubstr("was killed by signal 9"));
    EXPECT_EQ(Names(folder.Path()), (std::vector<std::string>{"heat.png", "report.json"}));
    for (const char *name : {"report.json", "heat.png"})
        EXPECT_EQ(ReadWholeFile(folder.Path() / name), "the last run's\n");
    EXPECT_THAT(FoldersOf(child.Pid), testing::IsEmpty());
}

// A run that ends with an error after its outputs were opened (here a log that cannot be written) leaves
// the last outputs and no temporary file.
TEST(SimOutputs, AnErrorExitKeepsTheLastOutputs)
{
    TTempFolder folder;
    WriteText(folder.Path() / "state.json", "the last state\n");
    const TCommandResult run = RunCommand("cd " + folder.Path().string() + " && " + Sim() +
                                          " --updates 5 --json state.json --log no/such/folder/log.txt 2>&1");
    EXPECT_EQ(run.ExitStatus, 2);
    EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"state.json"});
    EXPECT_EQ(ReadWholeFile(folder.Path() / "state.json"), "the last state\n");
}

// A finished output replaces the file in one step: through a symbolic link its target is replaced and the
// link kept, and a file's permissions stay its own.
TEST(SimOutputs, AFinishedOutputReplacesTheFileALinkNames)
{
    TTempFolder folder;
    WriteText(folder.Path() / "state.json", "the last state\n");
    fs::permissions(folder.Path() / "state.json", fs::perms(0640));
    fs::create_symlink("state.json", folder.Path() / "link.json");
    const TCommandResult run =
        RunCommand("cd " + folder.Path().string() + " && " + Sim() + " --updates 5 --json link.json");
    ASSERT_EQ(run.ExitStatus, 0);
    EXPECT_TRUE(fs::is_symlink(folder.Path() / "link.json"));
    EXPECT_THAT(ReadWholeFile(folder.Path() / "state.json"), testing::StartsWith(R"({"update":5,)"));
    EXPECT_EQ(fs::status(folder.Path() / "state.json").permissions(), fs::perms(0640));
    EXPECT_EQ(Names(folder.Path()), (std::vector<std::string>{"link.json", "state.json"}));
}

// A user who may write a file but not its folder cannot replace it: it is written in place, as before; one
// they may not write is refused at once. Run as the user "nobody", so the folder's permissions hold.
TEST(SimOutputs, AFileInAFolderTheUserCannotWriteIsWrittenInPlace)
{
    if (getuid() != 0 || !NobodyCanRun(Sim()))
        GTEST_SKIP() << "needs root to run the simulator as another user";
    struct TCase
    {
        const char *Name;
        fs::perms Mode;
        int Status;
    };
    const TCase cases[] = {{"a file anyone may write", fs::perms(0666), 0},
                           {"a file only its owner may write", fs::perms(0644), 2}};
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        TTempFolder folder, logs;
        fs::permissions(folder.Path(), fs::perms(0755));
        fs::permissions(logs.Path(), fs::perms(0777));
        WriteText(folder.Path() / "state.json", "the last state\n");
        fs::permissions(folder.Path() / "state.json", c.Mode);
        TChild run({Sim(), "--updates", "5", "--json", "state.json"}, {.Folder = folder.Path(),
                                                                       .Env = EnvironmentWith({}),
                                                                       .Err = logs.Path() / "stderr.txt",
                                                                       .Unprivileged = true});
        EXPECT_EQ(run.Wait(std::chrono::seconds(60)), std::optional<int>(c.Status))
            << ReadWholeFile(logs.Path() / "stderr.txt");
        const std::string state = ReadWholeFile(folder.Path() / "state.json");
        if (c.Status == 0)
            EXPECT_THAT(state, testing::StartsWith(R"({"update":5,)"));
        else
            EXPECT_EQ(state, "the last state\n");
        EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"state.json"});
    }
}

// Two outputs on one file would write over each other: refused before anything is written, with one line
// and status 2, however the file is named. Devices take any number.
TEST(SimOutputs, TwoOutputsOnOneFileAreRefused)
{
    struct TCase
    {
        const char *Args;
        int Status;
        const char *Redirect = " 2>&1 >/dev/null"; // the standard output elsewhere, the error read
    };
    const TCase cases[] = {
        {"--autoplay --games 2 --report s --heatmap s --json s", 2},
        {"--autoplay --games 2 --report - --heatmap -", 2},
        {"--updates 5 --json - --trace -", 2},
        {"--updates 5 --json state.json --trace ./sub/../state.json", 2},
        {"--updates 5 --json state.json --frame link.json", 2},
        {"--updates 5 --json state.json --record hard.json --autoplay", 2},
        {"--updates 5 --json new.json --trace ./new.json", 2},
        {"--updates 5 --json new.json --log new.json", 2},
        {"--updates 5 --json - --trace state.json", 2, " 2>&1 >>state.json"},
        {"--updates 5 --json /dev/null --trace /dev/null", 0},
        {"--updates 5 --json - --trace /dev/null", 0},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Args);
        TTempFolder folder;
        WriteText(folder.Path() / "state.json", "the last state\n");
        fs::create_directory(folder.Path() / "sub");
        fs::create_symlink("state.json", folder.Path() / "link.json");
        fs::create_hard_link(folder.Path() / "state.json", folder.Path() / "hard.json");
        const TCommandResult run =
            RunCommand("cd " + folder.Path().string() + " && " + Sim() + " " + c.Args + c.Redirect);
        EXPECT_EQ(run.ExitStatus, c.Status);
        if (c.Status == 2)
        {
            EXPECT_EQ(std::count(run.Out.begin(), run.Out.end(), '\n'), 1) << run.Out;
            EXPECT_THAT(run.Out, testing::HasSubstr("name the same file"));
            EXPECT_EQ(ReadWholeFile(folder.Path() / "state.json"), "the last state\n");
            EXPECT_EQ(Names(folder.Path()),
                      (std::vector<std::string>{"hard.json", "link.json", "state.json", "sub"}));
        }
    }
}
} // namespace
