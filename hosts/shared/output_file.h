// Files the hosts and tools write (pictures, dumps, exit records, plans,
// recordings, the default data files): each is whole or absent. The bytes go
// to a temporary file in the same folder, which is flushed to the disk and
// then renamed over the target, so a full disk, a read-only folder or a
// crash part way leaves any earlier file of that name as it was. A symbolic
// link at the target is replaced, not written through. A target that is a
// device or a named pipe (/dev/null, /dev/stdout, a FIFO) cannot be renamed
// over: its bytes are written straight into it.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

// Writes size bytes to path. On failure returns false with error set to one
// line naming the file and the reason ("cannot write PATH: No space left on
// device"); no partial file and no temporary file are left behind.
bool WriteFileWhole(const std::string& path, const void* data, std::size_t size, std::string& error);

// One file of a set written together.
struct OutputFile {
    std::string path;
    const void* data = nullptr;
    std::size_t size = 0;
};

// Writes every file of the set, or none of them: each goes to its temporary
// file first, and only when all are on the disk are they renamed into place.
// On failure returns false with error set as for WriteFileWhole, naming the
// first file that could not be written.
bool WriteFilesWhole(const std::vector<OutputFile>& files, std::string& error);

// Whether path could be written now, as far as the permissions tell: its
// folder, or the device or pipe it names, is there and open to us. False
// with error set as for WriteFileWhole. Space and name length are known
// only when the file is written.
bool CanWriteFile(const std::string& path, std::string& error);
