#pragma once

// The one way the drawing code reaches OpenGL (1.1, immediate mode). Tests that check drawing by its calls
// link a recording stand-in for these functions instead of the system library.
#include <GL/gl.h>

// True while an OpenGL context is current on this thread; drawing outside a context is skipped.
bool GLAvailable();
// Set by the back ends when they make a context current or release it.
void SetGLAvailable(bool available);
