// wallview-assets DIR: writes the default palette "paldosya" and the texture
// images "r1".."r6" into DIR, the same bytes on every run.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "tools/assets.h"

namespace {

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "wallview-assets: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    int error = errno;
    if (std::fclose(file) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) std::fprintf(stderr, "wallview-assets: cannot write %s: %s\n", path.c_str(), std::strerror(error));
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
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

    if (!WriteFile(folder + "paldosya", assets::PaletteFile())) return 1;
    for (int slot = 1; slot <= 6; ++slot) {
        std::string name = folder + "r" + std::to_string(slot);
        if (!WriteFile(name, assets::TextureFile(assets::MakeTexture(slot)))) return 1;
    }
    return 0;
}
