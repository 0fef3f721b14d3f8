/*
 * Checks reading and writing of ini files on a real disk: a test puts a starting file into a fresh
 * folder, runs TIniFile on it and compares the resulting file byte for byte. In the table tests
 * the rows share nothing, since the folder and the TIniFile are made anew inside the loop. Listing
 * the folder afterwards catches a temporary file left behind by a rewrite. The permission cases
 * run the write in a child process without root rights, because root is not held back by
 * permission bits.
 */
#include "frame/ini_file.h"
#include "support/file_text.h"
#include "support/ini_test_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace std::string_literals;

namespace
{
// Arguments of one WriteString call. The writes of a row run in order on the same object.
struct TWrite
{
    const char *Section;
    const char *Key;
    const char *Value;
};

TEST(IniFileTest, WritesKeepTheLayout)
{
    struct TCase
    {
        const char *Name;
        const char *Before; // nullptr: no file
        std::vector<TWrite> Writes;
        const char *After;
    };
    const TCase cases[] = {
        {"new file", nullptr, {{"a", "k", "1"}}, "[a]\nk=1\n"},
        {"new section at the end, after a blank line",
         "[a]\nk=1\n",
         {{"b", "x", "2"}},
         "[a]\nk=1\n\n[b]\nx=2\n"},
        {"no second blank line", "[a]\nk=1\n\n", {{"b", "x", "2"}}, "[a]\nk=1\n\n[b]\nx=2\n"},
        {"new key at the end of its section",
         "[a]\nk=1\n\n[b]\nx=2\n",
         {{"a", "m", "3"}, {"b", "y", "4"}},
         "[a]\nk=1\nm=3\n\n[b]\nx=2\ny=4\n"},
        {"value replaced, spacing and spelling kept",
         "[A]\n  K = old  \n",
         {{"a", "k", "new"}},
         "[A]\n  K = new  \n"},
        {"empty value replaced", "[a]\nk=\nj=  \n", {{"a", "k", "5"}, {"a", "j", "6"}}, "[a]\nk=5\nj=6  \n"},
        {"no line break at the end", "[a]\nk=1", {{"a", "m", "2"}}, "[a]\nk=1\nm=2\n"},
        {"no line break at the end, new section", "[a]\nk=1", {{"b", "x", "2"}}, "[a]\nk=1\n\n[b]\nx=2\n"},
        {"CR LF kept",
         "[a]\r\nk=1\r\n",
         {{"a", "k", "22"}, {"a", "m", "2"}, {"b", "x", "3"}},
         "[a]\r\nk=22\r\nm=2\r\n\r\n[b]\r\nx=3\r\n"},
        {"a repeated section: new keys go to the first",
         "[a]\nk=1\n[b]\n[a]\nj=2\n",
         {{"a", "m", "3"}, {"a", "j", "4"}},
         "[a]\nk=1\nm=3\n[b]\n[a]\nj=4\n"},
        {"keys above every section belong to none", "k=1\n[a]\n", {{"a", "k", "2"}}, "k=1\n[a]\nk=2\n"},
        // Some Windows editors begin the file with a UTF-8 byte-order mark.
        {"byte-order mark skipped and kept",
         "\xEF\xBB\xBF[a]\nk=1\n",
         {{"a", "k", "2"}, {"a", "m", "3"}},
         "\xEF\xBB\xBF[a]\nk=2\nm=3\n"},
        {"byte-order mark alone", "\xEF\xBB\xBF", {{"a", "k", "1"}}, "\xEF\xBB\xBF[a]\nk=1\n"},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        TIniTestFolder folder;
        const std::string path = folder.Dir() + "test.ini";
        if (c.Before != nullptr)
            WriteFileText(path, c.Before);
        // One object takes all writes of the row, so a later write must work on the text the
        // earlier one changed: in the CR LF row k=1 grows to k=22 before m=2 is put after it.
        TIniFile file(path);
        for (const TWrite &w : c.Writes)
            EXPECT_TRUE(file.WriteString(w.Section, w.Key, w.Value));
        EXPECT_EQ(ReadWholeFile(path), c.After);
        // A second entry here would be a temporary file that was not renamed or removed.
        EXPECT_EQ(FolderEntries(folder.Path), std::vector<std::string>{"test.ini"});
    }
}

TEST(IniFileTest, ReadsNamesWithoutRegardToCaseOrBlanks)
{
    struct TCase
    {
        // A std::string, not a pointer, because the last row holds a NUL byte; its s suffix keeps
        // the length, where a plain literal would end at that byte.
        std::string Text;
        const char *Section;
        const char *Key;
        bool Exists;
        // What ReadString returns when its fallback is "default". A key with nothing after the
        // equals sign exists and reads as "", while a line without an equals sign is no key and
        // gives the fallback.
        const char *Value;
    };
    // In the row with "[a" the header lacks its closing bracket and opens no section, so k=2 must
    // not be found under a. In "k=x=y" only the first equals sign splits the line.
    const TCase cases[] = {
        {"[World]\n GRAVITY_Y\t=  -9.8 \n", "world", "gravity_y", true, "-9.8"},
        {"  [ world ]  \nk=v\n", "WORLD", "K", true, "v"},
        {"[a]\r\nk=1\r\n", "a", "k", true, "1"},
        {"[a]\nk=x=y\n", "a", "k", true, "x=y"},
        {"[a]\nk=\n", "a", "k", true, ""},
        {"[a]\nk\n", "a", "k", false, "default"},
        {"[a]\nk=1\n", "b", "k", false, "default"},
        {"[ab]\nk=1\n[a\nk=2\n", "a", "k", false, "default"},
        {"\0\xff[a]\n\x01=\x02\n[a]\nk=v\n"s, "a", "k", true, "v"},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Text);
        TIniTestFolder folder;
        const std::string path = folder.Dir() + "test.ini";
        WriteFileText(path, c.Text);
        const TIniFile file(path);
        EXPECT_EQ(file.ValueExists(c.Section, c.Key), c.Exists);
        EXPECT_EQ(file.ReadString(c.Section, c.Key, "default"), c.Value);
    }
}

