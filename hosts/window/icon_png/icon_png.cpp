// wallview-icon FOLDER: writes the window's icon as RGBA PNG files in the
// layout of a desktop icon theme, FOLDER/NxN/apps/wallview.png for each of
// the theme's sizes (the build installs them for the desktop entry).
#include <png.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include <cstdio>
#include <string>
#include <vector>

#include "hosts/shared/output_file.h"
#include "hosts/window/parts/icon.h"

namespace {

// Called by libpng with each piece of encoded output; the io pointer is the vector EncodeIcon
// hands to png_set_write_fn, so the whole image gathers in memory before any file is touched.
void Append(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Nothing to flush, but it must exist: given a null function, libpng falls back to its own flush,
// which takes the io pointer for a FILE.
void Flush(png_structp) {}

// The PNG file of size x size pixels; false when libpng fails.
bool EncodeIcon(int size, std::vector<unsigned char>& file) {
    std::vector<uint32_t> icon = IconAtSize(size);
    std::vector<unsigned char> rgba;
    // PNG wants the bytes in the order R, G, B, A, whatever the machine's byte order: 0xFF102030
    // becomes 10 20 30 FF.
    for (uint32_t p : icon) {
        rgba.push_back(static_cast<unsigned char>(p >> 16));
        rgba.push_back(static_cast<unsigned char>(p >> 8));
        rgba.push_back(static_cast<unsigned char>(p));
        rgba.push_back(static_cast<unsigned char>(p >> 24));
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // A libpng error in any call below jumps back here with a nonzero value and takes the same way
    // out as a failed creation. The vectors are built before this point, so the jump skips none of
    // their destructors.
    if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
        return false;
    }
    png_set_write_fn(png, &file, Append, Flush);
    png_set_IHDR(png, info, size, size, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < size; ++y) png_write_row(png, rgba.data() + static_cast<std::size_t>(y) * size * 4);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// A folder that is already there counts as made, so the tool can run again over its own output.
bool MakeFolder(const std::string& folder, std::string& error) {
    if (::mkdir(folder.c_str(), 0755) == 0 || errno == EEXIST) return true;
    error = "cannot make " + folder + ": " + std::strerror(errno);
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: wallview-icon FOLDER\n");
        return 64;
    }
    std::string top = argv[1];
    std::string error;
    for (int size : IconThemeSizes) {
        std::vector<unsigned char> file;
        if (!EncodeIcon(size, file)) {
            std::fprintf(stderr, "wallview-icon: cannot make the PNG image\n");
            return 1;
        }
        std::string folder = top + "/" + std::to_string(size) + "x" + std::to_string(size);
        // mkdir makes one level at a time, so the parents come first; the first step to fail stops
        // the chain and leaves its message in error.
        if (!MakeFolder(top, error) || !MakeFolder(folder, error) || !MakeFolder(folder + "/apps", error) ||
            !WriteFileWhole(folder + "/apps/wallview.png", file.data(), file.size(), error)) {
            std::fprintf(stderr, "wallview-icon: %s\n", error.c_str());
            return 73;
        }
    }
    return 0;
}
