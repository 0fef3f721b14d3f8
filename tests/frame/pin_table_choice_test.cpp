/*
 * Checks how a table is chosen by name or path, listed, compared with others of its name and
 * remembered between starts. Most tests write small table files into a user's and a shared folder
 * and pass both to the lookup functions, where the order of the folders decides which file of one
 * name plays. The last fixtures start the game itself: their WriteSettings puts files on disk and
 * sets globals that the start reads, and their TearDown puts those globals back, because they
 * would otherwise carry over to the next test in the same process.
 */
#include "frame/game.h"
#include "frame/ini_params.h"
#include "frame/pin_table_choice.h"
#include "support/game_fixture.h"
#include "support/ini_test_folder.h"
#include "support/table_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
// A small valid table called name, titled title.
std::string TableText(const std::string &name, const std::string &title = "A test table")
{
    // The text ends inside a cylinder's entry, so a key appended to it becomes a key of that
    // cylinder.
    return SmallTableHead(name, title) + SmallTableCylinder(-4);
}

TEST(TableFolders, PortableLooksBesideTheProgramInstalledInTheUsersFolderFirst)
{
    const std::map<std::string, std::string> none;
    struct TCase
    {
        const char *What;
        TPathMode Mode;
        // Takes the place of the process's own environment, so the HOME of the machine that runs
        // the test has no say.
        std::map<std::string, std::string> Environment;
        // In the order they are searched, each with one slash at its end: /xdg/data/ brings its
        // own and gets no second one.
        std::vector<std::string> Expected;
    } cases[] = {
        {"portable", TPathMode::Portable, {{"HOME", "/home/me"}}, {"/opt/pc/data/tables/"}},
        {"installed, XDG_DATA_HOME",
         TPathMode::Installed,
         {{"HOME", "/home/me"}, {"XDG_DATA_HOME", "/xdg/data/"}},
         {"/xdg/data/pinclimb/tables/", "/usr/share/pinclimb/tables/"}},
        {"installed, HOME only",
         TPathMode::Installed,
         {{"HOME", "/home/me"}},
         {"/home/me/.local/share/pinclimb/tables/", "/usr/share/pinclimb/tables/"}},
        {"installed, a relative XDG_DATA_HOME is ignored",
         TPathMode::Installed,
         {{"HOME", "/home/me"}, {"XDG_DATA_HOME", "data"}},
         {"/home/me/.local/share/pinclimb/tables/", "/usr/share/pinclimb/tables/"}},
        {"installed, neither", TPathMode::Installed, {}, {"/usr/share/pinclimb/tables/"}},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.What);
        TProgramPaths paths;
        paths.Mode = c.Mode;
        // A portable program keeps the default DataDir, and its one folder comes from the
        // program's folder /opt/pc/ instead.
        if (c.Mode == TPathMode::Installed)
            paths.DataDir = "/usr/share/pinclimb/";
        // Answers as getenv does, with null for a variable that is not set. The returned pointer
        // belongs to the case's map, which outlives the call.
        const auto lookup = [&](const char *name) -> const char * {
            const auto found = c.Environment.find(name);
            return found == c.Environment.end() ? nullptr : found->second.c_str();
        };
        EXPECT_EQ(TableFolders(paths, "/opt/pc/", "pinclimb", lookup), c.Expected);
    }
}

// A line of the list with each run of two or more spaces between its columns as one '|'.
std::string Columns(const std::string &line)
{
    std::string out;
    for (size_t i = 0; i < line.size(); ++i)
    {
        // A single space is part of a title and stays. At the last letter compare sees only one
        // character, which never equals two spaces, so the end of the line needs no check of its
        // own.
        if (line.compare(i, 2, "  ") == 0)
        {
            // Stops on the last space of the run, which the loop's own step then passes: three
            // spaces between a and b give a|b.
            while (i + 1 < line.size() && line[i + 1] == ' ')
                ++i;
            out += '|';
        }
        else
            out += line[i];
    }
    return out;
}

// Two tables folders, the user's and the install's, as an installed game has them.
class TableChoice : public testing::Test
{
  protected:
    void SetUp() override
    {
        // The tests write straight into both folders, so these have to exist first.
        std::filesystem::create_directories(User());
        std::filesystem::create_directories(Shared());
    }
    std::filesystem::path User() const
    {
        return Folder.Path / "user";
    }
    std::filesystem::path Shared() const
    {
        return Folder.Path / "share";
    }
    // The user's folder comes first, which lets its file win over a shared one of the same name.
    // Each ends in a slash because the expected paths are the folder and the file's name simply
    // joined.
    std::vector<std::string> Folders() const
    {
        return {User().string() + "/", Shared().string() + "/"};
    }
    TIniTestFolder Folder;
};

