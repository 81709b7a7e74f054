// wallview-icon FILE.png: writes the window's icon as an RGBA PNG file (the
// build installs it for the desktop entry).
#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

#include "hosts/shared/output_file.h"
#include "hosts/window/parts/icon.h"

namespace {

// libpng calls this with each piece of encoded output; the io pointer is the vector that main
// gives to png_set_write_fn.
void Append(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Does nothing, as the bytes stay in memory, but must exist: given a null flush function, libpng
// would use its own, which treats the io pointer as a FILE*.
void Flush(png_structp) {}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: wallview-icon FILE.png\n");
        return 64;
    }
    std::vector<uint32_t> icon = DrawIcon();
    std::vector<unsigned char> rgba;
    for (uint32_t p : icon) {
        // Shifts give R, G, B, A order whatever the machine's byte order: 0xFF101422 becomes 10 14
        // 22 FF.
        rgba.push_back(static_cast<unsigned char>(p >> 16));
        rgba.push_back(static_cast<unsigned char>(p >> 8));
        rgba.push_back(static_cast<unsigned char>(p));
        rgba.push_back(static_cast<unsigned char>(p >> 24));
    }
    std::vector<unsigned char> file;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // With no error handlers given, a libpng error in the calls below jumps back here, setjmp
    // returns nonzero and the program ends with 1.
    if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
        std::fprintf(stderr, "wallview-icon: cannot make the PNG image\n");
        return 1;
    }
    png_set_write_fn(png, &file, Append, Flush);
    png_set_IHDR(png, info, IconSize, IconSize, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < IconSize; ++y) png_write_row(png, rgba.data() + static_cast<std::size_t>(y) * IconSize * 4);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::string error;
    // Reached only with the whole PNG encoded in memory, so a failed encoding never touches the
    // named file.
    if (!WriteFileWhole(argv[1], file.data(), file.size(), error)) {
        std::fprintf(stderr, "wallview-icon: %s\n", error.c_str());
        return 73;
    }
    return 0;
}
