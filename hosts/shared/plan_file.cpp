/*
 * Turns walls into plan text and back, and settles the folder where the last plan is kept. Reading
 * goes through ReadPlainFile, which enforces the size limit and refuses devices, and then
 * ParsePlan, which takes the text line by line. Small checkers return an empty string for a good
 * line or the reason it is bad, and ParsePlan puts the line number in front. Parsing is all or
 * nothing: walls is emptied at the start and again on a bad line, so a caller is not left with
 * part of a plan.
 */
#include "hosts/shared/plan_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "app/program.h"
#include "hosts/shared/output_file.h"
#include "hosts/shared/plain_file.h"

namespace {

const char Header[] = "# wallview plan 1";
const char HeaderStart[] = "# wallview plan ";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The words of a line between blanks.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsBlank(line[i])) ++i;
        std::size_t start = i;
        while (i < line.size() && !IsBlank(line[i])) ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

std::string Quoted(const std::string& word) {
    // A word from a damaged file may be long or hold control bytes.
    std::string shown;
    // Compared as unsigned, so bytes from 0x80 up, as in UTF-8 text, are kept; a signed char would
    // make them negative and so less than 0x20.
    for (char c : word.substr(0, 40)) shown += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '?' : c;
    if (word.size() > 40) shown += "...";
    return "'" + shown + "'";
}

// The 7 KB: a longest line, "-32768 -32768 -32768 -32768" with its LF, is 28 bytes, and 250 of
// them make 7000.
std::string TooLong() {
    return "larger than " + std::to_string(PlanMaxBytes / 1024) + " KB: not a plan (" + std::to_string(PlanMaxWalls) +
           " walls take at most some 7 KB)";
}

bool MakeFolder(const std::string& folder, std::string& error) {
    // Each missing level in turn, as mkdir -p does.
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        // "/a/b" gives "/a", then "/a/b". The search starts at index 1 so that the root slash does
        // not yield an empty name.
        std::string part = slash == std::string::npos ? folder : folder.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            error = "cannot make the folder " + part + ": " + std::strerror(errno);
            return false;
        }
        if (slash == std::string::npos) break;
    }
    // EEXIST above also comes back when the name belongs to a plain file, so the result is checked
    // to be a folder. stat follows links, so a link to a folder will do.
    struct stat info;
    int code = ::stat(folder.c_str(), &info) != 0 ? errno : (S_ISDIR(info.st_mode) ? 0 : ENOTDIR);
    if (code != 0) {
        error = "cannot make the folder " + folder + ": " + std::strerror(code);
        return false;
    }
    return true;
}

}  // namespace

namespace {

enum class Number { Good, Malformed, OutOfRange };

// An optional minus sign and decimal digits, within -32768..32767.
Number ReadCoordinate(const std::string& word, int16_t& value) {
    std::size_t i = word.size() > 0 && word[0] == '-' ? 1 : 0;
    // True for an empty word and for a lone "-": neither has a digit.
    if (i == word.size()) return Number::Malformed;
    long magnitude = 0;
    bool tooBig = false;
    for (; i < word.size(); ++i) {
        if (word[i] < '0' || word[i] > '9') return Number::Malformed;
        // The magnitude stops growing once it passes 32768, so a long run of digits cannot
        // overflow it. The loop still looks at the remaining characters, which makes "99999x"
        // Malformed rather than OutOfRange. 32768 itself must get through here, because "-32768"
        // is valid; the range test below refuses it without the minus sign.
        if (!tooBig) magnitude = magnitude * 10 + (word[i] - '0');
        if (magnitude > 32768) tooBig = true;
    }
    long signedValue = word[0] == '-' ? -magnitude : magnitude;
    if (tooBig || signedValue < INT16_MIN || signedValue > INT16_MAX) return Number::OutOfRange;
    value = static_cast<int16_t>(signedValue);
    return Number::Good;
}

// A line without its LF, its CR of a CR LF taken off: "" when it is text,
// else why not.
std::string TextProblem(std::string& line) {
    // Only one CR is taken off, so a line ending in CR CR LF is still refused below.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find('\0') != std::string::npos) return "holds a NUL byte: a plan is text";
    if (line.find('\r') != std::string::npos) return "a line ends in CR alone; plan lines end in LF or CR LF";
    return "";
}

// The first line: "" when it is the header, else why not.
std::string HeaderProblem(const std::string& line) {
    if (line == Header) return "";
    // The sizeof counts the terminating NUL, hence the - 1. "# wallview plan 2" matches this start
    // and is reported as version '2'.
    if (line.compare(0, sizeof HeaderStart - 1, HeaderStart) == 0) {
        return "plan version " + Quoted(line.substr(sizeof HeaderStart - 1)) +
               " is not known; this program reads version 1";
    }
    return "not a wallview plan: the first line must be '" + std::string(Header) + "'";
}

// A wall's four words: "" with the wall, else why not.
std::string WallProblem(const std::vector<std::string>& words, PlanWall& wall) {
    if (words.size() != 4) return "expected a wall as four numbers 'x1 y1 x2 y2'";
    int16_t values[4];
    for (int i = 0; i < 4; ++i) {
        switch (ReadCoordinate(words[i], values[i])) {
        case Number::Good: break;
        case Number::Malformed:
            return Quoted(words[i]) +
                   " is not a whole number (digits, with '-' before a negative one); expected 'x1 y1 x2 y2'";
        case Number::OutOfRange: return Quoted(words[i]) + " is outside -32768..32767";
        }
    }
    // Reached only when all four words are good, so a refused line leaves wall untouched.
    wall = {values[0], values[1], values[2], values[3]};
    return "";
}

}  // namespace

