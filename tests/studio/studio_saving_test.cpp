// Saving through the studio changes only what was edited: the shipped tables, saved with no change, come back
// byte for byte; an edit changes exactly its own lines; a re-saved table plays as before.
#include "studio/pin_studio_file.h"
#include "studio/pin_studio_table.h"
#include "support/file_text.h"
#include "support/ini_test_folder.h"
#include "support/run_command.h"
#include "support/studio_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

std::vector<fs::path> ShippedTables()
{
    std::vector<fs::path> tables;
    for (const auto &entry : fs::directory_iterator(fs::path(PINCLIMB_SOURCE_DIR) / "data/tables"))
        if (entry.path().extension() == ".toml")
            tables.push_back(entry.path());
    std::sort(tables.begin(), tables.end());
    return tables;
}

// Whether every line of part stands in whole, in the same order.
bool KeepsEveryLine(const std::string &whole, const std::string &part)
{
    const std::vector<std::string> a = TextLines(whole), b = TextLines(part);
    size_t i = 0;
    for (const std::string &line : a)
        if (i < b.size() && line == b[i])
            ++i;
    return i == b.size();
}

TEST(StudioSaving, AShippedTableSavedWithNoChangeIsByteIdentical)
{
    for (const fs::path &shipped : ShippedTables())
    {
        SCOPED_TRACE(shipped.string());
        TStudioFixture copy(shipped);
        ASSERT_TRUE(copy.Table->Load().Errors.empty());
        EXPECT_FALSE(copy.Table->Modified());
        ASSERT_EQ(copy.File.Save(copy.Table->Text()), TSaveResult::Saved) << copy.File.Message();
        EXPECT_EQ(ReadWholeFile(copy.Path), copy.Original);
    }
}

TEST(StudioSaving, AMoveChangesExactlyTheMovedItemsLines)
{
    for (const fs::path &shipped : ShippedTables())
    {
        TStudioFixture copy(shipped);
        TStudioTable &table = *copy.Table;
        const std::vector<std::string> before = TextLines(copy.Original);
        for (size_t item = 0; item < table.Items().size(); ++item)
        {
            SCOPED_TRACE(shipped.filename().string() + " item " + std::to_string(item) + " " +
                         table.Items()[item].Key);
            table.Select(item);
            ASSERT_TRUE(table.Nudge(4, 0)) << table.LastError();
            ASSERT_EQ(copy.File.Save(table.Text()), TSaveResult::Saved) << copy.File.Message();
            // The same lines but one: the item's own x, grown by 2.
            const std::vector<std::string> after = TextLines(ReadWholeFile(copy.Path));
            ASSERT_EQ(after.size(), before.size());
            std::vector<size_t> changed;
            for (size_t line = 0; line < before.size(); ++line)
                if (before[line] != after[line])
                    changed.push_back(line);
            ASSERT_EQ(changed.size(), 1u);
            const size_t line = changed[0];
            EXPECT_THAT(after[line], testing::StartsWith("x = "));
            const double oldX = std::stod(before[line].substr(4)), newX = std::stod(after[line].substr(4));
            EXPECT_NEAR(newX - oldX, 2, 1e-9) << before[line] << " -> " << after[line];
            EXPECT_TRUE(table.Load().Errors.empty()) << table.Load().Errors[0].Message;
            // Back again, the file is the original byte for byte.
            ASSERT_TRUE(table.Nudge(-4, 0)) << table.LastError();
            EXPECT_EQ(table.Text(), copy.Original);
            ASSERT_TRUE(table.Undo());
            ASSERT_TRUE(table.Undo());
            EXPECT_EQ(table.Text(), copy.Original);
        }
        ASSERT_EQ(copy.File.Save(table.Text()), TSaveResult::Saved);
        EXPECT_EQ(ReadWholeFile(copy.Path), copy.Original);
    }
}

// pinclimb-sim --check of the saved file, under a name of its own: an edited copy of the built-in table may
// not keep the name classic.
TCommandResult CheckUnderItsOwnName(const fs::path &path)
{
    std::string text = ReadWholeFile(path);
    const std::string name = "name = \"classic\"";
    if (const size_t at = text.find(name); at != std::string::npos)
        text.replace(at, name.size(), "name = \"edited\"");
    const fs::path renamed = path.parent_path() / "edited.toml";
    WriteFileText(renamed, text);
    return RunCommand(BuiltProgram("pinclimb-sim") + " --check --table " + renamed.string(), true);
}

