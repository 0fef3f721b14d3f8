// Placeholder until the layout lands.
#include "table/pin_map.h"

void CreateMap(TMap &map, b2World *)
{
    map.Objects.clear();
    map.Objects.resize(kMapObjectSlots);
}