TEST_F(TableChoice, NamesAndPathsFindTheirFileAndTheNameToRemember)
{
    // With the same name in both folders, the name alpha leads to the user's file, and the shared
    // one can be reached only by its path.
    WriteFileText(Shared() / "alpha.toml", TableText("alpha", "shared alpha"));
    WriteFileText(User() / "alpha.toml", TableText("alpha", "user's alpha"));
    WriteFileText(Shared() / "beta.toml", TableText("beta"));
    // A file whose table calls itself otherwise: found by its file's name, remembered by it.
    WriteFileText(Shared() / "gamma.toml", TableText("delta"));
    // Has the same text as the shared beta but lies outside both folders. The name beta leads to
    // the other file, so this one is played without being remembered.
    WriteFileText(Folder.Path / "copy.toml", TableText("beta"));
    const std::string user = User().string() + "/", shared = Shared().string() + "/";
    struct TCase
    {
        std::string Argument;
        std::string Path;     // the file read
        std::string Name;     // the table's own name
        std::string Remember; // what [game] table becomes
    } cases[] = {
        {"alpha", user + "alpha.toml", "alpha", "alpha"},
        {"beta", shared + "beta.toml", "beta", "beta"},
        {"gamma", shared + "gamma.toml", "delta", "gamma"},
        {"classic", "built-in", "classic", "classic"},
        // A path is remembered only when its table's name finds the same file again.
        {shared + "beta.toml", shared + "beta.toml", "beta", "beta"},
        {shared + "alpha.toml", shared + "alpha.toml", "alpha", ""},
        {(Folder.Path / "copy.toml").string(), (Folder.Path / "copy.toml").string(), "beta", ""},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Argument);
        const TTableChoice choice = ChooseTable(c.Argument, Folders());
        EXPECT_EQ(choice.Unreadable, "");
        EXPECT_THAT(choice.Errors, testing::IsEmpty());
        EXPECT_EQ(choice.Path, c.Path);
        EXPECT_EQ(choice.Table.Name, c.Name);
        // For the path of the shared alpha.toml the table's name alpha would find the user's file
        // at the next start, so nothing is remembered. For the path of the shared beta.toml the
        // name beta finds that very file, so beta is kept.
        EXPECT_EQ(choice.Remember, c.Remember);
    }
}

TEST_F(TableChoice, WhatDoesNotLoadIsSaidAsTheCheckSaysIt)
{
    // The misspelt key falls into the last entry of the text, the cylinder, which is why the error
    // speaks of cylinders[0].
    WriteFileText(User() / "broken.toml", TableText("broken") + "radios = 2\n");
    WriteFileText(Shared() / "broken.toml", TableText("broken"));
    // Opening a FIFO to read waits until someone opens it to write. A lookup that opened it
    // without looking at the kind of file would hang here rather than fail.
    ASSERT_EQ(mkfifo((User() / "fifo.toml").c_str(), 0600), 0);
    const std::string user = User().string() + "/";
    struct TCase
    {
        std::string Argument;
        // Set when no file could be read at all: the argument is no valid name, no folder has it,
        // or it is not a regular file. Errors is empty then.
        std::string Unreadable;
        // Set when the file was read but its text is no valid table; the message starts with path,
        // line and column.
        std::vector<std::string> Errors;
    } cases[] = {
        // The user's broken file hides the install's good one.
        {"broken",
         "",
         {user +
          "broken.toml:37:1: error: cylinders[0] (index 5): unknown key `radios`; did you mean `radius`?"}},
        {"fifo", user + "fifo.toml: error: cannot read the table: not a regular file", {}},
        {"missing", "no table named `missing` in " + user + ", " + Shared().string() + "/", {}},
        {"Alpha",
         "`Alpha` is neither a table name (1 to 40 characters of a-z, 0-9, - and _) nor a path (with a / or "
         "ending in .toml)",
         {}},
        {"..",
         "`..` is neither a table name (1 to 40 characters of a-z, 0-9, - and _) nor a path (with a / or "
         "ending in .toml)",
         {}},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Argument);
        const TTableChoice choice = ChooseTable(c.Argument, Folders());
        EXPECT_EQ(choice.Unreadable, c.Unreadable);
        EXPECT_EQ(choice.Errors, c.Errors);
    }
}

