// pinclimb --install-table through the game program, in a portable copy: the table checked, copied into the
// copy's data/tables/ and found there by its name; every refusal leaves the folder as it was.
#include "support/file_text.h"
#include "support/game_fixture.h"
#include "support/ini_test_folder.h"
#include "support/run_command.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>

namespace
{
namespace fs = std::filesystem;

// The shipped second table under a name of its own, with the words for sharing.
std::string Mine(const std::string &name = "mine")
{
    std::string text = ReadWholeFile(std::string(PINCLIMB_SOURCE_DIR) + "/data/tables/spire.toml");
    const std::string from = "name = \"spire\"\n";
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos);
    // The whole name line is swapped, newline included, so the sharing keys follow directly where
    // the name stood. EXPECT_NE does not stop the helper, but replace throws std::out_of_range
    // when given npos, so no text still named `spire` is ever returned.
    text.replace(at, from.size(),
                 "name = \"" + name +
                     "\"\nauthor = \"A. Maker\"\nversion = \"1.0\"\ndescription = \"Tall.\"\n");
    return text;
}

// A path for the shell, between single quotes.
std::string Quoted(const fs::path &path)
{
    // The quotes keep a path with a space, such as `my table.toml`, together as one argument.
    std::string quoted(1, '\'');
    quoted += path.string();
    quoted += '\'';
    return quoted;
}

// The game and the simulator copied into game/ of a temporary folder with an empty data folder.
class TableInstall : public testing::Test
{
  protected:
    void SetUp() override
    {
        // Creates game/ and data/ but not data/tables/, so a first install has to cope with that
        // folder being absent.
        fs::create_directories(Game() / "data");
        for (const char *program : {"pinclimb", "pinclimb-sim"})
            fs::copy_file(BuiltProgram(program), Game() / program);
    }

    fs::path Game() const
    {
        return Temp.Path() / "game";
    }
    fs::path Tables() const
    {
        return Game() / "data" / "tables";
    }

    // The game's stdout, and its stderr in Err.
    TCommandResult Install(const fs::path &file)
    {
        // The file lies beside game/, outside the copy under test. The shell truncates it on each
        // run, so Err holds the messages of the latest Install only.
        const fs::path err = Temp.Path() / "err.txt";
        TCommandResult run = RunCommand(Quoted(Game() / "pinclimb") + " --install-table " + Quoted(file) +
                                        " 2>" + Quoted(err));
        Err = ReadWholeFile(err);
        return run;
    }

    // GoogleTest builds a new fixture object for each test, so each test starts from its own
    // folder; Game() and Tables() derive their paths from it.
    TTempFolder Temp;
    std::string Err;
};

TEST_F(TableInstall, ATableIsCopiedUnderItsNameAndListedByBothPrograms)
{
    // The file name differs from the table's name and contains a space, so a target called
    // mine.toml shows that the name comes from the table's text and not from the file.
    const fs::path file = Temp.Path() / "my table.toml";
    WriteFileText(file, Mine());
    const fs::path target = Tables() / "mine.toml";
    TCommandResult run = Install(file);
    EXPECT_EQ(run.ExitStatus, 0) << Err;
    EXPECT_EQ(run.Out,
              "installed table `mine` at " + target.string() + "; play it with: pinclimb --table mine\n");
    EXPECT_EQ(Err, "");
    EXPECT_EQ(ReadWholeFile(target), Mine());
    for (const char *program : {"pinclimb", "pinclimb-sim"})
    {
        SCOPED_TRACE(program);
        const TCommandResult list = RunCommand(Quoted(Game() / program) + " --list-tables");
        EXPECT_EQ(list.ExitStatus, 0);
        // MatchesRegex must match the entire output, so these two lines, with the built-in table
        // first, are all that may be listed. The ` +` parts leave the width of the column padding
        // open.
        EXPECT_THAT(list.Out, testing::MatchesRegex("classic +Pinclimb: the two-part table +built-in\n"
                                                    "mine +Spire: the bumper triangles +" +
                                                    target.string() + "  by A. Maker  version 1.0  Tall.\n"));
    }
    // The simulator plays it by its name from the folder it went to.
    const TCommandResult play =
        RunCommand(Quoted(Game() / "pinclimb-sim") + " --table mine --updates 2 --json -");
    EXPECT_EQ(play.ExitStatus, 0);
    EXPECT_THAT(play.Out, testing::HasSubstr("\"table\":\"mine\""));
    // The same file again: nothing to do; the install's own file too.
    for (const fs::path &again : {file, target})
    {
        // The second round passes the installed file as its own source; the content check at the
        // end of the test would show it if that had emptied or altered it.
        run = Install(again);
        EXPECT_EQ(run.ExitStatus, 0) << Err;
        EXPECT_EQ(run.Out, "table `mine` is already installed at " + target.string() +
                               "; play it with: pinclimb --table mine\n");
    }
    // Another table of that name is never written over.
    WriteFileText(file, Mine() + "# changed\n");
    // The added line is a TOML comment, so both files describe the same table, yet the differing
    // text alone is enough for the refusal.
    run = Install(file);
    EXPECT_EQ(run.ExitStatus, 1);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(Err, "pinclimb: --install-table: another table named `mine` is already installed at " +
                       target.string() +
                       "; remove that file to replace it, or give this table another name\n");
    EXPECT_EQ(ReadWholeFile(target), Mine());
}

