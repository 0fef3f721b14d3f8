#pragma once

#include <cstddef>

struct TTextLine;

// Text in DejaVu Sans Mono, lines 12 pixels apart, drawn as textured quads from an alpha atlas that is
// built once per process and uploaded once per OpenGL context.
constexpr float kFontPixelHeight = 12;

// Draws text with its top-left corner at (x, y) under a view with the origin top-left and y down, in the
// current colour. Line breaks start a new line 12 pixels lower; characters outside printable ASCII show
// as '?'. Texturing and blending are restored afterwards. Does nothing without a context.
void FontDrawText(const char *text, float x, float y);
// Draws the lines as FontDrawText would, one after the other, as one vertex-array draw with one set-up of the
// state. Leaves the vertex array enabled, as the drawing code does; the texture coordinate array is switched
// off again.
void FontDrawLines(const TTextLine *lines, int count);
// Deletes the atlas texture of the current context; called before the context is destroyed.
void FontReleaseGL();
// The advance in pixels of the widest line of the text, as FontDrawText lays it out.
float FontTextWidth(const char *text);

// The embedded font file.
const unsigned char *FontFileData();
size_t FontFileSize();
