/*
 * Checks how the physics and system settings are loaded from ini files into the global
 * PhysicsParams and SystemParams, and how single settings are written back. A test makes a
 * TSettingsFolder, which points SettingsDir at a fresh folder, puts a file there if it needs one,
 * loads it by a relative path and compares both the globals and the file's bytes. Loading also
 * writes: missing keys are added with their defaults, while a present but bad value gives the
 * default in memory and keeps its text on disk. The remaining tests cover the number formats, the
 * decimal separator taken from the environment, and failures to write.
 */
#include "frame/ini_params.h"
#include "support/file_text.h"
#include "support/ini_test_folder.h"
#include "support/replace_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <locale.h>
#include <optional>
#include <string>
#include <vector>

namespace
{
// The exact file a first run must write, so key order, blank lines and number format all count.
// Tests that need one different value replace a single line of it.
const char *const kPhysicsDefaults = "[world]\n"
                                     "gravity_x=0\n"
                                     "gravity_y=-18.8\n"
                                     "\n"
                                     "[ball]\n"
                                     "mass=4\n"
                                     "inertia=1.5\n"
                                     "linear_damping=0.2\n"
                                     "angular_damping=0\n"
                                     "shpere_density=1\n"
                                     "shpere_friction=0.3\n"
                                     "shpere_restitution=0.5\n"
                                     "\n"
                                     "[flipper]\n"
                                     "motor_speed_koef=12\n"
                                     "restitution=2\n"
                                     "\n"
                                     "[map]\n"
                                     "walls_friction=0.3\n"
                                     "walls_restitution=0\n"
                                     "cylinders_restitution=300\n"
                                     "huini_restitution=300\n"
                                     "holes_kickforce=300\n";

// Everything after the world section of kPhysicsDefaults.
std::string PhysicsAfterWorld()
{
    const std::string all = kPhysicsDefaults;
    // The search text starts with a line break, so the result keeps the blank line before [ball]
    // and can be appended straight to a finished world section.
    return all.substr(all.find("\n[ball]"));
}

// As with the physics text, this is the exact result of a first run. The tests on single keys
// start from it because a file with every key present gets nothing appended and must stay the same
// byte for byte.
const char *const kSystemDefaults = "[debug_mode]\n"
                                    "debug_draw=1\n"
                                    "debug_log=0\n"
                                    "\n"
                                    "[draw]\n"
                                    "particles=1\n"
                                    "\n"
                                    "[scores]\n"
                                    "max=0\n"
                                    "\n"
                                    "[window]\n"
                                    "fullscreen=0\n"
                                    "\n"
                                    "[sound]\n"
                                    "enabled=1\n"
                                    "volume=80\n"
                                    "\n"
                                    "[game]\n"
                                    "table=classic\n"
                                    "nudge=1\n"
                                    "nudge_strength=12\n"
                                    "nudge_interval=0.25\n"
                                    "tilt_window=3\n"
                                    "tilt_nudges=3\n"
                                    "\n"
                                    "[keys]\n"
                                    "left=Left, Left Shift\n"
                                    "right=Right, Right Shift\n"
                                    "restart=R\n"
                                    "pause=P\n"
                                    "mute=M\n"
                                    "fullscreen=F11\n"
                                    "screenshot=PrintScreen\n"
                                    "physics_view=F3\n"
                                    "quit=Escape\n"
                                    "nudge_left=Z\n"
                                    "nudge_right=Slash\n"
                                    "nudge_up=Space\n"
                                    "edit=E\n";

// Puts a CR before each LF. The text must not contain CR LF already, or the CR would be doubled.
std::string WithCrLf(const std::string &text)
{
    std::string result;
    for (const char c : text)
        result += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return result;
}

// A fresh folder with an empty data folder, used as SettingsDir; the settings start at their defaults.
struct TSettingsFolder : TIniTestFolder
{
    TSettingsFolder()
    {
        // The loader does not create this folder: without it a first run ends the program, as the
        // missing data folder case shows.
        std::filesystem::create_directory(Data());
        SettingsDir = Dir();
        // Both structures are global, so values loaded by an earlier test or table row would
        // otherwise still be there.
        PhysicsParams = {};
        SystemParams = {};
    }
    ~TSettingsFolder()
    {
        // An empty SettingsDir means the executable's folder, so later tests do not go on using
        // this one.
        SettingsDir.clear();
    }
    std::filesystem::path Data() const
    {
        return Path / "data";
    }
    std::string Physics() const
    {
        return (Data() / "physics.ini").string();
    }
    std::string System() const
    {
        return (Data() / "system.ini").string();
    }
};

// Sets an environment variable for the lifetime of the object.
class TScopedEnv
{
  public:
    // Only the pointer to the name is kept, so the name must outlive the object, as a string
    // literal does.
    TScopedEnv(const char *name, const char *value) : Name(name)
    {
        if (const char *old = std::getenv(name))
            Old = old;
        setenv(name, value, 1);
    }
    ~TScopedEnv()
    {
        if (Old)
            setenv(Name, Old->c_str(), 1);
        else
            unsetenv(Name);
    }

