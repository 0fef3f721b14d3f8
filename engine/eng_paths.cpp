/*
 * Decides where a program reads its data and keeps its settings, log and screenshots, and creates
 * the folders that needs. FindProgramPaths looks at the folders around the executable first, and
 * only when they rule out portable mode does it derive per-user folders from the environment.
 * Inside it, folder bases are held without a trailing slash and finished folders with one, so
 * names can be joined by plain concatenation. The globals hold the choice for the running program;
 * DataFile and PrepareScreenshotFolder read them at each call.
 */
#include "engine/eng_paths.h"

#include "engine/eng_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

std::string DataFolder = "data/";
std::string ScreenshotFolder = "../screenshots/";
bool CreateScreenshotFolder = false;

namespace
{
// The size a user-dirs.dirs file can sensibly have; a larger one is not read.
constexpr std::size_t kMaxUserDirsBytes = 64 * 1024;

bool IsFolder(const std::string &path)
{
    // stat follows symbolic links, so a link to a folder counts as a folder; a path that cannot be
    // examined does not.
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string WithSlash(std::string folder)
{
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

std::string WithoutSlashes(std::string folder)
{
    // The size test keeps the root folder "/" from becoming an empty string, which callers take as
    // "not set".
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// An absolute value of the variable without trailing slashes, or empty (unset, empty or relative).
std::string AbsoluteVariable(const TEnvironmentLookup &environment, const char *name)
{
    const char *value = environment(name);
    if (value == nullptr || value[0] != '/')
        return "";
    return WithoutSlashes(value);
}

std::string BaseFolder(const TEnvironmentLookup &environment, const char *variable, const std::string &home,
                       const char *homeRelative)
{
    const std::string value = AbsoluteVariable(environment, variable);
    if (!value.empty())
        return value;
    // homeRelative brings its own leading slash, because home comes without a trailing one. An
    // empty result means that neither source gave a folder.
    return home.empty() ? "" : home + homeRelative;
}

// A missing, oversized or otherwise unreadable file gives the same empty text as no file, so the
// caller falls back to its default folder.
std::string ReadUserDirs(const std::string &configBase)
{
    std::string text, error;
    if (configBase.empty() ||
        !ReadRegularFile(configBase + "/user-dirs.dirs", kMaxUserDirsBytes, text, error))
        return "";
    return text;
}

std::string Absolute(const std::string &path)
{
    std::error_code ignored;
    // The normalising works on the text alone and does not resolve links: "/opt/x/bin/../share/x/"
    // becomes "/opt/x/share/x/".
    const std::filesystem::path absolute = std::filesystem::absolute(path, ignored).lexically_normal();
    std::string text = absolute.string();
    // lexically_normal keeps a trailing separator as an empty last part; keep folders marked by one '/'.
    return !path.empty() && path.back() == '/' ? WithSlash(text) : text;
}
} // namespace

std::string PicturesDirFromUserDirs(const std::string &text, const std::string &home)
{
    const std::string key = "XDG_PICTURES_DIR=\"";
    std::string found;
    std::size_t start = 0;
    while (start < text.size())
    {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        const std::size_t first = line.find_first_not_of(" \t");
        // The key must be the first thing after the indentation and include the opening quote, so
        // commented-out lines and ones with spaces around the equals sign do not match.
        if (first == std::string::npos || line.compare(first, key.size(), key) != 0)
            continue;
        const std::size_t valueStart = first + key.size();
        const std::size_t quote = line.find('"', valueStart);
        if (quote == std::string::npos)
            continue;
        std::string value = line.substr(valueStart, quote - valueStart);
        // The file format allows only "$HOME/..." or an absolute path; the last such line wins.
        if (value == "$HOME" || value.rfind("$HOME/", 0) == 0)
        {
            if (home.empty())
                continue;
            // Cuts off the five characters of "$HOME" and keeps the slash: with home "/home/u",
            // "$HOME/Pics" becomes "/home/u/Pics".
            value = home + value.substr(5);
        }
        // A rejected line leaves an earlier accepted one in found.
        if (value.empty() || value[0] != '/')
            continue;
        found = WithoutSlashes(value);
    }
    // Both sides are stripped of trailing slashes first, so "$HOME/" is recognised as the home
    // folder too.
    if (found.empty() || found == WithoutSlashes(home))
        return "";
    return found + "/";
}

TProgramPaths FindProgramPaths(const std::string &name, const std::string &exeDir,
                               const std::string &dataFromBin, const TEnvironmentLookup &environment)
{
    TProgramPaths paths;
    const std::string portableData = exeDir + "data/";
    // Creating files in a folder takes both write and search permission. When both are there, the
    // defaults of TProgramPaths are already the portable answer.
    if (IsFolder(portableData) && access(portableData.c_str(), W_OK | X_OK) == 0)
        return paths;
    const std::string installedData = WithSlash(exeDir + dataFromBin);
    if (IsFolder(installedData))
        paths.DataDir = Absolute(installedData);
    else if (IsFolder(portableData))
        paths.DataDir = Absolute(portableData); // a read-only unpacked copy: its data, the user's folders
    else
        return paths; // a bare executable keeps the portable rules (and their error for the missing folder)

    paths.Mode = TPathMode::Installed;
    const std::string home = AbsoluteVariable(environment, "HOME");
    const std::string configBase = BaseFolder(environment, "XDG_CONFIG_HOME", home, "/.config");
    if (configBase.empty())
    {
        // Mode and DataDir are set by now, but the settings, log and screenshot members still hold
        // their portable defaults, so Error has to be checked before those are used.
        paths.Error = name + ": no folder for the settings: set HOME or XDG_CONFIG_HOME";
        return paths;
    }
    paths.ConfigDir = configBase + "/" + name + "/";
    paths.SettingsDir = paths.ConfigDir;
    paths.SettingsPrefix = "";
    const std::string stateBase = BaseFolder(environment, "XDG_STATE_HOME", home, "/.local/state");
    // Without HOME and XDG_STATE_HOME the log stays beside the settings.
    paths.StateDir = stateBase.empty() ? paths.ConfigDir : stateBase + "/" + name + "/";
    paths.LogFile = paths.StateDir + "log.txt";

    // Order of preference: the variable, the user-dirs.dirs entry, "Pictures" in the home folder,
    // and last the state folder.
    std::string pictures = AbsoluteVariable(environment, "XDG_PICTURES_DIR");
    if (!pictures.empty())
        pictures += "/";
    else
        pictures = PicturesDirFromUserDirs(ReadUserDirs(configBase), home);
    if (pictures.empty() && !home.empty())
        pictures = home + "/Pictures/";
    paths.ScreenshotDir = pictures.empty() ? paths.StateDir : pictures + name + "/";
    paths.CreateScreenshotDir = true;
    return paths;
}

bool CreateFolders(const std::string &folder, std::string &error)
{
    std::string path;
    std::size_t start = 0;
    while (start <= folder.size())
    {
        std::size_t end = folder.find('/', start);
        if (end == std::string::npos)
            end = folder.size();
        path = folder.substr(0, end);
        start = end + 1;
        // Skips the empty part before a leading slash, the repeat that a doubled or trailing slash
        // gives, and the bare relative "." and "..". For "/a/b/" only "/a" and "/a/b" reach mkdir.
        if (path.empty() || path.back() == '/' || path == "." || path == "..")
            continue;
        if (mkdir(path.c_str(), 0700) == 0)
            continue;
        const int reason = errno;
        // An existing folder is the normal case for the upper parts. Trying mkdir first also copes
        // with another process creating the folder in the meantime.
        if (reason == EEXIST && IsFolder(path))
            continue;
        error = path + ": " + (reason == EEXIST ? "not a folder" : std::strerror(reason));
        // Set last, since building the message may change errno.
        errno = reason == EEXIST ? ENOTDIR : reason;
        return false;
    }
    return true;
}

std::string DescribeProgramPaths(const TProgramPaths &paths, const std::string &exeDir,
                                 const std::string &physicsFile, const std::string &systemFile)
{
    // Portable settings hang on the executable's folder, while the relative log, screenshot and
    // data paths below are resolved against the current directory.
    const std::string settingsDir = paths.SettingsDir.empty() ? exeDir : paths.SettingsDir;
    std::string text =
        std::string("mode: ") + (paths.Mode == TPathMode::Portable ? "portable" : "installed") + "\n";
    for (const std::string &file : {physicsFile, systemFile})
        text += "settings: " + Absolute(settingsDir + paths.SettingsPrefix + file) + "\n";
    text += "log: " + Absolute(paths.LogFile) + "\n";
    text += "screenshots: " + Absolute(paths.ScreenshotDir) + "\n";
    text += "data: " + Absolute(paths.DataDir) + "\n";
    return text;
}

std::string DataFile(const std::string &relative)
{
    return DataFolder + relative;
}

bool PrepareScreenshotFolder(std::string &error)
{
    // With creation switched off this succeeds without looking whether the folder exists.
    return !CreateScreenshotFolder || CreateFolders(ScreenshotFolder, error);
}
