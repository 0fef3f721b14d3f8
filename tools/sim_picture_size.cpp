#include "tools/sim_picture_size.h"

#include <algorithm>

double PictureScale(double wanted, double width, double height)
{
    const double side = std::max(width, height);
    return side > 0 ? std::min(wanted, kMaxPictureSide / side) : wanted;
}
