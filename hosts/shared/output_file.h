// Files the hosts and tools write (pictures, dumps, exit records, plans,
// recordings, the default data files): each is whole or absent. The bytes go
// to a temporary file in the same folder, which is flushed to the disk and
// then renamed over the target, so a full disk, a read-only folder or a
// crash part way leaves any earlier file of that name as it was. A symbolic
// link at the target is replaced, not written through.
#pragma once
#include <cstddef>
#include <string>

// Writes size bytes to path. On failure returns false with error set to one
// line naming the file and the reason ("cannot write PATH: No space left on
// device"); no partial file and no temporary file are left behind.
bool WriteFileWhole(const std::string& path, const void* data, std::size_t size, std::string& error);
