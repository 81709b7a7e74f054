// Whole-degree cosine and sine tables and point rotation through them.
#include "world/angles.h"

#include <cmath>

#include "common/numbers.h"

// The angle of entry i is i times the 32-bit degree factor, so the entries
// that would be exact zeros come out as tiny values (about 1.2e-8 at 90).
AngleTables BuildAngleTables() {
    AngleTables tables;
    for (int i = 0; i <= 360; ++i) {
        double radians = static_cast<double>(i) * static_cast<double>(DegreeToRadian);
        tables.CosTable[i] = Store(std::cos(radians));
        tables.SinTable[i] = Store(std::sin(radians));
    }
    return tables;
}

const AngleTables& Angles() {
    static const AngleTables tables = BuildAngleTables();
    return tables;
}

// Clockwise on the editor's picture (Y grows downward) for a positive angle.
// Each assignment rounds to the float it is stored in.
void RotatePoint(float& x, float& y, float centreX, float centreY, int16_t angle) {
    const AngleTables& tables = Angles();
    double c = tables.CosTable[angle];
    double s = tables.SinTable[angle];
    x = Store(static_cast<double>(x) - centreX);
    y = Store(static_cast<double>(y) - centreY);
    float x0 = x;
    x = Store(static_cast<double>(x) * c - static_cast<double>(y) * s);
    y = Store(static_cast<double>(x0) * s + static_cast<double>(y) * c);
    x = Store(static_cast<double>(x) + centreX);
    y = Store(static_cast<double>(y) + centreY);
}
