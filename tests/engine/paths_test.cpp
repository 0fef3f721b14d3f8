/*
 * Checks how the program's folders are chosen from the executable's folder and the environment,
 * and how missing folders are created. Most tests build a small folder tree in a temporary folder,
 * pass a made-up environment to FindProgramPaths and compare the resulting paths as text, so
 * slashes count. The real environment is not read through that lookup, since a map stands in for
 * it. The text of user-dirs.dirs is tested both through a file on disk and by direct calls of its
 * parser. The last test goes through global settings and puts them back at its end.
 */
#include "engine/eng_paths.h"
#include "support/ini_test_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <sys/stat.h>

namespace
{
namespace fs = std::filesystem;

// Relative to the executable's folder. Both parts end in a slash, as do the folders that come
// back.
const std::string kDataFromBin = "../share/pinclimb/";

// The lambda holds its own copy of the map, so the caller's may be a temporary, and the returned
// pointers refer to that copy. A variable that is not set gives nullptr, while one set to nothing
// gives an empty string, so tests can tell the two apart.
TEnvironmentLookup Environment(const std::map<std::string, std::string> &variables)
{
    return [variables](const char *name) -> const char * {
        const auto found = variables.find(name);
        return found == variables.end() ? nullptr : found->second.c_str();
    };
}

// A prefix with bin/ and share/pinclimb/, as an install lays it out.
struct TInstallLayout : TIniTestFolder
{
    // The base class has set Path by the time this body runs. Only the folders are made; no
    // executable or home folder is needed for the search.
    TInstallLayout()
    {
        fs::create_directories(Path / "bin");
        fs::create_directories(Path / "share/pinclimb/textures");
    }
    std::string Bin() const
    {
        // The slash is part of what FindProgramPaths is given: names are added straight after it.
        return (Path / "bin").string() + "/";
    }
    TProgramPaths Find(const std::map<std::string, std::string> &variables) const
    {
        return FindProgramPaths("pinclimb", Bin(), kDataFromBin, Environment(variables));
    }
};

// A writable data folder beside the executable wins over an install layout. The layout counts only
// without one, and with neither the portable rules hold.
TEST(ProgramPaths, TheExecutablesFolderChoosesTheMode)
{
    struct TCase
    {
        const char *Name;
        bool DataBeside;    // a data folder beside the executable
        bool InstallLayout; // ../share/pinclimb/ beside the executable's folder
        TPathMode Mode;
        const char *DataDir; // relative to the prefix when installed, as is when portable
    };
    const TCase cases[] = {
        {"writable data folder beside the executable", true, false, TPathMode::Portable, "data/"},
        {"writable data folder and an install layout", true, true, TPathMode::Portable, "data/"},
        {"install layout", false, true, TPathMode::Installed, "share/pinclimb/"},
        // Keeps the portable rules, so the start-up names the missing data folder.
        {"bare executable", false, false, TPathMode::Portable, "data/"},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        // A new prefix for each case, so folders made for one case cannot decide the mode of the
        // next.
        TIniTestFolder prefix;
        fs::create_directories(prefix.Path / "bin");
        if (c.DataBeside)
            fs::create_directories(prefix.Path / "bin/data");
        if (c.InstallLayout)
            fs::create_directories(prefix.Path / "share/pinclimb");
        const TProgramPaths paths =
            FindProgramPaths("pinclimb", (prefix.Path / "bin").string() + "/", kDataFromBin,
                             Environment({{"HOME", (prefix.Path / "home").string()}}));
        EXPECT_EQ(paths.Mode, c.Mode);
        EXPECT_EQ(paths.Error, "");
        if (c.Mode == TPathMode::Portable)
        {
            // Today's places: settings beside the executable, the rest relative to the current folder.
            EXPECT_EQ(paths.SettingsDir, "");
            EXPECT_EQ(paths.SettingsPrefix, "data/");
            EXPECT_EQ(paths.LogFile, "log.txt");
            // Portable paths stay relative and are compared as written, without the prefix.
            EXPECT_EQ(paths.DataDir, c.DataDir);
            EXPECT_EQ(paths.ScreenshotDir, "../screenshots/");
            EXPECT_FALSE(paths.CreateScreenshotDir);
        }
        else
        {
            // The text must match exactly, so the ".." has to be resolved:
            // "<prefix>/bin/../share/pinclimb/" would name the same folder but fail.
            EXPECT_EQ(paths.DataDir, (prefix.Path / c.DataDir).string());
            EXPECT_EQ(paths.SettingsDir, (prefix.Path / "home/.config/pinclimb/").string());
            EXPECT_EQ(paths.SettingsPrefix, "");
        }
    }
}

// Data and settings part ways here: the mode is Installed and settings go below HOME, yet DataDir
// stays "bin/data/" because there is no share folder to use. The child reports through its exit
// code, 0 when all three values match and 3 otherwise, because failed expectations in a child
// process do not reach the parent.
TEST(ProgramPaths, AReadOnlyDataFolderWithoutAnInstallIsUsedForDataButNotForSettings)
{
    TIniTestFolder prefix;
    fs::create_directories(prefix.Path / "bin/data");
    // Takes write permission from everyone, the owner included, and keeps the folder readable.
    fs::permissions(prefix.Path / "bin/data", fs::perms(0555));
    const std::string bin = (prefix.Path / "bin").string() + "/";
    const std::string home = (prefix.Path / "home").string();
    // Decided in the parent, since a child cannot mark the test as skipped. Privileges are dropped
    // in the child alone, so this process keeps its own.
    if (!CanDropRootPrivileges())
        GTEST_SKIP() << "running as root without the right to switch to \"nobody\"";
    // Root may write anywhere: the check runs as "nobody" in a child.
    EXPECT_EXIT(
        {
            DropRootPrivileges();
            const TProgramPaths paths =
                FindProgramPaths("pinclimb", bin, kDataFromBin, Environment({{"HOME", home}}));
            std::exit(paths.Mode == TPathMode::Installed && paths.DataDir == bin + "data/" &&
                              paths.SettingsDir == home + "/.config/pinclimb/"
                          ? 0
                          : 3);
        },
        testing::ExitedWithCode(0), "");
}

// A variable counts only when it holds an absolute path; otherwise the default below HOME applies,
// and trailing slashes shrink to one. With XDG_STATE_HOME at "/s//" the log is
// "/s/pinclimb/log.txt", and with an empty value it is "<home>/.local/state/pinclimb/log.txt".
TEST(ProgramPaths, InstalledFilesFollowTheXdgVariables)
{
    TInstallLayout layout;
    const std::string h = (layout.Path / "home").string();
    struct TCase
    {
        const char *Name;
        std::map<std::string, std::string> Variables;
        // An empty Error means that the search must succeed. When it is set, the other three are
        // not compared.
        std::string Settings, Log, Screenshots, Error;
    };
    // Without a home, XDG_CONFIG_HOME alone is enough: the log and screenshots fall back to the
    // settings folder. Only when neither gives an absolute path is there an error.
    const TCase cases[] = {
        {"home only",
         {{"HOME", h}},
         h + "/.config/pinclimb/",
         h + "/.local/state/pinclimb/log.txt",
         h + "/Pictures/pinclimb/",
         ""},
        {"home with trailing slashes",
         {{"HOME", h + "//"}},
         h + "/.config/pinclimb/",
         h + "/.local/state/pinclimb/log.txt",
         h + "/Pictures/pinclimb/",
         ""},
        {"every variable, with trailing slashes",
         {{"HOME", h}, {"XDG_CONFIG_HOME", "/c/"}, {"XDG_STATE_HOME", "/s//"}, {"XDG_PICTURES_DIR", "/p/"}},
         "/c/pinclimb/",
         "/s/pinclimb/log.txt",
         "/p/pinclimb/",
         ""},
        {"relative and empty variables are ignored",
         {{"HOME", h}, {"XDG_CONFIG_HOME", "c"}, {"XDG_STATE_HOME", ""}, {"XDG_PICTURES_DIR", "./p"}},
         h + "/.config/pinclimb/",
         h + "/.local/state/pinclimb/log.txt",
         h + "/Pictures/pinclimb/",
         ""},
        {"no home: the log and screenshots stay beside the settings",
         {{"XDG_CONFIG_HOME", "/c"}},
         "/c/pinclimb/",
         "/c/pinclimb/log.txt",
         "/c/pinclimb/",
         ""},
        {"no home and no XDG variables",
         {},
         "",
         "",
         "",
         "pinclimb: no folder for the settings: set HOME or XDG_CONFIG_HOME"},
        {"a relative home counts as none",
         {{"HOME", "home"}},
         "",
         "",
         "",
         "pinclimb: no folder for the settings: set HOME or XDG_CONFIG_HOME"},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        const TProgramPaths paths = layout.Find(c.Variables);
        EXPECT_EQ(paths.Error, c.Error);
        // With no folder for the settings, the error text is the whole result being checked.
        if (!c.Error.empty())
            continue;
        EXPECT_EQ(paths.Mode, TPathMode::Installed);
        EXPECT_EQ(paths.SettingsDir, c.Settings);
        EXPECT_EQ(paths.ConfigDir, c.Settings);
        EXPECT_EQ(paths.LogFile, c.Log);
        // StateDir must therefore end in a slash and be the folder that holds the log, also when
        // it falls back to the settings folder.
        EXPECT_EQ(paths.StateDir + "log.txt", c.Log);
        EXPECT_EQ(paths.ScreenshotDir, c.Screenshots);
        // An installed program may have to make its screenshot folder, unlike a portable one, for
        // which this flag is false.
        EXPECT_TRUE(paths.CreateScreenshotDir);
    }
}

// The order is the environment variable, then user-dirs.dirs in the configuration folder, then
// "Pictures" below HOME. The program's own subfolder is added in each case.
TEST(ProgramPaths, ThePicturesFolderComesFromUserDirsUnlessTheEnvironmentNamesOne)
{
    struct TCase
    {
        const char *Name;
        const char *UserDirs; // nullptr: no file; "FIFO": a FIFO in its place
        const char *PicturesVariable;
        std::string Expected; // relative to the home folder when it starts with '~'
    };
    const TCase cases[] = {
        {"user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", nullptr, "~/Bilder/pinclimb/"},
        {"the environment wins", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/pics", "/pics/pinclimb/"},
        {"no file", nullptr, nullptr, "~/Pictures/pinclimb/"},
        {"a FIFO is not read (and does not block)", "FIFO", nullptr, "~/Pictures/pinclimb/"},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        // A new home for each case, so that no user-dirs.dirs or FIFO is left from the one before.
        TInstallLayout layout;
        const std::string home = (layout.Path / "home").string();
        fs::create_directories(layout.Path / "home/.config");
        const fs::path userDirs = layout.Path / "home/.config/user-dirs.dirs";
        // The null check comes first because a std::string cannot be built from a null pointer.
        // The string then compares the text and not the address.
        if (c.UserDirs != nullptr && std::string(c.UserDirs) == "FIFO")
            ASSERT_EQ(mkfifo(userDirs.c_str(), 0644), 0);
        else if (c.UserDirs != nullptr)
            WriteFileText(userDirs, c.UserDirs);
        // XDG_CONFIG_HOME stays unset, so the file is looked for in ".config" below this home,
        // where it was just written.
        std::map<std::string, std::string> variables = {{"HOME", home}};
        if (c.PicturesVariable != nullptr)
            variables["XDG_PICTURES_DIR"] = c.PicturesVariable;
        // "~/Bilder/pinclimb/" becomes the home path followed by "/Bilder/pinclimb/";
        // "/pics/pinclimb/" is kept as it is.
        const std::string expected = c.Expected[0] == '~' ? home + c.Expected.substr(1) : c.Expected;
        EXPECT_EQ(layout.Find(variables).ScreenshotDir, expected);
    }
}

TEST(ProgramPaths, UserDirsTextNamesThePicturesFolder)
{
    struct TCase
    {
        const char *Name;
        const char *Text;
        const char *Expected;
    };
    // A usable line gives an absolute folder with one slash at its end; an empty result means that
    // the text names none. The value must be quoted and begin with "$HOME/" or "/", so "$HOMEX/P"
    // is not read as HOME followed by "X/P".
    const TCase cases[] = {
        {"below home", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Pictures\"\n",
         "/h/Pictures/"},
        {"absolute", "XDG_PICTURES_DIR=\"/srv/pictures/\"\n", "/srv/pictures/"},
        {"indented, without a final newline", "  XDG_PICTURES_DIR=\"$HOME/P\"", "/h/P/"},
        {"the last line wins", "XDG_PICTURES_DIR=\"$HOME/A\"\nXDG_PICTURES_DIR=\"$HOME/B\"\n", "/h/B/"},
        {"home itself means disabled", "XDG_PICTURES_DIR=\"$HOME/\"\n", ""},
        {"commented out", "# XDG_PICTURES_DIR=\"$HOME/P\"\n", ""},
        {"relative", "XDG_PICTURES_DIR=\"P\"\n", ""},
        {"another variable than HOME", "XDG_PICTURES_DIR=\"$HOMEX/P\"\n", ""},
        {"no closing quote", "XDG_PICTURES_DIR=\"$HOME/P\n", ""},
        {"unquoted", "XDG_PICTURES_DIR=$HOME/P\n", ""},
        {"empty text", "", ""},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        // "/h" replaces "$HOME", so "$HOME/P" gives "/h/P/".
        EXPECT_EQ(PicturesDirFromUserDirs(c.Text, "/h"), c.Expected);
    }
    // Without a home the line cannot be resolved, and the result is empty and not "/P/" at the
    // root.
    EXPECT_EQ(PicturesDirFromUserDirs("XDG_PICTURES_DIR=\"$HOME/P\"\n", ""), "");
}

TEST(ProgramPaths, CreateFoldersMakesMissingParentsPrivateAndRefusesAFileInTheWay)
{
    TIniTestFolder folder;
    std::string error;
    const fs::path nested = folder.Path / "a/b/c";
    // This path ends in a slash and the one through the link below does not; the last folder must
    // be made in both cases. Fatal, as the checks after it need these folders.
    ASSERT_TRUE(CreateFolders(nested.string() + "/", error)) << error;
    // Parents made on the way must be as private as the last folder. The mask keeps only the read,
    // write and execute bits, so a set-group-ID bit taken over from the parent folder does not
    // matter.
    for (const fs::path &created : {folder.Path / "a", folder.Path / "a/b", nested})
        EXPECT_EQ(fs::status(created).permissions() & fs::perms::all, fs::perms(0700)) << created;
    // Existing folders, and a link to one, are fine.
    fs::create_directory_symlink(nested, folder.Path / "link");
    EXPECT_TRUE(CreateFolders((folder.Path / "link/d").string(), error)) << error;
    // The new folder must turn up in the link's target, which shows that the link was followed and
    // not replaced.
    EXPECT_TRUE(fs::is_directory(nested / "d"));

    WriteFileText(folder.Path / "file", "");
    EXPECT_FALSE(CreateFolders((folder.Path / "file/pinclimb/").string(), error));
    // The message names the part of the path that is in the way, not the whole path asked for.
    EXPECT_EQ(error, (folder.Path / "file").string() + ": not a folder");
}

TEST(ProgramPaths, ScreenshotFolderIsCreatedOnlyWhenAsked)
{
    TIniTestFolder folder;
    std::string error;
    // Both settings are globals that PrepareScreenshotFolder reads, so they are set before each
    // call.
    ScreenshotFolder = (folder.Path / "Pictures/pinclimb/").string();
    CreateScreenshotFolder = false;
    // Succeeds without doing anything: a missing folder is no error when creation was not asked
    // for.
    EXPECT_TRUE(PrepareScreenshotFolder(error));
    EXPECT_FALSE(fs::exists(folder.Path / "Pictures"));
    CreateScreenshotFolder = true;
    EXPECT_TRUE(PrepareScreenshotFolder(error)) << error;
    EXPECT_TRUE(fs::is_directory(ScreenshotFolder));
    // Puts back the portable values, since later tests in the same process share these globals.
    // The checks above are not fatal, so these lines are reached even when one fails.
    ScreenshotFolder = "../screenshots/";
    CreateScreenshotFolder = false;
}
} // namespace
