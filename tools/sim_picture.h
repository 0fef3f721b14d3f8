#pragma once

#include <string>

// The whole table as the game draws it at the start of a game (walls, objects with the speed arrows lit,
// flippers, the ball), both parts in one picture at the game's own scale (smaller where a side would pass
// kMaxPictureSide, as the heat map), every object's index written beside it and inside the picture, as a
// PNG file.
// Needs a session with an offscreen OpenGL context; empty when there is none.
std::string TablePicturePng();
