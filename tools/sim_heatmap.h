#pragma once

#include "tools/sim_report.h"

#include <cstdint>
#include <string>
#include <vector>

struct TTableDesc;

// The heat map as a PNG file, in the layout --picture has (PictureLayout of the table's bounds), so one lies
// over the other: every cell of the grid coloured by its count on a logarithmic scale (black where the ball
// never was) with the table's walls drawn over it in grey and its round objects in a darker grey, or, given
// the table's drawing (TableDrawing), over that drawing; the grid in world units; a white cross on every
// place a ball was stuck and a green square where balls left the table; and right of it a colour bar with
// the smallest and the largest count written at its ends. The same totals and drawing always give the same
// bytes.
std::string HeatmapPng(const TTableDesc &table, const TReportTotals &totals,
                       const std::vector<uint8_t> &drawing = {});