  private:
    const char *Name;
    // Empty when the variable was not set at all. That differs from being set to an empty string,
    // and the destructor restores the two differently.
    std::optional<std::string> Old;
};

TEST(IniParamsTest, FormatsFloats)
{
    // Values are written with up to 15 significant digits and no trailing zeros: 0.1 + 0.2 is
    // slightly more than 0.3 in binary but comes out as 0.3, and a third gets fifteen threes.
    // Negative zero loses its sign, and large whole numbers are written without an exponent.
    const struct
    {
        double Value;
        char Separator;
        const char *Text;
    } cases[] = {
        {0, '.', "0"},
        {-0.0, '.', "0"},
        {-18.8, '.', "-18.8"},
        {0.2, '.', "0.2"},
        {1.5, '.', "1.5"},
        {300, '.', "300"},
        {1234567, '.', "1234567"},
        {2147483647, '.', "2147483647"},
        {0.1 + 0.2, '.', "0.3"},
        {1.0 / 3, '.', "0.333333333333333"},
        {-18.8, ',', "-18,8"},
        {300, ',', "300"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(FormatSettingFloat(c.Value, c.Separator), c.Text);
    }
}

TEST(IniParamsTest, ParsesFloatsOfThePlainDecimalFormOnly)
{
    // The accepted form is narrower than that of strtod, which also takes nan, inf and
    // hexadecimal. A number too small for a double counts as 0, as with 1e-400, but one too large,
    // such as 1e400, is refused. Only the given separator is accepted, so -9.8 fails when it is a
    // comma.
    const struct
    {
        const char *Text;
        char Separator;
        bool Parses;
        double Value;
    } cases[] = {
        {"-18.8", '.', true, -18.8}, {"  +1.5\t", '.', true, 1.5}, {".5", '.', true, 0.5},
        {"5.", '.', true, 5},        {"-2.5e+2", '.', true, -250}, {"1E-3", '.', true, 0.001},
        {"1e-400", '.', true, 0},    {"-9,8", ',', true, -9.8},    {"-9.8", ',', false, 0},
        {"1,5", '.', false, 0},      {"", '.', false, 0},          {"   ", '.', false, 0},
        {".", '.', false, 0},        {"-", '.', false, 0},         {"e3", '.', false, 0},
        {"1e", '.', false, 0},       {"1e+", '.', false, 0},       {"nan", '.', false, 0},
        {"inf", '.', false, 0},      {"-Infinity", '.', false, 0}, {"0x1p3", '.', false, 0},
        {"0x10", '.', false, 0},     {"1e400", '.', false, 0},     {"-1e400", '.', false, 0},
        {"4kg", '.', false, 0},      {"1 2", '.', false, 0},       {"1..2", '.', false, 0},
        {"--1", '.', false, 0},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.Text);
        // A value that none of the rows parse to, so that a failed parse which still writes to its
        // output is noticed.
        double value = 12345;
        EXPECT_EQ(ParseSettingFloat(c.Text, c.Separator, value), c.Parses);
        EXPECT_EQ(value, c.Parses ? c.Value : 12345);
    }
}

TEST(IniParamsTest, ParsesBooleansAsIntegers)
{
    // Any integer other than zero is true, and hexadecimal may start with 0x or $. The limits
    // differ by form: decimal numbers must fit a signed 32-bit integer, so 2147483648 fails, while
    // hexadecimal may use all 32 bits, up to 0xFFFFFFFF.
    const struct
    {
        const char *Text;
        bool Parses;
        bool Value;
    } cases[] = {
        {"1", true, true},
        {"0", true, false},
        {"2", true, true},
        {"-1", true, true},
        {" 7 ", true, true},
        {"0x10", true, true},
        {"0X0", true, false},
        {"$0", true, false},
        {"$fF", true, true},
        {"-0", true, false},
        {"0xFFFFFFFF", true, true},
        {"-2147483648", true, true},
        {"yes", false, false},
        {"", false, false},
        {"0x", false, false},
        {"$", false, false},
        {"1.0", false, false},
        {"0x1g", false, false},
        {"2147483648", false, false},
        {"0x100000000", false, false},
        {"1 0", false, false},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.Text);
        // Both starting values are needed: with false alone, a failed parse that resets the value
        // to false would go unnoticed.
        for (const bool initial : {false, true})
        {
            bool value = initial;
            EXPECT_EQ(ParseSettingBool(c.Text, value), c.Parses);
            EXPECT_EQ(value, c.Parses ? c.Value : initial);
        }
    }
}

