#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The whole table as the game draws it at the start of a game (walls, objects with the speed arrows lit,
// flippers, the ball), both parts in one picture in the layout of PictureLayout for the table's bounds (the
// heat map's), every object's index written beside it and inside the drawing, as RGB rows from the top;
// the key's strip right of the drawing is left black.
// Needs a session with an offscreen OpenGL context; empty when there is none.
std::vector<uint8_t> TableDrawing();

// The current table's drawing (TableDrawing) with the grid in world units over it, as a PNG file; empty
// when the drawing is not of the table's layout (none was made).
std::string TablePicturePng(const std::vector<uint8_t> &drawing);
