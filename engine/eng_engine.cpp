#include "engine/eng_engine.h"

TEngine *Engine = nullptr;
TEngineWindow *EngineWindow = nullptr;
TEngineRender *EngineRender = nullptr;
TEngineInput *EngineInput = nullptr;
TEngineTextures *EngineTextures = nullptr;

extern "C" void EngineBanner()
{
}

// Export the banner procedure under the banner text itself, two CR LF pairs on each side.
asm(".globl \"\\r\\n\\r\\n<<< Based on eXgine >>>\\r\\n\\r\\n\"\n"
    ".type \"\\r\\n\\r\\n<<< Based on eXgine >>>\\r\\n\\r\\n\", @function\n"
    ".set \"\\r\\n\\r\\n<<< Based on eXgine >>>\\r\\n\\r\\n\", EngineBanner\n");