TEST_F(TableChoice, ListShowsEachTableSortedWithBrokenFilesTheBuiltInTableAndWhichOfOneNamePlays)
{
    WriteFileText(Shared() / "zeta.toml", TableText("zeta", "Zeta"));
    WriteFileText(User() / "alpha.toml", TableText("alpha", "User's alpha"));
    WriteFileText(Shared() / "alpha.toml", TableText("alpha", "Shared alpha"));
    WriteFileText(Shared() / "bad.toml", "format = \n");
    // This name has capitals and spaces, which a table name may not have, and the next file does
    // not end in .toml. Neither gets a line in the list, not even as broken.
    WriteFileText(Shared() / "Not A Name.toml", TableText("x"));
    WriteFileText(Shared() / "notes.txt", "not a table");
    // Ends in .toml, so it is listed, but as broken and without waiting for a writer.
    ASSERT_EQ(mkfifo((User() / "pipe.toml").c_str(), 0600), 0);
    const std::string user = User().string() + "/", shared = Shared().string() + "/";
    std::vector<std::string> lines;
    for (const std::string &line : ListTables(Folders()))
        lines.push_back(Columns(line));
    // ElementsAre checks order and number, so a line too many fails as well. Names are sorted
    // across both folders, and within one name the file that plays comes first.
    EXPECT_THAT(lines,
                testing::ElementsAre(
                    "alpha|User's alpha|" + user + "alpha.toml",
                    "alpha|(not played: the table above has its name)|" + shared + "alpha.toml",
                    "bad|(broken: 1:10: TOML syntax: Error while parsing key-value pair: expected value, "
                    "saw '\\n')|" +
                        shared + "bad.toml",
                    "classic|" + BuiltInTable().Title + "|built-in",
                    "pipe|(broken: cannot read the table: not a regular file)|" + user + "pipe.toml",
                    "zeta|Zeta|" + shared + "zeta.toml"));
}

// The words for sharing follow the file, each only when the table has it; a description is listed by its
// first line, cut at 60 characters, and its control letters escaped.
TEST_F(TableChoice, ListAppendsTheAuthorVersionAndDescription)
{
    // Puts the words before the [bounds] header, because in TOML a key after a header belongs to
    // that header's table and no longer to the top level.
    const auto with = [](const std::string &name, const std::string &words) {
        std::string text = TableText(name, "T");
        // If the head had no [bounds], find would give npos and insert would throw
        // std::out_of_range, so a changed head cannot go unnoticed here.
        return text.insert(text.find("[bounds]"), words);
    };
    WriteFileText(Shared() / "a.toml",
                  with("a", "author = \"Ann\"\nversion = \"2\"\ndescription = \"Short.\"\n"));
    WriteFileText(Shared() / "b.toml", with("b", "version = \"0.1\"\n"));
    // The tab is a real one in the file; the list shows it as the four characters \x09.
    WriteFileText(Shared() / "c.toml",
                  with("c", "description = \"\"\"First line\tof it.\nSecond line.\"\"\"\n"));
    WriteFileText(Shared() / "d.toml", with("d", "description = \"" + std::string(70, 'x') + "\"\n"));
    const std::string shared = Shared().string() + "/";
    std::vector<std::string> lines;
    for (const std::string &line : ListTables(Folders()))
        lines.push_back(Columns(line));
    // Three dots mark a cut, whether at the end of the first line or at 60 characters. Table c
    // ends in four because the first is the sentence's own full stop, and d keeps 60 of its 70
    // letters.
    EXPECT_THAT(lines, testing::ElementsAre("a|T|" + shared + "a.toml|by Ann|version 2|Short.",
                                            "b|T|" + shared + "b.toml|version 0.1",
                                            "c|T|" + shared + "c.toml|First line\\x09of it....",
                                            "classic|" + BuiltInTable().Title + "|built-in",
                                            "d|T|" + shared + "d.toml|" + std::string(60, 'x') + "..."));
}

