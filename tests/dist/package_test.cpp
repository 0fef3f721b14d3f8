#include "dist/installed_run.h"
#include "support/game_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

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

// The package CPack builds into folder, as `make package` builds it (umask 022, no SOURCE_DATE_EPOCH of the
// builder's); empty when none was built.
fs::path BuildPackage(const fs::path &folder)
{
    const TCommandResult built = RunCommand(
        "umask 022 && env -u SOURCE_DATE_EPOCH " + std::string(PINCLIMB_CPACK) + " -G DEB --config " +
            Quoted(fs::path(PINCLIMB_BINARY_DIR) / "CPackConfig.cmake") + " -B " + Quoted(folder),
        true);
    EXPECT_EQ(built.ExitStatus, 0) << built.Out;
    // pinclimb_<version>_<architecture>.deb, as Debian names its packages.
    fs::path deb;
    std::error_code ignored;
    for (const auto &entry : fs::directory_iterator(folder, ignored))
        if (entry.path().extension() == ".deb")
            deb = entry.path();
    EXPECT_FALSE(deb.empty()) << built.Out;
    return deb;
}

// The package names of a Depends field ("a (>= 1), b | c"), one for each entry or alternative.
std::vector<std::string> DependedNames(const std::string &depends)
{
    std::vector<std::string> names;
    std::string name;
    bool inName = true;
    for (const char c : depends + ",")
    {
        if (c == ',' || c == '|')
        {
            if (!name.empty())
                names.push_back(name);
            name.clear();
            inName = true;
        }
        else if (c == ' ' || c == '(')
            inName = inName && name.empty();
        else if (inName)
            name += c;
    }
    return names;
}

// Debian's hardening features hardening-check finds in both programs of the unpacked package at root.
void CheckHardening(const fs::path &root)
{
    ASSERT_EQ(RunCommand("command -v hardening-check >/dev/null").ExitStatus, 0)
        << "hardening-check is missing (package devscripts)";
    const TCommandResult hardening =
        RunCommand("hardening-check --nocfprotection " + Quoted(root / "usr/games/pinclimb") + " " +
                       Quoted(root / "usr/games/pinclimb-sim"),
                   true);
    EXPECT_EQ(hardening.ExitStatus, 0) << hardening.Out;
    for (const char *feature :
         {"Position Independent Executable", "Stack protected", "Fortify Source functions",
          "Read-only relocations", "Immediate binding", "Stack clash protection"})
    {
        const std::string line = std::string(" ") + feature + ": yes";
        const size_t first = hardening.Out.find(line);
        EXPECT_TRUE(first != std::string::npos && hardening.Out.find(line, first + 1) != std::string::npos)
            << feature << " missing in:\n"
            << hardening.Out;
    }
}

// One test, because building the package is the slow part: CPack builds the .deb (dependencies from
// dpkg-shlibdeps), twice to the same bytes, its control fields name the game, its version and the libraries
// it links, each package once, its programs have Debian's hardening, lintian finds nothing to warn of, dpkg
// installs it beside a package holding the other pinball game's paths, and the game unpacked from it with
// dpkg-deb starts as a user with a fresh home.
TEST(DebianPackage, IsCleanInstallsBesideTheOtherPinballAndTheUnpackedGameStartsAsAUser)
{
    ASSERT_EQ(RunCommand("command -v dpkg-deb >/dev/null && command -v dpkg-shlibdeps >/dev/null").ExitStatus,
              0)
        << "dpkg-deb or dpkg-shlibdeps is missing (package dpkg-dev)";
    TTempFolder temp;
    fs::permissions(temp.Path(), fs::perms(0755));
    const fs::path deb = BuildPackage(temp.Path() / "package");
    ASSERT_FALSE(deb.empty());
    EXPECT_EQ(deb.filename().string().rfind(std::string("pinclimb_") + PINCLIMB_VERSION + "_", 0), 0u) << deb;

    // Built again a second later, into another folder: the same bytes (no time of the build in the archives
    // or their compression).
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    const fs::path again = BuildPackage(temp.Path() / "again");
    ASSERT_FALSE(again.empty());
    EXPECT_TRUE(ReadWholeFile(deb) == ReadWholeFile(again)) << "two builds of the same sources differ";

    EXPECT_EQ(Field(deb, "Package"), "pinclimb");
    EXPECT_EQ(Field(deb, "Version"), PINCLIMB_VERSION);
    EXPECT_EQ(Field(deb, "Section"), "games");
    EXPECT_FALSE(Field(deb, "Maintainer").empty());
    EXPECT_FALSE(Field(deb, "Description").empty());
    const std::string depends = Field(deb, "Depends");
    for (const char *package :
         {"libc6", "libstdc++6", "libsdl2-2.0-0", "libsdl2-mixer-2.0-0", "libbox2d", "libpng16-16", "libgl1"})
        EXPECT_NE(depends.find(package), std::string::npos) << package << " missing in: " << depends;
    std::vector<std::string> names = DependedNames(depends);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end())
        << "a package named twice: " << depends;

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

    // Debian's hardening in both programs: PIE, stack protector, fortified functions, read-only relocations
    // bound at start-up, stack-clash protection. Not control-flow protection, which no program linked on
    // Debian 12 can have (its C start-up files lack the property). A Debug or sanitizer build, which takes
    // no Debian flags, packs programs `make package` never ships: there only the rest is checked.
    if (PINCLIMB_HARDENED)
        CheckHardening(root);
    if (!CanRunAsNobody())
        GTEST_SKIP() << "running as root without the right to switch to \"nobody\"";
    fs::permissions(root, fs::perms(0755));
    ExpectInstalledGamePlays(root / "usr/games/pinclimb", root / "usr", temp.Path());
}
} // namespace

