#include "engine/eng_log.h"
#include "frame/ini_file.h"
#include "frame/ini_params.h"
#include "support/file_text.h"
#include "support/ini_test_folder.h"
#include "support/reliability_child.h"
#include "support/run_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;

const char *const kPhysicsDefaults =
    "[world]\ngravity_x=0\ngravity_y=-18.8\n\n[ball]\nmass=4\ninertia=1.5\n"
    "linear_damping=0.2\nangular_damping=0\nshpere_density=1\nshpere_friction=0.3\n"
    "shpere_restitution=0.5\n\n[flipper]\nmotor_speed_koef=12\nrestitution=2\n\n"
    "[map]\nwalls_friction=0.3\nwalls_restitution=0\ncylinders_restitution=300\n"
    "huini_restitution=300\nholes_kickforce=300\n";
const char *const kSystemFile =
    "[debug_mode]\ndebug_draw=1\ndebug_log=0\n\n[draw]\nparticles=1\n\n[scores]\nmax=5\n";

// Sets SettingsDir for the lifetime of the object.
struct TScopedSettingsDir
{
    explicit TScopedSettingsDir(const fs::path &folder)
    {
        SettingsDir = folder.string() + "/";
    }
    ~TScopedSettingsDir()
    {
        SettingsDir.clear();
    }
};

constexpr size_t kBlobSize = 1 << 20;

// The four files the writer below produces: best score 1 or 2, a big value of a's or b's.
std::string Version(int best, char blob)
{
    std::string text = "[scores]\nmax=" + std::to_string(best) + "\n\n[big]\nblob=";
    text.append(kBlobSize, blob).append("\n");
    return text;
}

std::vector<std::string> EntriesOtherThan(const fs::path &folder, const std::string &name)
{
    std::vector<std::string> entries = FolderEntries(folder);
    entries.erase(std::remove(entries.begin(), entries.end(), name), entries.end());
    return entries;
}

