/*
 * Takes the package through four stages in one temporary folder: build, read the control fields,
 * unpack, play. Each stage works on what the one before left there, so the steps that later stages
 * depend on use ASSERT. Field and the test itself run shell commands, and Quoted puts paths into
 * them.
 */
#include "dist/installed_run.h"
#include "support/game_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{
namespace fs = std::filesystem;
using namespace installed;

std::string Quoted(const fs::path &path)
{
    // Single quotes keep spaces and dollar signs literal in the shell. The path must not hold a
    // single quote, which would end the quoting early.
    std::string quoted = "'";
    quoted += path.string();
    quoted += '\'';
    return quoted;
}

std::string Field(const fs::path &deb, const char *name)
{
    // Asked for a single field, dpkg-deb prints the bare value and a newline. A field the package
    // lacks gives an empty string.
    std::string value = RunCommand("dpkg-deb -f " + Quoted(deb) + " " + name).Out;
    while (!value.empty() && value.back() == '\n')
        value.pop_back();
    return value;
}

// One test, because building the package is the slow part: CPack builds the .deb (dependencies from
// dpkg-shlibdeps), its control fields name the game, its version and the libraries it links, and the game
// unpacked from it with dpkg-deb starts as a user with a fresh home.
TEST(DebianPackage, ControlFieldsAreRightAndTheUnpackedGameStartsAsAUser)
{
    ASSERT_EQ(RunCommand("command -v dpkg-deb >/dev/null && command -v dpkg-shlibdeps >/dev/null").ExitStatus,
              0)
        << "dpkg-deb or dpkg-shlibdeps is missing (package dpkg-dev)";
    TTempFolder temp;
    // The game may run as another user, who has to pass through this folder to reach the program
    // and its home.
    fs::permissions(temp.Path(), fs::perms(0755));
    const TCommandResult built = RunCommand(std::string(PINCLIMB_CPACK) + " -G DEB --config " +
                                                Quoted(fs::path(PINCLIMB_BINARY_DIR) / "CPackConfig.cmake") +
                                                " -B " + Quoted(temp.Path() / "package"),
                                            true);
    // Checked before the search below, because directory_iterator throws when the folder was never
    // made.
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
    // Matched as substrings, so a longer package name or a version bound, as in "libc6 (>= 2.34)",
    // still counts.
    for (const char *package : {"libc6", "libstdc++6", "libsdl2-2.0-0", "libbox2d", "libpng16-16", "libgl1"})
        EXPECT_NE(depends.find(package), std::string::npos) << package << " missing in: " << depends;

    const fs::path root = temp.Path() / "root";
    const TCommandResult unpacked = RunCommand("dpkg-deb -x " + Quoted(deb) + " " + Quoted(root), true);
    ASSERT_EQ(unpacked.ExitStatus, 0) << unpacked.Out;
    for (const char *file :
         {"usr/bin/pinclimb", "usr/bin/pinclimb-sim", "usr/share/pinclimb/textures/speeder.png",
          "usr/share/applications/io.github.pinclimb.Pinclimb.desktop",
          "usr/share/icons/hicolor/256x256/apps/io.github.pinclimb.Pinclimb.png",
          "usr/share/man/man6/pinclimb.6"})
        EXPECT_TRUE(fs::is_regular_file(root / file)) << file;
    // Skipping only here lets the package checks above count even where the user cannot be
    // switched.
    if (!CanRunAsNobody())
        GTEST_SKIP() << "running as root without the right to switch to \"nobody\"";
    fs::permissions(root, fs::perms(0755));
    ExpectInstalledGamePlays(root / "usr/bin/pinclimb", root / "usr", temp.Path());
}
} // namespace