namespace
{
// Runs CMake script text with cmake -P in folder (environment assignments before it in env); what it prints
// with message(), stderr merged into the output.
TCommandResult RunCMakeScript(const fs::path &folder, const std::string &script, const std::string &env = "")
{
    const fs::path file = folder / "script.cmake";
    WriteText(file, script);
    return RunCommand("env -u SOURCE_DATE_EPOCH " + env + " " + PINCLIMB_CMAKE + " -P " + Quoted(file), true);
}

// The package's own runtime dependencies merged with the ones dpkg-shlibdeps finds: each package once, the
// stronger of two versions kept, in the order first named.
TEST(PackageDepends, TheMergedListNamesEachPackageOnce)
{
    struct TCase
    {
        const char *Own, *Found, *Merged;
    };
    const TCase cases[] = {
        // dpkg-shlibdeps finds libgl1 for a library linked, and the package names it for the one SDL opens.
        {"libgl1, libsdl2-mixer-2.0-0 (>= 2.6)", "libbox2d2 (>= 2.4.1), libc6 (>= 2.34), libgl1, libopengl0",
         "libgl1, libsdl2-mixer-2.0-0 (>= 2.6), libbox2d2 (>= 2.4.1), libc6 (>= 2.34), libopengl0"},
        {"libgl1", "libgl1 (>= 1.6.0)", "libgl1 (>= 1.6.0)"},
        {"libgl1 (>= 1.6.0)", "libgl1", "libgl1 (>= 1.6.0)"},
        // Compared as dpkg compares versions: 2.34 is above 2.4, 1.0-10 above 1.0-9.
        {"libc6 (>= 2.34)", "libc6 (>= 2.4)", "libc6 (>= 2.34)"},
        {"libfoo (>= 1.0-9)", "libfoo (>= 1.0-10)", "libfoo (>= 1.0-10)"},
        {"libgl1, libgl1", "", "libgl1"},
        {"", "libx11-6", "libx11-6"},
        {"a | b", "a | b, c", "a | b, c"},
        {"", "", ""},
    };
    TTempFolder temp;
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(std::string(c.Own) + " + " + c.Found);
        const TCommandResult run =
            RunCMakeScript(temp.Path(), std::string("include(\"") + PINCLIMB_SOURCE_DIR +
                                            "/dist/debian_depends.cmake\")\n"
                                            "pinclimb_merge_depends(merged \"" +
                                            c.Own + "\" \"" + c.Found + "\")\nmessage(\"[${merged}]\")\n");
        EXPECT_EQ(run.ExitStatus, 0) << run.Out;
        EXPECT_EQ(run.Out, std::string("[") + c.Merged + "]\n");
    }
}

// The time the package's archives take: the last commit's in a git checkout of the sources, the release
// date's elsewhere (a copy of the sources, or one unpacked inside some other repository), and always the
// builder's own SOURCE_DATE_EPOCH when one is set.
TEST(PackageTime, IsTheLastCommitsTheReleaseDatesOrTheBuildersOwn)
{
    const std::string source = PINCLIMB_SOURCE_DIR;
    const TCommandResult top =
        RunCommand("git -C " + Quoted(source) + " rev-parse --show-toplevel 2>/dev/null");
    const bool checkout =
        top.ExitStatus == 0 && fs::equivalent(top.Out.substr(0, top.Out.find('\n')), source);
    std::string committed = RunCommand("git -C " + Quoted(source) + " log -1 --format=%ct 2>/dev/null").Out;
    committed = committed.substr(0, committed.find('\n'));
    const std::string release = PINCLIMB_RELEASE_EPOCH;
    TTempFolder temp;
    fs::create_directories(temp.Path() / "staged");
    fs::create_directories(temp.Path() / "copy");
    struct TCase
    {
        const char *Name;
        std::string Sources, Env, Epoch;
    };
    std::vector<TCase> cases = {
        {"not a git checkout", (temp.Path() / "copy").string(), "", release},
        {"a folder inside another repository", source + "/docs", "", release},
        {"the builder's own", source, "SOURCE_DATE_EPOCH=1234567890", "1234567890"},
    };
    if (checkout)
    {
        cases.push_back({"the checkout", source, "", committed});
        cases.push_back(
            {"the checkout, an empty SOURCE_DATE_EPOCH", source, "SOURCE_DATE_EPOCH=", committed});
    }
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        const TCommandResult run = RunCMakeScript(
            temp.Path(),
            "set(CPACK_PINCLIMB_SOURCE_DIR \"" + c.Sources + "\")\nset(CPACK_PINCLIMB_RELEASE_EPOCH " +
                release +
                ")\nset(CPACK_PINCLIMB_RUNTIME_DEPENDS \"libgl1\")\nset(CPACK_TEMPORARY_DIRECTORY \"" +
                (temp.Path() / "staged").string() + "\")\ninclude(\"" + source +
                "/dist/package_pre_build.cmake\")\nmessage(\"$ENV{SOURCE_DATE_EPOCH} "
                "${CPACK_DEBIAN_PACKAGE_DEPENDS}\")\n",
            c.Env);
        EXPECT_EQ(run.ExitStatus, 0) << run.Out;
        EXPECT_EQ(run.Out, c.Epoch + " libgl1\n");
    }
}
} // namespace
