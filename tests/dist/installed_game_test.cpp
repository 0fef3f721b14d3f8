/*
 * Runs the game and its simulator from an installed copy and checks what a user would see: exit
 * status, the exact text on the standard streams, and the files made or left alone. The fixture
 * installs the build into a temporary folder and moves it before each test, so a path fixed at
 * install time would lead nowhere. A test then prepares a home folder or an environment, starts a
 * program as a child process and waits for its end before it judges the output. The prefix, the
 * homes and the captured output share one temporary folder, so a later run in the same test reuses
 * the output files' names.
 */
#include "dist/installed_run.h"
#include "support/game_fixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
namespace fs = std::filesystem;
using namespace installed;

// The game installed into a temporary prefix and then moved to another path, as a relocated install is.
class InstalledGame : public testing::Test
{
  protected:
    // Prepares the moved install for each test. A skip or a failed assertion in here keeps
    // GoogleTest from running the test body, so a test can take the programs under Prefix() as
    // given.
    void SetUp() override
    {
        if (!CanRunAsNobody())
            GTEST_SKIP() << "running as root without the right to switch to \"nobody\"";
        // The child's user must reach the prefix and the files beside it.
        fs::permissions(Temp.Path(), fs::perms(0755));
        // Both places lie in the temporary folder, side by side: the install goes to "first" and
        // ends up in "moved".
        const fs::path first = Temp.Path() / "first";
        const TCommandResult install =
            RunCommand(std::string(PINCLIMB_CMAKE) + " --install '" + PINCLIMB_BINARY_DIR + "' --prefix '" +
                           first.string() + "'",
                       true);
        ASSERT_EQ(install.ExitStatus, 0) << install.Out;
        // Symbolic links are copied as links and not followed, so a link that names its target by
        // the full install path dangles once the first folder is gone.
        fs::copy(first, Prefix(), fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        // With the first prefix deleted, a program that still looks for its files there fails
        // instead of quietly finding them.
        fs::remove_all(first);
    }

    // Where the install lies after the move; the folder exists once SetUp has copied it.
    fs::path Prefix() const
    {
        return Temp.Path() / "moved";
    }

    fs::path Program() const
    {
        return Prefix() / "games" / "pinclimb";
    }

    // GoogleTest builds a new fixture object for each test, so each test has its own folder and
    // its own install, and no settings or logs carry over.
    TTempFolder Temp;
};

TEST_F(InstalledGame, InstallsTheProgramsDataDesktopEntryIconMetadataAndManualPage)
{
    for (const char *file : {"games/pinclimb", "games/pinclimb-sim", "share/pinclimb/textures/speeder.png",
                             "share/pinclimb/tables/classic.toml", "share/pinclimb/tables/spire.toml",
                             "share/applications/io.github.pinclimb.Pinclimb.desktop",
                             "share/icons/hicolor/256x256/apps/io.github.pinclimb.Pinclimb.png",
                             "share/icons/hicolor/scalable/apps/io.github.pinclimb.Pinclimb.svg",
                             "share/metainfo/io.github.pinclimb.Pinclimb.metainfo.xml",
                             "share/man/man6/pinclimb.6.gz", "share/man/man6/pinclimb-sim.6.gz",
                             "share/doc/pinclimb/copyright", "share/doc/pinclimb/changelog.gz"})
        EXPECT_TRUE(fs::is_regular_file(Prefix() / file)) << file;
    // The 256 x 256 icon really has that size: the PNG header's width and height.
    const std::string icon =
        ReadWholeFile(Prefix() / "share/icons/hicolor/256x256/apps/io.github.pinclimb.Pinclimb.png");
    // The header fields end at byte 24: 8 bytes of signature, 4 of chunk length, 4 of chunk type,
    // then 4 each of width and height. The assertion also comes first because substr throws when
    // its start lies past the end of the text.
    ASSERT_GE(icon.size(), 24u);
    // PNG stores both numbers with the high byte first, so 0 0 1 0 is 1 * 256 = 256. The length 8
    // is passed because the literal starts with a zero byte, where a plain C string would end.
    EXPECT_EQ(icon.substr(16, 8), std::string("\0\0\1\0\0\0\1\0", 8));
}

TEST_F(InstalledGame, RunsAsAUserWithAFreshHomeAndKeepsItsFilesInTheXdgFolders)
{
    ExpectInstalledGamePlays(Program(), Prefix(), Temp.Path());
}

TEST_F(InstalledGame, ASettingsFileTheUserCannotWriteEndsTheStartUpWithOneLine)
{
    ExpectReadOnlySettingsStop(Program(), Prefix(), Temp.Path());
}

// A file where the log folder should be: one line says so, and the game plays on without a log.
TEST_F(InstalledGame, AFileInPlaceOfTheLogFolderLeavesTheGameRunningWithoutALog)
{
    const fs::path home = FreshHome(Temp.Path() / "home");
    {
        // The unnamed stream is closed at the end of the statement, so the text is on disk before
        // the file changes owner and the game starts.
        std::ofstream(home / ".local") << "not a folder";
    }
    // Under root the file just made belongs to root. Handing it over leaves its type, not its
    // owner, as the obstacle.
    GiveToChildUser(home / ".local");
    // The offscreen video driver lets the game run without an X server.
    TChild game({Program().string()}, {.Folder = Prefix(),
                                       .Env = UserEnvironment(home, {"SDL_VIDEODRIVER=offscreen"}),
                                       .Out = Temp.Path() / "out.txt",
                                       .Err = Temp.Path() / "err.txt",
                                       .Unprivileged = true});
    const fs::path system = home / ".config/pinclimb/system.ini";
    // The wait ends when the key shows up in system.ini, a sign that the start-up got as far as
    // writing its settings, or when the game has ended. The second condition makes an early exit
    // fail at once and not after two minutes.
    ASSERT_TRUE(
        WaitFor([&] { return HasKey(ReadWholeFile(system), "scores", "max") || game.WaitUntilEnded(0ms); },
                std::chrono::seconds(120)));
    // Stops the test before the signal below, which must go to a game that still runs.
    ASSERT_FALSE(game.Exited) << ReadWholeFile(Temp.Path() / "err.txt");
    kill(game.Pid, SIGTERM);
    // SIGTERM has to lead to an ordinary exit with status 0.
    EXPECT_EQ(game.Wait(std::chrono::seconds(60)), std::optional<int>(0));
    // Compared as a whole, so a second line or any other message on the error stream fails too.
    EXPECT_EQ(ReadWholeFile(Temp.Path() / "err.txt"), "pinclimb: cannot create the log folder " +
                                                          (home / ".local/state/pinclimb").string() +
                                                          ": Not a directory; going on without a log\n");
    EXPECT_EQ(ReadWholeFile(home / ".local"), "not a folder");
}

// The installed simulator run from a folder of the user's that holds a data/ folder and a log.txt of its
// own: it reads its texture from the prefix and leaves that folder as it was.
TEST_F(InstalledGame, TheSimulatorFindsItsDataInThePrefixFromAnyFolder)
{
    // The data/textures folder in here is a decoy and stays empty: a simulator that looked for its
    // data in the current folder would find no texture.
    const fs::path work = Temp.Path() / "elsewhere";
    fs::create_directories(work / "data" / "textures");
    {
        std::ofstream(work / "log.txt") << "my notes\n";
    }
    // The simulator's log goes outside the work folder, so the user's log.txt there has no reason
    // to change.
    const fs::path log = Temp.Path() / "sim.log";
    TChild sim({(Prefix() / "games" / "pinclimb-sim").string(), "--updates", "3", "--log", log.string(),
                "--json", "/dev/null"},
               {.Folder = work, .Env = EnvironmentWith({}), .Err = Temp.Path() / "err.txt"});
    EXPECT_EQ(sim.Wait(std::chrono::seconds(60)), std::optional<int>(0))
        << ReadWholeFile(Temp.Path() / "err.txt");
    EXPECT_EQ(ReadWholeFile(Temp.Path() / "err.txt"), "");
    const std::string texture = (Prefix() / "share/pinclimb/textures/speeder.png").string();
    // The full path in the log tells which copy was loaded; the bare file name would not.
    EXPECT_NE(ReadWholeFile(log).find("texture " + texture + " loaded, "), std::string::npos)
        << ReadWholeFile(log);
    EXPECT_EQ(ReadWholeFile(work / "log.txt"), "my notes\n");
    EXPECT_TRUE(fs::is_empty(work / "data" / "textures"));
}

// --list-tables with a user's folder of 10,000 tables: each folder's are listed up to the bound, the count
// of the rest said per folder, and the shipped tables are still there; a user's table of the built-in
// table's name is listed as the one that plays, the built-in table under it as not played.
TEST_F(InstalledGame, ListTablesShowsEveryFoldersTablesAndWhichOfOneNamePlays)
{
    const fs::path home = Temp.Path() / "home";
    const fs::path user = home / ".local/share/pinclimb/tables";
    fs::create_directories(user);
    // Numbers from 10000 to 19999 all have five digits, so the order by name is also the order by
    // number, which the checks on the bound below rely on. The files are empty, yet they have to
    // be listed and counted.
    for (int i = 0; i < 10000; ++i)
        std::ofstream(user / std::string("u").append(std::to_string(10000 + i)).append(".toml")) << "";
    std::ofstream(user / "classic.toml")
        << ReadWholeFile(std::string(PINCLIMB_SOURCE_DIR) + "/data/tables/classic.toml");
    // HOME and XDG_DATA_HOME of the test's own environment are dropped, so the tables folder
    // follows from the HOME added below, by way of its default place under .local/share.
    std::vector<std::string> env;
    for (const std::string &variable : EnvironmentWith({}))
        if (!variable.starts_with("HOME=") && !variable.starts_with("XDG_DATA_HOME="))
            env.push_back(variable);
    env.push_back("HOME=" + home.string());
    TChild game(
        {Program().string(), "--list-tables"},
        {.Folder = Temp.Path(), .Env = env, .Out = Temp.Path() / "out.txt", .Err = Temp.Path() / "err.txt"});
    ASSERT_EQ(game.Wait(std::chrono::seconds(120)), std::optional<int>(0))
        << ReadWholeFile(Temp.Path() / "err.txt");
    const std::string out = ReadWholeFile(Temp.Path() / "out.txt");
    const std::string users = user.string() + "/";
    EXPECT_NE(out.find("classic  Pinclimb: the two-part table"), std::string::npos) << out.substr(0, 500);
    // One search text spans both entries, so it also checks their order: the user's file comes
    // first and the built-in table directly after it.
    EXPECT_NE(out.find(users + "classic.toml\nclassic  (not played: the table above has its name)"),
              std::string::npos)
        << out.substr(0, 500);
    EXPECT_NE(out.find("spire  "), std::string::npos);
    EXPECT_NE(out.find((Prefix() / "share/pinclimb/tables/spire.toml\n").string()), std::string::npos);
    // The folder holds 10,000 numbered files and classic.toml, 10,001 in all, and 1000 are listed:
    // classic.toml, which sorts first, and the 999 files u10000 to u10998. So u10999 is the first
    // one left out, and 10,001 - 1000 = 9001 remain for the closing line.
    EXPECT_NE(out.find(users + "u10998.toml\n"), std::string::npos);
    EXPECT_EQ(out.find(users + "u10999.toml\n"), std::string::npos);
    // On a failure the last 300 characters are shown; the minimum keeps the subtraction from
    // wrapping around when the output is shorter.
    EXPECT_TRUE(out.ends_with("(9001 more table files in " + users + " are not listed)\n"))
        << out.substr(out.size() - std::min<size_t>(out.size(), 300));
}

// --install-table in an installed game copies into the user's tables folder ($XDG_DATA_HOME/pinclimb/tables/,
// made when missing), never into the install's; a table of a shipped table's name is installed and said to
// hide it. Without a home or XDG_DATA_HOME there is no folder of the user's: refused.
TEST_F(InstalledGame, InstallTableCopiesIntoTheUsersTablesFolder)
{
    // The xdg folder is not created here, so the install has to make the whole path. The source is
    // called mine.toml but holds the table `spire`, and the copy must be named after the table.
    const fs::path xdg = Temp.Path() / "xdg", file = Temp.Path() / "mine.toml";
    std::string text = ReadWholeFile(std::string(PINCLIMB_SOURCE_DIR) + "/data/tables/spire.toml");
    // The new lines go in front of the `[bounds]` header because TOML counts keys after a header
    // as part of that section. They come back in the listings below.
    text.insert(text.find("[bounds]"), "author = \"A. Maker\"\nversion = \"2\"\n");
    std::ofstream(file) << text;
    std::vector<std::string> env;
    for (const std::string &variable : EnvironmentWith({}))
        if (!variable.starts_with("HOME=") && !variable.starts_with("XDG_DATA_HOME="))
            env.push_back(variable);
    // Runs a program in the stripped environment plus the given variables and returns its exit
    // status and standard output. The error text stays in err.txt, which the runs share, so it has
    // to be read before the next call.
    const auto run = [&](const std::vector<std::string> &arguments, const std::vector<std::string> &more) {
        std::vector<std::string> all = env;
        all.insert(all.end(), more.begin(), more.end());
        TChild child(arguments, {.Folder = Temp.Path(),
                                 .Env = all,
                                 .Out = Temp.Path() / "out.txt",
                                 .Err = Temp.Path() / "err.txt"});
        const std::optional<int> status = child.Wait(std::chrono::seconds(60));
        return std::make_pair(status, ReadWholeFile(Temp.Path() / "out.txt"));
    };
    // HOME names a folder that does not exist, so the install can succeed only by way of
    // XDG_DATA_HOME.
    const std::vector<std::string> xdgEnv = {"XDG_DATA_HOME=" + xdg.string(), "HOME=/nonexistent"};
    const std::string target = (xdg / "pinclimb/tables/spire.toml").string();
    const auto [status, out] = run({Program().string(), "--install-table", file.string()}, xdgEnv);
    ASSERT_EQ(status, std::optional<int>(0)) << ReadWholeFile(Temp.Path() / "err.txt");
    EXPECT_EQ(out, "installed table `spire` at " + target + "; play it with: pinclimb --table spire\n" +
                       "table: 2 tables are named `spire`: " + target + " plays; not played: " +
                       (Prefix() / "share/pinclimb/tables/spire.toml").string() + "\n");
    // The copy must match the source byte for byte.
    EXPECT_EQ(ReadWholeFile(target), text);
    // Both programs have to find the newly installed table through the same variable.
    for (const char *program : {"pinclimb", "pinclimb-sim"})
    {
        SCOPED_TRACE(program);
        const auto [listed, list] = run({(Prefix() / "games" / program).string(), "--list-tables"}, xdgEnv);
        EXPECT_EQ(listed, std::optional<int>(0));
        EXPECT_NE(list.find(target + "  by A. Maker  version 2\n"), std::string::npos) << list;
    }
    // No variables are added this time, so neither HOME nor XDG_DATA_HOME is set.
    const auto [refused, none] = run({Program().string(), "--install-table", file.string()}, {});
    EXPECT_EQ(refused, std::optional<int>(1));
    EXPECT_EQ(none, "");
    EXPECT_EQ(ReadWholeFile(Temp.Path() / "err.txt"),
              "pinclimb: --install-table: no tables folder of yours: set HOME or XDG_DATA_HOME\n");
}

// A settings folder that cannot be made: one line names it and the cause, where the player read that the
// log and physics.ini could not be written.
TEST_F(InstalledGame, ASettingsFolderThatCannotBeCreatedEndsTheStartUpNamingItAndTheCause)
{
    struct TCase
    {
        const char *Name;
        // Puts the obstacle into a fresh home; a plain function pointer is enough, as the lambdas
        // capture nothing.
        void (*Prepare)(const fs::path &home);
        const char *Cause;
    };
    const TCase cases[] = {
        {"a read-only home", [](const fs::path &home) { fs::permissions(home, fs::perms(0555)); },
         "Permission denied"},
        {"a file in place of ~/.config",
         [](const fs::path &home) {
             std::ofstream(home / ".config") << "not a folder";
             GiveToChildUser(home / ".config");
         },
         "Not a directory"},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        const fs::path home = FreshHome(Temp.Path() / "home");
        c.Prepare(home);
        // The child must run without privileges: root ignores permission bits and could create the
        // folder in the read-only home.
        TChild game({Program().string()}, {.Folder = Prefix(),
                                           .Env = UserEnvironment(home, {"SDL_VIDEODRIVER=offscreen"}),
                                           .Out = Temp.Path() / "out.txt",
                                           .Err = Temp.Path() / "err.txt",
                                           .Unprivileged = true});
        EXPECT_EQ(game.Wait(std::chrono::seconds(60)), std::optional<int>(1));
        EXPECT_EQ(ReadWholeFile(Temp.Path() / "err.txt"), "pinclimb: cannot create the settings folder " +
                                                              (home / ".config/pinclimb").string() + ": " +
                                                              c.Cause + "\n");
        EXPECT_EQ(ReadWholeFile(Temp.Path() / "out.txt"), "");
        // Deleting what lies in a folder needs write permission on it, so that is restored first.
        // Removing the home keeps one case's obstacle out of the next.
        fs::permissions(home, fs::perms(0755));
        fs::remove_all(home);
    }
}

TEST_F(InstalledGame, PrintPathsNamesTheModeAndEveryFolder)
{
    struct TCase
    {
        const char *Name;
        std::vector<std::string> Env; // relative to the home folder where a value starts with '~'
        std::string Expected;         // with ~ for the home folder and @ for the prefix
        int Status;
    };
    // After the data folder: the high scores, then the tables folders in the order a name is looked up.
    const TCase cases[] = {
        {"defaults",
         {"HOME=~"},
         "mode: installed\nsettings: ~/.config/pinclimb/physics.ini\nsettings: "
         "~/.config/pinclimb/system.ini\n"
         "log: ~/.local/state/pinclimb/log.txt\nscreenshots: ~/Pictures/pinclimb/\ndata: @/share/pinclimb/\n"
         "scores: ~/.config/pinclimb/scores.ini\ntables: ~/.local/share/pinclimb/tables/\n"
         "tables: @/share/pinclimb/tables/\n",
         0},
        {"XDG variables",
         {"HOME=~", "XDG_CONFIG_HOME=~/c", "XDG_STATE_HOME=~/s/", "XDG_PICTURES_DIR=~/p",
          "XDG_DATA_HOME=~/d"},
         "mode: installed\nsettings: ~/c/pinclimb/physics.ini\nsettings: ~/c/pinclimb/system.ini\n"
         "log: ~/s/pinclimb/log.txt\nscreenshots: ~/p/pinclimb/\ndata: @/share/pinclimb/\n"
         "scores: ~/c/pinclimb/scores.ini\ntables: ~/d/pinclimb/tables/\ntables: @/share/pinclimb/tables/\n",
         0},
        {"relative XDG variables are ignored",
         {"HOME=~", "XDG_CONFIG_HOME=c", "XDG_STATE_HOME=.", "XDG_PICTURES_DIR=p", "XDG_DATA_HOME=d"},
         "mode: installed\nsettings: ~/.config/pinclimb/physics.ini\nsettings: "
         "~/.config/pinclimb/system.ini\n"
         "log: ~/.local/state/pinclimb/log.txt\nscreenshots: ~/Pictures/pinclimb/\ndata: @/share/pinclimb/\n"
         "scores: ~/.config/pinclimb/scores.ini\ntables: ~/.local/share/pinclimb/tables/\n"
         "tables: @/share/pinclimb/tables/\n",
         0},
        {"settings folder alone",
         {"XDG_CONFIG_HOME=~/c"},
         "mode: installed\nsettings: ~/c/pinclimb/physics.ini\nsettings: ~/c/pinclimb/system.ini\n"
         "log: ~/c/pinclimb/log.txt\nscreenshots: ~/c/pinclimb/\ndata: @/share/pinclimb/\n"
         "scores: ~/c/pinclimb/scores.ini\ntables: @/share/pinclimb/tables/\n",
         0},
        {"no home and no XDG variables", {}, "", 1},
    };
    const fs::path home = Temp.Path() / "home";
    // Puts the real paths in place of the marks, in variables and expected output alike:
    // "XDG_CONFIG_HOME=~/c" becomes the home's full path followed by "/c". Each search starts
    // again at the front, so the loops rely on the inserted paths not containing the marks.
    const auto expand = [&](std::string text) {
        for (std::size_t at; (at = text.find('~')) != std::string::npos;)
            text.replace(at, 1, home.string());
        for (std::size_t at; (at = text.find('@')) != std::string::npos;)
            text.replace(at, 1, Prefix().string());
        return text;
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        // Built from nothing but a PATH, so a HOME or XDG variable of the session that runs the
        // tests cannot fill in what a case leaves out.
        std::vector<std::string> env = {"PATH=/usr/bin:/bin"};
        for (const std::string &variable : c.Env)
            env.push_back(expand(variable));
        TChild run({Program().string(), "--print-paths"}, {.Folder = Prefix(),
                                                           .Env = env,
                                                           .Out = Temp.Path() / "out.txt",
                                                           .Err = Temp.Path() / "err.txt",
                                                           .Unprivileged = true});
        EXPECT_EQ(run.Wait(std::chrono::seconds(30)), std::optional<int>(c.Status));
        // The failing case expects an empty text, so a partial list of paths before the error
        // would be noticed.
        EXPECT_EQ(ReadWholeFile(Temp.Path() / "out.txt"), expand(c.Expected));
        const std::string err = ReadWholeFile(Temp.Path() / "err.txt");
        if (c.Status == 0)
            EXPECT_EQ(err, "");
        else
            EXPECT_EQ(err, "pinclimb: no folder for the settings: set HOME or XDG_CONFIG_HOME\n");
        // Printing the paths creates nothing.
        EXPECT_FALSE(fs::exists(home));
    }
}
} // namespace
