#pragma once

#include <string>
#include <vector>

// Choosing a table in the game: Tab, before the first ball of a game is struck, switches to the next table
// found and restarts on it; the choice is kept in [game] table. The next table is read off the frame loop
// (StartTableSwitch) and played when the read is done (PollTableSwitch).

// How long the overlay names the table after a switch: 3 s of updates.
constexpr int kTableNoticeUpdates = 180;
// Updates left of that notice; 0 when it is not shown.
extern int TableNoticeUpdates;

// The tables the game can switch between, by name and sorted: the built-in table and every table file
// (<name>.toml with a valid name) of the folders (the game's are TableLookupFolders).
std::vector<std::string> FoundTableNames(const std::vector<std::string> &folders);
std::vector<std::string> FoundTableNames();
// Switches to the table after the current one in FoundTableNames (tables that do not load, or are not named
// after their file, are logged and passed over), restarts the game on it and writes the choice to the
// settings; false when there is no other table to switch to. Reads in the caller's thread (tests, tools).
bool SwitchToNextTable();
// Tab: starts reading the table after the current one on a worker thread; false while a read is going on.
bool StartTableSwitch();
// True from StartTableSwitch until its read is taken up.
bool TableSwitchGoingOn();
// Once per update: takes up a finished read and switches to its table, as SwitchToNextTable does, while the
// game's first ball still waits (a game started meanwhile keeps its table); true when it switched.
bool PollTableSwitch();
// Waits for a read going on and drops it (the end of the game).
void StopTableSwitch();
// The overlay's line naming the table while the notice is shown.
std::string TableNoticeLine();
