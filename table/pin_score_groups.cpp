// Placeholder until the score groups land.
#include "table/pin_score_groups.h"

void AddToGroup(TScoresGroup &group, uint8_t kind, int32_t objectIndex)
{
    group.Members.push_back({objectIndex, kind});
}
int32_t FindScoreGroup(int32_t)
{
    return -1;
}
int32_t CylinderMultiplier(const TScoresGroup &, int32_t)
{
    return 1;
}
int32_t LitMultiplier(const TScoresGroup &)
{
    return 1;
}
