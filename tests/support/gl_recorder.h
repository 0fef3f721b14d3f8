#pragma once

#include "engine/eng_engine.h"
#include "engine/eng_gl.h"

#include <array>
#include <string>
#include <vector>

// A recording stand-in for OpenGL: every gl function the game's drawing code calls is defined here and
// appends one call to a list instead of drawing. The recording engine interfaces below append their calls
// to the same list, so a test sees drawing and text in their order.

using TGlColour = std::array<float, 4>;

struct TTextLineRecord
{
    std::string Text;
    float X, Y;
};

struct TGlCall
{
    std::string Name;
    std::vector<float> Args;
    // The text of a recorded TextOut.
    std::string Text;
    // The colour current when the call was made.
    TGlColour Colour;
    // The vertices (x, y pairs) a glDrawArrays call took from the vertex array.
    std::vector<float> Points = {};
    // The colours a glDrawArrays call took from the colour array, one per vertex; empty while it is off.
    std::vector<TGlColour> Colours = {};
    // The lines of a recorded TextOutLines.
    std::vector<TTextLineRecord> Lines = {};
};

const std::vector<TGlCall> &GlCalls();
// Forgets the calls and resets the current colour to white, the point size to 1 and the matrix to identity.
void GlReset();
std::vector<std::string> GlCallNames();
std::vector<TGlCall> GlCallsNamed(const std::string &name);
float GlPointSize();

// A vertex of the recorded calls (in the colour current at the call, or its own from the colour array),
// placed by the recorded model-view operations (glTranslatef, glRotatef about z, glScalef, glPushMatrix,
// glPopMatrix, glLoadIdentity); Primitive numbers the glBegin blocks and the glDrawArrays calls from 0.
struct TGlVertex
{
    float X, Y;
    GLenum Mode;
    int Primitive;
    TGlColour Colour;
};
std::vector<TGlVertex> GlVertices();

// Engine interfaces that record into the same list: "TextOut" (text, x, y), "TextOutLines" (font; the lines
// in Lines), "Set2DView", "SetRenderMode",
// "BindTexture", "CreateTexture" and "Clear". The window reports the size it is given.
class TRecordingRender : public TEngineRender
{
  public:
    void Clear(bool colour, bool depth, bool stencil) override;
    void Set2DView(float x, float y, float w, float h) override;
    void TextOut(int font, const char *text, float x, float y) override;
    void TextOutLines(int font, const TTextLine *lines, int count) override;
    void SetRenderMode(int mode) override;
    void SaveScreenshot(const char *fileName) override;
};

class TRecordingTextures : public TEngineTextures
{
  public:
    int CreateTexture(const char *name, int internalFormat, int format, int width, int height,
                      const uint32_t *pixels, uint8_t flagA, uint8_t flagB, int valueC) override;
    void BindTexture(int texture) override;
};

class TRecordingWindow : public TEngineWindow
{
  public:
    int ClientWidth = 800, ClientHeight = 600;
    void Open(const char *caption, int flags) override;
    void SetMode(int flags, int width, int height, int bitsPerPixel, int frequency) override;
    int Width() override;
    int Height() override;
    void SetFullscreen(bool fullscreen) override
    {
        IsFullscreen = fullscreen;
    }
    bool Fullscreen() override
    {
        return IsFullscreen;
    }
    bool IsFullscreen = false;
};

// Puts the recording interfaces into the engine globals for its lifetime, restoring the earlier ones after,
// and starts with a fresh recording.
class TRecordingEngine
{
  public:
    TRecordingRender Render;
    TRecordingTextures Textures;
    TRecordingWindow Window;

    TRecordingEngine();
    ~TRecordingEngine();
    TRecordingEngine(const TRecordingEngine &) = delete;
    TRecordingEngine &operator=(const TRecordingEngine &) = delete;

  private:
    TEngineRender *OldRender;
    TEngineTextures *OldTextures;
    TEngineWindow *OldWindow;
};
