/*
 * Reads a regular file into a string under a size limit, reporting failure as an errno value. The
 * path is opened first and the type and size checks run on the descriptor, so they concern the
 * very file that is then read.
 */
#include "hosts/shared/plain_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace {

// Reads up to limit bytes and one more, so that a longer file is told by
// its size without reading it whole.
bool ReadUpTo(int fd, std::size_t limit, std::string& text) {
    char buffer[16384];
    while (text.size() <= limit) {
        // With a limit of 65536 and full reads, four reads bring 65536 bytes and a fifth asks for
        // the one extra byte.
        std::size_t want = std::min(sizeof buffer, limit + 1 - text.size());
        ssize_t got = ::read(fd, buffer, want);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (got == 0) return true;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
}

}  // namespace

int ReadPlainFile(const std::string& path, std::size_t limit, std::string& text) {
    text.clear();
    // O_NONBLOCK keeps the open from waiting for a writer when path names a pipe, which the type
    // check then refuses.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return errno;
    struct stat info;
    int code = 0;
    if (::fstat(fd, &info) != 0) {
        code = errno;
    } else if (!S_ISREG(info.st_mode)) {
        code = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    } else if (static_cast<uint64_t>(info.st_size) > limit) {
        code = EFBIG;
    } else if (!ReadUpTo(fd, limit, text)) {
        code = errno;
    } else if (text.size() > limit) {
        code = EFBIG;
    }
    ::close(fd);
    if (code != 0) text.clear();
    return code;
}
