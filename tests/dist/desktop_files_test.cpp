#include "support/run_command.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// The desktop entry, the AppStream metadata and the manual page pass the checkers desktops and software
// centres use.
TEST(DesktopFiles, PassTheirValidators)
{
    struct TCase
    {
        const char *Tool;
        const char *Package;
        const char *Command; // followed by the file
        const char *File;
    };
    const TCase cases[] = {
        {"desktop-file-validate", "desktop-file-utils", "desktop-file-validate",
         "dist/io.github.pinclimb.Pinclimb.desktop"},
        {"appstreamcli", "appstream", "appstreamcli validate --no-net --pedantic",
         "dist/io.github.pinclimb.Pinclimb.metainfo.xml"},
        // Every warning of the manual page's markup.
        {"groff", "groff-base", "groff -man -ww -z", "dist/pinclimb.6"},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.File);
        ASSERT_EQ(RunCommand(std::string("command -v ") + c.Tool + " >/dev/null").ExitStatus, 0)
            << c.Tool << " is missing (package " << c.Package << ")";
        const TCommandResult result =
            RunCommand(std::string(c.Command) + " '" + PINCLIMB_SOURCE_DIR + "/" + c.File + "'", true);
        EXPECT_EQ(result.ExitStatus, 0) << result.Out;
        // The validators print nothing but a success line for a clean file.
        EXPECT_EQ(result.Out.find("W:"), std::string::npos) << result.Out;
        EXPECT_EQ(result.Out.find("warning"), std::string::npos) << result.Out;
    }
}
} // namespace
