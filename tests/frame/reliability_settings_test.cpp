#include "frame/ini_params.h"
#include "support/file_text.h"
#include "support/ini_test_folder.h"
#include "support/reliability_child.h"
#include "support/run_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

constexpr int kUpdates = 3600;

// Every key, from the game's own list.
using TKey = TSettingKey;

std::string BinaryBytes()
{
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        if (i != '\n')
            bytes += static_cast<char>(255 - i);
    return bytes;
}

const std::string kTenMegabytes(10 * 1024 * 1024, '7');

// The best score is rewritten at each game over that beats it, and this play has game overs.
bool IsBestScore(const TKey &key)
{
    return std::string(key.Key) == "max";
}

// "[section]\nkey=value\n".
std::string SectionWithKey(const TKey &key, const std::string &value)
{
    std::string text = "[";
    text.append(key.Section).append("]\n").append(key.Key).append("=").append(value).append("\n");
    return text;
}

// Both settings files with every key of its file set to the same text, in the order the game writes them.
std::string FileWithEveryKey(const char *file, const std::string &value)
{
    std::string text;
    std::string section;
    for (const TKey &key : SettingKeys)
    {
        if (std::string(key.File) != file)
            continue;
        if (section != key.Section)
        {
            section = key.Section;
            text += "[" + section + "]\n";
        }
        text += std::string(key.Key) + "=" + value + "\n";
    }
    return text;
}

// Events that throw the ball at the hole, the bumpers, the slingshots, the kickers and the upper part in
// turn, and swing the bats between throws, so that every setting takes part in play.
std::string PlayEvents()
{
    const char *const throws[] = {"-20 17 0 0",  "-4 11 0 -10", "-14 -10 -5 -10", "15 8 10 0", "3.5 18 0 -5",
                                  "-17 14 -5 0", "0 -15 0 -20", "10 28 0 30",     "0 50 5 -5", "17 47 0 0"};
    std::ostringstream events;
    int index = 0;
    for (int update = 2; update < kUpdates; update += 150, ++index)
    {
        events << update << " ball " << throws[index % 10] << "\n";
        const std::pair<int, const char *> swings[] = {{20, "right-down"},  {35, "right-up"},
                                                       {60, "left-down"},   {75, "left-up"},
                                                       {100, "right-down"}, {112, "right-up"}};
        for (const auto &[offset, event] : swings)
            if (update + offset <= kUpdates)
                events << update + offset << " " << event << "\n";
    }
    return events.str();
}

// A folder holding the settings folder "data" (handed to pinclimb-sim with --data), the events and the
// outputs; the simulator runs with it as its current folder and writes its log.txt there too.
struct TSimFolder : TIniTestFolder
{
    TSimFolder()
    {
        fs::create_directory(Data());
        WriteFileText(Path / "events.txt", PlayEvents());
    }
    fs::path Data() const
    {
        return Path / "data";
    }
    std::string Log() const
    {
        return ReadWholeFile(Path / "log.txt");
    }
    TChildRun Play(const fs::path &dataDir, bool unprivileged = false) const
    {
        return RunChild({BuiltProgram("pinclimb-sim"), "--data", dataDir.string(), "--log",
                         (Path / "log.txt").string(), "--updates", std::to_string(kUpdates), "--input",
                         (Path / "events.txt").string(), "--trace", (Path / "trace.jsonl").string(), "--json",
                         "-"},
                        {.Folder = Path, .Unprivileged = unprivileged});
    }
};

// The run ended normally after every update, and no update left a NaN (written as null) in the state.
void ExpectCleanRun(const TChildRun &run, const TSimFolder &folder)
{
    ASSERT_FALSE(run.TimedOut) << "hung";
    ASSERT_EQ(run.Signal, 0) << Describe(run);
    ASSERT_EQ(run.ExitStatus, 0) << Describe(run);
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(run.Out.rfind("{\"update\":" + std::to_string(kUpdates) + ",", 0), 0u)
        << run.Out.substr(0, 200);
    EXPECT_EQ(run.Out.find("null"), std::string::npos) << run.Out;
    std::istringstream trace(ReadWholeFile(folder.Path / "trace.jsonl"));
    int lines = 0;
    int firstNull = 0;
    for (std::string line; std::getline(trace, line);)
    {
        ++lines;
        if (firstNull == 0 && line.find("null") != std::string::npos)
            firstNull = lines;
    }
    EXPECT_EQ(lines, kUpdates);
    EXPECT_EQ(firstNull, 0) << "NaN in the state from update " << firstNull;
}

