// wallview-assets DIR: writes the default palette "paldosya" and the texture
// images "r1".."r6" into DIR, the same bytes on every run. The seven files
// are written together, whole or not at all; a symbolic link of one of
// their names is replaced by the file.
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "hosts/shared/output_file.h"
#include "hosts/shared/standard_descriptors.h"
#include "tools/assets.h"

int main(int argc, char** argv) {
    OpenStandardDescriptors();
    if (argc != 2) {
        std::fprintf(stderr, "usage: wallview-assets DIR (writes paldosya and r1..r6 into DIR)\n");
        return 1;
    }
    std::string folder = argv[1];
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
