/*
 * Parses a command line against a program's table of option rows and answers --help, --version and
 * bad input. HandleCommandLine is the whole path: ParseCommandLine adds the two standard rows,
 * ParseWords walks the arguments, and each option word is split, matched to a row and given to
 * that row's setter, which stores the value or says what it expected. The names accepted collect
 * in line.given, which the check for options that exclude each other reads once the words are
 * done. Errors travel back as one line of text through the error argument.
 */
#include "hosts/shared/options.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <sstream>

#include "common/vector_target.h"
#include "hosts/shared/script.h"

#ifndef WALLVIEW_VERSION
#define WALLVIEW_VERSION "unknown"
#endif

namespace {

// --help and --version, which every program takes, after its own.
std::vector<OptionRow> StandardRows(CommandLine& line) {
    // The setters hold a reference to this very line, so the rows may be applied only while it
    // lives and stays where it is.
    return {
        {"help", nullptr, "print this help and exit",
         [&line](const std::string&) {
             line.help = true;
             return std::string();
         }},
        {"version", nullptr, "print the version and exit",
         [&line](const std::string&) {
             line.version = true;
             return std::string();
         }},
    };
}

// One word of the command line taken apart.
struct OptionWord {
    std::string name;  // without "--" and without "=value"
    std::string value;
    bool valueGiven = false;
    bool negated = false;  // --no-NAME of a switch
};

// The value of an option that takes one: after "=", or the next argument
// unless there is none or it is another option.
bool TakeValue(const OptionRow& row, const OptionWord& word, int argc, const char* const* argv, int& i,
               std::string& value, std::string& error) {
    // A row without a value name accepts no "=value", not even an empty one, and its setter
    // receives "". This also refuses "--no-NAME=value", since a switch has no value name.
    if (row.valueName == nullptr) {
        if (word.valueGiven) {
            error = "option --" + word.name + " takes no value";
            return false;
        }
        value.clear();
        return true;
    }
    if (word.valueGiven) {
        value = word.value;
        return true;
    }
    // A following word that begins with "--" is taken for an option, so such a value has to be
    // written as "--name=--value". A single dash passes: "--name -5" gives "-5".
    if (i + 1 >= argc || argv[i + 1] == nullptr || std::strncmp(argv[i + 1], "--", 2) == 0) {
        error = "option --" + word.name + " needs a value (" + row.valueName + ")";
        return false;
    }
    // Moves the caller's index as well, so the loop in ParseWords does not read the value again as
    // a word of its own.
    value = argv[++i];
    return true;
}

// The row a word names: its own, or the switch it turns off.
OptionRow* RowOf(CommandLine& line, OptionWord& word) {
    // The full name is tried first, so a row whose own name begins with "no-" wins over the
    // negated form of another. Only switches can be negated.
    OptionRow* row = FindOption(line, word.name);
    if (row != nullptr || word.name.compare(0, 3, "no-") != 0) return row;
    row = FindOption(line, word.name.substr(3));
    if (row == nullptr || !IsSwitch(*row)) return nullptr;
    word.negated = true;
    return row;
}

// Applies one option word (argv[i], and its value after it).
bool TakeOption(CommandLine& line, const std::string& text, int argc, const char* const* argv, int& i,
                std::set<std::string>& given, std::string& error) {
    if (text.compare(0, 2, "--") != 0) {
        error = "unknown option '" + text + "'";
        return false;
    }
    OptionWord word;
    word.name = text.substr(2);
    // Splits at the first "=", so "--name=a=b" carries the value "a=b", and "--name=" counts as a
    // value given, though empty.
    std::size_t equals = word.name.find('=');
    if (equals != std::string::npos) {
        word.value = word.name.substr(equals + 1);
        word.name.erase(equals);
        word.valueGiven = true;
    }
    OptionRow* row = RowOf(line, word);
    if (row == nullptr &&
        std::find(line.othersOptions.begin(), line.othersOptions.end(), word.name) != line.othersOptions.end()) {
        error = "option --" + word.name + " is not one of " + line.program + "'s";
        return false;
    }
    if (row == nullptr) {
        error = "unknown option '--" + word.name + "'";
        return false;
    }
    std::string value;
    if (!TakeValue(*row, word, argc, argv, i, value, error)) return false;
    // A negated switch is set with "no", a plain one with the empty string. Any text the setter
    // returns is a refusal and ends up in the message.
    std::string expected = row->set(word.negated ? "no" : value);
    if (!expected.empty()) {
        error = "bad value '" + value + "' for --" + word.name + ": expected " + expected;
        return false;
    }
    // Recorded under the row's name, not the word typed, so --no-NAME counts as NAME when
    // exclusions are checked.
    given.insert(row->name);
    return true;
}

bool ParseWords(CommandLine& line, int argc, const char* const* argv, std::string& error) {
    bool optionsEnded = false;
    std::set<std::string>& given = line.given;
    given.clear();
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i] != nullptr ? argv[i] : "";
        // Only the first "--" ends the options; a second one goes on to be treated as an operand.
        if (!optionsEnded && word == "--") {
            optionsEnded = true;
            continue;
        }
        // A lone "-" counts as an operand, while "-h" goes to TakeOption and is refused there as
        // unknown. The operand is taken only while its target is still empty, so a second one is
        // an unexpected argument, as is an empty word.
        if (optionsEnded || word.empty() || word[0] != '-' || word == "-") {
            if (line.operand != nullptr && line.operand->empty() && !word.empty()) {
                *line.operand = word;
                continue;
            }
            error = "unexpected argument '" + word + "'";
            return false;
        }
        if (!TakeOption(line, word, argc, argv, i, given, error)) return false;
    }
    // Waits until every word is read, because the two options of a pair may come in either order.
    if (!CheckExclusions(line, given, "--", error)) {
        error = "options " + error;
        return false;
    }
    // --help and --version excuse a missing operand, but not the errors checked above.
    if (line.operand != nullptr && line.operand->empty() && !line.help && !line.version) {
        error = std::string("no ") + line.operandName + " given";
        return false;
    }
    return true;
}

}  // namespace

