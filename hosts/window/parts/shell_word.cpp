/*
 * Tests each character against a short list and quotes the whole text if one falls outside it;
 * empty text becomes '', still a word.
 */
#include "hosts/window/parts/shell_word.h"

#include <cstring>

std::string ShellWord(const std::string& text) {
    bool plain = !text.empty();
    for (char c : text) {
        bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    (c != '\0' && std::strchr("/._-+=:,@%", c) != nullptr);
        plain = plain && safe;
    }
    if (plain) return text;
    std::string quoted = "'";
    // A single quote cannot stand inside single quotes, so it's becomes 'it'\''s'.
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}
