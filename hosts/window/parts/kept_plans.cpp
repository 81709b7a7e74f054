#include "hosts/window/parts/kept_plans.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <ctime>

#include "hosts/shared/output_file.h"

namespace {

// More sessions than this in one second are not kept apart.
constexpr int MostInOneSecond = 999;

// "2027-01-03T00-47-40Z-001.plan": 20 + 1 + 3 + 5 bytes.
bool IsKeptPlanName(const char* name) {
    static const char pattern[] = "dddd-dd-ddTdd-dd-ddZ-ddd.plan";
    if (std::strlen(name) != sizeof pattern - 1) return false;
    for (std::size_t i = 0; i < sizeof pattern - 1; ++i) {
        bool digit = name[i] >= '0' && name[i] <= '9';
        if (pattern[i] == 'd' ? !digit : name[i] != pattern[i]) return false;
    }
    return true;
}

bool MakeFolder(const std::string& folder, std::string& error) {
    if (::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) {
        struct stat info;
        if (::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return true;
        errno = ENOTDIR;
    }
    error = "cannot make the folder " + folder + ": " + std::strerror(errno);
    return false;
}

// Moves from to to unless to exists. 0, or the errno of the failure
// (EEXIST when to is taken).
int MoveIfFree(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system that cannot rename without replacing: a link is made
    // only where no file is, then the hidden name goes.
    if (::link(from.c_str(), to.c_str()) != 0) return errno;
    ::unlink(from.c_str());
    return 0;
}

const char HiddenStart[] = ".keeping-";

// The hidden name a process writes its plan under before it is moved.
std::string HiddenName(const std::string& plans, pid_t pid) {
    return plans + "/" + HiddenStart + std::to_string(pid) + ".plan";
}

// Hidden plans of processes that ended before they moved them (a second
// Ctrl+C at the wrong moment): they go.
void RemoveLeftBehind(const std::string& plans) {
    DIR* folder = ::opendir(plans.c_str());
    if (folder == nullptr) return;
    std::vector<std::string> gone;
    while (dirent* entry = ::readdir(folder)) {
        const char* name = entry->d_name;
        if (std::strncmp(name, HiddenStart, sizeof HiddenStart - 1) != 0) continue;
        char* end = nullptr;
        long pid = std::strtol(name + sizeof HiddenStart - 1, &end, 10);
        if (pid <= 0 || std::strcmp(end, ".plan") != 0) continue;
        if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) gone.emplace_back(name);
    }
    ::closedir(folder);
    for (const std::string& name : gone) ::unlink((plans + "/" + name).c_str());
}

}  // namespace

std::string KeptPlanName(int64_t startSeconds, int sequence) {
    time_t seconds = static_cast<time_t>(startSeconds);
    tm utc{};
    gmtime_r(&seconds, &utc);
    char name[64];
    std::snprintf(name, sizeof name, "%04d-%02d-%02dT%02d-%02d-%02dZ-%03d.plan", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, sequence);
    return name;
}

std::vector<std::string> KeptPlanNames(const std::string& plansFolder) {
    std::vector<std::string> names;
    DIR* folder = ::opendir(plansFolder.c_str());
    if (folder == nullptr) return names;
    while (dirent* entry = ::readdir(folder)) {
        if (IsKeptPlanName(entry->d_name)) names.emplace_back(entry->d_name);
    }
    ::closedir(folder);
    std::sort(names.begin(), names.end());
    return names;
}

bool KeepPlan(const std::string& stateFolder, int64_t startSeconds, const std::vector<PlanWall>& walls,
              std::string& keptPath, std::string& error) {
    keptPath.clear();
    std::string plans = stateFolder + "/plans";
    if (!MakeFolder(plans, error)) return false;
    RemoveLeftBehind(plans);
    std::string text = FormatPlan(walls);
    std::string hidden = HiddenName(plans, ::getpid());
    if (!WriteFileWhole(hidden, text.data(), text.size(), error)) return false;
    int code = EEXIST;
    for (int sequence = 1; sequence <= MostInOneSecond && code == EEXIST; ++sequence) {
        std::string path = plans + "/" + KeptPlanName(startSeconds, sequence);
        code = MoveIfFree(hidden, path);
        if (code == 0) keptPath = path;
    }
    if (code != 0) {
        ::unlink(hidden.c_str());
        error = "cannot keep the plan in " + plans + ": " + std::strerror(code);
        return false;
    }
    std::vector<std::string> names = KeptPlanNames(plans);
    for (std::size_t i = 0; i + KeptPlanCount < names.size(); ++i) ::unlink((plans + "/" + names[i]).c_str());
    return WriteFileWhole(stateFolder + "/last.plan", text.data(), text.size(), error);
}
