/*
 * Checks how TStudioFile opens, watches and saves a table file that other programs may change
 * meanwhile, and the starter table that a new path begins with. Open takes in the text and makes
 * what is on disk the state to compare with; Status and Save then hold the path against it, and a
 * plain Save answers ChangedOnDisk if it differs. Passing true to Save goes past that answer, but
 * not past a link, FIFO or folder at the path. A successful save or another Open sets a new state
 * to compare with.
 */
#include "studio/pin_starter_table.h"
#include "studio/pin_studio_file.h"
#include "support/file_text.h"
#include "support/ini_test_folder.h"
#include "support/run_command.h"
#include "table/pin_table_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

const std::string kOpened = "format = 1\n# opened\n";
const std::string kEdited = "format = 1\n# edited\n";
const std::string kOther = "format = 1\n# another program's\n";

// The folder holds nothing but the table and what a case put there: no temporary file is left behind.
void ExpectNoTemporaries(const fs::path &folder)
{
    for (const std::string &name : FolderEntries(folder))
        EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
}

TEST(StudioFile, SavesInPlaceAndKnowsItsOwnWrite)
{
    TIniTestFolder folder;
    const fs::path path = folder.Path / "t.toml";
    WriteFileText(path, kOpened);
    // A mode unlike the usual 0644 of a new file, so a save that put a fresh file in place without
    // copying the mode would show.
    fs::permissions(path, fs::perms(0640));
    TStudioFile file;
    ASSERT_TRUE(file.Open(path.string())) << file.Message();
    EXPECT_FALSE(file.IsNew());
    EXPECT_EQ(file.Text(), kOpened);
    EXPECT_EQ(file.Status(), TDiskStatus::Same);
    ASSERT_EQ(file.Save(kEdited), TSaveResult::Saved) << file.Message();
    EXPECT_EQ(ReadWholeFile(path), kEdited);
    // The file keeps its permissions, and the studio's own write is no change by another program.
    EXPECT_EQ(fs::status(path).permissions(), fs::perms(0640));
    EXPECT_EQ(file.Status(), TDiskStatus::Same);
    // A second save works without overwrite just because the first one renewed the state to
    // compare with; otherwise it would give ChangedOnDisk.
    ASSERT_EQ(file.Save(kOpened), TSaveResult::Saved) << file.Message();
    ExpectNoTemporaries(folder.Path);
}

TEST(StudioFile, ANewPathIsCreatedAtTheFirstSaveFromTheStarterTable)
{
    TIniTestFolder folder;
    const fs::path path = folder.Path / "my-first.toml";
    TStudioFile file;
    ASSERT_TRUE(file.Open(path.string())) << file.Message();
    EXPECT_TRUE(file.IsNew());
    EXPECT_FALSE(fs::exists(path));
    // A file that was not there at Open and still is not counts as Same, not as Removed.
    EXPECT_EQ(file.Status(), TDiskStatus::Same);
    const std::string starter = StarterTableText(StarterTableName(path.string()));
    ASSERT_EQ(file.Save(starter), TSaveResult::Saved) << file.Message();
    EXPECT_EQ(ReadWholeFile(path), starter);
    EXPECT_FALSE(file.IsNew());
    const TCommandResult check =
        RunCommand(BuiltProgram("pinclimb-sim") + " --check --table " + path.string(), true);
    EXPECT_EQ(check.ExitStatus, 0) << check.Out;
}

TEST(StudioFile, ANewPathInAFolderThatIsGoneIsRefusedWithAClearMessage)
{
    TIniTestFolder folder;
    TStudioFile file;
    // Open takes a path whose folder is missing as a new table; the missing folder comes to light
    // at the save.
    ASSERT_TRUE(file.Open((folder.Path / "gone" / "t.toml").string())) << file.Message();
    EXPECT_EQ(file.Save(kEdited), TSaveResult::Failed);
    EXPECT_THAT(file.Message(), testing::HasSubstr("its folder does not exist"));
}

TEST(StudioFile, TheStarterTablePassesTheCheckWithTheFrameOfATable)
{
    const TTableLoad load = LoadTableText(StarterTableText("my-first"));
    ASSERT_TRUE(load.Errors.empty()) << load.Errors[0].Message;
    EXPECT_EQ(load.Table.Name, "my-first");
    EXPECT_EQ(load.Table.GateSlot, 1);
    EXPECT_GE(load.Table.Walls.size(), 3u);
    EXPECT_TRUE(load.Table.Objects.empty());
    // The name is the file name without folder and extension. "Big Name" and the empty name before
    // ".toml" do not serve as table names, so both give "new-table", while "plain" needs no
    // extension to be kept.
    const std::pair<const char *, const char *> names[] = {{"/a/b/spire2.toml", "spire2"},
                                                           {"x.toml", "x"},
                                                           {"/a/Big Name.toml", "new-table"},
                                                           {"/a/.toml", "new-table"},
                                                           {"/a/plain", "plain"}};
    for (const auto &[path, name] : names)
        EXPECT_EQ(StarterTableName(path), name) << path;
    // The starter text has to load even when its caller passes a name that did not come from
    // StarterTableName.
    EXPECT_TRUE(LoadTableText(StarterTableText("Not A Name")).Errors.empty());
}

