/*
 * Keeps the game's registered callbacks and calls them for the back end, skipping those not set;
 * registering an id again replaces its callback.
 */
#include "engine/eng_callbacks.h"

#include "engine/eng_log.h"

#include <iterator>
#include <string>

void TCallbackTable::Register(int id, TProc proc)
{
    // Id 2 is within the array but has another signature, so it is refused here.
    if (id >= 0 && id < static_cast<int>(std::size(Procs)) && id != kCallbackMessage)
        Procs[id] = proc;
    else
        LogLine("RegisterCallback: no procedure callback has id " + std::to_string(id));
}

void TCallbackTable::Register(int id, TMessageProc proc)
{
    if (id == kCallbackMessage)
        Message = proc;
    else
        LogLine("RegisterCallback: id " + std::to_string(id) + " takes no message procedure");
}

void TCallbackTable::Call(int id) const
{
    if (Procs[id] != nullptr)
        Procs[id]();
}

void TCallbackTable::Deliver(int32_t message, int32_t wParam, int32_t lParam) const
{
    if (Message != nullptr)
        Message(message, wParam, lParam);
}