TEST(IniParamsTest, FirstRunWritesEveryKeyInOrder)
{
    TSettingsFolder folder;
    // Changed before loading to show that the defaults do not come from the current values: the
    // file must get mass=4 and the variable must return to 4, not stay at 99.
    PhysicsParams.ball.mass = 99;
    SystemParams.draw.particles = false;
    LoadPhysicsSettings("data/physics.ini");
    LoadSystemSettings("data/system.ini");

    EXPECT_EQ(ReadWholeFile(folder.Physics()), kPhysicsDefaults);
    EXPECT_EQ(ReadWholeFile(folder.System()), kSystemDefaults);
    // Loading the system settings leaves a lock file beside system.ini; loading the physics
    // settings leaves none.
    EXPECT_EQ(FolderEntries(folder.Data()),
              (std::vector<std::string>{"physics.ini", "system.ini", "system.ini.lock"}));
    EXPECT_EQ(PhysicsParams.world.gravity_y, -18.8);
    EXPECT_EQ(PhysicsParams.ball.mass, 4);
    EXPECT_EQ(PhysicsParams.map.holes_kickforce, 300);
    EXPECT_TRUE(SystemParams.debug_mode.debug_draw);
    EXPECT_FALSE(SystemParams.debug_mode.debug_log);
    EXPECT_TRUE(SystemParams.draw.particles);
    EXPECT_EQ(SystemParams.scores.max, 0);

    // A second run finds every key and writes nothing.
    const auto written = std::filesystem::last_write_time(folder.Physics());
    LoadPhysicsSettings("data/physics.ini");
    EXPECT_EQ(std::filesystem::last_write_time(folder.Physics()), written);
}