// One row of the test below: Plant acts after Open, then Status is asked, then a plain save is
// tried. The insisted save follows just when the plain one gave ChangedOnDisk. Where it did not,
// Overwrite still matters: Saved there lets the final check of the text run.
struct THostileCase
{
    const char *Name;
    // Puts something in place of the opened file, or around it, before the save.
    std::function<void(const fs::path &folder, const fs::path &path)> Plant;
    TDiskStatus Status;
    TSaveResult Result;    // the save without overwrite
    TSaveResult Overwrite; // the save the user insisted on
    const char *Message;   // in the refusal of the insisted save, when it fails
};

// The touched file is written again with the text it had, and that is Same: a write alone is no
// change, the content has to differ. An insisted save replaces a changed file or brings back a
// removed one, but fails on a link, a FIFO or a folder.
const THostileCase kHostile[] = {
    {"another program's edit", [](const fs::path &, const fs::path &p) { WriteFileText(p, kOther); },
     TDiskStatus::Changed, TSaveResult::ChangedOnDisk, TSaveResult::Saved, ""},
    {"a touch of the same text", [](const fs::path &, const fs::path &p) { WriteFileText(p, kOpened); },
     TDiskStatus::Same, TSaveResult::Saved, TSaveResult::Saved, ""},
    {"a removal", [](const fs::path &, const fs::path &p) { fs::remove(p); }, TDiskStatus::Removed,
     TSaveResult::ChangedOnDisk, TSaveResult::Saved, ""},
    {"a planted link",
     [](const fs::path &folder, const fs::path &p) {
         WriteFileText(folder / "victim", kOther);
         fs::remove(p);
         fs::create_symlink(folder / "victim", p);
     },
     TDiskStatus::Changed, TSaveResult::ChangedOnDisk, TSaveResult::Failed, "symbolic link"},
    {"a planted FIFO",
     [](const fs::path &, const fs::path &p) {
         fs::remove(p);
         ASSERT_EQ(mkfifo(p.c_str(), 0644), 0);
     },
     TDiskStatus::Changed, TSaveResult::ChangedOnDisk, TSaveResult::Failed, "not a regular file"},
    {"a planted folder",
     [](const fs::path &, const fs::path &p) {
         fs::remove(p);
         fs::create_directory(p);
     },
     TDiskStatus::Changed, TSaveResult::ChangedOnDisk, TSaveResult::Failed, "folder"},
};

TEST(StudioFile, NeverOverwritesAnotherProgramsChangeNorFollowsWhatIsPlanted)
{
    for (const THostileCase &c : kHostile)
    {
        SCOPED_TRACE(c.Name);
        TIniTestFolder folder;
        const fs::path path = folder.Path / "t.toml";
        WriteFileText(path, kOpened);
        TStudioFile file;
        ASSERT_TRUE(file.Open(path.string())) << file.Message();
        c.Plant(folder.Path, path);
        EXPECT_EQ(file.Status(), c.Status);
        // Read after the plant, which is what creates it, and before the saves. In rows that plant
        // no link the file is missing both times.
        const std::string victim = ReadWholeFile(folder.Path / "victim");
        const TSaveResult first = file.Save(kEdited);
        EXPECT_EQ(first, c.Result) << file.Message();
        if (first == TSaveResult::ChangedOnDisk)
        {
            EXPECT_THAT(file.Message(), testing::HasSubstr("another program"));
            const TSaveResult insisted = file.Save(kEdited, true);
            EXPECT_EQ(insisted, c.Overwrite) << file.Message();
            if (insisted == TSaveResult::Failed)
            {
                EXPECT_THAT(file.Message(), testing::AllOf(testing::HasSubstr(c.Message),
                                                           testing::HasSubstr("kept in the studio")));
            }
        }
        // A link's target is never written through.
        EXPECT_EQ(ReadWholeFile(folder.Path / "victim"), victim);
        // symlink_status does not follow links, so a planted link is not taken for the regular
        // file it points to.
        if (fs::is_regular_file(fs::symlink_status(path)) && c.Overwrite == TSaveResult::Saved)
        {
            EXPECT_EQ(ReadWholeFile(path), kEdited);
        }
        ExpectNoTemporaries(folder.Path);
    }
}