std::vector<std::string> OutOfRangeLines(const std::string &log)
{
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (line.find(" is out of range, using ") != std::string::npos)
            lines.push_back(line.substr(line.find("settings: ")));
    return lines;
}

TEST(ReliabilitySettings, EveryKeySetToTheSameBadValueStartsAndPlays)
{
    struct TCase
    {
        const char *Name;
        std::string Value;
        // Number keys that fall back to their defaults.
        size_t OutOfRange;
    };
    const TCase cases[] = {
        {"garbage", "4kg[]=;#", 0},
        {"empty", "", 0},
        {"nan", "nan", 0},
        {"inf", "inf", 0},
        {"1e308", "1e308", 20},
        {"-1e308", "-1e308", 16},
        {"zero", "0", 2},
        {"negative", "-5", 9},
        {"binary bytes", BinaryBytes(), 0},
        // Each fine alone; together a mass and a restitution this large fill the world with NaN.
        {"1e18", "1e18", 20},
        {"tiny", "1e-40", 5},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        TSimFolder folder;
        const std::string physics = FileWithEveryKey("physics.ini", c.Value);
        const std::string system = FileWithEveryKey("system.ini", c.Value);
        WriteFileText(folder.Data() / "physics.ini", physics);
        WriteFileText(folder.Data() / "system.ini", system);

        ExpectCleanRun(folder.Play(folder.Data()), folder);

        EXPECT_EQ(OutOfRangeLines(folder.Log()).size(), c.OutOfRange) << folder.Log();
        // Every key is present, so nothing is written, and the bad texts stay as they were.
        EXPECT_EQ(ReadWholeFile(folder.Data() / "physics.ini"), physics);
        // The best score, the last key, is rewritten at each game over that beats it.
        const size_t beforeBest = system.find("\nmax=") + 5;
        EXPECT_EQ(ReadWholeFile(folder.Data() / "system.ini").substr(0, beforeBest),
                  system.substr(0, beforeBest));
    }
}

TEST(ReliabilitySettings, EachKeyAloneWithABadNumberStartsAndPlays)
{
    struct TValue
    {
        const char *Text;
        const char *Shown; // as the out-of-range message writes it
    };
    const TValue values[] = {
        {"1e308", "1e+308"}, {"-1e308", "-1e+308"}, {"0", "0"}, {"-5", "-5"}, {"1e-40", "1e-40"}};
    // The values shown to crash the game, trip a Box2D assertion, hang it or fill the world with NaN.
    const std::set<std::string> refused = {
        "world/gravity_x=1e308",
        "world/gravity_x=-1e308",
        "world/gravity_y=1e308",
        "world/gravity_y=-1e308",
        "ball/mass=1e308",
        "ball/mass=1e-40",
        "ball/inertia=1e-40",
        "ball/linear_damping=1e308",
        "ball/linear_damping=-1e308",
        "ball/linear_damping=-5",
        "ball/angular_damping=1e308",
        "ball/angular_damping=-1e308",
        "ball/angular_damping=-5",
        "ball/shpere_density=1e308",
        "ball/shpere_density=-1e308",
        "ball/shpere_density=1e-40",
        "ball/shpere_friction=1e308",
        "ball/shpere_friction=-1e308",
        "ball/shpere_friction=-5",
        "ball/shpere_restitution=1e308",
        "flipper/motor_speed_koef=1e308",
        "flipper/motor_speed_koef=-1e308",
        "flipper/restitution=1e308",
        "map/walls_friction=1e308",
        "map/walls_friction=-1e308",
        "map/walls_friction=-5",
        "map/walls_restitution=1e308",
        "map/cylinders_restitution=1e308",
        "map/cylinders_restitution=-1e308",
        "map/huini_restitution=1e308",
        "map/huini_restitution=-1e308",
        "map/holes_kickforce=1e308",
        "map/holes_kickforce=-1e308",
        "sound/volume=1e308",
        "sound/volume=-1e308",
        "sound/volume=-5",
        "game/nudge_strength=1e308",
        "game/nudge_strength=-1e308",
        "game/nudge_strength=-5",
        "game/nudge_interval=1e308",
        "game/nudge_interval=-1e308",
        "game/nudge_interval=-5",
        // Nudges this close together could hold a ball up against gravity.
        "game/nudge_interval=0",
        "game/nudge_interval=1e-40",
        "game/tilt_window=1e308",
        "game/tilt_window=-1e308",
        "game/tilt_window=-5",
        "game/tilt_nudges=1e308",
        "game/tilt_nudges=-1e308",
        "game/tilt_nudges=0",
        "game/tilt_nudges=-5",
        "game/tilt_nudges=1e-40",
    };
    for (const TKey &key : SettingKeys)
        for (const TValue &value : values)
        {
            const std::string line = std::string(key.Key) + "=" + value.Text;
            const std::string name = std::string(key.Section) + "/" + line;
            SCOPED_TRACE(name);
            TSimFolder folder;
            const std::string before = SectionWithKey(key, value.Text);
            WriteFileText(folder.Data() / key.File, before);

            ExpectCleanRun(folder.Play(folder.Data()), folder);

            std::vector<std::string> expected;
            if (refused.count(name) > 0)
                expected.push_back("settings: " + std::string(key.Section) + "/" + key.Key + " = " +
                                   value.Shown + " is out of range, using " + SettingDefaultText(key));
            EXPECT_EQ(OutOfRangeLines(folder.Log()), expected);
            // The missing keys were added after the bad line, which stays as it was.
            if (!IsBestScore(key))
            {
                EXPECT_EQ(ReadWholeFile(folder.Data() / key.File).substr(0, before.size()), before);
            }
        }
}

