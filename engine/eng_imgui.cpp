#include "engine/eng_imgui.h"

#include "engine/eng_backend_core.h"
#include "engine/eng_log.h"

#include <algorithm>
#include <backends/imgui_impl_opengl2.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>
#include <optional>
#include <vector>

namespace
{
bool Running = false;
// The mouse as the window's own events place it. ImGui's SDL back end asks for the global mouse state
// instead, which SDL's X11 video may keep from before a button was pressed while it captures the mouse.
std::optional<ImVec2> EventMouse;
// ImGui 1.86 reads the keys' states once a frame: a key pressed and let go within one frame would be lost
// (Enter typed right after a value), so its release waits for the next frame.
std::vector<SDL_Event> DeferredReleases, ReleasesDue;
std::vector<SDL_Scancode> PressedThisFrame;

void ObserveEvent(const SDL_Event &event)
{
    if (event.type == SDL_KEYDOWN)
        PressedThisFrame.push_back(event.key.keysym.scancode);
    // Without frames (the game playing in the window) they would pile up: past a bound they go at once.
    constexpr size_t kMaxDeferred = 256;
    if (event.type == SDL_KEYUP && DeferredReleases.size() < kMaxDeferred &&
        (!DeferredReleases.empty() || !ReleasesDue.empty() ||
         std::find(PressedThisFrame.begin(), PressedThisFrame.end(), event.key.keysym.scancode) !=
             PressedThisFrame.end()))
    {
        DeferredReleases.push_back(event);
        return;
    }
    ImGui_ImplSDL2_ProcessEvent(&event);
    if (event.type == SDL_MOUSEMOTION)
        EventMouse = ImVec2(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y));
    else if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP)
        EventMouse = ImVec2(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
    else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_LEAVE)
        EventMouse.reset();
}
} // namespace

bool UiStart()
{
    if (Running)
        return true;
    TEngineBackend *backend = RunningBackend();
    if (backend == nullptr || backend->Window.Window == nullptr || backend->Window.Context == nullptr)
    {
        LogLine("ui: no window to show panels in");
        return false;
    }
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO &io = ImGui::GetIO();
    // The studio keeps its own settings and recovery file; ImGui writes none beside them.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    ImGui::StyleColorsDark();
    if (!ImGui_ImplSDL2_InitForOpenGL(backend->Window.Window, backend->Window.Context) ||
        !ImGui_ImplOpenGL2_Init())
    {
        LogLine("ui: ImGui's back ends did not start");
        ImGui::DestroyContext();
        return false;
    }
    backend->ObserveEvent = ObserveEvent;
    EventMouse.reset();
    DeferredReleases.clear();
    ReleasesDue.clear();
    PressedThisFrame.clear();
    Running = true;
    LogLine(std::string("ui: Dear ImGui ") + IMGUI_VERSION);
    return true;
}

void UiStop()
{
    if (!Running)
        return;
    if (TEngineBackend *backend = RunningBackend(); backend != nullptr)
    {
        backend->ObserveEvent = nullptr;
        backend->HoldClose = false;
    }
    ImGui_ImplOpenGL2_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    Running = false;
}

bool UiRunning()
{
    return Running;
}

void UiBeginFrame()
{
    // The releases held back before the last frame, which saw their presses.
    for (const SDL_Event &release : ReleasesDue)
        ImGui_ImplSDL2_ProcessEvent(&release);
    ReleasesDue = std::move(DeferredReleases);
    DeferredReleases.clear();
    PressedThisFrame.clear();
    ImGui_ImplOpenGL2_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    if (EventMouse)
        ImGui::GetIO().MousePos = *EventMouse;
    ImGui::NewFrame();
}

void UiEndFrame()
{
    ImGui::Render();
    ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
}

void UiHoldClose(bool hold)
{
    if (TEngineBackend *backend = RunningBackend(); backend != nullptr)
    {
        backend->HoldClose = hold;
        backend->CloseAsked = false;
    }
}

bool UiTakeCloseRequest()
{
    TEngineBackend *backend = RunningBackend();
    if (backend == nullptr || !backend->CloseAsked)
        return false;
    backend->CloseAsked = false;
    return true;
}

void UiWindowSize(int &width, int &height)
{
    width = height = 0;
    if (TEngineBackend *backend = RunningBackend(); backend != nullptr && backend->Window.Window != nullptr)
        SDL_GetWindowSize(backend->Window.Window, &width, &height);
}
