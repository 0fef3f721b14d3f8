#pragma once

#include <string>

// The studio's table on disk: saving it (over its file, or as a new table in the user's tables folder) and
// the recovery file of unsaved work beside the settings. All act on the open studio's state.

// The recovery file of the table file at path.
std::string RecoveryPathOf(const std::string &path);
// Keeps the text as edited in the recovery file (when it changed since the last write).
void WriteRecovery();
void RemoveRecovery();
// Offers a recovery file left for this table, when its text differs from the file's.
void ReadRecovery();
// Saves over the file (overwrite: even when another program changed it); whether it was saved.
bool SaveTo(bool overwrite);
// Ctrl+S: over the file, or for the built-in and shipped tables, asks for a new name.
void Save();
// The table saved as a new table called name into the user's tables folder.
void SaveAs(const std::string &name);
