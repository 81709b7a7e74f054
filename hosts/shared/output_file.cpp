#include "hosts/shared/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <cstring>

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

// Creates a new file under a name made from pattern (its last six X's
// replaced), with the mode a file opened for writing would get (0666 less
// the umask). mkstemp would give 0600, and asking the umask to put that right
// is not reliable everywhere the tools run (a browser build's file system
// gives no umask).
int CreateUnique(std::vector<char>& name) {
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    static unsigned counter = 0;
    std::size_t start = name.size() - 7;  // before the terminating NUL
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    uint64_t seed = static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(::getpid()) << 20);
    for (int attempt = 0; attempt < 100; ++attempt) {
        uint64_t value = seed + 7919u * (counter++) + static_cast<uint64_t>(attempt) * 104729u;
        for (std::size_t i = 0; i < 6; ++i) {
            name[start + i] = digits[value % 36];
            value /= 36;
        }
        int fd = ::open(name.data(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// How one file of a set reaches its target.
struct Staged {
    const OutputFile* file = nullptr;
    bool special = false;  // a device or a pipe: written straight into it
    std::string temp;      // otherwise the temporary file beside the target
};

// Looks at the target and, unless it is a device or a pipe, writes the bytes
// to a temporary file beside it. Returns 0 or the errno of the failure.
int Stage(const OutputFile& file, Staged& staged) {
    staged.file = &file;
    std::string name = NameOf(file.path);
    if (name.empty() || name == "." || name == "..") return EISDIR;
    struct stat info;
    bool replacing = false;  // a plain file, whose mode the new one keeps
    if (::lstat(file.path.c_str(), &info) == 0) {
        replacing = S_ISREG(info.st_mode);
        if (S_ISDIR(info.st_mode)) return EISDIR;
        if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode) || S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) {
            staged.special = true;
            return 0;
        }
        // A file we may not write stays as it is, as an open for writing
        // would leave it; a link is replaced whatever it points to.
        if (S_ISREG(info.st_mode) && ::access(file.path.c_str(), W_OK) != 0) return errno;
    } else if (errno != ENOENT) {
        return errno;
    }
    // A hidden name beside the target; cut so that a long target name still
    // leaves room for the suffix.
    std::string base = name.size() > 200 ? name.substr(0, 200) : name;
    std::string pattern = FolderOf(file.path) + "." + base + ".XXXXXX";
    std::vector<char> temp(pattern.begin(), pattern.end());
    temp.push_back('\0');
    int fd = CreateUnique(temp);
    if (fd < 0) return errno;
    staged.temp = temp.data();
    int code = 0;
    if (replacing && ::fchmod(fd, info.st_mode & 07777) != 0) code = errno;
    if (!WriteAll(fd, static_cast<const unsigned char*>(file.data), file.size)) code = errno;
    if (code == 0 && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) code = errno;
    if (::close(fd) != 0 && code == 0) code = errno;
    return code;
}

// Writes the bytes into a device or a pipe. A pipe with no reader is an
// error rather than a wait for one.
int WriteSpecial(const OutputFile& file) {
    int fd = ::open(file.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno;
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    int code = 0;
    if (!WriteAll(fd, static_cast<const unsigned char*>(file.data), file.size)) code = errno;
    if (::close(fd) != 0 && code == 0) code = errno;
    return code;
}

void RemoveTemporaries(const std::vector<Staged>& staged) {
    for (const Staged& s : staged) {
        if (!s.temp.empty()) ::unlink(s.temp.c_str());
    }
}

}  // namespace

bool WriteFilesWhole(const std::vector<OutputFile>& files, std::string& error) {
    std::vector<Staged> staged(files.size());
    auto fail = [&](const OutputFile& file, int code) {
        RemoveTemporaries(staged);
        error = "cannot write " + file.path + ": " + std::strerror(code);
        return false;
    };
    for (std::size_t i = 0; i < files.size(); ++i) {
        int code = Stage(files[i], staged[i]);
        if (code != 0) return fail(files[i], code);
    }
    for (const Staged& s : staged) {
        if (!s.special) continue;
        int code = WriteSpecial(*s.file);
        if (code != 0) return fail(*s.file, code);
    }
    for (Staged& s : staged) {
        if (s.special) continue;
        if (::rename(s.temp.c_str(), s.file->path.c_str()) != 0) return fail(*s.file, errno);
        s.temp.clear();
    }
    return true;
}

bool CanWriteFile(const std::string& path, std::string& error) {
    auto fail = [&](int code) {
        error = "cannot write " + path + ": " + std::strerror(code);
        return false;
    };
    std::string name = NameOf(path);
    if (name.empty() || name == "." || name == "..") return fail(EISDIR);
    struct stat info;
    if (::lstat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return fail(EISDIR);
        bool special =
            S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode) || S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode);
        if (special || S_ISREG(info.st_mode)) {
            if (::access(path.c_str(), W_OK) != 0) return fail(errno);
            if (special) return true;
        }
    } else if (errno != ENOENT) {
        return fail(errno);
    }
    std::string folder = FolderOf(path);
    if (folder.empty()) folder = ".";
    if (::access(folder.c_str(), W_OK | X_OK) != 0) return fail(errno);
    return true;
}

bool WriteFileWhole(const std::string& path, const void* data, std::size_t size, std::string& error) {
    return WriteFilesWhole({OutputFile{path, data, size}}, error);
}
