#pragma once

#include "studio/pin_studio_table.h"

#include <box2d/b2_math.h>

#include <cstddef>
#include <optional>
#include <vector>

// The parts of the studio's side panel that read and edit the model, in Dear ImGui's widgets: the selected
// item's values (or the table's frame), the palette and the checks list. Every edit goes through the model
// and its result to edited (false: refused, the model's LastError says why).

using TEditedProc = void (*)(bool done);

// One line of the checks list: an error or a warning, and the item it stands at.
struct TCheck
{
    bool Error = true;
    TTableError Fault;
    std::optional<size_t> Item;
};

// The checks of the text as it is: every error of the loader, then, for a table that loads, every warning of
// --check where this tree has them (table/pin_table_warnings).
std::vector<TCheck> ChecksOf(const TStudioTable &table);
// The item whose block holds a line of the text: the last that begins on or before it.
std::optional<size_t> ItemOfLine(const TStudioTable &table, int line);

// Every key of the single selected item with its unit and range, its flags and corners; with nothing
// selected, the table's frame. An edit ends the panel's frame: the model has read its text again.
void DrawProperties(TStudioTable &table, TEditedProc edited);
// A button for each kind the format has, adding it at a world point.
void DrawPalette(TStudioTable &table, b2Vec2 at, TEditedProc edited);
// The checks, each clickable to select its item.
void DrawChecks(TStudioTable &table, const std::vector<TCheck> &checks);
// The score groups' own window, its top right corner at a point at first: the groups listed, each
// clickable to choose it (again: none), a new group of the selected objects (chosen at once), and the chosen
// group's removal. chosen is kept within the groups the table has (an undo may take the chosen one away).
void DrawGroupsPanel(TStudioTable &table, std::optional<size_t> &chosen, float right, float top,
                     TEditedProc edited);
// A click on the table while a group is chosen: the first object among the items under the mouse joins the
// group or leaves it; with no object there, the first item is refused with the checker's words.
void ClickInGroup(TStudioTable &table, size_t group, const std::vector<size_t> &hits, TEditedProc edited);
