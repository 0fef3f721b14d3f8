/*
 * Gives a test its own folder, ways to fill and list it, and a way to run without root's rights.
 * The folder lives as long as its TIniTestFolder. DropRootPrivileges cannot be undone, so
 * CanDropRootPrivileges tries the same steps in a forked child.
 */
#include "support/ini_test_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

TIniTestFolder::TIniTestFolder()
{
    // mkdtemp replaces the six X's in place, so the pattern must be writable and afterwards holds
    // the folder's name.
    std::string pattern = (std::filesystem::temp_directory_path() / "pinclimb_ini_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        ADD_FAILURE() << "mkdtemp failed";
    Path = pattern;
    // Reachable by the unprivileged user the permission tests switch to.
    std::filesystem::permissions(Path, std::filesystem::perms(0755));
}

TIniTestFolder::~TIniTestFolder()
{
    // Rights are added to each folder before increment descends into it, so one a test made
    // unreadable can still be emptied. The error code keeps these calls from throwing out of the
    // destructor.
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(Path, error);
         it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        if (it->is_directory(error))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, error);
    std::filesystem::remove_all(Path, error);
}

void WriteFileText(const std::filesystem::path &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::vector<std::string> FolderEntries(const std::filesystem::path &folder)
{
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> EntriesBesidesTheLock(const std::filesystem::path &folder)
{
    std::vector<std::string> names = FolderEntries(folder);
    names.erase(std::remove(names.begin(), names.end(), "system.ini.lock"), names.end());
    return names;
}

void DropRootPrivileges()
{
    if (geteuid() != 0)
        return;
    // The user goes last: once it is no longer root, the process may not change its groups.
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
    {
        std::fprintf(stderr, "cannot drop root privileges\n");
        // _Exit skips the exit handlers inherited from the test process.
        std::_Exit(99);
    }
}

bool CanDropRootPrivileges()
{
    if (geteuid() != 0)
        return true;
    const pid_t child = fork();
    if (child == 0)
        std::_Exit(setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0 ? 0 : 1);
    int status = 0;
    // A failed fork also counts as unable.
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
