#pragma once

#include "engine/eng_engine.h"

// The six callbacks a back end calls, as registered through TEngine::RegisterCallback.
struct TCallbackTable
{
    TProc Procs[6] = {};
    TMessageProc Message = nullptr;

    // Ids 0, 1, 3, 4 and 5 take a procedure, id 2 the message procedure; other ids are logged and ignored.
    void Register(int id, TProc proc);
    void Register(int id, TMessageProc proc);
    // Calls the procedure of that id, if one is registered.
    void Call(int id) const;
    void Deliver(int32_t message, int32_t wParam, int32_t lParam) const;
};