TEST(StudioSaving, AddedAndDeletedItemsPassTheCheckAndKeepEveryOtherLine)
{
    const TAddKind kinds[] = {TAddKind::Wall,   TAddKind::Cylinder, TAddKind::Hole,   TAddKind::Trigger,
                              TAddKind::Huinya, TAddKind::Kicker,   TAddKind::Speeder};
    for (const fs::path &shipped : ShippedTables())
    {
        SCOPED_TRACE(shipped.filename().string());
        TStudioFixture copy(shipped);
        TStudioTable &table = *copy.Table;
        // Free space in the upper part of both shipped tables.
        for (TAddKind kind : kinds)
            ASSERT_TRUE(table.Add(kind, b2Vec2(-6, 74))) << table.LastError();
        EXPECT_TRUE(table.Load().Errors.empty()) << table.Load().Errors[0].Message;
        EXPECT_TRUE(KeepsEveryLine(table.Text(), copy.Original));
        ASSERT_EQ(copy.File.Save(table.Text()), TSaveResult::Saved) << copy.File.Message();
        const TCommandResult added = CheckUnderItsOwnName(copy.Path);
        EXPECT_EQ(added.ExitStatus, 0) << added.Out;

        // Every other object deleted, with its memberships.
        const std::string withAdded = table.Text();
        table.ClearSelection();
        for (size_t item = 0; item < table.Items().size(); ++item)
            if (table.Items()[item].Kind == TItemKind::Object && item % 2 == 0)
                table.Select(item, true);
        ASSERT_TRUE(table.DeleteSelection()) << table.LastError();
        EXPECT_TRUE(table.Load().Errors.empty()) << table.Load().Errors[0].Message;
        ASSERT_EQ(copy.File.Save(table.Text()), TSaveResult::Saved) << copy.File.Message();
        const TCommandResult deleted = CheckUnderItsOwnName(copy.Path);
        EXPECT_EQ(deleted.ExitStatus, 0) << deleted.Out;
        // Only the deleted blocks' lines and the members of the groups changed.
        std::string kept;
        for (const std::string &line : TextLines(table.Text()))
            if (line.rfind("members = ", 0) != 0)
                kept += line + "\n";
        EXPECT_TRUE(KeepsEveryLine(withAdded, kept));
    }
}

// The play state of a scripted game: the simulator's report up to its last play statistic.
std::string PlayState(const std::string &table, const char *seed, const char *input)
{
    const TCommandResult run =
        RunCommand(BuiltProgram("pinclimb-sim") + " --table " + table + " --seed " + seed +
                   " --updates 16000 --json - --input " + PINCLIMB_SOURCE_DIR + input);
    EXPECT_EQ(run.ExitStatus, 0);
    EXPECT_THAT(run.Out, testing::Not(testing::HasSubstr("\"upper_reached\":0")));
    const size_t last = run.Out.find("\"upper_reached\":");
    return run.Out.substr(0, run.Out.find_first_of(",}", last));
}

TEST(StudioSaving, AReSavedTablePlaysItsGoldenReplayUnchanged)
{
    // Every item moved away and back as two edits of its own, then saved: the replay of the golden replay
    // tests plays to the same state as on the shipped file.
    TStudioFixture copy(fs::path(PINCLIMB_SOURCE_DIR) / "data/tables/spire.toml");
    TStudioTable &table = *copy.Table;
    for (size_t item = 0; item < table.Items().size(); ++item)
    {
        table.Select(item);
        ASSERT_TRUE(table.MoveBy(b2Vec2(1.3f, -0.7f))) << table.LastError();
    }
    for (size_t item = 0; item < table.Items().size(); ++item)
    {
        table.Select(item);
        ASSERT_TRUE(table.MoveBy(b2Vec2(-1.3f, 0.7f))) << table.LastError();
    }
    ASSERT_EQ(copy.File.Save(table.Text()), TSaveResult::Saved) << copy.File.Message();
    EXPECT_EQ(ReadWholeFile(copy.Path), copy.Original);
    const std::string shipped = std::string(PINCLIMB_SOURCE_DIR) + "/data/tables/spire.toml";
    EXPECT_EQ(PlayState(copy.Path.string(), "4", "/tests/tools/golden_input_spire.txt"),
              PlayState(shipped, "4", "/tests/tools/golden_input_spire.txt"));
}
} // namespace
