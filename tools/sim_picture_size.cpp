/*
 * Turns a table's bounds into one picture layout: the bounds are widened to whole units, the scale
 * is chosen from the widened size, and the pixel sizes and grid spacing follow from it.
 */
#include "tools/sim_picture_size.h"

#include "presentation/eng_draw.h"

#include <algorithm>
#include <cmath>

namespace
{
// World units of border around the table's bounds.
constexpr double kBorder = 2;
constexpr double kLeastRows = 600;
constexpr double kLeastGridPixels = 48;
} // namespace

TPictureLayout PictureLayout(double left, double right, double bottom, double top)
{
    TPictureLayout layout;
    layout.Left = std::floor(left - kBorder);
    layout.Right = std::ceil(right + kBorder);
    layout.Bottom = std::floor(bottom - kBorder);
    layout.Top = std::ceil(top + kBorder);
    const double width = std::max(1.0, layout.Right - layout.Left);
    const double height = std::max(1.0, layout.Top - layout.Bottom);
    // The side limits override the 600 rows: an area 100 units wide and 10 high wants 60 pixels a
    // unit but gets 3988 / 100 = 39.88.
    layout.Scale = std::min({std::max<double>(kPixelsPerUnit, kLeastRows / height),
                             (kMaxPictureSide - kPictureKeyWidth) / width, kMaxPictureSide / height});
    const auto side = [](double pixels, double most) {
        return static_cast<int>(std::clamp(std::lround(pixels), 1l, static_cast<long>(most)));
    };
    layout.DrawingWidth = side(width * layout.Scale, kMaxPictureSide - kPictureKeyWidth);
    layout.DrawingHeight = side(height * layout.Scale, kMaxPictureSide);
    layout.Width = layout.DrawingWidth + kPictureKeyWidth;
    layout.Height = layout.DrawingHeight;
    // Steps rise, so the first that fits is the smallest: at 8 pixels a unit, 5 gives 40 and 10
    // gives 80. The bound on power ends the loop for a tiny scale.
    for (double power = 1;; power *= 10)
        for (double step : {1.0, 2.0, 5.0})
            if (step * power * layout.Scale >= kLeastGridPixels || power > 1e9)
            {
                layout.GridStep = step * power;
                return layout;
            }
}
