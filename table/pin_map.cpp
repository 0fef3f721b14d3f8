// Placeholder until the table lands.
#include "table/pin_map.h"

TMap Map;

void FreeMap(TMap &map)
{
    map.Objects.clear();
}
void DrawMap(const TMap &)
{
}
void OpenGate(TMap &)
{
}
void CloseGate(TMap &)
{
}
bool GateOpen(const TMap &)
{
    return false;
}