TEST(ReliabilityFiles, AWriterKilledAtAnyMomentLeavesTheOldOrTheNewFileWhole)
{
    TIniTestFolder folder;
    TScopedSettingsDir settings(folder.Path);
    const std::string path = (folder.Path / "system.ini").string();
    const std::string versions[] = {Version(1, 'a'), Version(1, 'b'), Version(2, 'a'), Version(2, 'b')};
    WriteFileText(path, versions[0]);
    std::mt19937 random(2024);
    int leftBehind = 0;
    for (int iteration = 0; iteration < 200; ++iteration)
    {
        const pid_t writer = fork();
        ASSERT_GE(writer, 0);
        if (writer == 0)
        {
            // Both ways the game writes, alternating the contents of each key, until killed.
            for (unsigned n = 0;; ++n)
            {
                const bool written =
                    n % 2 == 0
                        ? TIniFile(path).WriteString("big", "blob", std::string(kBlobSize, "ba"[n / 2 % 2]))
                        : WriteSettingFloat("system.ini", "scores", "max", n / 2 % 2 == 0 ? 2 : 1);
                if (!written)
                    _exit(3);
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
        kill(writer, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(writer, &status, 0), writer);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer could not write; exit status " << WEXITSTATUS(status);

        const std::string text = ReadWholeFile(path);
        ASSERT_NE(std::find(std::begin(versions), std::end(versions), text), std::end(versions))
            << "after kill " << iteration << " the file (" << text.size()
            << " bytes) is none of the versions";
        // One temporary file at most, of the killed writer or of the one before it (killed before it opened
        // the file): each writer removes those of dead writers when it opens the file.
        const std::vector<std::string> strays = EntriesOtherThan(folder.Path, "system.ini");
        ASSERT_LE(strays.size(), 1u);
        for (const std::string &stray : strays)
            EXPECT_EQ(stray.rfind("system.ini.tmp-", 0), 0u) << stray;
        leftBehind += static_cast<int>(strays.size());
    }
    std::printf("%d of 200 kills left the writer's temporary file behind\n", leftBehind);

    // The start-up removes what the last writer left and completes the file.
    LoadSystemSettings("system.ini");
    EXPECT_EQ(FolderEntries(folder.Path), (std::vector<std::string>{"system.ini", "system.ini.lock"}));
    EXPECT_TRUE(SystemParams.scores.max == 1 || SystemParams.scores.max == 2);
}

TEST(ReliabilityFiles, TemporaryFilesOfLiveWritersAndOtherFilesStay)
{
    TIniTestFolder folder;
    const fs::path path = folder.Path / "system.ini";
    WriteFileText(path, kSystemFile);
    const std::vector<std::string> kept = {"system.ini",
                                           "system.ini.tmp-" + std::to_string(getpid()) + "-0",
                                           "system.ini.tmp-x-1",
                                           "system.ini.tmp-7",
                                           "physics.ini.tmp-999999999-0",
                                           "system.ini.bak"};
    for (const std::string &name : kept)
        WriteFileText(folder.Path / name, "x");
    // No process has this number: the kernel's largest is below it.
    WriteFileText(folder.Path / "system.ini.tmp-999999999-3", "x");

    const TIniFile file(path.string());

    std::vector<std::string> expected = kept;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FolderEntries(folder.Path), expected);
}

TEST(ReliabilityFiles, TemporaryFileNamesPlantedAsLinksAreNeverWrittenThrough)
{
    // Every name this process could give its temporary file for a while, planted as a link to another file
    // (the process is alive, so the links are not cleared away as a dead writer's leftovers).
    TIniTestFolder folder;
    TScopedSettingsDir settings(folder.Path);
    const fs::path system = folder.Path / "system.ini";
    const fs::path victim = folder.Path / "victim.txt";
    WriteFileText(system, kSystemFile);
    WriteFileText(victim, "keep me\n");
    for (int n = 0; n < 2000; ++n)
        fs::create_symlink(
            victim, folder.Path / ("system.ini.tmp-" + std::to_string(getpid()) + "-" + std::to_string(n)));

    const bool written = WriteSettingFloat("system.ini", "scores", "max", 10);

    EXPECT_EQ(ReadWholeFile(victim), "keep me\n");
    EXPECT_EQ(ReadWholeFile(system).find("max=10\n") != std::string::npos, written);
}

// A tmpfs of 64 KiB mounted for one test; mounting needs root with the right to mount.
class TTinyDisk
{
  public:
    explicit TTinyDisk(const fs::path &where) : Where(where)
    {
        fs::create_directory(where);
        Mounted = mount("tmpfs", where.c_str(), "tmpfs", 0, "size=64k,mode=0777") == 0;
        if (!Mounted)
            Error = std::strerror(errno);
    }
    ~TTinyDisk()
    {
        if (Mounted)
            umount2(Where.c_str(), MNT_DETACH);
    }
    TTinyDisk(const TTinyDisk &) = delete;
    TTinyDisk &operator=(const TTinyDisk &) = delete;

    // Writes into a new file until the file system has no room left; the error that stopped it.
    int FillUp(const fs::path &file) const
    {
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0)
            return errno;
        const std::string chunk(4096, 'x');
        while (write(fd, chunk.data(), chunk.size()) > 0)
        {
        }
        while (write(fd, "x", 1) > 0)
        {
        }
        const int error = errno;
        close(fd);
        return error;
    }

    fs::path Where;
    bool Mounted = false;
    std::string Error;
};

TEST(ReliabilityFiles, AFullDiskKeepsTheOldFileAndReportsTheFailure)
{
    TIniTestFolder folder;
    TTinyDisk disk(folder.Path / "disk");
    if (!disk.Mounted)
        GTEST_SKIP() << "cannot mount a tmpfs (" << disk.Error
                     << "); WriteFailuresKeepTheOldFileAndReportTheFailure injects the failure instead";
    const fs::path system = disk.Where / "system.ini";
    WriteFileText(system, kSystemFile);
    ASSERT_EQ(disk.FillUp(disk.Where / "filler"), ENOSPC);
    const std::vector<std::string> entries = {"filler", "system.ini"};
    TScopedSettingsDir settings(disk.Where);

    EXPECT_FALSE(WriteSettingFloat("system.ini", "scores", "max", 10));
    EXPECT_FALSE(TIniFile(system.string()).WriteString("draw", "particles", "0"));
    EXPECT_EQ(ReadWholeFile(system), kSystemFile);
    EXPECT_EQ(FolderEntries(disk.Where), entries);

    // The start-up must add the physics file's defaults: it ends with the one error line. The log stays off
    // the full disk, whose entries are checked.
    ExpectUnableToWrite(RunChild({BuiltProgram("pinclimb-sim"), "--data", disk.Where.string(), "--log",
                                  (folder.Path / "log.txt").string(), "--json", "-"},
                                 {.Folder = folder.Path}),
                        disk.Where / "physics.ini");
    EXPECT_EQ(ReadWholeFile(system), kSystemFile);
    EXPECT_EQ(FolderEntries(disk.Where), entries);

    // With room again the same write goes through.
    fs::remove(disk.Where / "filler");
    EXPECT_TRUE(WriteSettingFloat("system.ini", "scores", "max", 10));
    EXPECT_NE(ReadWholeFile(system).find("max=10\n"), std::string::npos);
}

