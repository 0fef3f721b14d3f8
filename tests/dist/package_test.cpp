#include "dist/installed_run.h"
#include "support/game_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace
{
namespace fs = std::filesystem;
using namespace installed;

std::string Quoted(const fs::path &path)
{
    std::string quoted = "'";
    quoted += path.string();
    quoted += '\'';
    return quoted;
}

std::string Field(const fs::path &deb, const char *name)
{
    std::string value = RunCommand("dpkg-deb -f " + Quoted(deb) + " " + name).Out;
    while (!value.empty() && value.back() == '\n')
        value.pop_back();
    return value;
}

void WriteText(const fs::path &path, const std::string &text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A package named pinball owning the paths Debian's other pinball game installs: its program, data folder,
// desktop entry, icon and manual page.
fs::path BuildOtherPinballPackage(const fs::path &folder)
{
    const fs::path tree = folder / "other";
    WriteText(tree / "DEBIAN/control", "Package: pinball\nVersion: 0.3.20-1\nArchitecture: all\n"
                                       "Maintainer: Nobody <nobody@example.org>\nSection: games\n"
                                       "Priority: optional\nDescription: another pinball game\n"
                                       " Stands in for the pinball package of Debian.\n");
    for (const char *file :
         {"usr/games/pinball", "usr/share/games/pinball/table.pbl", "usr/share/pinball/data.txt",
          "usr/share/applications/pinball.desktop", "usr/share/pixmaps/pinball.xpm",
          "usr/share/man/man6/pinball.6.gz", "usr/share/doc/pinball/copyright"})
        WriteText(tree / file, "other\n");
    const fs::path deb = folder / "pinball_0.3.20-1_all.deb";
    const TCommandResult built =
        RunCommand("dpkg-deb --root-owner-group -b " + Quoted(tree) + " " + Quoted(deb), true);
    EXPECT_EQ(built.ExitStatus, 0) << built.Out;
    return deb;
}

// One test, because building the package is the slow part: CPack builds the .deb (dependencies from
// dpkg-shlibdeps), its control fields name the game, its version and the libraries it links, lintian finds
// nothing to warn of, dpkg installs it beside a package holding the other pinball game's paths, and the game
// unpacked from it with dpkg-deb starts as a user with a fresh home.
TEST(DebianPackage, IsCleanInstallsBesideTheOtherPinballAndTheUnpackedGameStartsAsAUser)
{
    ASSERT_EQ(RunCommand("command -v dpkg-deb >/dev/null && command -v dpkg-shlibdeps >/dev/null").ExitStatus,
              0)
        << "dpkg-deb or dpkg-shlibdeps is missing (package dpkg-dev)";
    TTempFolder temp;
    fs::permissions(temp.Path(), fs::perms(0755));
    const TCommandResult built = RunCommand(std::string(PINCLIMB_CPACK) + " -G DEB --config " +
                                                Quoted(fs::path(PINCLIMB_BINARY_DIR) / "CPackConfig.cmake") +
                                                " -B " + Quoted(temp.Path() / "package"),
                                            true);
    ASSERT_EQ(built.ExitStatus, 0) << built.Out;
    // pinclimb_<version>_<architecture>.deb, as Debian names its packages.
    fs::path deb;
    for (const auto &entry : fs::directory_iterator(temp.Path() / "package"))
        if (entry.path().extension() == ".deb")
            deb = entry.path();
    ASSERT_FALSE(deb.empty()) << built.Out;
    EXPECT_EQ(deb.filename().string().rfind(std::string("pinclimb_") + PINCLIMB_VERSION + "_", 0), 0u) << deb;

    EXPECT_EQ(Field(deb, "Package"), "pinclimb");
    EXPECT_EQ(Field(deb, "Version"), PINCLIMB_VERSION);
    EXPECT_EQ(Field(deb, "Section"), "games");
    EXPECT_FALSE(Field(deb, "Maintainer").empty());
    EXPECT_FALSE(Field(deb, "Description").empty());
    const std::string depends = Field(deb, "Depends");
    for (const char *package :
         {"libc6", "libstdc++6", "libsdl2-2.0-0", "libsdl2-mixer-2.0-0", "libbox2d", "libpng16-16", "libgl1"})
        EXPECT_NE(depends.find(package), std::string::npos) << package << " missing in: " << depends;

    // Every error, warning and note lintian has on the package (the notes as information only).
    ASSERT_EQ(RunCommand("command -v lintian >/dev/null").ExitStatus, 0)
        << "lintian is missing (package lintian)";
    const TCommandResult lintian =
        RunCommand("lintian --no-cfg --fail-on error,warning " + Quoted(deb), true);
    EXPECT_EQ(lintian.ExitStatus, 0) << lintian.Out;
    EXPECT_EQ(lintian.Out.find("E: "), std::string::npos) << lintian.Out;
    EXPECT_EQ(lintian.Out.find("W: "), std::string::npos) << lintian.Out;

    // Both packages into an empty throw-away root: no file of one is a file of the other, and neither
    // replaces the other (their libraries are not in that root, so only the dependencies are waived).
    const fs::path other = BuildOtherPinballPackage(temp.Path());
    const fs::path chroot = temp.Path() / "dpkg-root";
    const fs::path admin = chroot / "var/lib/dpkg";
    for (const char *folder : {"info", "updates", "triggers"})
        fs::create_directories(admin / folder);
    WriteText(admin / "status", "");
    const std::string dpkg =
        "dpkg --force-not-root --force-depends --force-script-chrootless --root=" + Quoted(chroot) +
        " --admindir=" + Quoted(admin) + " --log=/dev/null ";
    const TCommandResult installed = RunCommand(dpkg + "-i " + Quoted(other) + " " + Quoted(deb), true);
    EXPECT_EQ(installed.ExitStatus, 0) << installed.Out;
    EXPECT_EQ(installed.Out.find("trying to overwrite"), std::string::npos) << installed.Out;
    const TCommandResult listed =
        RunCommand("dpkg-query --admindir=" + Quoted(admin) + " -W -f='${Package} ${Status}\\n'", true);
    EXPECT_EQ(listed.Out, "pinball install ok installed\npinclimb install ok installed\n") << listed.Out;
    EXPECT_TRUE(fs::is_regular_file(chroot / "usr/share/applications/pinball.desktop"));
    EXPECT_TRUE(fs::is_regular_file(chroot / "usr/games/pinclimb"));

    const fs::path root = temp.Path() / "root";
    const TCommandResult unpacked = RunCommand("dpkg-deb -x " + Quoted(deb) + " " + Quoted(root), true);
    ASSERT_EQ(unpacked.ExitStatus, 0) << unpacked.Out;
    for (const char *file :
         {"usr/games/pinclimb", "usr/games/pinclimb-sim", "usr/share/pinclimb/textures/speeder.png",
          "usr/share/applications/io.github.pinclimb.Pinclimb.desktop",
          "usr/share/icons/hicolor/256x256/apps/io.github.pinclimb.Pinclimb.png",
          "usr/share/man/man6/pinclimb.6.gz", "usr/share/doc/pinclimb/copyright"})
        EXPECT_TRUE(fs::is_regular_file(root / file)) << file;
    if (!CanRunAsNobody())
        GTEST_SKIP() << "running as root without the right to switch to \"nobody\"";
    fs::permissions(root, fs::perms(0755));
    ExpectInstalledGamePlays(root / "usr/games/pinclimb", root / "usr", temp.Path());
}
} // namespace
