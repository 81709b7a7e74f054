// Angle tables, point rotation and the inclusive range test.
#include <cmath>

#include <gtest/gtest.h>

#include "common/numbers.h"
#include "world/angles.h"

namespace {

// Checks the sine and cosine tables, the point rotation that reads them and the inclusive range
// test. The fixture gives each angle test pointers to the shared tables. The first tests compare
// entries with literals, with fresh long double results and with a rebuilt pair; the later ones
// rotate points whose result can be worked out by hand. The range test needs no fixture.
class AnglesTest : public ::testing::Test {
protected:
    // A pointer, not a copy: the table storage must outlive the test body.
    const float* const CosTable = Angles().CosTable;
    const float* const SinTable = Angles().SinTable;
};

// The tables are built from i times the 32-bit degree factor, so the entries
// that would be zero are small offsets of the right sign.
TEST_F(AnglesTest, TableEntriesAtTheQuarterTurns) {
    struct Case {
        int degrees;
        float cosine;
        float sine;
        double tolerance;  // relative, for the near-zero entries
    };
    const Case cases[] = {
        {0, 1.0f, 0.0f, 0.0},           {90, 1.2168e-8f, 1.0f, 1e-3},
        {180, -1.0f, 2.4336e-8f, 1e-3}, {270, -3.6504e-8f, -1.0f, 1e-3},
        {360, 1.0f, -4.8672e-8f, 1e-3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        for (auto [value, expected] : {std::pair{CosTable[c.degrees], c.cosine}, {SinTable[c.degrees], c.sine}}) {
            // Entries of 0 and of magnitude 1 must match exactly. The others get a relative
            // margin, about 1.2e-11 for 1.2168e-8, since a usual absolute one would also accept
            // zero or the wrong sign.
            if (std::fabs(expected) >= 1.0f || expected == 0.0f) {
                EXPECT_EQ(value, expected);
            } else {
                EXPECT_NEAR(value, expected, std::fabs(expected) * c.tolerance);
            }
        }
    }
}

TEST_F(AnglesTest, EveryEntryIsTheExtendedPrecisionValueRoundedToFloat) {
    for (int i = 0; i <= 360; ++i) {
        long double radians = static_cast<long double>(i) * static_cast<long double>(DegreeToRadian);
        EXPECT_FLOAT_EQ(CosTable[i], static_cast<float>(std::cos(radians))) << i;
        EXPECT_FLOAT_EQ(SinTable[i], static_cast<float>(std::sin(radians))) << i;
    }
}

TEST_F(AnglesTest, RebuildingGivesTheSameTables) {
    float cosines[361];
    float sines[361];
    // Copied before the rebuild, so that a rebuild writing over the shared tables would still be
    // compared with the earlier values.
    for (int i = 0; i <= 360; ++i) {
        cosines[i] = CosTable[i];
        sines[i] = SinTable[i];
    }
    const AngleTables rebuilt = BuildAngleTables();
    for (int i = 0; i <= 360; ++i) {
        EXPECT_EQ(rebuilt.CosTable[i], cosines[i]);
        EXPECT_EQ(rebuilt.SinTable[i], sines[i]);
    }
}

TEST_F(AnglesTest, RotationAtZeroNinetyAndThreeSixty) {
    struct Case {
        float x, y, centreX, centreY;
        int16_t angle;
        float expectedX, expectedY;
    };
    const Case cases[] = {
        // Angle 0 leaves the point as it was.
        {37.5f, -12.25f, 160.0f, 100.0f, 0, 37.5f, -12.25f},
        // 90 degrees: right of the centre becomes below it (Y grows down).
        {170.0f, 100.0f, 160.0f, 100.0f, 90, 160.0f, 110.0f},
        {160.0f, 60.0f, 160.0f, 100.0f, 90, 200.0f, 100.0f},
        // 360 degrees: only the sine term, -1000 * -4.87e-8, moves X.
        {0.0f, 1000.0f, 0.0f, 0.0f, 360, static_cast<float>(-1000.0 * SinTable[360]), 1000.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        float x = c.x;
        float y = c.y;
        RotatePoint(x, y, c.centreX, c.centreY, c.angle);
        // Exact even at 90 degrees: the cosine's 1.2e-8 times an offset of 10 is far below the
        // float spacing near 160, about 1.5e-5.
        EXPECT_EQ(x, c.expectedX);
        EXPECT_EQ(y, c.expectedY);
    }
    // The 360 case above takes its expected X from SinTable itself; this one holds the result to a
    // literal.
    float x = 0.0f, y = 1000.0f;
    RotatePoint(x, y, 0.0f, 0.0f, 360);
    EXPECT_NEAR(x, 4.87e-5, 0.01e-5);
}

TEST_F(AnglesTest, NinetyDegreesTurnsAMapHorizontalSegmentIntoConstantX) {
    float x1 = 100.0f, y1 = 45.0f, x2 = 300.0f, y2 = 45.0f;
    RotatePoint(x1, y1, 160.0f, 100.0f, 90);
    RotatePoint(x2, y2, 160.0f, 100.0f, 90);
    // plain::WallSpan takes its constant-X depth formula for view X ends closer than this same
    // 0.001.
    EXPECT_LT(std::fabs(x2 - x1), 0.001f);
    // The segment lies 55 above the centre, so X becomes 160 + 55; its ends, 60 left and 140
    // right, become Y 40 and 240.
    EXPECT_NEAR(x1, 215.0f, 1e-4f);
    EXPECT_EQ(y1, 40.0f);
    EXPECT_EQ(y2, 240.0f);
}

TEST_F(AnglesTest, TheCentreIsAFixedPointForEveryAngle) {
    for (int16_t angle = 0; angle <= 360; ++angle) {
        float x = 163.25f, y = 97.5f;
        // Both offsets are zero, so no table entry can move the point.
        RotatePoint(x, y, 163.25f, 97.5f, angle);
        EXPECT_EQ(x, 163.25f) << angle;
        EXPECT_EQ(y, 97.5f) << angle;
    }
}

TEST(BetweenTest, InclusiveInEitherOrder) {
    struct Case {
        float value, a, b;
        bool expected;
    };
    const Case cases[] = {
        {5, 0, 63, true},   {5, 63, 0, true},   {63, 0, 63, true}, {0, 0, 63, true},       {63.5f, 0, 63, false},
        {-1, 0, 63, false}, {-1, 63, 0, false}, {7, 7, 7, true},   {7.0001f, 7, 7, false}, {6.9999f, 7, 7, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Between(c.value, c.a, c.b), c.expected) << c.value << " " << c.a << " " << c.b;
    }
}

}  // namespace
