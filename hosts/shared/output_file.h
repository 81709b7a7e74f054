// Files the hosts and tools write (pictures, dumps, exit records, plans,
// recordings, the default data files): each is whole or absent. The bytes go
// to a temporary file in the same folder, which is flushed to the disk and
// then renamed over the target, so a full disk, a read-only folder or a
// crash part way leaves any earlier file of that name as it was, and a file
// that replaces one keeps its mode (0600 stays 0600). A symbolic link at the
// target is replaced, not written through. A target that is a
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

// Creates a new, empty temporary file beside path (hidden, in its folder),
// for a writer that streams its bytes: its name in temp, its descriptor
// returned. When the bytes are all there, the writer renames it to path.
// A path that names a device, a pipe or a folder is refused (-1, with error
// set as for WriteFileWhole), as is one whose file may not be written.
int CreateTemporaryBeside(const std::string& path, std::string& temp, std::string& error);

// Whether path could be written now, found out by trying: a device (such as
// /dev/full) is opened and given a write of no bytes, a file a temporary
// file beside it that is then removed, so that nothing is left and an
// earlier file stays as it was. A named pipe is taken as it is (a write
// would wait for its reader). False with error set as for WriteFileWhole.
bool ProbeOutputFile(const std::string& path, std::string& error);

// One file a program was asked to write: what asks for it ("--plan",
// "dump d1") and its path.
struct NamedOutput {
    std::string what;
    std::string path;
};

// Whether two paths name the same entry of a folder, so that writing one
// would replace the other: the same name in the same folder, the folders
// compared after symbolic links are followed. A character device (such as
// /dev/null) is never replaced, and is no clash.
bool SameOutputFile(const std::string& a, const std::string& b);

// The first two outputs that would write the same file: true with error set
// to one line ("--plan and --record both write F"); false when every output
// has a file of its own. Only pairs with one of the first `checked` outputs
// are compared (those given on the command line; the rest, such as a
// script's screenshots, may well write one file twice).
bool OutputsClash(const std::vector<NamedOutput>& outputs, std::size_t checked, std::string& error);
