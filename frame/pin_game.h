#pragma once

#include "table/pin_play_state.h"
#include "table/pin_table_file.h"

#include <string>

// The rules of play above the physics: set-up, lives, the two parts of the table with the scrolling view,
// ball loss, restart and the best score, on the play state of table/pin_play_state.h.

void SetupGame();
void LoseBall();
// A new game on the table in play, its view placed at once on the lower part's view.
void RestartGame();
// The view at the lower part's view at once, not scrolled there: a new game or table starts in place (the
// scroll between the parts is the play's own, which LoseBall keeps).
void PlaceViewOnLowerPart();
// The table in play from now on; fromFile is false only for the built-in table itself (not a file of its
// name).
void SetTableInPlay(const TTableDesc &table, bool fromFile);
// The name the table in play keeps its best score and its high scores under: its own, except that a table
// read from a file and named after the built-in table keeps them apart from the built-in table's.
std::string ScoresTableName();
// Saves Scores as the best score when strictly higher than the best known and the best on disk (which may
// have been raised by another game since the start-up); a failed write is reported and play goes on.
void SaveBestScore();
// Up and down rules on the ball's position after the step.
void ApplySectionRules();
// One update of the view's scroll.
void ScrollStep();
// True when the ball's body has left the table's bounds at the sides or the bottom.
bool BallIsLost();
// Releases what the game built (world, table, particles); used by tests and tools between games.
void FreeGame();
