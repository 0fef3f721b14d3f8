#pragma once

#include "studio/pin_studio_table.h"

#include <box2d/b2_math.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// The handles of a single selected item in the studio's view: its turn (angle, kick_angle or strip_angle), a
// circle's radius and a box's half-extents, each a point in the world and the key it sets.
struct THandle
{
    std::string Key;
    b2Vec2 At;
};

std::vector<THandle> HandlesOf(const TStudioTable &table, size_t itemIndex);
// The value a handle dragged to a world point gives its key: the degrees towards the point, or its distance
// (along the box's own axis for a half-extent); whole degrees and tenths (at least 0.1) unless free. None
// for a turn towards the item's own centre.
std::optional<double> HandleValue(const TStudioTable &table, size_t itemIndex, const std::string &key,
                                  b2Vec2 at, bool free);