// --check's warning of another table under the checked file's name names the others and which one plays;
// a copy of the checked text (a build's copy of a shipped file) and the built-in table are no second table.
TEST_F(TableChoice, TheCheckWarnsOfOtherTablesOfTheNameAndWhichPlays)
{
    WriteFileText(User() / "alpha.toml", TableText("alpha", "User's"));
    WriteFileText(Shared() / "alpha.toml", TableText("alpha", "Shared"));
    // Lies outside both folders and has a text of its own, so both folders' files count as other
    // tables and the warning names the two.
    WriteFileText(Folder.Path / "work.toml", TableText("alpha", "Work"));
    // Equal to the shared alpha letter for letter, so its warning leaves that one out and names
    // only the user's.
    WriteFileText(Folder.Path / "copy.toml", TableText("alpha", "Shared"));
    WriteFileText(Folder.Path / "classic.toml", TableText("classic", "Mine"));
    WriteFileText(Folder.Path / "lone.toml", TableText("lone"));
    const std::string user = User().string() + "/alpha.toml", shared = Shared().string() + "/alpha.toml";
    const struct
    {
        // An empty Warning means there is nothing to warn of.
        std::string Checked, Name, Warning;
    } cases[] = {
        {user, "alpha",
         "two tables found under one name: `alpha` is also the name of " + shared +
             "; `--table alpha` plays this file"},
        {shared, "alpha",
         "two tables found under one name: `alpha` is also the name of " + user + "; `--table alpha` plays " +
             user + ", not this file"},
        {(Folder.Path / "work.toml").string(), "alpha",
         "two tables found under one name: `alpha` is also the name of " + user + ", " + shared +
             "; `--table alpha` plays " + user + ", not this file"},
        {(Folder.Path / "copy.toml").string(), "alpha",
         "two tables found under one name: `alpha` is also the name of " + user + "; `--table alpha` plays " +
             user + ", not this file"},
        {(Folder.Path / "classic.toml").string(), "classic", ""},
        {(Folder.Path / "lone.toml").string(), "lone", ""},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.Checked);
        EXPECT_EQ(SharedNameWarning(c.Checked, c.Name, Folders()), c.Warning);
    }
}

TEST_F(TableChoice, TheBuiltInNameReadsNoShippedFileButAUsersFile)
{
    // The shipped folder holds the built-in table's source; even broken it never takes the default table
    // away.
    WriteFileText(Shared() / "classic.toml", "format = \n");
    TTableChoice choice = ChooseTable("classic", Folders());
    EXPECT_EQ(choice.Path, "built-in");
    EXPECT_THAT(choice.Errors, testing::IsEmpty());
    EXPECT_EQ(Columns(ListTables(Folders()).front()), "classic|" + BuiltInTable().Title + "|built-in");

    // In the user's folder the same file name does win over the built-in table; only the shared
    // folder is passed over for it.
    WriteFileText(User() / "classic.toml", TableText("classic", "Mine"));
    choice = ChooseTable("classic", Folders());
    EXPECT_EQ(choice.Path, User().string() + "/classic.toml");
    EXPECT_EQ(choice.Table.Title, "Mine");
}

TEST_F(TableChoice, AUsersTableOfTheBuiltInNameIsListedAsPlayedAndTheBuiltInAsHiddenAndLogged)
{
    WriteFileText(User() / "classic.toml", TableText("classic", "Mine"));
    const std::vector<std::string> lines = ListTables(Folders());
    // The lines are indexed next, so a wrong number has to end the test here.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(Columns(lines[0]), "classic|Mine|" + User().string() + "/classic.toml");
    EXPECT_EQ(Columns(lines[1]), "classic|(not played: the table above has its name)|built-in");
    EXPECT_EQ(SharedNameNote("classic", Folders()),
              "table: 2 tables are named `classic`: " + User().string() +
                  "/classic.toml plays; not played: built-in");
    // One table of a name: nothing to say; the shipped source of the built-in table is not a second one.
    EXPECT_EQ(SharedNameNote("alpha", Folders()), "");
    // While the user's file is there the name has two tables, so it has to go before the shared
    // one is tried alone.
    std::filesystem::remove(User() / "classic.toml");
    WriteFileText(Shared() / "classic.toml", TableText("classic"));
    EXPECT_EQ(SharedNameNote("classic", Folders()), "");
}

TEST_F(TableChoice, ListReadsAtMostItsBoundOfFilesInEachFolderAndCountsTheRest)
{
    // The user's folder over the bound no longer hides the shipped folder's tables.
    for (size_t i = 0; i < kMaxListedTables + 5; ++i)
        WriteFileText(User() / std::string("t").append(std::to_string(10000 + i)).append(".toml"), "");
    WriteFileText(Shared() / "zeta.toml", TableText("zeta", "Zeta"));
    // The numbered files are empty and so no valid tables, yet each one listed takes a line and
    // counts towards the bound.
    const std::vector<std::string> lines = ListTables(Folders());
    // The bound's files, the built-in table, the shipped table and the line that says the rest were left out.
    ASSERT_EQ(lines.size(), kMaxListedTables + 3);
    // The first in name order are the ones listed, whatever the folder's order.
    EXPECT_THAT(lines.front(), testing::StartsWith("classic "));
    EXPECT_THAT(lines[1], testing::StartsWith("t10000 "));
    EXPECT_THAT(lines[kMaxListedTables], testing::StartsWith("t10999 "));
    EXPECT_EQ(Columns(lines[kMaxListedTables + 1]), "zeta|Zeta|" + Shared().string() + "/zeta.toml");
    // The five are t11000 to t11004. The count is kept for each folder, so the shared folder, with
    // its one file, adds no such line.
    EXPECT_EQ(lines.back(), "(5 more table files in " + User().string() + "/ are not listed)");
}

