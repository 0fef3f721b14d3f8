#pragma once

#include <string>

// Editing a table while it is played (--watch): the table file is watched, every save that loads replaces the
// table and restarts the game on it, and a save that does not load leaves the last good table playing with
// its first error shown under the overlay.

// Starts watching the table file at path, the table in play. A watch that cannot start (its folder missing,
// inotify unavailable or at its limits) is said in one log line and the game plays on without it: false.
bool StartTableWatch(const std::string &path);
// Once per update: reads the watch without blocking and reloads the table after a save.
void PollTableWatch();
void StopTableWatch();
// Loads path as the table in play. One that loads replaces it and the game restarts on it, the interrupted
// game counting for nothing (not as a best score either): true. One that does not load leaves the table in
// play, logs every error as PATH:LINE:COLUMN: error: message and shows the first until a table loads: false.
bool ReloadTable(const std::string &path);
// The line shown under the overlay while the last save did not load; empty otherwise.
const std::string &TableReloadError();