TEST(IniFileTest, BinaryBytesAndLongLinesReadAndKeep)
{
    TIniTestFolder folder;
    const std::string path = folder.Dir() + "test.ini";
    // The fixed seed gives the same garbage on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::string garbage(1 << 16, '\0');
    for (char &c : garbage)
        c = static_cast<char>(random());
    const std::string longValue(10 * 1024 * 1024, 'x');
    // The line break after the garbage ends its last line; without it [a] would not stand at the
    // start of a line and would not be a header.
    const std::string before = garbage + "\n[a]\nk=" + longValue + "\nj=1\n";
    WriteFileText(path, before);

    TIniFile file(path);
    EXPECT_EQ(file.ReadString("a", "j", ""), "1");
    EXPECT_EQ(file.ReadString("a", "k", ""), longValue);
    ASSERT_TRUE(file.WriteString("a", "m", "2"));
    // [a] is the last section, so its new key lands at the very end and the 64 KiB of garbage and
    // the 10 MiB value before it must come back unchanged.
    EXPECT_EQ(ReadWholeFile(path), before + "m=2\n");
}

TEST(IniFileTest, OtherThanARegularFileReadsEmptyAndIsNotReplaced)
{
    struct TCase
    {
        const char *Name;
        // Returns void because ASSERT_EQ in the pipe row needs that. A failed assertion there
        // leaves only the lambda, not the test.
        void (*Make)(const std::string &path);
    };
    const TCase cases[] = {
        {"folder", [](const std::string &path) { std::filesystem::create_directory(path); }},
        {"pipe", [](const std::string &path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); }},
        {"file above the size limit",
         [](const std::string &path) {
             WriteFileText(path, "[a]\nk=1\n");
             // One byte above the limit. The text still starts with k=1, so ValueExists can be
             // false below only if the file's content is ignored.
             std::filesystem::resize_file(path, TIniFile::kMaxFileSize + 1);
         }},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        TIniTestFolder folder;
        const std::string path = folder.Dir() + "test.ini";
        c.Make(path);
        const auto type = std::filesystem::status(path).type();
        // The size is asked for regular files only, since file_size has no portable meaning for a
        // folder or a pipe.
        const auto size = type == std::filesystem::file_type::regular ? std::filesystem::file_size(path) : 0;

        // The pipe has no writer, so a plain blocking open for reading would hang the test here.
        TIniFile file(path);
        EXPECT_FALSE(file.ValueExists("a", "k"));
        EXPECT_FALSE(file.WriteString("a", "k", "2"));
        EXPECT_EQ(std::filesystem::status(path).type(), type);
        if (type == std::filesystem::file_type::regular)
        {
            EXPECT_EQ(std::filesystem::file_size(path), size);
        }
        EXPECT_EQ(FolderEntries(folder.Path), std::vector<std::string>{"test.ini"});
    }
}

TEST(IniFileTest, RewriteKeepsModeAndSymbolicLink)
{
    TIniTestFolder folder;
    std::filesystem::create_directory(folder.Path / "real");
    const std::filesystem::path real = folder.Path / "real" / "test.ini";
    const std::filesystem::path link = folder.Path / "test.ini";
    WriteFileText(real, "[a]\nk=1\n");
    std::filesystem::permissions(real, std::filesystem::perms(0640));
    // The target is relative and is resolved from the link's own folder. Renaming a new file onto
    // the link's path would replace the link itself, which the is_symlink check below would show.
    std::filesystem::create_symlink("real/test.ini", link);

    TIniFile file(link.string());
    ASSERT_TRUE(file.WriteString("a", "k", "2"));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadWholeFile(real), "[a]\nk=2\n");
    // A newly created file gets its mode from the creating call and the umask, so the old mode
    // survives a replacement only if it is carried over.
    EXPECT_EQ(std::filesystem::status(real).permissions(), std::filesystem::perms(0640));
    EXPECT_EQ(FolderEntries(folder.Path / "real"), std::vector<std::string>{"test.ini"});
}