TEST(ReliabilitySettings, ATenMegabyteValueInOneKeyIsIgnoredAndInEveryKeyTheFileIsLeftAlone)
{
    for (const TKey &key : SettingKeys)
    {
        SCOPED_TRACE(std::string(key.Section) + "/" + key.Key);
        TSimFolder folder;
        const std::string before =
            "[" + std::string(key.Section) + "]\n" + key.Key + "=" + kTenMegabytes + "\n";
        WriteFileText(folder.Data() / key.File, before);

        ExpectCleanRun(folder.Play(folder.Data()), folder);

        if (!IsBestScore(key))
        {
            EXPECT_TRUE(ReadWholeFile(folder.Data() / key.File).substr(0, before.size()) == before);
        }
    }

    // Sixteen such lines make a file larger than any settings file may be: it is neither read nor rewritten,
    // so its missing defaults cannot be written and the start-up ends with the one error line.
    TSimFolder folder;
    const std::string physics = FileWithEveryKey("physics.ini", kTenMegabytes);
    WriteFileText(folder.Data() / "physics.ini", physics);
    const TChildRun run = folder.Play(folder.Data());
    ASSERT_FALSE(run.TimedOut);
    EXPECT_EQ(run.ExitStatus, 1) << Describe(run);
    EXPECT_EQ(run.Err, "Unable to write to " + (folder.Data() / "physics.ini").string() + "\n");
    EXPECT_TRUE(ReadWholeFile(folder.Data() / "physics.ini") == physics);
    EXPECT_EQ(FolderEntries(folder.Data()), std::vector<std::string>{"physics.ini"});
}

TEST(ReliabilitySettings, SettingsWithAByteOrderMarkKeepTheirFirstSection)
{
    // As a Windows editor saves them: a UTF-8 byte-order mark, CR LF line ends, every key present.
    TSimFolder folder;
    const std::string system =
        "\xEF\xBB\xBF[debug_mode]\r\ndebug_draw=0\r\ndebug_log=0\r\n\r\n[draw]\r\n"
        "particles=1\r\n\r\n[window]\r\nfullscreen=0\r\n\r\n[sound]\r\nenabled=1\r\nvolume=80\r\n"
        "\r\n[game]\r\ntable=classic\r\nnudge=1\r\nnudge_strength=12\r\nnudge_interval=0.25\r\n"
        "tilt_window=3\r\ntilt_nudges=3\r\n\r\n[keys]\r\nleft=Left, Left Shift\r\n"
        "right=Right, Right Shift\r\nrestart=R\r\npause=P\r\nmute=M\r\nfullscreen=F11\r\n"
        "screenshot=PrintScreen\r\nphysics_view=F3\r\nquit=Escape\r\nnudge_left=Z\r\n"
        "nudge_right=Slash\r\nnudge_up=Space\r\nedit=E\r\n"
        "\r\n[scores]\r\nmax=5\r\n";
    WriteFileText(folder.Data() / "system.ini", system);

    ExpectCleanRun(folder.Play(folder.Data()), folder);

    // Nothing was missing, so nothing was added: the first section was read through the mark. Only the best
    // score may have changed.
    const std::string after = ReadWholeFile(folder.Data() / "system.ini");
    const size_t scores = system.find("[scores]");
    EXPECT_TRUE(after.substr(0, scores + 10) == system.substr(0, scores + 10)) << after;
    EXPECT_EQ(after.find("[debug_mode]", 4), std::string::npos) << after;
    EXPECT_EQ(after.find("\n", scores + 10), after.size() - 1) << after;
}

