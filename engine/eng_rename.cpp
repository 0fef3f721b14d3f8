#include "engine/eng_rename.h"

#include <cstdio>
#include <fcntl.h>

// One step of the kernel: no other program can take the name between the check and the rename.
bool RenameWithoutReplacing(const char *from, const char *to)
{
    return renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0;
}
