#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Editing a table while it is played (--watch): the table file is watched, every save that loads replaces the
// table and restarts the game on it, and a save that does not load leaves the last good table playing with
// its errors shown under the overlay. A save is read and checked on a worker thread (TTableReader), so a
// frame never waits for a big file; the update after the read is done takes it up.

// Starts watching the table file at path, the table in play. A watch that cannot start (its folder missing,
// inotify unavailable or at its limits) is said in one log line and the game plays on without it: false.
bool StartTableWatch(const std::string &path);
// For a watched file that did not load at the start: reads it as if it had just been saved, so that its
// errors are shown over the table that plays meanwhile until a save loads.
void ReadWatchedTableNow();
// Once per update, never blocking: reads the watch, starts the read of a save, and takes up a finished read
// (a save during a read is read once that one is done, so the last save always wins).
void PollTableWatch();
// Stops the watch; a read going on is waited for and dropped.
void StopTableWatch();
// True while a save is being read or waits to be.
bool TableReloadGoingOn();
// Loads path as the table in play, in the caller's thread. One that loads replaces it and the game restarts
// on it, the interrupted game counting for nothing (not as a best score either): true. One that does not
// load leaves the table in play, logs every error as PATH:LINE:COLUMN: error: message and shows them until a
// table loads: false.
bool ReloadTable(const std::string &path);
// The first error shown under the overlay while the last save did not load; empty otherwise.
const std::string &TableReloadError();
// Every error of the last save that did not load, as shown (with the file's own name); empty otherwise.
const std::vector<std::string> &TableReloadErrors();
// The errors wrapped to lines of at most columns characters, at most maxLines of them: when they do not all
// fit, the last line says "and N more" (N the errors not shown, in part or at all).
std::vector<std::string> WrappedErrorLines(const std::vector<std::string> &errors, size_t columns,
                                           size_t maxLines);
// Under the overlay's lines so far: the errors of the last save that did not load, wrapped to the window's
// width, as many lines as fit above its bottom.
void DrawTableReloadErrors();