TEST(IniFileTest, FailedWriteKeepsTheOldFileAndLeavesNoTemporaryFile)
{
    struct TCase
    {
        const char *Name;
        std::filesystem::perms FolderMode;
        std::filesystem::perms FileMode;
        // Needs a file of another user: only when the test runs as root and switches to "nobody".
        bool AsRootOnly;
    };
    // In the first row rename() alone would succeed, as it needs write permission on the folder
    // and not on the file; the write must still be refused. In the second no new file can be made
    // in the folder.
    const TCase cases[] = {
        {"read-only file in a writable folder", std::filesystem::perms(0777), std::filesystem::perms(0444),
         false},
        {"writable file in a read-only folder", std::filesystem::perms(0555), std::filesystem::perms(0666),
         false},
        // The temporary file is written, then rename() is refused: it must be removed.
        {"another user's file in a sticky folder", std::filesystem::perms(01777),
         std::filesystem::perms(0666), true},
    };
    if (!CanDropRootPrivileges())
        GTEST_SKIP() << "running as root without the right to switch to an unprivileged user";
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        // Without root the test owns the file itself, and the sticky bit does not stop an owner
        // from replacing it.
        if (c.AsRootOnly && geteuid() != 0)
            continue;
        TIniTestFolder folder;
        const std::filesystem::path data = folder.Path / "data";
        std::filesystem::create_directory(data);
        const std::string path = (data / "test.ini").string();
        WriteFileText(path, "[a]\nk=1\n");
        std::filesystem::permissions(path, c.FileMode);
        // The modes are set last, the folder's after the file's: the file could not be created in
        // a folder that is already read-only.
        std::filesystem::permissions(data, c.FolderMode);

        // The block runs in a child process, so the dropped rights do not reach the following
        // rows. The child exits with 0 when the write was refused and with 2 when it went through.
        EXPECT_EXIT(
            {
                DropRootPrivileges();
                TIniFile file(path);
                std::exit(file.WriteString("a", "k", "2") ? 2 : 0);
            },
            testing::ExitedWithCode(0), "");
        EXPECT_EQ(ReadWholeFile(path), "[a]\nk=1\n");
        EXPECT_EQ(FolderEntries(data), std::vector<std::string>{"test.ini"});
    }
}

TEST(IniFileTest, MissingFolderIsAWriteFailure)
{
    TIniTestFolder folder;
    TIniFile file(folder.Dir() + "data/test.ini");
    EXPECT_FALSE(file.ValueExists("a", "k"));
    EXPECT_FALSE(file.WriteString("a", "k", "1"));
    // An empty listing means that the missing data folder was not created on the way.
    EXPECT_TRUE(FolderEntries(folder.Path).empty());
}
} // namespace

namespace
{
TEST(IniFileTest, WriteSectionReplacesOneSectionsLinesInOneWrite)
{
    struct TCase
    {
        const char *Name;
        const char *Before; // nullptr: no file
        // The header line keeps its spelling, as [S] does, while the lines under it up to the next
        // header are dropped. When a second [s] is removed, the blank line before it stays,
        // because it belongs to [t].
        const char *After;
    };
    // Every case writes [s] with a=1 and b=2.
    const TCase cases[] = {
        {"new file", nullptr, "[s]\na=1\nb=2\n"},
        {"new section after a blank line", "[t]\nk=v", "[t]\nk=v\n\n[s]\na=1\nb=2\n"},
        {"lines replaced, garbage and comments in it too", "[S]\n; note\na=9\njunk\nc=3\n",
         "[S]\na=1\nb=2\n"},
        {"the sections around are kept, one blank line after it", "x=0\n[t]\nk=v\n[s]\na=9\n[u]\nm=n\n",
         "x=0\n[t]\nk=v\n[s]\na=1\nb=2\n\n[u]\nm=n\n"},
        {"a repeated section goes", "[s]\na=9\n\n[t]\nk=v\n\n[s]\nb=8\n", "[s]\na=1\nb=2\n\n[t]\nk=v\n\n"},
        {"CR LF and a byte-order mark kept", "\xEF\xBB\xBF[s]\r\na=9\r\n",
         "\xEF\xBB\xBF[s]\r\na=1\r\nb=2\r\n"},
        {"a header without a line break", "[s]", "[s]\na=1\nb=2\n"},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        TIniTestFolder folder;
        const std::string path = folder.Dir() + "f.ini";
        if (c.Before != nullptr)
            WriteFileText(path, c.Before);
        TIniFile file(path);
        ASSERT_TRUE(file.WriteSection("s", {{"a", "1"}, {"b", "2"}}));
        EXPECT_EQ(ReadWholeFile(path), c.After);
        const std::vector<std::pair<std::string, std::string>> values = {{"a", "1"}, {"b", "2"}};
        // A new object reads the values back, so they come from the disk and not from what the
        // writing object holds. The comparison covers their order too.
        EXPECT_EQ(TIniFile(path).SectionValues("s"), values);
    }
}
} // namespace
