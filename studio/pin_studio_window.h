#pragma once

#include <string>

// The table studio in the game's window: the table drawn by the game's own drawing code with the panels of
// Dear ImGui beside it, the edits of the studio's model, saving, recovery, and play of the table as edited
// through the game's own set-up (F5).

// --edit NAME|PATH: opens that table, then the engine, and runs the studio on it; the exit status (1 with a
// line on stderr, before any window opens, when the table cannot be opened).
int StudioEditMain(const std::string &argument, const std::string &logFile);
// The game's edit key: the running game's window becomes the studio on the table being played.
void StudioEditFromGame();
