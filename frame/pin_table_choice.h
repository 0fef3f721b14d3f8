#pragma once

#include <string>
#include <vector>

// Choosing a table in the game: Tab, before the first ball of a game is struck, switches to the next table
// found and restarts on it; the choice is kept in [game] table.

// How long the overlay names the table after a switch: 3 s of updates.
constexpr int kTableNoticeUpdates = 180;
// Updates left of that notice; 0 when it is not shown.
extern int TableNoticeUpdates;

// The tables the game can switch between, by name and sorted: the built-in table and every table file
// (<name>.toml with a valid name) of the data folder's tables/.
std::vector<std::string> FoundTableNames();
// True while the first ball of a game waits at the start, not yet struck.
bool FirstBallOfGameWaiting();
// Switches to the table after the current one in FoundTableNames (files that do not load are logged and
// passed over), restarts the game on it and writes the choice to the settings; false when there is no
// other table to switch to.
bool SwitchToNextTable();
// The overlay's line naming the table while the notice is shown.
std::string TableNoticeLine();
