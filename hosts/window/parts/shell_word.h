// A path or folder as one word of a shell command the user may copy from a
// message: as it is when it holds only plain characters, else in single
// quotes.
#pragma once
#include <string>

std::string ShellWord(const std::string& text);
