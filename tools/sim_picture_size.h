#pragma once

// The pictures pinclimb-sim draws of a whole table (the heat map's grid, --picture) share one bound: no
// side above kMaxPictureSide pixels, whatever the table's bounds.
constexpr double kMaxPictureSide = 4096;

// Pixels per world unit for a picture of width x height world units: wanted, made smaller where a side
// would pass kMaxPictureSide.
double PictureScale(double wanted, double width, double height);
