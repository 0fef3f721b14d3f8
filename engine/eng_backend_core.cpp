/*
 * Forwards calls made through the global engine interfaces to the one running back end. The
 * interface objects hold no state of their own and read Backend at each call, so they may be used
 * only between BackendStart and BackendStop. Drawing goes to OpenGL only while the window has a
 * context; texture calls without one go to the back end's own hooks. Messages update the key
 * states before the registered callback sees them.
 */
#include "engine/eng_backend_core.h"

#include "engine/eng_font.h"
#include "engine/eng_gl_render.h"
#include "engine/eng_log.h"
#include "engine/eng_sound.h"

namespace
{
// Owned from BackendStart to BackendStop. Not a smart pointer: a process that ends without exFree (a fatal
// error) leaves SDL alone rather than closing it among the static destructors.
TEngineBackend *Backend = nullptr;

class TCoreEngine : public TEngine
{
  public:
    void RegisterCallback(int id, TProc proc) override
    {
        Backend->Callbacks.Register(id, proc);
    }

    void RegisterCallback(int id, TMessageProc proc) override
    {
        Backend->Callbacks.Register(id, proc);
    }

    void RunMainLoop(int updatesPerSecond) override
    {
        Backend->RunMainLoop(updatesPerSecond);
    }

    void Quit() override
    {
        // Only raises the flag; the back end's loop ends when it next looks at it.
        Backend->QuitRequested = true;
    }
};

class TCoreWindow : public TEngineWindow
{
  public:
    void Open(const char *caption, int) override
    {
        Backend->Open(caption);
    }

    void SetMode(int, int width, int height, int bitsPerPixel, int frequency) override
    {
        Backend->SetMode(width, height, bitsPerPixel, frequency);
    }

    int Width() override
    {
        return Backend->ModeWidth;
    }

    int Height() override
    {
        return Backend->ModeHeight;
    }

    void SetFullscreen(bool fullscreen) override
    {
        // An unchanged choice never reaches the back end. A refused switch leaves the old value,
        // so Fullscreen() keeps telling what is really in force.
        if (fullscreen == Backend->Fullscreen)
            return;
        if (Backend->ShowFullscreen(fullscreen))
            Backend->Fullscreen = fullscreen;
    }

    bool Fullscreen() override
    {
        return Backend->Fullscreen;
    }
};

class TCoreRender : public TEngineRender
{
  public:
    void Clear(bool colour, bool depth, bool stencil) override
    {
        if (Backend->HasContext())
            GLClear(colour, depth, stencil);
    }

    void Set2DView(float x, float y, float w, float h) override
    {
        if (Backend->HasContext())
            GLSet2DView(x, y, w, h);
    }

    void TextOut(int, const char *text, float x, float y) override
    {
        // Told before the context check, so a back end without a context still learns of each
        // text.
        Backend->TextDrawn(text, x, y);
        if (Backend->HasContext())
            FontDrawText(text, x, y);
    }

    void TextOutLines(int, const TTextLine *lines, int count) override
    {
        if (lines == nullptr)
            return;
        // Each line is reported singly, as TextOut would, though the drawing below is one call.
        for (int i = 0; i < count; ++i)
            Backend->TextDrawn(lines[i].Text, lines[i].X, lines[i].Y);
        if (Backend->HasContext())
            FontDrawLines(lines, count);
    }

    void SetRenderMode(int) override
    {
    }

    void SaveScreenshot(const char *fileName) override
    {
        Backend->SaveScreenshot(fileName);
    }
};

class TCoreInput : public TEngineInput
{
  public:
    bool KeyDown(int virtualKey) override
    {
        return Backend->Keys.Down(virtualKey);
    }

    void SetInputMode(int) override
    {
    }
};

class TCoreTextures : public TEngineTextures
{
  public:
    int CreateTexture(const char *name, int internalFormat, int format, int width, int height,
                      const uint32_t *pixels, uint8_t flagA, uint8_t flagB, int valueC) override
    {
        // The hook sees the internal format the caller asked for; TextureInternalFormat may
        // replace it only for the upload.
        Backend->TextureCreated(name, internalFormat, format, width, height, pixels, flagA, flagB, valueC);
        if (Backend->HasContext())
            return GLCreateTexture(name, Backend->TextureInternalFormat(internalFormat, format), format,
                                   width, height, pixels, flagA, flagB, valueC);
        return Backend->CreateTextureWithoutContext(name, width, height, pixels);
    }

    void BindTexture(int texture) override
    {
        if (Backend->HasContext())
            GLBindTexture(texture);
    }

    bool HoldsTexture(const char *name, int texture) override
    {
        if (Backend->HasContext())
            return GLHoldsTexture(name, texture);
        return Backend->HoldsTextureWithoutContext(name, texture);
    }
};

// These live as long as the process, so the interface pointers need no freeing, only clearing.
TCoreEngine CoreEngine;
TCoreWindow CoreWindow;
TCoreRender CoreRender;
TCoreInput CoreInput;
TCoreTextures CoreTextures;
} // namespace

void TEngineBackend::Deliver(const TEngineMessage &message, bool changesKeys)
{
    // Keys change first, so a KeyDown call inside the message callback already sees this press or
    // release.
    if (changesKeys)
        Keys.ApplyMessage(message.Message, message.WParam);
    Callbacks.Deliver(message.Message, message.WParam, message.LParam);
}

void TEngineBackend::CallUpdate()
{
    // The latches go only after the update has run: a key pressed and released between two updates
    // still reads as down in the next one, and clearing first would lose it.
    Callbacks.Call(kCallbackUpdate);
    Keys.ClearLatches();
}

void BackendOpenLog(const char *logName, const std::string &firstLine)
{
    LogOpen(logName != nullptr ? logName : "log.txt");
    LogLine(firstLine);
}

void BackendStart(std::unique_ptr<TEngineBackend> backend, TEngineSound *sound, TEngine **engine)
{
    // Ownership passes from the smart pointer to the raw one, which BackendStop deletes. It is set
    // before the interfaces, which dereference it on every call.
    Backend = backend.release();
    Engine = &CoreEngine;
    EngineWindow = &CoreWindow;
    EngineRender = &CoreRender;
    EngineInput = &CoreInput;
    EngineTextures = &CoreTextures;
    // The sound engine is only pointed to here; BackendStop clears the pointer and does not delete
    // the object.
    EngineSound = sound;
    if (engine != nullptr)
        *engine = Engine;
}

TEngineBackend *RunningBackend()
{
    return Backend;
}

void BackendStop()
{
    // Cleared even when no back end runs, so a repeated call ends harmlessly at the null check
    // below.
    Engine = nullptr;
    EngineWindow = nullptr;
    EngineRender = nullptr;
    EngineInput = nullptr;
    EngineTextures = nullptr;
    EngineSound = nullptr;
    if (Backend == nullptr)
        return;
    // The hook runs while the window and its context still exist, so the back end can release what
    // depends on them. The window goes before the video it was made under, and the object last,
    // since its fields are read until then.
    Backend->Stop();
    SdlDestroyGLWindow(Backend->Window);
    if (Backend->VideoStarted)
        SdlStopVideo();
    delete Backend;
    Backend = nullptr;
    // The log closes last so that every step above can still write to it.
    LogLine("engine: stopped");
    LogClose();
}