TEST(IniParamsTest, MissingKeysAreAppendedToTheirSections)
{
    struct TCase
    {
        const char *Name;
        std::string Before;
        std::string After;
        double GravityX;
        double GravityY;
    };
    // Present keys keep their place, so gravity_x comes after gravity_y here although a first run
    // writes it before. In the second row both names are found despite their case and blanks, so
    // nothing is added to [WORLD] and only the other sections follow.
    const TCase cases[] = {
        {"only gravity_y", "[world]\ngravity_y=-9.8\n",
         "[world]\ngravity_y=-9.8\ngravity_x=0\n" + PhysicsAfterWorld(), 0, -9.8},
        {"names in other cases, blanks around them", "[WORLD]\n GRAVITY_X = 1.5\nGravity_Y\t=-9.8 \n",
         "[WORLD]\n GRAVITY_X = 1.5\nGravity_Y\t=-9.8 \n" + PhysicsAfterWorld(), 1.5, -9.8},
        {"CR LF line ends", "[world]\r\ngravity_y=-9.8\r\n",
         WithCrLf("[world]\ngravity_y=-9.8\ngravity_x=0\n" + PhysicsAfterWorld()), 0, -9.8},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        TSettingsFolder folder;
        WriteFileText(folder.Physics(), c.Before);
        LoadPhysicsSettings("data/physics.ini");
        EXPECT_EQ(ReadWholeFile(folder.Physics()), c.After);
        EXPECT_EQ(PhysicsParams.world.gravity_x, c.GravityX);
        EXPECT_EQ(PhysicsParams.world.gravity_y, c.GravityY);
        EXPECT_EQ(static_cast<float>(PhysicsParams.world.gravity_y), -9.8f);
    }
}

TEST(IniParamsTest, UnparsableFloatKeepsTheDefaultAndTheText)
{
    // The default is 4, so a row expecting 4 was refused and the other two were parsed. The -1 row
    // shows that mass has no lower limit at zero.
    const struct
    {
        const char *Text;
        double Mass;
    } cases[] = {
        {"heavy", 4}, {"", 4},    {"nan", 4},   {"inf", 4}, {"0x1p3", 4},
        {"1e400", 4}, {"4kg", 4}, {"1.5.2", 4}, {"-1", -1}, {" 2.5e1 ", 25},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.Text);
        TSettingsFolder folder;
        const std::string before =
            Replace(kPhysicsDefaults, "mass=4\n", std::string("mass=") + c.Text + "\n");
        WriteFileText(folder.Physics(), before);
        LoadPhysicsSettings("data/physics.ini");
        EXPECT_EQ(PhysicsParams.ball.mass, c.Mass);
        // The key after the bad one is still read, so one bad value does not stop the load.
        EXPECT_EQ(PhysicsParams.ball.inertia, 1.5);
        EXPECT_EQ(ReadWholeFile(folder.Physics()), before);
    }
}

TEST(IniParamsTest, BooleanFormsAndUnparsableBoolean)
{
    // The default is true, so "yes" and the empty text give true by fallback and not by parsing.
    const struct
    {
        const char *Text;
        bool DebugDraw;
    } cases[] = {
        {"2", true}, {"yes", true}, {"0x10", true}, {"$0", false}, {"0", false}, {"", true}, {"-1", true},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.Text);
        TSettingsFolder folder;
        const std::string before =
            Replace(kSystemDefaults, "debug_draw=1\n", std::string("debug_draw=") + c.Text + "\n");
        WriteFileText(folder.System(), before);
        LoadSystemSettings("data/system.ini");
        EXPECT_EQ(SystemParams.debug_mode.debug_draw, c.DebugDraw);
        EXPECT_EQ(ReadWholeFile(folder.System()), before);
    }
}

TEST(IniParamsTest, SoundSettingsOutOfRangeOrUnparsableFallBackToTheirDefaults)
{
    // The volume must lie from 0 to 100, both ends included, and may have a fraction. An
    // out-of-range volume is not clamped: 101 gives the default 80, not 100. The text -0 passes as
    // negative zero, which compares equal to 0.
    const struct
    {
        const char *Enabled;
        const char *Volume;
        bool ExpectedEnabled;
        double ExpectedVolume;
    } cases[] = {
        {"0", "0", false, 0},      {"1", "100", true, 100},  {"0", "55.5", false, 55.5},
        {"yes", "loud", true, 80}, {"", "", true, 80},       {"1", "101", true, 80},
        {"1", "-1", true, 80},     {"1", "nan", true, 80},   {"1", "1e400", true, 80},
        {"1", "-0", true, 0},      {"0x0", " 7 ", false, 7},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(std::string("enabled=") + c.Enabled + " volume=" + c.Volume);
        TSettingsFolder folder;
        const std::string before =
            Replace(Replace(kSystemDefaults, "enabled=1\n", std::string("enabled=") + c.Enabled + "\n"),
                    "volume=80\n", std::string("volume=") + c.Volume + "\n");
        WriteFileText(folder.System(), before);
        LoadSystemSettings("data/system.ini");
        EXPECT_EQ(SystemParams.sound.enabled, c.ExpectedEnabled);
        EXPECT_EQ(SystemParams.sound.volume, c.ExpectedVolume);
        // A bad value is not overwritten: the user's text stays for them to correct.
        EXPECT_EQ(ReadWholeFile(folder.System()), before);
    }
}

