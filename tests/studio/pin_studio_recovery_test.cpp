#include "studio/pin_starter_table.h"
#include "studio/pin_studio_table.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Recovered work taken up over the file as opened: unsaved (the file on disk is still the old one), and one
// undo back to that file; a text that does not load is taken up too, to be fixed.
TEST(StudioRecovery, RecoveredWorkIsOneUnsavedEditUndoneBackToTheFile)
{
    const std::string opened = StarterTableText("starter");
    const struct
    {
        const char *What;
        std::string Recovered;
        bool Loads;
    } cases[] = {
        {"a moved ball",
         [&] {
             std::string text = opened;
             const size_t at = text.find("[ball]");
             return text.insert(at, "# moved\n");
         }(),
         true},
        {"a text that does not load", "format = 1\nname = \n", false},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.What);
        TStudioTable table(opened);
        ASSERT_TRUE(table.Load().Errors.empty());
        table.Replace(c.Recovered);
        EXPECT_EQ(table.Text(), c.Recovered);
        EXPECT_TRUE(table.Modified());
        EXPECT_EQ(table.Load().Errors.empty(), c.Loads);
        ASSERT_TRUE(table.Undo());
        EXPECT_EQ(table.Text(), opened);
        EXPECT_FALSE(table.Modified());
        ASSERT_TRUE(table.Redo());
        EXPECT_EQ(table.Text(), c.Recovered);
    }
    // The same text is no edit.
    TStudioTable table(opened);
    table.Replace(opened);
    EXPECT_FALSE(table.CanUndo());
}
} // namespace
