#pragma once

#include "frame/ini_params.h"
#include "support/child_process.h"
#include "support/run_command.h"
#include "support/wait_for.h"
#include "support/xvfb_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>
#include <vector>

// Helpers for running an installed copy of the game (a temporary prefix or an unpacked package) the way a
// user without privileges does: as "nobody" when the tests run as root, with a fresh home folder.

namespace installed
{
namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

// Whether text holds "key=" inside "[section]".
inline bool HasKey(const std::string &text, const std::string &section, const std::string &key)
{
    const std::size_t start = text.find("[" + section + "]\n");
    if (start == std::string::npos)
        return false;
    const std::size_t end = text.find("\n[", start + 1);
    const std::size_t found = text.find("\n" + key + "=", start);
    return found != std::string::npos && (end == std::string::npos || found < end);
}

// Can this process run a child as "nobody"? Always true for an ordinary user, who is unprivileged already.
inline bool CanRunAsNobody()
{
    if (geteuid() != 0)
        return true;
    const pid_t child = fork();
    if (child == 0)
        std::_Exit(setgid(kNogroup) == 0 && setuid(kNobody) == 0 ? 0 : 1);
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Hands a path to the user the child runs as ("nobody" under root).
inline void GiveToChildUser(const fs::path &path)
{
    if (geteuid() == 0)
    {
        EXPECT_EQ(chown(path.c_str(), kNobody, kNogroup), 0) << path;
    }
}

// A fresh home folder owned by the child's user.
inline fs::path FreshHome(const fs::path &folder)
{
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms(0755));
    GiveToChildUser(folder);
    return folder;
}

// The environment a desktop session gives: a home and a path, no XDG variables (so the defaults apply).
// The sanitizer options of a sanitizer build pass through.
inline std::vector<std::string> UserEnvironment(const fs::path &home, const std::vector<std::string> &extra)
{
    std::vector<std::string> env = {"HOME=" + home.string(), "PATH=/usr/bin:/bin", "LANG=C.UTF-8"};
    for (const std::string &variable : EnvironmentWith({}))
        for (const char *prefix : {"ASAN_OPTIONS=", "UBSAN_OPTIONS=", "LSAN_OPTIONS="})
            if (variable.rfind(prefix, 0) == 0)
                env.push_back(variable);
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

// Every entry below folder with its type, size and modification time, to see that nothing changed.
using TTreeSnapshot = std::map<std::string, std::tuple<unsigned, long long, long long>>;
inline TTreeSnapshot Snapshot(const fs::path &folder)
{
    TTreeSnapshot entries;
    for (const auto &entry : fs::recursive_directory_iterator(folder))
    {
        struct stat st;
        if (lstat(entry.path().c_str(), &st) == 0)
            entries[entry.path().string()] = {st.st_mode, st.st_size,
                                              st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec};
    }
    return entries;
}

// Runs the installed program as the child's user under Xvfb with a fresh home in work/home: the window
// appears, the settings appear under ~/.config/pinclimb with every key, the log under ~/.local/state/pinclimb
// names the texture of prefix/share/pinclimb, Escape ends it with status 0, and nothing changes in the
// prefix.
inline void ExpectInstalledGamePlays(const fs::path &program, const fs::path &prefix, const fs::path &work)
{
    ASSERT_TRUE(fs::exists("/usr/bin/Xvfb")) << "Xvfb is missing (package xvfb)";
    ASSERT_EQ(RunCommand("command -v xdotool >/dev/null").ExitStatus, 0) << "xdotool is missing";
    const fs::path home = FreshHome(work / "home");
    const TTreeSnapshot before = Snapshot(prefix);
    TXvfbServer server(work);
    ASSERT_TRUE(server.WaitUntilReady(30s)) << server.Errors();
    const std::string xdotool = server.DisplayVariable() + " xdotool ";

    // The current folder is the prefix itself, which the child's user cannot write to.
    TChild game({program.string()}, {.Folder = prefix,
                                     .Env = UserEnvironment(home, {server.DisplayVariable()}),
                                     .Out = work / "out.txt",
                                     .Err = work / "err.txt",
                                     .Unprivileged = true});
    const fs::path log = home / ".local/state/pinclimb/log.txt";
    const auto describe = [&] {
        return "log:\n" + ReadWholeFile(log) + "stderr:\n" + ReadWholeFile(work / "err.txt");
    };
    // Bounded generously: a sanitizer build on a loaded machine takes a while to show its window.
    std::string window;
    ASSERT_TRUE(WaitFor(
        [&] {
            if (game.WaitUntilEnded(0ms))
                return true;
            const TCommandResult found = RunCommand(xdotool + "search --name '^pinball$'");
            window = found.Out.substr(0, found.Out.find('\n'));
            return found.ExitStatus == 0 && !window.empty();
        },
        120s))
        << describe();
    ASSERT_FALSE(game.Exited) << "exit status " << game.ExitStatus << ", signal " << game.Signal << "\n"
                              << describe();
    ASSERT_TRUE(
        WaitFor([&] { return ReadWholeFile(log).find("first frame shown") != std::string::npos; }, 120s))
        << describe();
    EXPECT_EQ(RunCommand(xdotool + "keydown --window " + window + " Escape").ExitStatus, 0);
    EXPECT_EQ(game.Wait(60s), std::optional<int>(0)) << describe();

    for (const TSettingKey &key : SettingKeys)
    {
        const std::string text = ReadWholeFile(home / ".config/pinclimb" / key.File);
        EXPECT_TRUE(HasKey(text, key.Section, key.Key))
            << key.File << " [" << key.Section << "] " << key.Key << " missing in:\n"
            << text;
    }
    const std::string texture = (prefix / "share/pinclimb/textures/speeder.png").string();
    EXPECT_NE(ReadWholeFile(log).find("texture " + texture + " loaded, "), std::string::npos)
        << ReadWholeFile(log);
    EXPECT_EQ(ReadWholeFile(work / "out.txt"), "");
    EXPECT_TRUE(Snapshot(prefix) == before) << "the game wrote into " << prefix;
    EXPECT_FALSE(fs::exists(home / "Pictures")) << "no screenshot was taken";
}

// The same user with a settings file it cannot write that lacks keys: the start-up ends with one line.
inline void ExpectReadOnlySettingsStop(const fs::path &program, const fs::path &prefix, const fs::path &work)
{
    const fs::path home = FreshHome(work / "home-read-only");
    const fs::path settings = home / ".config/pinclimb";
    fs::create_directories(settings);
    for (const fs::path &folder : {home / ".config", settings})
        GiveToChildUser(folder);
    const fs::path physics = settings / "physics.ini";
    {
        std::ofstream(physics) << "[world]\ngravity_x=1\n";
    }
    GiveToChildUser(physics);
    fs::permissions(physics, fs::perms(0444));

    TChild game({program.string()}, {.Folder = prefix,
                                     .Env = UserEnvironment(home, {"SDL_VIDEODRIVER=offscreen"}),
                                     .Out = work / "out-read-only.txt",
                                     .Err = work / "err-read-only.txt",
                                     .Unprivileged = true});
    EXPECT_EQ(game.Wait(60s), std::optional<int>(1));
    EXPECT_EQ(ReadWholeFile(work / "err-read-only.txt"), "Unable to write to " + physics.string() + "\n");
    EXPECT_EQ(ReadWholeFile(physics), "[world]\ngravity_x=1\n");
}
} // namespace installed