// [window] fullscreen is a switch of its own: 0 or 1 only; anything else keeps the default (off), unchanged.
TEST(IniParamsTest, FullscreenIsExactlyZeroOrOne)
{
    const struct
    {
        const char *Text;
        bool Fullscreen;
    } cases[] = {
        {"1", true},    {" 1 ", true}, {"0", false}, {"2", false},   {"-1", false},
        {"0x1", false}, {"01", false}, {"", false},  {"yes", false}, {"1.0", false},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.Text);
        TSettingsFolder folder;
        // The line break belongs to the search text and its value to the match: [keys] has a
        // fullscreen key too, but with F11, so only the [window] line fits.
        const std::string before =
            Replace(kSystemDefaults, "fullscreen=0\n", std::string("fullscreen=") + c.Text + "\n");
        WriteFileText(folder.System(), before);
        LoadSystemSettings("data/system.ini");
        EXPECT_EQ(SystemParams.window.fullscreen, c.Fullscreen);
        EXPECT_EQ(ReadWholeFile(folder.System()), before);
    }
}

TEST(IniParamsTest, TableNameIsAPlainWordOrTheDefault)
{
    // Blanks around the name are dropped, and hyphen, underscore and digits are allowed inside it.
    // Dots and slashes are refused, so the setting cannot name a path such as ../x. The last two
    // rows differ by one letter and mark the longest name accepted.
    const struct
    {
        const char *Text;
        const char *Table;
    } cases[] = {
        {"classic", "classic"},
        {" my-table_2 ", "my-table_2"},
        {"", "classic"},
        {"Classic", "classic"},
        {"../x", "classic"},
        {"a b", "classic"},
        {"x.toml", "classic"},
        {"\xC3\xA9t\xC3\xA9", "classic"},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "classic"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.Text);
        TSettingsFolder folder;
        const std::string before =
            Replace(kSystemDefaults, "table=classic\n", std::string("table=") + c.Text + "\n");
        WriteFileText(folder.System(), before);
        LoadSystemSettings("data/system.ini");
        EXPECT_EQ(SystemParams.game.table, c.Table);
        EXPECT_EQ(ReadWholeFile(folder.System()), before);
    }

    // A change is written like the other keys, into its own section.
    TSettingsFolder folder;
    // No system.ini exists yet, so this creates one with the table key alone. The load then adds
    // the other keys and must leave "wide" in place.
    ASSERT_TRUE(WriteSettingText("data/system.ini", "game", "table", "wide"));
    LoadSystemSettings("data/system.ini");
    EXPECT_EQ(SystemParams.game.table, "wide");
}