bool ParseWhole(const std::string& text, int min, int max, int& value) {
    // Nine digits reach at most 999999999, which fits a 32-bit int, so the sum below cannot
    // overflow. Signs and spaces are refused by the digit test, and value is left alone on
    // failure.
    if (text.empty() || text.size() > 9) return false;
    int parsed = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        parsed = parsed * 10 + (c - '0');
    }
    if (parsed < min || parsed > max) return false;
    value = parsed;
    return true;
}

bool ParseSize(const std::string& text, int minWidth, int minHeight, int maxSide, int& width, int& height) {
    // "640x480" splits at index 3 into "640" and "480"; a second x fails as a non-digit. Width is
    // stored before height is read, so the two belong together only when the result is true.
    std::size_t x = text.find_first_of("xX");
    return x != std::string::npos && ParseWhole(text.substr(0, x), minWidth, maxSide, width) &&
           ParseWhole(text.substr(x + 1), minHeight, maxSide, height);
}

OptionRow* FindOption(CommandLine& line, const std::string& name) {
    for (OptionRow& row : line.options) {
        if (name == row.name) return &row;
    }
    return nullptr;
}

bool IsSwitch(const OptionRow& row) { return row.show != nullptr && row.valueName == nullptr; }

bool CheckExclusions(const CommandLine& line, const std::set<std::string>& given, const char* before,
                     std::string& error) {
    for (const OptionRow& row : line.options) {
        // It is enough for one row of a pair to name the other, as each given row's list is looked
        // up among all the given names.
        if (row.excludes == nullptr || given.count(row.name) == 0) continue;
        std::istringstream others(row.excludes);
        for (std::string other; others >> other;) {
            if (given.count(other) == 0) continue;
            error = before + std::string(row.name) + " and " + before + other + " cannot both be given";
            return false;
        }
    }
    return true;
}

