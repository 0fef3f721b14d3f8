#pragma once

#include "tools/sim_report.h"

#include <string>

struct TTableDesc;

// The heat map as a PNG file: every cell of the grid coloured by its count on a logarithmic scale (black
// where the ball never was), the table's walls drawn over it in grey and its round objects in a darker grey,
// and beside it a colour bar with the smallest and the largest count written at its ends. The same grid
// always gives the same bytes.
std::string HeatmapPng(const TTableDesc &table, const THeatGrid &grid);
