#include "support/file_text.h"
#include "support/run_command.h"
#include "table/pin_table_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{
// The desktop entry, the AppStream metadata and the manual pages, as the build fills them in, pass the
// checkers desktops and software centres use, and say the version and date of the release.
TEST(DesktopFiles, PassTheirValidatorsAndNameTheRelease)
{
    struct TCase
    {
        const char *Tool;
        const char *Package;
        const char *Command; // followed by the file
        const char *File;
        const char *Release; // the version and date as the file writes them, or nullptr
    };
    const std::string version = PINCLIMB_VERSION;
    const std::string date = PINCLIMB_RELEASE_DATE;
    const std::string manRelease = "\"" + date + "\" \"pinclimb " + version + "\"";
    const std::string appstreamRelease = "<release version=\"" + version + "\" date=\"" + date + "\">";
    const TCase cases[] = {
        {"desktop-file-validate", "desktop-file-utils", "desktop-file-validate",
         PINCLIMB_SOURCE_DIR "/dist/io.github.pinclimb.Pinclimb.desktop", nullptr},
        {"appstreamcli", "appstream", "appstreamcli validate --no-net --pedantic",
         PINCLIMB_BINARY_DIR "/dist/io.github.pinclimb.Pinclimb.metainfo.xml", appstreamRelease.c_str()},
        // Every warning of the manual pages' markup.
        {"groff", "groff-base", "groff -man -ww -z", PINCLIMB_BINARY_DIR "/dist/pinclimb.6",
         manRelease.c_str()},
        {"groff", "groff-base", "groff -man -ww -z", PINCLIMB_BINARY_DIR "/dist/pinclimb-sim.6",
         manRelease.c_str()},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.File);
        ASSERT_EQ(RunCommand(std::string("command -v ") + c.Tool + " >/dev/null").ExitStatus, 0)
            << c.Tool << " is missing (package " << c.Package << ")";
        const TCommandResult result = RunCommand(std::string(c.Command) + " '" + c.File + "'", true);
        EXPECT_EQ(result.ExitStatus, 0) << result.Out;
        // The validators print nothing but a success line for a clean file.
        EXPECT_EQ(result.Out.find("W:"), std::string::npos) << result.Out;
        EXPECT_EQ(result.Out.find("warning"), std::string::npos) << result.Out;
        if (c.Release != nullptr)
        {
            EXPECT_NE(ReadWholeFile(c.File).find(c.Release), std::string::npos) << c.Release;
        }
    }
}

// The desktop entry offers each shipped table as an action of its own, "Play <title>", which starts the
// game on it by name.
TEST(DesktopFiles, TheDesktopEntryHasAnActionPerShippedTable)
{
    const std::string entry = ReadWholeFile(PINCLIMB_SOURCE_DIR "/dist/io.github.pinclimb.Pinclimb.desktop");
    std::string actions;
    for (const auto &file : std::filesystem::directory_iterator(PINCLIMB_SOURCE_DIR "/data/tables"))
    {
        if (file.path().extension() != ".toml")
            continue;
        SCOPED_TRACE(file.path().string());
        bool unreadable = false;
        const TTableLoad load = LoadTableFile(file.path().string(), unreadable);
        ASSERT_TRUE(load.Errors.empty());
        const std::string &name = load.Table.Name;
        EXPECT_THAT(entry, testing::HasSubstr("\n[Desktop Action " + name + "]\nName=Play " +
                                              load.Table.Title + "\nExec=pinclimb --table " + name + "\n"));
        actions += name + ";";
    }
    // Every action is a shipped table's (the order of the line is free).
    const size_t line = entry.find("\nActions=");
    ASSERT_NE(line, std::string::npos);
    const std::string listed = entry.substr(line + 9, entry.find('\n', line + 1) - line - 9);
    EXPECT_EQ(listed.size(), actions.size()) << listed;
    for (size_t start = 0, end; (end = listed.find(';', start)) != std::string::npos; start = end + 1)
        EXPECT_THAT(actions, testing::HasSubstr(listed.substr(start, end - start + 1)));
}
} // namespace
