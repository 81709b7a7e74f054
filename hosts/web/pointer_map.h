// The pointer over the canvas to a pixel of the picture. The canvas shows
// the whole picture stretched over its box, so picture pixel p covers the
// box from p * extent / pixels to (p + 1) * extent / pixels; a point outside
// the box is held at the nearest edge, as the mouse driver holds its pointer.
#pragma once
#include <cmath>

inline int PicturePixel(double offset, double extent, int pixels) {
    if (!(extent > 0) || !(offset > 0)) return 0;
    double pixel = std::floor(offset * pixels / extent);
    if (pixel >= pixels) return pixels - 1;
    return static_cast<int>(pixel);
}
