/*
 * Turns the text of a settings file into option values and back. Reading goes line by line: each
 * line is trimmed, split at '=', matched to an option row, set through that row and checked
 * against the settings given before it. SettingSources records which line set each name, and
 * SettingsText later uses it to say where each value came from. Reading stops at the first bad
 * line, and the settings made by the lines before it stay in place.
 */
#include "hosts/shared/settings_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>

#include "hosts/shared/plain_file.h"
#include "hosts/shared/script.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The result is a view into the same text, valid only as long as that is; a text of blanks alone
// gives an empty one.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// The names the file may hold, for the message on an unknown one.
std::string SettingNames(const CommandLine& line) {
    std::string names;
    for (const OptionRow& row : line.options) {
        // A row without show is no setting for the file: TakeLine refuses its name and
        // SettingsText leaves it out.
        if (row.show == nullptr) continue;
        if (!names.empty()) names += ", ";
        names += row.name;
    }
    return names;
}

// What a value of the file stands for on the row: a switch's yes or no,
// and a file name from the settings file's folder.
bool FileValue(const OptionRow& row, const std::string& value, const std::string& fileName, std::string& taken) {
    taken = value;
    if (IsSwitch(row)) return value == "yes" || value == "no";
    // An empty value or an absolute path is passed on as it stands.
    if (!row.namesFile || value.empty() || value[0] == '/') return true;
    std::size_t slash = fileName.rfind('/');
    // With the file /etc/demo/demo.conf, the value 'a.txt' becomes /etc/demo/a.txt. A file name
    // without a slash lies in the current folder, so the value already fits.
    if (slash != std::string::npos) taken = fileName.substr(0, slash + 1) + value;
    return true;
}

// One "name = value" line: "" when taken, else what was expected.
std::string TakeLine(std::string_view text, const std::string& fileName, CommandLine& line) {
    // Only the first '=' splits the line, so a value may hold more of them.
    std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) return "expected 'NAME = VALUE'";
    std::string name(Trimmed(text.substr(0, equals)));
    std::string value(Trimmed(text.substr(equals + 1)));
    OptionRow* row = FindOption(line, name);
    if (row == nullptr || row->show == nullptr) {
        return "expected a setting's name (" + SettingNames(line) + "), not '" + name + "'";
    }
    std::string taken;
    if (!FileValue(*row, value, fileName, taken)) return "expected 'yes' or 'no' for " + name + ", not '" + value + "'";
    // An empty answer means the row took the value; otherwise it says what was expected.
    std::string expected = row->set(taken);
    if (!expected.empty()) return "expected " + expected + " for " + name + ", not '" + value + "'";
    line.given.insert(row->name);
    return "";
}

std::string SourceComment(const std::string& name, const SettingSources& sources, const std::string& fileName) {
    auto found = sources.find(name);
    // A name nobody recorded counts as a default.
    SettingSource source = found == sources.end() ? SettingSource{} : found->second;
    switch (source.kind) {
    case SettingSource::Kind::File: return "# " + name + ": " + fileName + ":" + std::to_string(source.line);
    case SettingSource::Kind::CommandLine: return "# " + name + ": the command line";
    case SettingSource::Kind::Default: break;
    }
    return "# " + name + ": default";
}

}  // namespace

std::string DefaultSettingsPath(const char* program) {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string folder;
    // The test for '/' also turns away an empty variable, whose first character is the closing
    // NUL.
    if (config != nullptr && config[0] == '/') {
        folder = config;
    } else {
        const char* home = std::getenv("HOME");
        if (home == nullptr || home[0] != '/') return "";
        folder = std::string(home) + "/.config";
    }
    return folder + "/" + program + "/" + program + ".conf";
}

bool ReadSettingsText(std::string_view text, const std::string& fileName, CommandLine& line, SettingSources& sources,
                      std::string& error) {
    // A byte-order mark some editors put first.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    // Starts afresh, so the exclusions are checked among this file's own lines only.
    line.given.clear();
    int number = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = std::min(text.find('\n', at), text.size());
        std::string_view content = Trimmed(text.substr(at, end - at));
        at = end + 1;
        ++number;
        if (content.empty() || content[0] == '#') continue;
        std::string expected = content.find('\0') != std::string_view::npos ? "expected text, not a NUL byte"
                                                                            : TakeLine(content, fileName, line);
        // Checked after each accepted line, so the message carries the number of the line that
        // brought the conflict.
        if (expected.empty() && !CheckExclusions(line, line.given, "", expected)) expected += " (expected one of them)";
        if (!expected.empty()) {
            error = Printable(fileName + ":" + std::to_string(number) + ": " + expected);
            return false;
        }
        std::string name(Trimmed(content.substr(0, content.find('='))));
        // TakeLine has already found this row, so the lookup cannot give null here. A setting
        // given twice keeps the later line.
        sources[FindOption(line, name)->name] = {SettingSource::Kind::File, number};
    }
    return true;
}

SettingsRead ReadSettingsFile(const std::string& path, std::string& text, std::string& error) {
    auto fail = [&](int cause) {
        error = "cannot read " + Printable(path) + ": " + std::strerror(cause);
        return SettingsRead::Unreadable;
    };
    int code = ReadPlainFile(path, MaxSettingsBytes, text);
    // A missing file leaves error untouched and has its own result, so the caller can tell it from
    // a file that could not be read.
    if (code == ENOENT) return SettingsRead::Missing;
    if (code != 0) return fail(code);
    return SettingsRead::Read;
}

std::string SettingsText(const CommandLine& line, const SettingSources& sources, const std::string& fileName) {
    std::string text = std::string("# The settings of ") + line.program + " in force: the defaults, then " +
                       (fileName.empty() ? std::string("no settings file") : fileName) + ", then the command line.\n";
    for (const OptionRow& row : line.options) {
        if (row.show == nullptr) continue;
        std::string value = row.show();
        text += SourceComment(row.name, sources, fileName);
        if (value.empty()) {
            // Ends the comment line without a 'name =' line, so reading the text back does not set
            // this option to an empty value.
            text += ", not set\n";
            continue;
        }
        text += "\n" + std::string(row.name) + " = " + value + "\n";
    }
    return text;
}
