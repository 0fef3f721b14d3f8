#pragma once

#include <string>
#include <vector>

// pinclimb --install-table FILE: a table checked and copied into the first tables folder, where a lookup of
// its name finds it first.

struct TTableInstall
{
    // 0 when the table is in the folder (copied now, or already there with the same bytes), 1 when refused.
    int Status = 1;
    // For the standard output: where it went and the name to play it by, then a note when it hides another
    // table of its name.
    std::vector<std::string> Out;
    // For standard error: why it was refused (the table's errors among them), or its warnings.
    std::vector<std::string> Err;
};

// Installs file into folders.front() as "<name>.toml", creating the folder when missing. Refused: a file
// that cannot be read as the loader reads (a FIFO, a device, a folder, over kMaxTableFileBytes), a table
// that does not load or that --check refuses, the built-in table's name, and an entry of that name already
// in the folder that is not a regular file or holds another text (never replaced: the user removes it).
// The copy is written atomically and never through an entry planted meanwhile.
TTableInstall InstallTable(const std::string &file, const std::vector<std::string> &folders);
