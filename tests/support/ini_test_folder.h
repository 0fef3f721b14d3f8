#pragma once

#include <filesystem>
#include <string>
#include <vector>

// A fresh temporary folder for one test, removed afterwards (permissions restored first).
class TIniTestFolder
{
  public:
    TIniTestFolder();
    ~TIniTestFolder();
    TIniTestFolder(const TIniTestFolder &) = delete;
    TIniTestFolder &operator=(const TIniTestFolder &) = delete;

    // With a trailing '/'.
    std::string Dir() const
    {
        return Path.string() + "/";
    }

    std::filesystem::path Path;
};

void WriteFileText(const std::filesystem::path &path, const std::string &text);

// Names of the entries of a folder, sorted.
std::vector<std::string> FolderEntries(const std::filesystem::path &folder);

// The entries other than "system.ini.lock", the lock file the system settings are written under.
std::vector<std::string> EntriesBesidesTheLock(const std::filesystem::path &folder);

// Root ignores file permissions, so permission tests run their statement as the user "nobody" in a child
// process (death tests fork). Call first thing in the child.
void DropRootPrivileges();

// Whether DropRootPrivileges works here (it needs the right to change user when running as root).
bool CanDropRootPrivileges();
