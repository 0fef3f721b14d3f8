#pragma once

#include "studio/pin_studio_table.h"

#include <box2d/b2_math.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// The handles of the studio's view, each a point in the world and what dragging it sets: of a single selected
// item its turn (angle, kick_angle or strip_angle), a circle's radius, a box's half-extents, a slingshot's
// corners and kicking edge, and the place of the ball's start or a flipper's pivot; with nothing selected the
// table's frame: the edges of the bounds, the lower part's top, the upper part's bottom and each part's view.

enum class THandleKind : uint8_t
{
    Number,   // a number of the item: Key
    Corner,   // a slingshot's corner: Corner
    KickEdge, // the middle of a slingshot's kicking edge; dropped nearest another edge, that edge kicks
    Place,    // the ball's start or a flipper's pivot: its x and y
    Frame     // a number of the frame: Section.Key
};

struct THandle
{
    std::string Key;
    b2Vec2 At;
    THandleKind Kind = THandleKind::Number;
    int Corner = -1;
    std::string Section; // "bounds", "lower" or "upper"
};

std::vector<THandle> HandlesOf(const TStudioTable &table, size_t itemIndex);
std::vector<THandle> FrameHandles(const TTableDesc &table);
// The handles shown: the selected item's when one is selected, the frame's when none is.
std::vector<THandle> ShownHandles(const TStudioTable &table);
// What the handle is called beside it: "corner 1", "kicking edge", "lower.view", "radius"...
std::string HandleLabel(const THandle &handle);
// The world rectangle a part's view shows in the game's 800 x 600 frame.
void PartViewArea(const TTableDesc &table, bool upper, b2Vec2 &low, b2Vec2 &high);

// The value a handle dragged to a world point gives its key: the degrees towards the point, or its distance
// (along the box's own axis for a half-extent); whole degrees and tenths (at least 0.1) unless free. None
// for a turn towards the item's own centre.
std::optional<double> HandleValue(const TStudioTable &table, size_t itemIndex, const std::string &key,
                                  b2Vec2 at, bool free);
// Drags a handle, as it stood when the drag began, of the selected item (none for the frame's) to a world
// point, inside a gesture (TStudioTable::BeginGesture), so that the whole drag is one undo step: corners,
// places (moved as a drag of the item moves it) and the frame's edges land on the grid and views on whole
// units unless free. False, changing nothing, when the model refuses (its
// LastError says why).
bool DragHandle(TStudioTable &table, size_t itemIndex, const THandle &handle, b2Vec2 at, bool free);
