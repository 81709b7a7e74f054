// DOS-style files: open an existing file, read whole records, size, close,
// with DOS result codes (2 file not found, 3 path not found, 4 too many open
// files, 5 access denied, 100 read past the end, 103 file not open). Files
// are opened for reading only, relative to the current directory, so a
// read-only data file loads and nothing is ever written.
#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/pc/machine_state.h"

namespace machine::detail {

namespace {
constexpr int MaxOpenFiles = 15;  // FILES=20 less the five standard handles
constexpr uint16_t dosFileNotOpen = 103;
// The host's descriptors of the files the program has open; -1 marks a
// free slot, so a fresh table holds none and closing it closes nothing the
// program did not open.
constexpr std::array<int, MaxOpenFiles> NoOpenFiles() {
    std::array<int, MaxOpenFiles> handles{};
    for (int& handle : handles) handle = -1;
    return handles;
}
std::array<int, MaxOpenFiles> openHandles = NoOpenFiles();
std::string openNames[MaxOpenFiles];  // as the program named them, for the host

uint16_t Failed(const char* name, uint16_t code) {
    if (host != nullptr && name != nullptr && name[0] != '\0') host->FileFailed(name, code);
    return code;
}

bool Known(const DosFile& file) {
    for (int handle : openHandles) {
        if (handle >= 0 && handle == file.handle) return true;
    }
    return false;
}

uint16_t CodeForErrno(int error) {
    switch (error) {
    case ENOENT: return dosFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return dosPathNotFound;
    case EMFILE:
    case ENFILE: return dosTooManyOpenFiles;
    default: return dosAccessDenied;
    }
}
}  // namespace

void ResetFiles() {
    for (int& handle : openHandles) {
        if (handle >= 0) close(handle);
        handle = -1;
    }
}

}  // namespace machine::detail

using namespace machine::detail;

uint16_t FileOpen(DosFile& file, const char* name, uint16_t recordSize) {
    file.handle = -1;
    file.recordSize = recordSize == 0 ? 1 : recordSize;
    int slot = -1;
    for (int i = 0; i < MaxOpenFiles && slot < 0; ++i) {
        if (openHandles[i] < 0) slot = i;
    }
    if (slot < 0) return Failed(name, dosTooManyOpenFiles);
    if (name == nullptr || name[0] == '\0') return dosFileNotFound;
    int handle = open(name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (handle < 0) {
        int error = errno;
        // A missing folder on the way is "path not found", as DOS says it.
        if (error == ENOENT && std::strchr(name, '/') != nullptr) {
            std::string folder(name, std::strrchr(name, '/') - name);
            struct stat info;
            if (!folder.empty() && stat(folder.c_str(), &info) != 0) return Failed(name, dosPathNotFound);
        }
        return Failed(name, CodeForErrno(error));
    }
    struct stat info;
    if (fstat(handle, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(handle);
        return Failed(name, dosAccessDenied);
    }
    openHandles[slot] = handle;
    openNames[slot] = name;
    file.handle = handle;
    return 0;
}

uint16_t FileRead(DosFile& file, void* buffer, uint32_t count, uint32_t capacity, uint32_t* recordsRead) {
    if (recordsRead != nullptr) *recordsRead = 0;
    if (!Known(file)) return dosFileNotOpen;
    uint64_t wanted = static_cast<uint64_t>(count) * file.recordSize;
    bool cut = wanted > capacity;
    if (cut) wanted = capacity - capacity % file.recordSize;
    auto* to = static_cast<uint8_t*>(buffer);
    uint64_t got = 0;
    while (got < wanted) {
        ssize_t n = read(file.handle, to + got, static_cast<size_t>(wanted - got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<uint64_t>(n);
    }
    if (recordsRead != nullptr) {
        *recordsRead = static_cast<uint32_t>(got / file.recordSize);
        return 0;
    }
    if (got < wanted || cut) {
        for (int i = 0; i < MaxOpenFiles; ++i) {
            if (openHandles[i] == file.handle) Failed(openNames[i].c_str(), dosReadPastEnd);
        }
        return dosReadPastEnd;
    }
    return 0;
}

uint16_t FileSize(DosFile& file, uint32_t& records) {
    records = 0;
    if (!Known(file)) return dosFileNotOpen;
    struct stat info;
    if (fstat(file.handle, &info) != 0) return dosAccessDenied;
    uint64_t size = static_cast<uint64_t>(info.st_size) / file.recordSize;
    records = size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);
    return 0;
}

uint16_t FileClose(DosFile& file) {
    for (int& handle : openHandles) {
        if (handle >= 0 && handle == file.handle) {
            close(handle);
            handle = -1;
            file.handle = -1;
            return 0;
        }
    }
    return dosFileNotOpen;
}
