#pragma once

#include <string>

// The text of a small valid table called name: bounds, the two parts, the ball, the two bats and the gate
// across the parts at y = 31, gateHalfWidth each side of the middle; with a title line when title is given.
std::string SmallTableHead(const std::string &name, const std::string &title = "", int gateHalfWidth = 22);

// A cylinder, index 5 of radius 2 at (x, 6), in the lower part of the small table.
std::string SmallTableCylinder(int x);
