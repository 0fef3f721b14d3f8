/*
 * Holds the shared interface pointers, null except between BackendStart and BackendStop.
 */
#include "engine/eng_engine.h"

#include "engine/eng_sound.h"

TEngine *Engine = nullptr;
TEngineWindow *EngineWindow = nullptr;
TEngineRender *EngineRender = nullptr;
TEngineInput *EngineInput = nullptr;
TEngineTextures *EngineTextures = nullptr;
TEngineSound *EngineSound = nullptr;
