// Fuzz target: wallview's command line and settings file. The input is a
// settings file's text, then (after the first 0xFF byte, if any) the words
// of a command line, each ended by a NUL. Whatever the bytes, a refusal is
// one line without control bytes, a refused settings line is named by its
// file and a line of the text, and settings that are taken print (as
// --print-config does) a file that reads back to the same settings.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "hosts/shared/settings_file.h"
#include "hosts/window/parts/window_options.h"

namespace {

const char* const FileName = "/fuzz/wallview/wallview.conf";

void CheckOneLine(const std::string& error) {
    if (error.empty()) __builtin_trap();
    for (char c : error) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) __builtin_trap();
    }
}

// Every setting's value, in the file's form.
std::vector<std::string> Values(const CommandLine& line) {
    std::vector<std::string> values;
    for (const OptionRow& row : line.options) {
        if (row.show != nullptr) values.push_back(row.show());
    }
    return values;
}

void FuzzSettings(const std::string& text) {
    WindowOptions options;
    CommandLine line;
    DescribeWindowOptions(options, line);
    SettingSources sources;
    std::string error;
    if (!ReadSettingsText(text, FileName, line, sources, error)) {
        CheckOneLine(error);
        const std::string start = std::string(FileName) + ":";
        if (error.compare(0, start.size(), start) != 0) __builtin_trap();
        long number = std::strtol(error.c_str() + start.size(), nullptr, 10);
        std::size_t lines = 1;
        for (char c : text) lines += c == '\n';
        if (number < 1 || static_cast<std::size_t>(number) > lines) __builtin_trap();
        return;
    }
    const std::string printed = SettingsText(line, sources, FileName);
    WindowOptions again;
    CommandLine reread;
    DescribeWindowOptions(again, reread);
    SettingSources resources;
    if (!ReadSettingsText(printed, FileName, reread, resources, error)) __builtin_trap();
    if (Values(reread) != Values(line)) __builtin_trap();
}

void FuzzCommandLine(const std::vector<std::string>& words) {
    std::vector<const char*> argv{"wallview"};
    for (const std::string& word : words) argv.push_back(word.c_str());
    WindowOptions options;
    std::string error;
    if (!ParseWindowOptions(static_cast<int>(argv.size()), argv.data(), options, error)) CheckOneLine(error);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::size_t split = input.find('\xFF');
    FuzzSettings(input.substr(0, split));
    if (split == std::string::npos) return 0;
    std::vector<std::string> words;
    std::size_t at = split + 1;
    while (at < input.size()) {
        std::size_t end = input.find('\0', at);
        if (end == std::string::npos) end = input.size();
        words.push_back(input.substr(at, end - at));
        at = end + 1;
    }
    FuzzCommandLine(words);
    return 0;
}
