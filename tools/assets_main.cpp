// wallview-assets DIR: writes the default palette "paldosya" and the texture
// images "r1".."r6" into DIR, the same bytes on every run. The seven files
// are written together, whole or not at all; a symbolic link of one of
// their names is replaced by the file. Exit code 0 when written, 1 when not
// (one line says why), 64 for a bad command line.
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "hosts/shared/output_file.h"
#include "hosts/shared/standard_descriptors.h"
#include "tools/assets.h"

// The build gives the version; a build that does not (the web page's, which
// runs the tool only to write its data files) says so.
#ifndef WALLVIEW_VERSION
#define WALLVIEW_VERSION "unknown"
#endif

int main(int argc, char** argv) {
    OpenStandardDescriptors();
    static const char usage[] = "usage: wallview-assets DIR | --help | --version\n";
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::printf("%s%s", usage,
                    "Writes the default data files of wallview into the folder DIR: the palette\n"
                    "paldosya and the wall textures r1 .. r6, the same bytes on every run.\n"
                    "  --help              print this help and exit\n"
                    "  --version           print the version and exit\n");
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("wallview-assets %s\n", WALLVIEW_VERSION);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    // A folder whose name starts with a dash comes after "--".
    int first = argc == 3 && std::strcmp(argv[1], "--") == 0 ? 2 : 1;
    if (argc != first + 1) {
        std::fprintf(stderr, "wallview-assets: expected one folder\n%s", usage);
        return 64;
    }
    if (first == 1 && argv[1][0] == '-' && argv[1][1] != '\0') {
        std::fprintf(stderr, "wallview-assets: unknown option '%s' (a folder of that name goes after --)\n%s", argv[1],
                     usage);
        return 64;
    }
    std::string folder = argv[first];
    struct stat info;
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        std::fprintf(stderr, "wallview-assets: %s is not a folder\n", folder.c_str());
        return 1;
    }
    if (!folder.empty() && folder.back() != '/') folder += '/';

    // The files' bytes are all made before any is written: the set refers to them.
    std::vector<std::vector<uint8_t>> contents{assets::PaletteFile()};
    for (int slot = 1; slot <= 6; ++slot) contents.push_back(assets::TextureFile(assets::MakeTexture(slot)));
    std::vector<OutputFile> files;
    for (std::size_t i = 0; i < contents.size(); ++i) {
        std::string name = i == 0 ? "paldosya" : "r" + std::to_string(i);
        files.push_back({folder + name, contents[i].data(), contents[i].size()});
    }
    std::string error;
    if (!WriteFilesWhole(files, error)) {
        std::fprintf(stderr, "wallview-assets: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
