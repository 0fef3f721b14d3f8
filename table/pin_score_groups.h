#pragma once

#include "table/pin_map.h"

#include <cstdint>

void AddToGroup(TScoresGroup &group, uint8_t kind, int32_t objectIndex);
// The last group of Map, in group order, that lists the object; -1 if none.
int32_t FindScoreGroup(int32_t objectIndex);
// Multiplier of a hit on the cylinder with that index: colour x same-coloured cylinders + lit triggers + 1.
int32_t CylinderMultiplier(const TScoresGroup &group, int32_t objectIndex);
// 1 + the lit triggers of the group.
int32_t LitMultiplier(const TScoresGroup &group);
