#pragma once

// What the studio window draws of the table as edited, for the open studio.

// The table by the game's own drawing code, in the view (once its bodies are built from the text as it is).
void DrawTableView();
// The balance panel over the view's top left corner: the switch, the heat map's toggle, progress, and the
// five figures against their targets.
void DrawBalancePanel();
// Over the table: the grid, the outlines of the selection, the marks of errors, the handles, the balance
// results and the position under the mouse.
void DrawOverlay();
