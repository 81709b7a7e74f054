#include "hosts/window/parts/log_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "hosts/shared/plan_file.h"

namespace {

const char* const LogName = "wallview.log";

// Writes all of text at the file's current end; false on a failed write.
bool WriteAll(int fd, const std::string& text) {
    const char* bytes = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        ssize_t written = ::write(fd, bytes, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

// The file's last bytes from the first line that starts within the newest
// LogKeep bytes.
std::string NewestLines(int fd, off_t size) {
    off_t from = size > static_cast<off_t>(LogKeep) ? size - static_cast<off_t>(LogKeep) : 0;
    std::string tail(static_cast<std::size_t>(size - from), '\0');
    std::size_t got = 0;
    while (got < tail.size()) {
        ssize_t n = ::pread(fd, tail.data() + got, tail.size() - got, from + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    tail.resize(got);
    if (from > 0) {
        // The line cut by the start is dropped whole.
        std::size_t newline = tail.find('\n');
        tail.erase(0, newline == std::string::npos ? tail.size() : newline + 1);
    }
    return tail;
}

// The log file, open for appending, after dropping its oldest lines when
// adding bytes would take it over LogLimit; -1 when it cannot be had.
int OpenLogForLine(const WindowLog& log, std::size_t adding) {
    int fd = ::openat(log.folder, LogName, O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0) return -1;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        ::close(fd);
        return -1;
    }
    if (static_cast<std::size_t>(info.st_size) + adding <= LogLimit) return fd;
    // Too long: the newest lines go into a new file that takes the log's
    // place, so that a crash midway leaves the old log whole.
    int reader = ::openat(log.folder, LogName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    std::string kept = reader >= 0 ? NewestLines(reader, info.st_size) : std::string();
    if (reader >= 0) ::close(reader);
    std::string temporary = std::string(".") + LogName + "." + std::to_string(::getpid());
    int fresh = ::openat(log.folder, temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fresh < 0) {
        ::unlinkat(log.folder, temporary.c_str(), 0);
        fresh = ::openat(log.folder, temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    }
    if (fresh < 0) return fd;  // kept as it is: better a longer log than none
    if (!WriteAll(fresh, kept) || ::renameat(log.folder, temporary.c_str(), log.folder, LogName) != 0) {
        ::unlinkat(log.folder, temporary.c_str(), 0);
        ::close(fresh);
        return fd;
    }
    ::close(fd);
    return fresh;
}

std::string TimeStamp() {
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    char text[32] = "";
    if (::gmtime_r(&now, &parts) != nullptr) std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

}  // namespace

bool WindowStateFolder(std::string& folder, std::string& error) {
    // The folder the last plan is kept in.
    std::string lastPlan;
    if (!LastPlanPath(lastPlan, error)) return false;
    folder = lastPlan.substr(0, lastPlan.rfind('/'));
    return true;
}

bool OpenWindowLog(WindowLog& log, const std::string& stateFolder, std::string& error) {
    std::lock_guard<std::mutex> lock(log.mutex);
    if (log.folder >= 0) return true;
    if (::mkdir(stateFolder.c_str(), 0700) != 0 && errno != EEXIST) {
        error = "cannot make the folder " + stateFolder + ": " + std::strerror(errno);
        return false;
    }
    int folder = ::open(stateFolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        error = "cannot open the folder " + stateFolder + ": " + std::strerror(errno);
        return false;
    }
    struct stat info;
    if (::fstat(folder, &info) != 0 || info.st_uid != ::geteuid()) {
        ::close(folder);
        error = "the folder " + stateFolder + " is not yours";
        return false;
    }
    log.folder = folder;
    log.path = stateFolder + "/" + LogName;
    return true;
}

bool OpenWindowLogInStateFolder(WindowLog& log) {
    std::string folder;
    std::string error;
    return WindowStateFolder(folder, error) && OpenWindowLog(log, folder, error);
}

void AddLogLine(WindowLog& log, const std::string& line) {
    std::lock_guard<std::mutex> lock(log.mutex);
    if (log.runLines.size() == LogRunLines) log.runLines.erase(log.runLines.begin());
    log.runLines.push_back(line);
    if (log.folder < 0) return;
    std::string text = TimeStamp() + " [" + std::to_string(::getpid()) + "] " + line.substr(0, LogLineMost);
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    text += '\n';
    // One wallview at a time writes or shortens the log.
    while (::flock(log.folder, LOCK_EX) != 0 && errno == EINTR) {
    }
    int fd = OpenLogForLine(log, text.size() + 1);
    if (fd >= 0) {
        // A log cut off midway through a line (a crash, a full disk) gets
        // the rest of that line ended first.
        struct stat info;
        char last = '\n';
        if (::fstat(fd, &info) == 0 && info.st_size > 0 && ::pread(fd, &last, 1, info.st_size - 1) == 1 && last != '\n')
            text.insert(text.begin(), '\n');
        WriteAll(fd, text);
        ::close(fd);
    }
    ::flock(log.folder, LOCK_UN);
}

std::vector<std::string> RunLines(WindowLog& log) {
    std::lock_guard<std::mutex> lock(log.mutex);
    return log.runLines;
}

void CloseWindowLog(WindowLog& log) {
    std::lock_guard<std::mutex> lock(log.mutex);
    if (log.folder >= 0) ::close(log.folder);
    log.folder = -1;
}
