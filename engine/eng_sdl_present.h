#pragma once

#include "engine/eng_present.h"

#include <SDL.h>

#include <functional>
#include <string>
#include <vector>

// The window back end's side of showing the game's logical frame scaled in a window of any size.

// Before the game draws: clears the bars black and confines the drawing to the frame's rectangle of the
// drawable, whose size it returns in rect.
void PresentBegin(SDL_Window *window, int logicalWidth, int logicalHeight, TPresentRect &rect);
// After the game has drawn: the whole drawable is drawable again.
void PresentEnd();
// Draws one frame with draw into an offscreen framebuffer of the logical size and writes it to each of the
// files, so that screenshots keep the logical size whatever the window's. False when the context has no
// framebuffer objects (nothing is drawn then).
bool CaptureLogicalFrame(int logicalWidth, int logicalHeight, const std::function<void()> &draw,
                         const std::vector<std::string> &fileNames);
