/*
 * Turns what a replay leaves behind, PNG shots and JSON dumps, into plain vectors that tests can
 * compare. Pictures are 320 x 200 with one byte per pixel, row by row, so a decoded shot and text
 * drawn on a test machine can be cropped and compared directly. Wall lists are read from a parsed
 * dump and checked by position.
 */
#include "tests/replay_support.h"

#include <gtest/gtest.h>
#include <png.h>

#include "platform/graphics.h"
#include "platform/pc.h"
#include "tests/test_host.h"

bool ReadShot(const std::filesystem::path& file, std::vector<uint8_t>& pixels, std::vector<uint8_t>& palette) {
    FILE* in = std::fopen(file.c_str(), "rb");
    if (in == nullptr) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports a decoding error by jumping back to this setjmp, so a damaged file also ends
    // here, with the file closed and false returned.
    if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(in);
        return false;
    }
    png_init_io(png, in);
    png_read_info(png, info);
    // Checked before any row is read: only 8-bit palette pixels make a row exactly the 320 bytes
    // that each step of the buffer allows.
    bool ok = png_get_image_width(png, info) == 320 && png_get_image_height(png, info) == 200 &&
              png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE && png_get_bit_depth(png, info) == 8;
    if (ok) {
        pixels.assign(64000, 0);
        for (int y = 0; y < 200; ++y) png_read_row(png, pixels.data() + y * 320, nullptr);
        png_colorp colours = nullptr;
        int count = 0;
        png_get_PLTE(png, info, &colours, &count);
        palette.clear();
        for (int i = 0; i < count; ++i) {
            palette.push_back(colours[i].red);
            palette.push_back(colours[i].green);
            palette.push_back(colours[i].blue);
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(in);
    return ok;
}

std::vector<uint8_t> TextAsDrawn(int16_t x, int16_t y, const char* text, uint8_t colour) {
    TestHost host;
    AttachTestMachine(host);
    int16_t driver = Detect, mode = 0;
    InstallUserDriver("svga256", []() -> int16_t { return 0; });
    InitGraph(driver, mode, "");
    SetColor(colour);
    OutTextXY(x, y, text);
    std::vector<uint8_t> picture(VideoMemory(), VideoMemory() + 64000);
    // Whatever the drawing left in other colours becomes 0, so only the glyph pixels remain.
    for (uint8_t& pixel : picture) pixel = pixel == colour ? colour : 0;
    return picture;
}

std::vector<uint8_t> Crop(const std::vector<uint8_t>& picture, int left, int top, int width, int height) {
    std::vector<uint8_t> box;
    // The rectangle must lie inside the picture. Left 280, top 20 starts at index 20 * 320 + 280 =
    // 6680.
    for (int y = top; y < top + height; ++y) {
        for (int x = left; x < left + width; ++x) box.push_back(picture[y * 320 + x]);
    }
    return box;
}

std::vector<DumpWall> MapWalls(const Json& dump) {
    std::vector<DumpWall> walls;
    for (const Json& w : dump["walls"].items) {
        walls.push_back({w["mapX1"].num(), w["mapY1"].num(), w["mapX2"].num(), w["mapY2"].num()});
    }
    return walls;
}

void ExpectWallsAre(const std::vector<DumpWall>& walls, const std::vector<DumpWall>& expected) {
    // A size mismatch returns here, before expected[i] could run past its end; the calling test
    // still goes on.
    ASSERT_EQ(walls.size(), expected.size());
    for (std::size_t i = 0; i < walls.size(); ++i) {
        SCOPED_TRACE("wall " + std::to_string(i + 1));
        EXPECT_EQ(walls[i].x1, expected[i].x1);
        EXPECT_EQ(walls[i].y1, expected[i].y1);
        EXPECT_EQ(walls[i].x2, expected[i].x2);
        EXPECT_EQ(walls[i].y2, expected[i].y2);
    }
}
