/*
 * Checks the key bindings built from default settings and those read from a settings file, where a
 * key list that cannot be used gives way to the default keys.
 */
#include "frame/pin_key_bindings.h"
#include "support/file_text.h"
#include "support/ini_test_folder.h"

#include <gtest/gtest.h>

namespace
{
// The defaults are what a conflict falls back to, so they must share no key among them.
TEST(KeyBindings, TheDefaultsBindEveryActionToKeysOfItsOwn)
{
    const TKeyBindings defaults = BindingsFromSettings(TSystemParams{}, false);
    for (int a = 0; a < kKeyActionCount; ++a)
    {
        SCOPED_TRACE(KeyActionNames[a]);
        ASSERT_FALSE(defaults.Keys[a].empty());
        // ActionOf gives back one action for a key, so a key shared by two actions fails here for
        // at least one of them.
        for (const int32_t key : defaults.Keys[a])
            EXPECT_EQ(defaults.ActionOf(key), a);
    }
    EXPECT_EQ(defaults.Describe(ActionLeft), "Left, Left Shift");
    EXPECT_EQ(defaults.Describe(ActionNudgeRight), "/");
}

// --help reads the keys in effect and changes nothing on disk.
TEST(KeyBindings, TheHelpReadsTheFileWithoutWritingIt)
{
    struct TCase
    {
        const char *Name;
        const char *File;
        const char *Left;
    };
    // One bad entry drops the whole list: A is a good key in the third case, yet the result is
    // both default keys and not A alone.
    const TCase cases[] = {
        {"no file", nullptr, "Left, Left Shift"},
        {"a remapped key", "[keys]\nleft = A, keypad 4\n", "A, Keypad 4"},
        {"an unknown name", "[keys]\nleft=A, Nowhere\n", "Left, Left Shift"},
        {"a key of another action", "[keys]\nleft=R\n", "Left, Left Shift"},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        TIniTestFolder folder;
        const auto path = folder.Path / "system.ini";
        if (c.File != nullptr)
            WriteFileText(path, c.File);
        EXPECT_EQ(BindingsFromFile(path.string()).Describe(ActionLeft), c.Left);
        if (c.File != nullptr)
        {
            EXPECT_EQ(ReadWholeFile(path), c.File);
        }
        // Without a file the folder must stay empty: reading creates none.
        EXPECT_EQ(FolderEntries(folder.Path).size(), c.File != nullptr ? 1u : 0u);
    }
}
} // namespace