// Each refusal says why on stderr, writes nothing to stdout, leaves the tables folder and anything a planted
// link points to as they were.
TEST_F(TableInstall, RefusalsNameTheirCauseAndWriteNothing)
{
    // The planted link points here, outside game/, so a write that followed the link would show up
    // in this file.
    const fs::path outside = Temp.Path() / "outside.txt";
    struct TCase
    {
        const char *What;
        // Called once per case, right before the install. All cases share one temporary folder, so
        // whatever one leaves in data/tables/ is still there for the next.
        std::function<fs::path(const fs::path &temp)> Prepare; // the file to install
        // Matched as a substring, so a case may give only the start of a message and leave the
        // rest of the wording open.
        std::string Err;                                       // a line of stderr, with TEMP for the folder
    };
    const TCase cases[] = {
        {"a table with an error",
         [](const fs::path &temp) {
             WriteFileText(temp / "bad.toml", Mine("bad") + "[[cylinders]]\nindex = 99\n");
             return temp / "bad.toml";
         },
         "TEMP/bad.toml:"},
        {"a file of the built-in table's name",
         [](const fs::path &) { return fs::path(PINCLIMB_SOURCE_DIR) / "data/tables/classic.toml"; },
         "pinclimb: --install-table: " + std::string(PINCLIMB_SOURCE_DIR) +
             "/data/tables/classic.toml is not installed: its name `classic` is the built-in table's; give "
             "it a "
             "name of its own"},
        {"a copy of the built-in table under another file name",
         [](const fs::path &temp) {
             WriteFileText(temp / "mine.toml", Mine("classic"));
             return temp / "mine.toml";
         },
         "TEMP/mine.toml:"},
        {"a FIFO",
         [](const fs::path &temp) {
             // Nothing opens the pipe for writing, so a plain blocking open for reading would hang
             // the test; the file's type has to be found out without one.
             EXPECT_EQ(mkfifo((temp / "pipe.toml").c_str(), 0600), 0);
             return temp / "pipe.toml";
         },
         "pinclimb: --install-table: cannot read TEMP/pipe.toml: not a regular file"},
        {"a device", [](const fs::path &) { return fs::path("/dev/zero"); },
         "pinclimb: --install-table: cannot read /dev/zero: not a regular file"},
        {"a folder",
         [](const fs::path &temp) {
             fs::create_directories(temp / "folder.toml");
             return temp / "folder.toml";
         },
         "pinclimb: --install-table: cannot read TEMP/folder.toml: a folder, not a file"},
        {"a huge file",
         [](const fs::path &temp) {
             std::string huge = Mine("huge");
             // One comment line of 1,048,576 characters after an otherwise complete table, so size
             // is the only thing that sets this file apart.
             huge.append("#").append(size_t(1) << 20, 'x').append("\n");
             WriteFileText(temp / "huge.toml", huge);
             return temp / "huge.toml";
         },
         "pinclimb: --install-table: cannot read TEMP/huge.toml: "},
        {"a link planted at the target",
         [&](const fs::path &temp) {
             fs::create_directories(Tables());
             // The link leads to an existing regular file, so the expected refusal comes only if
             // the entry itself is examined and not what it points to.
             fs::create_symlink(outside, Tables() / "planted.toml");
             WriteFileText(temp / "p.toml", Mine("planted"));
             return temp / "p.toml";
         },
         "pinclimb: --install-table: " + Tables().string() +
             "/planted.toml is already there and is not a regular file; remove it to install `planted`"},
        {"a folder at the target",
         [&](const fs::path &temp) {
             fs::create_directories(Tables() / "infolder.toml");
             WriteFileText(temp / "f.toml", Mine("infolder"));
             return temp / "f.toml";
         },
         "pinclimb: --install-table: " + Tables().string() +
             "/infolder.toml is already there and is not a regular file; remove it to install `infolder`"},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.What);
        // Written anew for each case, and before Prepare, so the link has an existing file to
        // point to and the final check speaks for this case alone.
        WriteFileText(outside, "untouched");
        // Has to come before the listing: the last two cases put their own entries into
        // data/tables/, and these must count as already there.
        const fs::path file = c.Prepare(Temp.Path());
        std::vector<std::string> before;
        if (fs::exists(Tables()))
            for (const auto &entry : fs::directory_iterator(Tables()))
                before.push_back(entry.path().string());
        const TCommandResult run = Install(file);
        EXPECT_EQ(run.ExitStatus, 1);
        EXPECT_EQ(run.Out, "");
        std::string expected = c.Err;
        // For example, `TEMP/bad.toml:` becomes the temporary folder's path followed by
        // `/bad.toml:`. Expectations without the word, like the one for /dev/zero, are used
        // unchanged.
        if (const size_t at = expected.find("TEMP"); at != std::string::npos)
            expected.replace(at, 4, Temp.Path().string());
        EXPECT_THAT(Err, testing::HasSubstr(expected));
        std::vector<std::string> after;
        if (fs::exists(Tables()))
            for (const auto &entry : fs::directory_iterator(Tables()))
                after.push_back(entry.path().string());
        // The order of directory_iterator is unspecified, so the two listings are compared without
        // regard to order.
        EXPECT_THAT(after, testing::UnorderedElementsAreArray(before));
        EXPECT_EQ(ReadWholeFile(outside), "untouched");
    }
}
} // namespace
