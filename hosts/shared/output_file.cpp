#include "hosts/shared/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// The folder part of path, with a slash at its end, or "" for the current one.
std::string FolderOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool WriteAll(int fd, const unsigned char* bytes, std::size_t size) {
    while (size > 0) {
        ssize_t written = ::write(fd, bytes, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

mode_t NewFileMode() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

}  // namespace

bool WriteFileWhole(const std::string& path, const void* data, std::size_t size, std::string& error) {
    auto fail = [&](int code) {
        error = "cannot write " + path + ": " + std::strerror(code);
        return false;
    };
    std::string name = NameOf(path);
    if (name.empty() || name == "." || name == "..") return fail(EISDIR);
    // A hidden name beside the target; cut so that a long target name still
    // leaves room for the suffix.
    std::string base = name.size() > 200 ? name.substr(0, 200) : name;
    std::string pattern = FolderOf(path) + "." + base + ".XXXXXX";
    std::vector<char> temp(pattern.begin(), pattern.end());
    temp.push_back('\0');
    int fd = ::mkstemp(temp.data());
    if (fd < 0) return fail(errno);
    int code = 0;
    if (!WriteAll(fd, static_cast<const unsigned char*>(data), size)) code = errno;
    if (code == 0 && ::fchmod(fd, NewFileMode()) != 0) code = errno;
    if (code == 0 && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) code = errno;
    if (::close(fd) != 0 && code == 0) code = errno;
    if (code == 0 && ::rename(temp.data(), path.c_str()) != 0) code = errno;
    if (code != 0) {
        ::unlink(temp.data());
        return fail(code);
    }
    return true;
}
