#pragma once

// Dear ImGui on the window back end's window and OpenGL context (its SDL2 and OpenGL2 back ends), for the
// panels of a program above the engine: it calls ImGui's widgets between UiBeginFrame and UiEndFrame and
// never sees SDL. Every window event reaches ImGui before it becomes a message.

// Starts ImGui on the running window; false (with a log line) where there is none (the headless back end).
bool UiStart();
void UiStop();
bool UiRunning();
// One frame of widgets, inside the render callback: UiEndFrame draws them over the frame, across the whole
// window.
void UiBeginFrame();
void UiEndFrame();
// While set, the window's close button does not end the main loop: UiTakeCloseRequest says it was pressed
// (once per press), and the program decides.
void UiHoldClose(bool hold);
bool UiTakeCloseRequest();
// The window's size in pixels, as the mouse positions ImGui reports are measured.
void UiWindowSize(int &width, int &height);
