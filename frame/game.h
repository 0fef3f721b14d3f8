#pragma once

#include <cstdint>
#include <string>

// True while the left (right) flipper control is held.
extern bool LeftPressed;
extern bool RightPressed;
// Set to -1 at the start of every frame; the scale is 9 + Zoom pixels per world unit.
extern float Zoom;

// The program entry: opens the window, registers the callbacks and runs the main loop until it ends.
void GameMain();

void OnInit();
void OnUpdate();
void OnRender();
void OnMessage(int32_t message, int32_t wParam, int32_t lParam);
void OnFree();

// "../screenshots/prototype_<year>.<month>.<day>-<hour>.<minute>.tga" for the given local time.
std::string ScreenshotName(int year, int month, int day, int hour, int minute);