TEST(StudioFile, OpensNoFifoFolderOrDeviceAndSavesNoLinkItWasOpenedThrough)
{
    TIniTestFolder folder;
    ASSERT_EQ(mkfifo((folder.Path / "fifo.toml").c_str(), 0644), 0);
    fs::create_directory(folder.Path / "folder.toml");
    // A blocking open of the FIFO would wait for a writer and reading /dev/zero would not come to
    // an end, so a hang here is a failure too.
    for (const std::string &path : {(folder.Path / "fifo.toml").string(),
                                    (folder.Path / "folder.toml").string(), std::string("/dev/zero")})
    {
        SCOPED_TRACE(path);
        TStudioFile file;
        EXPECT_FALSE(file.Open(path));
        EXPECT_THAT(file.Message(), testing::HasSubstr(path));
    }
    // Opened through a link, the table is read; a save refuses to write through it.
    WriteFileText(folder.Path / "real.toml", kOpened);
    fs::create_symlink(folder.Path / "real.toml", folder.Path / "link.toml");
    TStudioFile file;
    ASSERT_TRUE(file.Open((folder.Path / "link.toml").string())) << file.Message();
    EXPECT_EQ(file.Text(), kOpened);
    // Failed and not ChangedOnDisk: the link was there at Open, so nothing has changed since.
    EXPECT_EQ(file.Save(kEdited), TSaveResult::Failed);
    EXPECT_THAT(file.Message(), testing::HasSubstr("symbolic link"));
    EXPECT_EQ(ReadWholeFile(folder.Path / "real.toml"), kOpened);
    // Renaming a new file over the path would leave the target alone but replace the link, so the
    // link is checked as well.
    EXPECT_TRUE(fs::is_symlink(folder.Path / "link.toml"));
}

TEST(StudioFile, AReadOnlyFileOrFolderIsRefusedWithAClearMessage)
{
    struct TCase
    {
        const char *Name;
        fs::perms Folder, File;
        const char *Message;
    };
    // Each case blocks one way of writing and leaves the other open. In a writable folder a rename
    // could replace a file of mode 0444, so the file's own mode must be looked at; in a folder of
    // mode 0555 the file could be written in place, but no temporary file can be made beside it.
    const TCase cases[] = {
        {"read-only file", fs::perms(0777), fs::perms(0444), "read-only"},
        {"read-only folder", fs::perms(0555), fs::perms(0666), "folder cannot be written"},
    };
    // Root is not held back by these modes, so the save has to run as an ordinary user.
    if (!CanDropRootPrivileges())
        GTEST_SKIP() << "running as root without the right to switch to an unprivileged user";
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        TIniTestFolder folder;
        const fs::path data = folder.Path / "data";
        fs::create_directory(data);
        const fs::path path = data / "t.toml";
        WriteFileText(path, kOpened);
        fs::permissions(path, c.File);
        fs::permissions(data, c.Folder);
        // The block runs in a child process, so privileges dropped there stay with the test
        // process. It exits with 0 for a refusal that has both texts, 2 for a save or another
        // message, and 3 when the file could not be opened.
        EXPECT_EXIT(
            {
                if (geteuid() == 0)
                    DropRootPrivileges();
                TStudioFile file;
                if (!file.Open(path.string()))
                    std::exit(3);
                const bool refused = file.Save(kEdited) == TSaveResult::Failed &&
                                     file.Message().find(c.Message) != std::string::npos &&
                                     file.Message().find("kept in the studio") != std::string::npos;
                std::exit(refused ? 0 : 2);
            },
            testing::ExitedWithCode(0), "");
        EXPECT_EQ(ReadWholeFile(path), kOpened);
        // Without write permission on the folder an ordinary user could not delete the file in it.
        fs::permissions(data, fs::perms(0755));
        ExpectNoTemporaries(data);
    }
}
} // namespace

namespace
{
TEST(StudioFile, AReloadAfterAnotherProgramsChangeTakesItsText)
{
    TIniTestFolder folder;
    const fs::path path = folder.Path / "t.toml";
    WriteFileText(path, kOpened);
    TStudioFile file;
    ASSERT_TRUE(file.Open(path.string()));
    WriteFileText(path, kOther);
    ASSERT_EQ(file.Status(), TDiskStatus::Changed);
    // Asked again, the answer stays until the user chooses.
    EXPECT_EQ(file.Status(), TDiskStatus::Changed);
    ASSERT_TRUE(file.Open(path.string())) << file.Message();
    EXPECT_EQ(file.Text(), kOther);
    EXPECT_EQ(file.Status(), TDiskStatus::Same);
    // The reload made kOther the state to compare with, so a plain save goes through without
    // overwrite.
    ASSERT_EQ(file.Save(kEdited), TSaveResult::Saved) << file.Message();
    EXPECT_EQ(ReadWholeFile(path), kEdited);
}
} // namespace
