#pragma once

#include "engine/eng_callbacks.h"
#include "engine/eng_engine.h"
#include "engine/eng_keys.h"
#include "engine/eng_sdl_common.h"
#include "engine/eng_sdl_events.h"

#include <cstdint>
#include <memory>
#include <string>

class TEngineSound;

// The core both engine back ends share: the state every back end keeps and the engine's interfaces
// (TEngine, TEngineWindow, TEngineRender, TEngineInput, TEngineTextures) built on it. A back end derives
// from TEngineBackend, implements the hooks for what it does its own way, and its exInit hands an instance
// to BackendStart; its exFree calls BackendStop.
class TEngineBackend
{
  public:
    virtual ~TEngineBackend() = default;

    // What a back end must provide:
    // RunMainLoop: init, then updates (CallUpdate) and renders until QuitRequested, then free.
    virtual void RunMainLoop(int updatesPerSecond) = 0;
    // Open: the window under that caption, or nothing where there is no window.
    virtual void Open(const char *caption) = 0;
    // SetMode: takes a new frame size into ModeWidth and ModeHeight, if it takes it at all.
    virtual void SetMode(int width, int height, int bitsPerPixel, int frequency) = 0;
    // SetFullscreen, when the choice changes: true when the window was switched (or there is none to switch)
    // and Fullscreen is to keep the choice.
    virtual bool ShowFullscreen(bool fullscreen) = 0;
    // SaveScreenshot: the frame written to fileName, at once or once the loop pass has drawn it.
    virtual void SaveScreenshot(const char *fileName) = 0;
    // CreateTexture and HoldsTexture while there is no OpenGL context: a texture number (0 when refused)
    // and whether name still holds it.
    virtual int CreateTextureWithoutContext(const char *name, int width, int height,
                                            const uint32_t *pixels) = 0;
    virtual bool HoldsTextureWithoutContext(const char *name, int texture) = 0;

    // What a back end may add (nothing by default):
    // Stop: releases what the back end holds besides the window, before the window and the video are closed.
    virtual void Stop()
    {
    }
    // A text TextOut or TextOutLines is about to draw, with or without a context.
    virtual void TextDrawn(const char *, float, float)
    {
    }
    // The internal format a texture is uploaded with, for the one CreateTexture asked for with the pixels'
    // format (the one asked for by default).
    virtual int TextureInternalFormat(int internalFormat, int)
    {
        return internalFormat;
    }
    // A CreateTexture call, with or without a context.
    virtual void TextureCreated(const char *, int, int, int, int, const uint32_t *, uint8_t, uint8_t, int)
    {
    }

    bool HasContext() const
    {
        return Window.Context != nullptr;
    }
    // Delivers a message to the message callback; changesKeys: it presses or releases its key for KeyDown
    // first, as the window's key and button messages do.
    void Deliver(const TEngineMessage &message, bool changesKeys);
    // One update callback; the key presses it has seen are let go of then.
    void CallUpdate();

    // The window with its OpenGL context; closed by BackendStop.
    TSdlGLWindow Window;
    // SDL's video was started; BackendStop stops it.
    bool VideoStarted = false;
    // The size of the frame the game draws.
    int ModeWidth = 800;
    int ModeHeight = 600;
    TCallbackTable Callbacks;
    TKeyStates Keys;
    bool Fullscreen = false;
    bool QuitRequested = false;
    // Set by the UI glue (eng_imgui): every window event is shown to it before it becomes a message; while
    // HoldClose is set the close button sets CloseAsked instead of ending the loop.
    void (*ObserveEvent)(const SDL_Event &event) = nullptr;
    bool HoldClose = false;
    bool CloseAsked = false;
};

// Opens the log (logName, "log.txt" when null) with its first line, which names the back end.
void BackendOpenLog(const char *logName, const std::string &firstLine);
// Makes backend the running one: sets the engine's interfaces to the core's, EngineSound to sound, and
// *engine (when given) to Engine.
void BackendStart(std::unique_ptr<TEngineBackend> backend, TEngineSound *sound, TEngine **engine);
// The running back end, or null.
TEngineBackend *RunningBackend();
// Clears the engine's interfaces and EngineSound; then, when a back end runs, stops it, closes its window
// and the video, releases it and closes the log.
void BackendStop();
