// The settings file: the options a program keeps from one start to the next,
// one "name = value" a line, named as the long options are, with lines
// starting with '#' for comments (a '#' further on is part of the value, so
// that file names may hold one). A switch is "yes" or "no". The file is
// read, never written: --print-config shows the settings in force in the
// file's own form, for the user to keep.
#pragma once
#include <map>
#include <string>
#include <string_view>

#include "hosts/shared/options.h"

// A settings file longer than this is refused.
constexpr std::size_t MaxSettingsBytes = 64 * 1024;

// Where a setting's value in force came from.
struct SettingSource {
    enum class Kind { Default, File, CommandLine };
    Kind kind = Kind::Default;
    int line = 0;  // File: the line it was set on
};
using SettingSources = std::map<std::string, SettingSource>;

// The file of a program's settings: $XDG_CONFIG_HOME/PROGRAM/PROGRAM.conf,
// or ~/.config/... when XDG_CONFIG_HOME is unset or not absolute; "" when
// there is no home either.
std::string DefaultSettingsPath(const char* program);

// Sets the settings of line from the text of the settings file fileName.
// A setting that names a file takes a relative name from the settings
// file's folder. On a bad line returns false with error set to one line,
// "FILE:LINE: expected ...".
bool ReadSettingsText(std::string_view text, const std::string& fileName, CommandLine& line, SettingSources& sources,
                      std::string& error);

enum class SettingsRead { Read, Missing, Unreadable };
// Reads the file at path whole (at most MaxSettingsBytes). Unreadable with
// error set ("cannot read PATH: reason") for a folder, a failing read or a
// longer file.
SettingsRead ReadSettingsFile(const std::string& path, std::string& text, std::string& error);

// Every setting of line in force, in the file's form, each after a comment
// naming where its value came from (fileName for those of the file).
std::string SettingsText(const CommandLine& line, const SettingSources& sources, const std::string& fileName);
