// Where the window host finds the program's data files (the palette
// paldosya and the textures r1 .. r6), and what it says when one fails.
//
// The current folder wins when it holds any of the data files; only when it
// holds none does the program read the installed set (the share/wallview
// folder beside the bin folder the program was started from), and the
// process then works in that folder. So a folder of one's own data files
// is always used as it stands, a missing file in it reported as missing.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct DataFolder {
    std::string folder;     // where the files are read from (absolute)
    std::string start;      // the folder the program was started in (absolute), "" when it
                            // cannot be named (removed, or deeper than PATH_MAX)
    std::string installed;  // the installed set's folder, "" when there is none
    bool usingInstalled = false;
};

// Chooses the folder (moving the process into the installed one when that
// is chosen). installedFromBin: the installed folder relative to the folder
// of the executable ("../share/wallview").
DataFolder ChooseDataFolder(const char* installedFromBin);

// The data files' paths in the folder they are read from.
std::vector<std::string> DataFilePaths(const DataFolder& data);

// path as seen from the folder the program was started in (absolute when
// relative), so that it still names the same file once the process has
// moved into the installed data folder; as given when that folder cannot
// be named. Call before ChooseDataFolder.
std::string FromStartFolder(const std::string& path);

// One line in plain words for a data file that failed with a DOS result
// code: the file, the folder, and the fix. walkOn: the program went on
// without it (a texture), rather than stopping.
std::string FileFailureLine(const DataFolder& data, const std::string& name, uint16_t dosCode, bool walkOn);
