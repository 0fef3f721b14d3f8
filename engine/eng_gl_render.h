#pragma once

#include <cstdint>

// The OpenGL side of the engine's render and texture operations, shared by both back ends. Every function
// expects a current context (GLAvailable()).

// Clears the chosen buffers. The depth buffer's clear is left out while nothing can have changed it since
// its last clear: the depth test is off now and no draw with it on was noted.
void GLClear(bool colour, bool depth, bool stencil);
// Notes that the depth test was on for some drawing since the last clear, so the depth buffer may have been
// written: its next clear is done even if the test is off by then.
void GLNoteDepthTestUsed();
// Projection maps (x, y) to the top-left and (x + w, y + h) to the bottom-right corner; model-view identity.
void GLSet2DView(float x, float y, float w, float h);
// A texture from 32-bit RGBA words (red in the lowest byte), rows bottom first as glTexImage2D reads them.
// flagA clamps the coordinates at the edges instead of repeating, flagB filters linearly instead of
// taking the nearest texel, valueC is not used. A name already held gets its pixels replaced and keeps its
// number, so reloading a texture does not leak one. Returns the texture number, or 0 when refused (logged).
int GLCreateTexture(const char *name, int internalFormat, int format, int width, int height,
                    const uint32_t *pixels, uint8_t flagA, uint8_t flagB, int valueC);
// True when the current context holds texture under name.
bool GLHoldsTexture(const char *name, int texture);
// Texture 0 disables texturing; any other number enables it with that texture.
void GLBindTexture(int texture);
// Deletes the textures and the font atlas of the current context; called before the context is destroyed.
void GLReleaseResources();