// Limits the size of the files this process may write; a write beyond it fails with EFBIG instead of the
// signal that would end the process.
void LimitFileSize(rlim_t bytes)
{
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, bytes};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
        std::_Exit(98);
}

TEST(ReliabilityFiles, WriteFailuresKeepTheOldFileAndReportTheFailure)
{
    TIniTestFolder folder;
    TScopedSettingsDir settings(folder.Path);
    const fs::path system = folder.Path / "system.ini";
    std::string before = kSystemFile;
    before += "\n[notes]\ntext=";
    before.append(4096, 'n').append("\n");
    WriteFileText(system, before);

    // The rewritten file is larger than the limit: the write stops partway through the temporary file.
    EXPECT_EXIT(
        {
            LimitFileSize(1024);
            const bool written = WriteSettingFloat("system.ini", "scores", "max", 10);
            std::exit(written ? 2 : 0);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_TRUE(ReadWholeFile(system) == before);
    EXPECT_EQ(FolderEntries(folder.Path), std::vector<std::string>{"system.ini"});

    // A first start-up writes one key at a time; the first write beyond the limit ends it with the one line,
    // and the file holds the keys written before, whole.
    const fs::path physics = folder.Path / "physics.ini";
    EXPECT_EXIT(
        {
            LimitFileSize(100);
            LoadPhysicsSettings("physics.ini");
            std::exit(0);
        },
        testing::ExitedWithCode(1), "^Unable to write to " + physics.string() + "\n$");
    const std::string written = ReadWholeFile(physics);
    EXPECT_GT(written.size(), 0u);
    EXPECT_LE(written.size(), 100u);
    EXPECT_EQ(std::string(kPhysicsDefaults).substr(0, written.size()), written);
    EXPECT_EQ(written.back(), '\n');
    EXPECT_EQ(FolderEntries(folder.Path), (std::vector<std::string>{"physics.ini", "system.ini"}));
}

TEST(ReliabilityFiles, ProgramsSharingOneLogWriteEveryLineWhole)
{
    // Games and simulators run from one portable folder share its log.txt. Each wrote through its own buffer
    // at its own offset: lines were cut and run together.
    constexpr int kWriters = 4;
    constexpr int kLines = 2000;
    TIniTestFolder folder;
    const std::string log = (folder.Path / "log.txt").string();
    int ready[2], go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    std::vector<pid_t> writers;
    for (int w = 0; w < kWriters; ++w)
    {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
        {
            close(ready[0]);
            close(go[1]);
            LogOpen(log.c_str());
            // All open the log before any writes, then write at once.
            char c = 0;
            if (write(ready[1], "x", 1) != 1 || read(go[0], &c, 1) != 0)
                _exit(3);
            for (int i = 0; i < kLines; ++i)
                LogLine("writer " + std::to_string(w) + " line " + std::to_string(i) + " " +
                        std::string(20 + i * 37 % 400, static_cast<char>('a' + w)));
            LogClose();
            _exit(0);
        }
        writers.push_back(pid);
    }
    close(ready[1]);
    close(go[0]);
    for (int w = 0; w < kWriters; ++w)
    {
        char c = 0;
        ASSERT_EQ(read(ready[0], &c, 1), 1);
    }
    close(go[1]);
    close(ready[0]);
    for (const pid_t pid : writers)
    {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    const std::regex whole(R"(\[ *[0-9]+\.[0-9]{3}\] writer ([0-9]) line ([0-9]+) ([a-z]+))");
    std::set<std::pair<int, int>> seen;
    std::istringstream lines(ReadWholeFile(log));
    int bad = 0;
    for (std::string line; std::getline(lines, line);)
    {
        std::smatch m;
        const bool ok = std::regex_match(line, m, whole);
        const int w = ok ? std::stoi(m[1]) : -1;
        const int i = ok ? std::stoi(m[2]) : -1;
        if (!ok || m[3].str() != std::string(20 + i * 37 % 400, static_cast<char>('a' + w)) ||
            !seen.insert({w, i}).second)
        {
            if (++bad <= 3)
                ADD_FAILURE() << "not a whole line: " << line.substr(0, 200);
        }
    }
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(seen.size(), static_cast<size_t>(kWriters * kLines));
}
} // namespace
