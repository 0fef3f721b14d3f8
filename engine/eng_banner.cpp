#include "engine/eng_engine.h"

extern "C" void EngineBanner()
{
}

// Export the banner procedure under the banner text itself, two CR LF pairs on each side. The assembler
// reads the escapes of a quoted name in .globl and .set (the alias takes the function type from its target),
// but not in .type, which would add a second, undefined symbol named with the backslashes themselves.
asm(".globl \"\\r\\n\\r\\n<<< Based on eXgine >>>\\r\\n\\r\\n\"\n"
    ".set \"\\r\\n\\r\\n<<< Based on eXgine >>>\\r\\n\\r\\n\", EngineBanner\n");
