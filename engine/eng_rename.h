#pragma once

// Renames the file from to the name to, only when no entry has that name (a file, a link, a FIFO): true
// when renamed; otherwise false with errno set (EEXIST when the name is taken).
bool RenameWithoutReplacing(const char *from, const char *to);