TEST(ReliabilitySettings, AFolderInPlaceOfASettingsFileEndsTheStartUpWithOneLine)
{
    for (const char *file : {"physics.ini", "system.ini"})
    {
        SCOPED_TRACE(file);
        TSimFolder folder;
        fs::create_directory(folder.Data() / file);
        ExpectUnableToWrite(folder.Play(folder.Data()), folder.Data() / file);
        EXPECT_TRUE(fs::is_directory(folder.Data() / file));
    }
}

TEST(ReliabilitySettings, SettingsThatCannotBeWrittenEndTheStartUpWithOneLine)
{
    const std::string physicsDefaults = FileWithEveryKey("physics.ini", "1");
    const std::string systemDefaults = FileWithEveryKey("system.ini", "1");
    struct TCase
    {
        const char *Name;
        void (*Prepare)(const fs::path &data, const std::string &physics, const std::string &system);
        const char *Failing; // the file named by the error, nullptr when the start-up must succeed
        bool Unprivileged;
    };
    const TCase cases[] = {
        {"missing data folder",
         [](const fs::path &data, const std::string &, const std::string &) { fs::remove(data); },
         "physics.ini", false},
        {"read-only empty data folder",
         [](const fs::path &data, const std::string &, const std::string &) {
             fs::permissions(data, fs::perms(0555));
         },
         "physics.ini", true},
        {"read-only physics file that lacks keys",
         [](const fs::path &data, const std::string &, const std::string &) {
             WriteFileText(data / "physics.ini", "[world]\ngravity_x=1\n");
             fs::permissions(data / "physics.ini", fs::perms(0444));
             fs::permissions(data, fs::perms(0777));
         },
         "physics.ini", true},
        {"read-only system file that lacks a key",
         [](const fs::path &data, const std::string &physics, const std::string &) {
             WriteFileText(data / "physics.ini", physics);
             WriteFileText(data / "system.ini", "[scores]\nmax=7\n");
             fs::permissions(data / "system.ini", fs::perms(0444));
             fs::permissions(data, fs::perms(0777));
         },
         "system.ini", true},
        {"complete read-only files in a read-only folder need no write",
         [](const fs::path &data, const std::string &physics, const std::string &system) {
             WriteFileText(data / "physics.ini", physics);
             WriteFileText(data / "system.ini", system);
             fs::permissions(data / "physics.ini", fs::perms(0444));
             fs::permissions(data / "system.ini", fs::perms(0444));
             fs::permissions(data, fs::perms(0555));
         },
         nullptr, true},
    };
    const bool canDropRoot = CanDropRootPrivileges();
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        if (c.Unprivileged && !canDropRoot)
        {
            std::printf("skipped \"%s\": running as root without the right to switch to \"nobody\"\n",
                        c.Name);
            continue;
        }
        TSimFolder folder;
        // The unprivileged simulator writes its log and trace beside the data folder.
        fs::permissions(folder.Path, fs::perms(0777));
        c.Prepare(folder.Data(), physicsDefaults, systemDefaults);
        const std::string physicsBefore = ReadWholeFile(folder.Data() / "physics.ini");
        const std::string systemBefore = ReadWholeFile(folder.Data() / "system.ini");

        const TChildRun run = folder.Play(folder.Data(), c.Unprivileged);

        if (c.Failing == nullptr)
            ExpectCleanRun(run, folder);
        else
            ExpectUnableToWrite(run, folder.Data() / c.Failing);
        EXPECT_EQ(ReadWholeFile(folder.Data() / "physics.ini"), physicsBefore);
        EXPECT_EQ(ReadWholeFile(folder.Data() / "system.ini"), systemBefore);
        if (fs::exists(folder.Data()))
        {
            EXPECT_LE(EntriesBesidesTheLock(folder.Data()).size(), 2u);
        }
    }
}

TEST(ReliabilitySettings, TheGameWithoutItsDataFolderEndsWithOneLine)
{
    TIniTestFolder folder;
    fs::copy_file(BuiltProgram("pinclimb"), folder.Path / "pinclimb");
    const fs::path game = fs::canonical(folder.Path / "pinclimb");

    const TChildRun run =
        RunChild({game.string()}, {.Folder = folder.Path, .Env = {"SDL_VIDEODRIVER=offscreen"}});

    ExpectUnableToWrite(run, game.parent_path() / "data" / "physics.ini");
    EXPECT_FALSE(fs::exists(folder.Path / "data"));
}
} // namespace
