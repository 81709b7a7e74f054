/*
 * Turns a screen of colour indexes and its colour table into a PNG in memory, then writes it to a
 * file. Encoding finishes before the file is touched, so an encoder failure never leaves half a
 * picture. Numbered shots first claim a free name by creating an empty file, then write over it,
 * and remove it if that fails.
 */
#include "hosts/shared/shot.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/screen.h"
#include "hosts/shared/output_file.h"

namespace {

// Numbered shots stop here rather than search without end.
constexpr int LastShotNumber = 99999;

// libpng hands over the file in many pieces, in order; the io pointer is the vector EncodeShot
// registered.
void AppendBytes(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

void NoFlush(png_structp) {}

}  // namespace

bool EncodeShot(const uint8_t* pixels, const uint8_t* dac, std::vector<uint8_t>& out) {
    out.clear();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports errors by jumping back to this setjmp, which then returns nonzero, so one
    // branch frees everything for failed creation and for later errors alike. png and info must
    // not be reassigned after it.
    if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        out.clear();
        return false;
    }
    png_set_write_fn(png, &out, AppendBytes, NoFlush);
    png_set_IHDR(png, info, ScreenWidth, ScreenHeight, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    Rgb8 rgb[DacEntries];
    ColourTableToRgb8(dac, rgb);
    png_color colours[DacEntries];
    for (uint32_t i = 0; i < DacEntries; ++i) colours[i] = png_color{rgb[i].red, rgb[i].green, rgb[i].blue};
    png_set_PLTE(png, info, colours, DacEntries);
    png_write_info(png, info);
    for (int32_t y = 0; y < ScreenHeight; ++y) png_write_row(png, const_cast<png_bytep>(pixels + y * ScreenWidth));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool WriteShot(const std::string& path, const uint8_t* pixels, const uint8_t* dac, std::string& error) {
    std::vector<uint8_t> png;
    if (!EncodeShot(pixels, dac, png)) {
        error = "cannot write " + path + ": the picture could not be encoded";
        return false;
    }
    return WriteFileWhole(path, png.data(), png.size(), error);
}

bool ReserveNumberedShot(const std::string& folder, std::string& name, std::string& error) {
    std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    for (int number = 1; number <= LastShotNumber; ++number) {
        char file[32];
        // Four digits are a minimum: 7 gives wallview-0007.png and 10000 gives wallview-10000.png.
        std::snprintf(file, sizeof file, "wallview-%04d.png", number);
        name = prefix + file;
        // O_EXCL makes the test for a free name and its creation one step, so two writers cannot
        // both get it.
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return true;
        }
        // Only a taken name is worth another try; a missing folder or a full disk would fail for
        // every number.
        if (errno != EEXIST) {
            error = "cannot write " + name + ": " + std::strerror(errno);
            return false;
        }
    }
    error = "cannot write a screenshot in " + (folder.empty() ? std::string(".") : folder) +
            ": every name up to wallview-" + std::to_string(LastShotNumber) + ".png is taken";
    return false;
}

bool WriteNumberedShot(const std::string& folder, const uint8_t* pixels, const uint8_t* dac, std::string& name,
                       std::string& error) {
    if (!ReserveNumberedShot(folder, name, error)) return false;
    if (!WriteShot(name, pixels, dac, error)) {
        ::unlink(name.c_str());
        return false;
    }
    return true;
}
