#pragma once

#include <functional>
#include <string>

// Where a program finds its read-only data and keeps its per-user files. Two modes, chosen by where the
// executable finds itself:
// - portable: the executable's folder holds a writable "data" folder (a build folder, an unpacked archive).
//   The settings stay in that folder, the data, log and screenshots relative to the current directory.
// - installed: the executable lies in <prefix>/bin with its data in <prefix>/share/<name>/ (found relative to
//   the executable, so a moved prefix still works). The per-user files follow the XDG base directories.
enum class TPathMode
{
    Portable,
    Installed,
};

struct TProgramPaths
{
    TPathMode Mode = TPathMode::Portable;
    // Folder of the settings files with a trailing '/'; empty means the executable's folder.
    std::string SettingsDir;
    // Prefix of the settings file names inside SettingsDir ("data/" when portable).
    std::string SettingsPrefix = "data/";
    std::string LogFile = "log.txt";
    // Read-only data (textures/, sounds/), with a trailing '/'.
    std::string DataDir = "data/";
    // Screenshots, with a trailing '/'; created on the first screenshot when CreateScreenshotDir is set.
    std::string ScreenshotDir = "../screenshots/";
    bool CreateScreenshotDir = false;
    // Folders created before the first file is written (installed mode), parents first.
    std::string ConfigDir;
    std::string StateDir;
    // Set when no folder for the per-user files can be found: the one line to print.
    std::string Error;
};

// Looks a variable up in the environment; nullptr when it is not set.
using TEnvironmentLookup = std::function<const char *(const char *)>;

// The paths of a program called name whose executable lies in exeDir (with a trailing '/'). dataFromBin is
// the install's data folder relative to its binary folder ("../share/pinclimb/"). The environment gives HOME
// and the XDG variables; relative XDG values are ignored, as the XDG rules ask.
TProgramPaths FindProgramPaths(const std::string &name, const std::string &exeDir,
                               const std::string &dataFromBin, const TEnvironmentLookup &environment);

// The pictures folder named by a user-dirs.dirs text (XDG_PICTURES_DIR="$HOME/..." or an absolute path),
// with a trailing '/'; empty when the text names none or names the home folder itself (a disabled entry).
std::string PicturesDirFromUserDirs(const std::string &text, const std::string &home);

// Creates folder and its missing parents (mode 0700 for the ones created); false with the failing part and
// the reason in error, and errno set to the cause (ENOTDIR for a file in the way).
bool CreateFolders(const std::string &folder, std::string &error);

// The lines of `--print-paths`: the mode and every file and folder in use, as absolute paths.
std::string DescribeProgramPaths(const TProgramPaths &paths, const std::string &exeDir,
                                 const std::string &physicsFile, const std::string &systemFile);

// The read-only data folder of this run (with a trailing '/'), "data/" unless the program chose another.
extern std::string DataFolder;
// A file of the read-only data: DataFolder + relative ("textures/speeder.png", "sounds/hit.wav").
std::string DataFile(const std::string &relative);

// The folder screenshots go to (with a trailing '/'), and whether it is created when missing.
extern std::string ScreenshotFolder;
extern bool CreateScreenshotFolder;
// Creates ScreenshotFolder when it is to be created; false with the reason in error.
bool PrepareScreenshotFolder(std::string &error);