bool ParseCommandLine(CommandLine& line, int argc, const char* const* argv, std::string& error) {
    // Added once only, so parsing the same line again does not list them twice. Growing the vector
    // may move its rows, so a pointer from FindOption must not be kept across this call.
    if (FindOption(line, "help") == nullptr) {
        for (OptionRow& row : StandardRows(line)) line.options.push_back(std::move(row));
    }
    if (ParseWords(line, argc, argv, error)) return true;
    error = Printable(error);
    return false;
}

std::string HelpText(const CommandLine& line) {
    std::string text = line.usage + "\n" + line.about;
    CommandLine copy;
    std::vector<OptionRow> rows = line.options;
    // Help may be asked for before any parse has added the standard rows. Those added here are
    // bound to the local copy, which does no harm as only their text is read.
    if (rows.empty() || std::strcmp(rows.back().name, "version") != 0) {
        for (OptionRow& row : StandardRows(copy)) rows.push_back(std::move(row));
    }
    // The helps in one column, after the longest option.
    auto left = [](const OptionRow& row) {
        std::string shown = std::string("  --") + row.name;
        if (row.valueName != nullptr) shown += std::string(" ") + row.valueName;
        return shown;
    };
    // The column is at least 20 wide: "  --help" has 8 characters and is padded to 20, then two
    // spaces follow before its help text.
    std::size_t width = 20;
    for (const OptionRow& row : rows) width = std::max(width, left(row).size());
    for (const OptionRow& row : rows) {
        std::string shown = left(row);
        shown.resize(width, ' ');
        text += shown + "  " + row.help + "\n";
    }
    return text;
}

std::string VersionText(const char* program) { return std::string(program) + " " + WALLVIEW_VERSION; }

std::string VersionOutput(const char* program) {
    return VersionText(program) + "\nvector targets: " + AvailableVectorTargetNames() + "\n";
}

int CheckVectorTarget(const char* program) {
    // WALLVIEW_TARGET is refused before anything runs.
    std::string error;
    // -1 means go on, as in HandleCommandLine, whose 0 means the run is already finished with
    // success.
    if (VectorTargetFromEnvironment(error)) return -1;
    std::fprintf(stderr, "%s: %s\n", program, error.c_str());
    return VectorTargetExitCode;
}

int RefuseCommandLine(const CommandLine& line, const std::string& error) {
    std::fprintf(stderr, "%s: %s\n%s\n", line.program, error.c_str(), line.usage.c_str());
    return UsageExitCode;
}

int WriteStandardOutput(const char* program, const std::string& text) {
    // Cleared so that the cause reported below is not left over from an earlier call; EIO stands
    // in when the library sets none.
    errno = 0;
    bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    // The flush stands first so that it runs even after a short write. Output is buffered, so a
    // full disk may show only here.
    written = std::fflush(stdout) == 0 && written && std::ferror(stdout) == 0;
    if (written) return 0;
    int cause = errno != 0 ? errno : EIO;
    std::fprintf(stderr, "%s: cannot write to standard output: %s\n", program, std::strerror(cause));
    return OutputFailedExitCode;
}

int HandleCommandLine(CommandLine& line, int argc, const char* const* argv) {
    std::string error;
    // A bad command line is refused even if it also holds --help, and help wins over version. The
    // vector target is checked last, so both texts can be printed whatever WALLVIEW_TARGET asks
    // for.
    if (!ParseCommandLine(line, argc, argv, error)) return RefuseCommandLine(line, error);
    if (line.help) return WriteStandardOutput(line.program, HelpText(line));
    if (line.version) return WriteStandardOutput(line.program, VersionOutput(line.program));
    return CheckVectorTarget(line.program);
}
