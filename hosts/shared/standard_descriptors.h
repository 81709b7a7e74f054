// Standard input, output and error as a program of ours starts with them.
#pragma once

// Makes sure descriptors 0, 1 and 2 are open, opening /dev/null on any that
// is closed (read-only for 0, write-only for 1 and 2). Called first in
// main, before anything else opens a file: otherwise the first file, socket
// or display connection opened would take the closed number, and the lines
// meant for standard error would be written into it.
void OpenStandardDescriptors();