TEST(IniParamsTest, CommaLocaleWritesAndReadsWithAComma)
{
    // Made only to find out whether the locale is installed, and freed at once.
    const locale_t german = newlocale(LC_NUMERIC_MASK, "de_DE.UTF-8", static_cast<locale_t>(0));
    if (german == static_cast<locale_t>(0))
        GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed (scripts/install-deps.sh generates it)";
    freelocale(german);
    // LC_ALL takes precedence over LC_NUMERIC and LANG, so the result does not depend on how the
    // machine is set up. It stays set for both blocks below.
    TScopedEnv locale("LC_ALL", "de_DE.UTF-8");
    ASSERT_EQ(LocaleDecimalSeparator(), ',');
    {
        SCOPED_TRACE("first run");
        TSettingsFolder folder;
        LoadPhysicsSettings("data/physics.ini");
        std::string expected = kPhysicsDefaults;
        // Points occur in the physics defaults only inside numbers, so replacing every one of them
        // is right.
        for (char &c : expected)
            if (c == '.')
                c = ',';
        EXPECT_EQ(ReadWholeFile(folder.Physics()), expected);
        EXPECT_EQ(PhysicsParams.world.gravity_y, -18.8);
    }
    {
        SCOPED_TRACE("a value with a point does not parse");
        TSettingsFolder folder;
        const std::string before = "[world]\ngravity_y=-9.8\ngravity_x=0,5\n";
        WriteFileText(folder.Physics(), before);
        LoadPhysicsSettings("data/physics.ini");
        EXPECT_EQ(PhysicsParams.world.gravity_y, -18.8);
        EXPECT_EQ(PhysicsParams.world.gravity_x, 0.5);
        // Only the start is compared, because the missing sections are appended after it. The
        // refused -9.8 must still stand there as it was written.
        EXPECT_EQ(ReadWholeFile(folder.Physics()).substr(0, before.size()), before);
    }
    // The separator comes from the environment alone: the process's C locale is untouched.
    EXPECT_EQ(*localeconv()->decimal_point, '.');
}

TEST(IniParamsTest, WriteSettingFloatWritesTheBestScore)
{
    TSettingsFolder folder;
    // The file does not exist yet and is created with this one key; the other sections appear only
    // when the settings are loaded.
    ASSERT_TRUE(WriteSettingFloat("data/system.ini", "scores", "max", 1234));
    EXPECT_EQ(ReadWholeFile(folder.System()), "[scores]\nmax=1234\n");

    LoadSystemSettings("data/system.ini");
    EXPECT_EQ(SystemParams.scores.max, 1234);
    // The largest signed 32-bit integer must be written with all its digits, without rounding or
    // an exponent.
    ASSERT_TRUE(WriteSettingFloat("data/system.ini", "scores", "max", 2147483647));
    // [scores] was in the file first and stays there, and the missing sections follow in their
    // default order. The strstr call takes the rest of the defaults from the nudge key to the end.
    EXPECT_EQ(ReadWholeFile(folder.System()),
              "[scores]\nmax=2147483647\n\n[debug_mode]\ndebug_draw=1\ndebug_log=0\n\n[draw]\nparticles=1\n\n"
              "[window]\nfullscreen=0\n\n[sound]\nenabled=1\nvolume=80\n\n[game]\ntable=classic\n" +
                  std::string(std::strstr(kSystemDefaults, "nudge=1\n")));
    EXPECT_EQ(FolderEntries(folder.Data()), (std::vector<std::string>{"system.ini", "system.ini.lock"}));
}

