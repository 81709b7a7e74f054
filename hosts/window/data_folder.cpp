/*
 * Decides which folder the data files are read from, builds their paths, and words the message
 * when one fails. ChooseDataFolder notes the current folder, looks for an installed set beside the
 * executable, and may move the process there; the DataFolder it returns is what DataFilePaths and
 * FileFailureLine build on. FromStartFolder asks for the current folder afresh, so its answer
 * changes once the process has moved.
 */
#include "hosts/window/data_folder.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "hosts/shared/data_files.h"
#include "hosts/window/parts/shell_word.h"

namespace {

// lstat does not follow links, so a data file that is a broken or looping link still counts as
// present, and its folder is not passed over for the installed set.
bool Exists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// "" when the folder cannot be named (it was removed, or its name is
// longer than PATH_MAX).
std::string CurrentFolder() {
    char buffer[PATH_MAX];
    if (getcwd(buffer, sizeof buffer) == nullptr) return "";
    return buffer;
}

std::string ExecutableFolder() {
    char buffer[PATH_MAX];
    // readlink writes no terminating zero, so the string is built from the returned length.
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) return "";
    std::string path(buffer, static_cast<std::size_t>(length));
    std::size_t slash = path.rfind('/');
    // "/usr/bin/wallview" gives "/usr/bin".
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

bool HoldsAnyDataFile(const std::string& folder) {
    for (const char* name : DataFileNames) {
        if (Exists(folder + "/" + name)) return true;
    }
    return false;
}

}  // namespace

std::vector<std::string> DataFilePaths(const DataFolder& data) {
    std::vector<std::string> paths;
    for (const char* name : DataFileNames) paths.push_back(data.folder + "/" + name);
    return paths;
}

std::string FromStartFolder(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    std::string start = CurrentFolder();
    return start.empty() ? path : start + "/" + path;
}

DataFolder ChooseDataFolder(const char* installedFromBin) {
    DataFolder data;
    data.start = CurrentFolder();
    // Without a name for the folder, "." still reaches it.
    data.folder = data.start.empty() ? "." : data.start;
    std::string bin = ExecutableFolder();
    if (!bin.empty() && installedFromBin != nullptr && installedFromBin[0] != '\0') {
        char resolved[PATH_MAX];
        std::string candidate = bin + "/" + installedFromBin;
        // realpath fails when the folder does not exist and otherwise removes the "..":
        // "/usr/bin/../share/wallview" becomes "/usr/share/wallview".
        if (realpath(candidate.c_str(), resolved) != nullptr && HoldsAnyDataFile(resolved)) data.installed = resolved;
    }
    // chdir is tried last, so the process moves only when the installed set is wanted, and
    // data.folder changes only if the move succeeded. The two therefore agree.
    if (!data.installed.empty() && !HoldsAnyDataFile(".") && chdir(data.installed.c_str()) == 0) {
        data.folder = data.installed;
        data.usingInstalled = true;
    }
    return data;
}

std::string FileFailureLine(const DataFolder& data, const std::string& name, uint16_t dosCode, bool walkOn) {
    std::string where = name + " in " + data.folder;
    if (data.usingInstalled) where += " (the installed data files)";
    std::string writeSet = "write the default set there with `wallview-assets " + ShellWord(data.folder) + "`";
    std::string what;
    std::string fix;
    switch (dosCode) {
    case 2:
        what = "there is no file " + where;
        // If other data files are there, one has gone missing; if none are, the program was
        // probably started in the wrong folder.
        fix = HoldsAnyDataFile(data.folder) ? "put it back, or " + writeSet
                                            : "start wallview in the folder with its data files, or " + writeSet;
        break;
    case 3:
        what = "the path to " + where + " cannot be followed (a link that leads round in a loop, or a name too long)";
        fix = "put the file itself there, or " + writeSet;
        break;
    case 4:
        what = "too many files are open to read " + where;
        fix = "close some files or programs and start again";
        break;
    case 5:
        what = where + " cannot be read (a folder, or no permission to read it)";
        fix = "put a readable file in its place, or " + writeSet;
        break;
    case 100:
        what = where + " is cut short";
        fix = writeSet + " again";
        break;
    default:
        what = where + " failed with DOS error " + std::to_string(dosCode);
        fix = writeSet;
        break;
    }
    // Replaces the advice chosen above, which would have the user write into the installed folder.
    // Code 4 keeps its own, as its cause is not in the files.
    if (data.usingInstalled && dosCode != 4)
        fix = "install the program again, or start it in a folder of your own data files";
    if (walkOn) what += ", so the walls that take it are black";
    // For r3 in /plans with code 100 this reads "wallview: r3 in /plans is cut short; write the
    // default set there with ... again."
    return "wallview: " + what + "; " + fix + ".";
}