// The game started without --table: it plays the table the settings remember.
class RememberedTable : public TGameFixture
{
  protected:
    void WriteSettings() override
    {
        std::filesystem::create_directories(Dir / "tables");
        WriteFileText(Dir / "tables" / "alpha.toml", TableText("alpha"));
        // The second cylinder has no keys at all, which keeps this table from loading.
        WriteFileText(Dir / "tables" / "broken.toml", TableText("broken") + "[[cylinders]]\n");
        WriteFile("system.ini", std::string("[game]\ntable=") + Remembered + "\n");
        // This and the lookup folders are globals that have to be set before the game starts, as
        // the start decides from them which table to play.
        PlayRememberedTable = true;
        TableLookupFolders = {(Dir / "tables").string() + "/"};
    }
    void TearDown() override
    {
        // The game is taken down while its own table is still the current one; the globals are
        // reset only after that.
        TGameFixture::TearDown();
        PlayRememberedTable = false;
        TableLookupFolders.clear();
        SetCurrentTable(BuiltInTable());
    }
    std::string LogFile() const override
    {
        return (Dir / "log.txt").string();
    }
    // The name that WriteSettings puts into system.ini. A derived fixture changes it before it
    // calls that method.
    const char *Remembered = "alpha";
};

TEST_F(RememberedTable, IsPlayed)
{
    EXPECT_EQ(CurrentTable().Name, "alpha");
    EXPECT_THAT(ReadFile("system.ini"), testing::HasSubstr("table=alpha"));
}

class BrokenRememberedTable : public RememberedTable
{
  protected:
    void WriteSettings() override
    {
        // Has to come before the base's call, which writes the name to the file.
        Remembered = "broken";
        RememberedTable::WriteSettings();
    }
};

TEST_F(BrokenRememberedTable, GivesOneLogLineAndTheBuiltInTable)
{
    EXPECT_EQ(CurrentTable().Name, "classic");
    // The text ends at the colon after the path: the line, column and reason that follow are left
    // open, so the wording of the error may change.
    EXPECT_THAT(ReadFile("log.txt"),
                testing::HasSubstr("table: the remembered table `broken` does not load (" +
                                   (Dir / "tables").string() + "/broken.toml:"));
    // The setting stays for a table that may be mended.
    EXPECT_THAT(ReadFile("system.ini"), testing::HasSubstr("table=broken"));
}

// The game started with --table beta: it plays it and the settings remember it.
class TableOfTheCommandLine : public TGameFixture
{
  protected:
    void WriteSettings() override
    {
        // Names another table than the one played, so the test can tell the moment when beta takes
        // its place.
        WriteFile("system.ini", "[game]\ntable=alpha\n");
        const TTableLoad load = LoadTableText(TableText("beta"));
        // A failure returns from this method at once, so a table that did not load is never made
        // the current one.
        ASSERT_THAT(load.Errors, testing::IsEmpty());
        SetCurrentTable(load.Table);
        // Only asks for the name to be remembered; system.ini still says alpha after the start.
        TableToRemember = "beta";
    }
    void TearDown() override
    {
        TGameFixture::TearDown();
        // Left set, the name would be written into the settings of the next game started in this
        // process.
        TableToRemember.clear();
        SetCurrentTable(BuiltInTable());
    }
};

TEST_F(TableOfTheCommandLine, IsRememberedOnlyOnceItIsSetUpAndPlays)
{
    EXPECT_EQ(CurrentTable().Name, "beta");
    // A table whose set-up broke the start must not be the one the next start plays.
    EXPECT_THAT(ReadFile("system.ini"), testing::HasSubstr("table=alpha"));
    // The first update is what writes the name, so a start that fails before it leaves the old
    // table in the settings.
    Updates(1);
    EXPECT_THAT(ReadFile("system.ini"), testing::HasSubstr("table=beta"));
}
} // namespace