bool ParseCoordinate(const std::string& word, int16_t& value) { return ReadCoordinate(word, value) == Number::Good; }

bool ParsePlan(const std::string& text, std::vector<PlanWall>& walls, std::string& error) {
    walls.clear();
    int number = 0;
    // Captures number by reference, so the message names the line being read at the time of the
    // failure.
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(number) + ": " + why;
        walls.clear();
        return false;
    };
    // The length belongs to no single line, so this error is set without going through fail.
    if (text.size() > PlanMaxBytes) {
        error = TooLong();
        return false;
    }
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        number = 1;
        return fail("the file starts with a byte order mark; save the plan as plain text without one");
    }
    std::size_t start = 0;
    while (start < text.size() || number == 0) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++number;
        std::string problem = TextProblem(line);
        // The header is compared before comments are cut off, since it starts with '#' itself.
        if (problem.empty() && number == 1) problem = HeaderProblem(line);
        if (!problem.empty()) return fail(problem);
        if (number == 1) continue;
        std::size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::vector<std::string> words = Words(line);
        // Blank and comment lines have been counted in number by now, so reported line numbers
        // match those of a text editor.
        if (words.empty()) continue;
        PlanWall wall;
        problem = WallProblem(words, wall);
        if (!problem.empty()) return fail(problem);
        // Tested only when one more good wall is at hand: 250 walls followed by comments pass, the
        // 251st wall fails.
        if (static_cast<int>(walls.size()) == PlanMaxWalls) {
            return fail("more than " + std::to_string(PlanMaxWalls) + " walls");
        }
        walls.push_back(wall);
    }
    return true;
}

// Starts with the same Header that HeaderProblem compares against, so the two stay in step. The
// count is not checked here: text with more than PlanMaxWalls walls would be refused by ParsePlan.
std::string FormatPlan(const std::vector<PlanWall>& walls) {
    std::string text = std::string(Header) + "\n# x1 y1 x2 y2: a wall's two endpoints, one wall a line\n";
    for (const PlanWall& w : walls) {
        text += std::to_string(w.x1) + " " + std::to_string(w.y1) + " " + std::to_string(w.x2) + " " +
                std::to_string(w.y2) + "\n";
    }
    return text;
}

PlanRead ReadPlanFile(const std::string& path, std::vector<PlanWall>& walls, std::string& error) {
    walls.clear();
    // Only a plain file is a plan: the plan is written back over path when
    // the editor ends, which must not replace a device or a pipe.
    std::string text;
    int code = ReadPlainFile(path, PlanMaxBytes, text);
    // error is left untouched here. ENOENT also covers a path whose folder does not exist.
    if (code == ENOENT) return PlanRead::Missing;
    if (code == EFBIG) {
        error = path + ": " + TooLong();
        return PlanRead::Bad;
    }
    if (code == EINVAL) {
        error = "cannot read the plan " + path + ": not a plain file";
        return PlanRead::Unreadable;
    }
    if (code != 0) {
        error = "cannot read the plan " + path + ": " + std::strerror(code);
        return PlanRead::Unreadable;
    }
    std::string why;
    if (!ParsePlan(text, walls, why)) {
        error = path + ": " + why;
        return PlanRead::Bad;
    }
    return PlanRead::Loaded;
}

bool WritePlanFile(const std::string& path, const std::vector<PlanWall>& walls, std::string& error) {
    std::string text = FormatPlan(walls);
    return WriteFileWhole(path, text.data(), text.size(), error);
}

bool StateFolder(std::string& folder, std::string& error) {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/') {
        folder = state;
    } else {
        const char* home = std::getenv("HOME");
        if (home == nullptr || home[0] != '/') {
            // The passwd entry lives in storage that a later lookup may overwrite; pw_dir is
            // copied into folder before that can matter.
            const passwd* user = ::getpwuid(::getuid());
            home = user != nullptr ? user->pw_dir : nullptr;
        }
        if (home == nullptr || home[0] != '/') {
            error = "no home folder to keep the last plan in";
            return false;
        }
        folder = std::string(home) + "/.local/state";
    }
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    // Slashes at the end were dropped first, so "/s/" gives "/s/wallview" and not "/s//wallview".
    folder += "/wallview";
    return MakeFolder(folder, error);
}

bool LastPlanPath(std::string& path, std::string& error) {
    std::string folder;
    if (!StateFolder(folder, error)) return false;
    path = folder + "/last.plan";
    return true;
}