TEST(IniParamsTest, WriteSettingFloatReportsFailureAndKeepsTheOldFile)
{
    TSettingsFolder folder;
    std::filesystem::create_directory(folder.System());
    EXPECT_FALSE(WriteSettingFloat("data/system.ini", "scores", "max", 10));
    EXPECT_TRUE(std::filesystem::is_directory(folder.System()));
    // No lock file may be left either when the write fails.
    EXPECT_EQ(FolderEntries(folder.Data()), std::vector<std::string>{"system.ini"});

    if (!CanDropRootPrivileges())
        GTEST_SKIP() << "running as root without the right to switch to an unprivileged user";
    // The folder standing in the file's place has to go before a real file can be written under
    // the same name.
    std::filesystem::remove(folder.System());
    WriteFileText(folder.System(), kSystemDefaults);
    // The folder is writable for everyone, so only the file's own mode stands in the way;
    // replacing it by rename() would otherwise work.
    std::filesystem::permissions(folder.System(), std::filesystem::perms(0444));
    std::filesystem::permissions(folder.Data(), std::filesystem::perms(0777));
    // Rights are dropped in the child process only. Its exit code is 2 if the write went through,
    // which fails the test.
    EXPECT_EXIT(
        {
            DropRootPrivileges();
            std::exit(WriteSettingFloat("data/system.ini", "scores", "max", 10) ? 2 : 0);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadWholeFile(folder.System()), kSystemDefaults);
    EXPECT_EQ(FolderEntries(folder.Data()), std::vector<std::string>{"system.ini"});
}

TEST(IniParamsTest, DefaultThatCannotBeWrittenEndsTheStartUp)
{
    struct TCase
    {
        const char *Name;
        const char *FileName;
        void (*Prepare)(const TSettingsFolder &folder);
        // Set for the rows that depend on permission bits, which do not hold back root.
        bool Unprivileged;
    };
    const TCase cases[] = {
        {"missing data folder", "data/physics.ini",
         [](const TSettingsFolder &folder) { std::filesystem::remove(folder.Data()); }, false},
        {"folder in place of the file", "data/system.ini",
         [](const TSettingsFolder &folder) { std::filesystem::create_directory(folder.System()); }, false},
        {"read-only file", "data/physics.ini",
         [](const TSettingsFolder &folder) {
             // gravity_y is missing, so the loader has to write to the file and meets its
             // read-only mode. With all keys present it would have nothing to write.
             WriteFileText(folder.Physics(), "[world]\ngravity_x=1\n");
             std::filesystem::permissions(folder.Physics(), std::filesystem::perms(0444));
             std::filesystem::permissions(folder.Data(), std::filesystem::perms(0777));
         },
         true},
        {"read-only data folder", "data/system.ini",
         [](const TSettingsFolder &folder) {
             std::filesystem::permissions(folder.Data(), std::filesystem::perms(0555));
         },
         true},
    };
    // Asked once, and used to skip single rows: the first two need no change of user and run even
    // where it is not possible.
    const bool canDropRoot = CanDropRootPrivileges();
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        if (c.Unprivileged && !canDropRoot)
        {
            std::printf("skipped \"%s\": running as root without the right to switch users\n", c.Name);
            continue;
        }
        TSettingsFolder folder;
        c.Prepare(folder);
        const std::string before = ReadWholeFile(folder.Physics());
        const bool physics = std::string(c.FileName) == "data/physics.ini";
        // The block has no exit call of its own, so the load itself must end the process with code
        // 1 and name the full path on stderr. A load that returns fails the check.
        EXPECT_EXIT(
            {
                if (c.Unprivileged)
                    DropRootPrivileges();
                if (physics)
                    LoadPhysicsSettings(c.FileName);
                else
                    LoadSystemSettings(c.FileName);
            },
            testing::ExitedWithCode(1), "Unable to write to " + folder.Dir() + c.FileName);
        EXPECT_EQ(ReadWholeFile(folder.Physics()), before);
        // In the first row the data folder has been removed, so there is nothing to list.
        if (std::filesystem::exists(folder.Data()))
        {
            const auto entries = EntriesBesidesTheLock(folder.Data());
            // The one entry allowed is the file or folder that was prepared; a second would be a
            // leftover temporary file. The lock file is left out of the count.
            EXPECT_LE(entries.size(), 1u);
        }
    }
}

TEST(IniParamsTest, SettingsPathIsBesideTheExecutable)
{
    // With SettingsDir empty, paths are resolved from the executable's folder.
    SettingsDir.clear();
    // On Linux this link leads to the running program, which gives the folder without using the
    // functions under test.
    const std::string exeDir = std::filesystem::canonical("/proc/self/exe").parent_path().string() + "/";
    EXPECT_EQ(ExecutableDir(), exeDir);
    const auto oldCwd = std::filesystem::current_path();
    // Moving to the root folder shows that the result does not depend on the working directory.
    // The old one is restored for the tests that follow.
    std::filesystem::current_path("/");
    EXPECT_EQ(SettingsPath("data/physics.ini"), exeDir + "data/physics.ini");
    std::filesystem::current_path(oldCwd);

    // Given without a slash at its end, so the path below shows that one is put in between.
    SettingsDir = "/somewhere";
    EXPECT_EQ(SettingsPath("data/system.ini"), "/somewhere/data/system.ini");
    SettingsDir.clear();
}
} // namespace
