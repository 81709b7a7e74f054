// Reading a small file of the user's (a plan, a settings file) whole.
#pragma once
#include <cstddef>
#include <string>

// Reads the plain file at path into text when it holds at most limit
// bytes: 0, or the reason it was not read as an errno value: ENOENT none
// there, EISDIR a folder, EINVAL not a plain file (a device, a pipe), EFBIG
// larger than limit (told by its size unread, or grown while it was read),
// else why opening or reading it failed.
int ReadPlainFile(const std::string& path, std::size_t limit, std::string& text);
