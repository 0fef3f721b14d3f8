/*
 * Keeps one process-wide flag telling drawing code whether OpenGL may be called.
 */
#include "engine/eng_gl.h"

namespace
{
bool ContextCurrent = false;
}

bool GLAvailable()
{
    return ContextCurrent;
}

void SetGLAvailable(bool available)
{
    ContextCurrent = available;
}
