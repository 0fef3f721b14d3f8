/*
 * Finds the scoring group of a map object and works out the multiplier for a hit from the present
 * state of the group's members. Groups store only indices and kinds, so each calculation looks the
 * objects up again in Map.Objects. Members without a matching object add nothing.
 */
#include "table/pin_score_groups.h"

#include "table/pin_map_objects.h"

#include <algorithm>

namespace
{
// The member's object read as the kind the member names; nullptr when the slot holds no such object.
template <class TKind> const TKind *ObjectAs(int32_t index)
{
    if (index < 0 || index >= static_cast<int32_t>(Map.Objects.size()))
        return nullptr;
    return dynamic_cast<const TKind *>(Map.Objects[index].get());
}

bool TriggerLit(int32_t index)
{
    const TMapObjectTrigger *trigger = ObjectAs<TMapObjectTrigger>(index);
    return trigger != nullptr && trigger->Lit;
}
} // namespace

void AddToGroup(TScoresGroup &group, uint8_t kind, int32_t objectIndex)
{
    group.Members.push_back({objectIndex, kind});
}

int32_t FindScoreGroup(int32_t objectIndex)
{
    int32_t result = -1;
    // The cap keeps the loop within kMaxGroups whatever GroupCount says.
    const int32_t count = std::min<int32_t>(Map.GroupCount, kMaxGroups);
    for (int32_t g = 0; g < count; ++g)
    {
        const std::vector<TGroupMember> &members = Map.Groups[g].Members;
        const bool listed = std::any_of(members.begin(), members.end(), [objectIndex](const TGroupMember &m) {
            return m.ObjectIndex == objectIndex;
        });
        // Later groups win when several list the object.
        if (listed)
            result = g;
    }
    return result;
}

int32_t CylinderMultiplier(const TScoresGroup &group, int32_t objectIndex)
{
    const TMapObjectCylinder *hit = ObjectAs<TMapObjectCylinder>(objectIndex);
    const int32_t colour = hit != nullptr ? hit->ColorState : 0;
    int32_t lit = 0;
    int32_t same = 0;
    for (const TGroupMember &m : group.Members)
    {
        if (m.Kind == KindTrigger && TriggerLit(m.ObjectIndex))
            ++lit;
        if (m.Kind == KindCylinder)
        {
            const TMapObjectCylinder *cylinder = ObjectAs<TMapObjectCylinder>(m.ObjectIndex);
            if (cylinder != nullptr && cylinder->ColorState == colour)
                ++same;
        }
    }
    // A red hit (3) with two red cylinders in the group and one lit trigger gives 3 * 2 + 1 + 1 =
    // 8. The hit cylinder counts itself when it is a member; a yellow hit (0) leaves just the
    // triggers and the 1.
    return colour * same + lit + 1;
}

int32_t LitMultiplier(const TScoresGroup &group)
{
    int32_t lit = 0;
    for (const TGroupMember &m : group.Members)
        if (m.Kind == KindTrigger && TriggerLit(m.ObjectIndex))
            ++lit;
    return lit + 1;
}
