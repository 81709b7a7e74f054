// Plan files: the walls of a floor plan as plain text, kept between sessions.
//
//     # wallview plan 1
//     # x1 y1 x2 y2: a wall's two endpoints, one wall a line
//     120 60 200 60
//     200 60 200 140
//
// The first line is exactly "# wallview plan 1" (the format's version); then
// one wall a line as four integers in -32768..32767, separated by spaces or
// tabs, in the order the editor stored them. '#' starts a comment, blank
// lines are allowed, a line may end in CR LF. At most PlanMaxWalls walls and
// PlanMaxBytes bytes. A NUL byte, a byte order mark or a CR that ends a line
// on its own is refused, each with its own message.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/program.h"

constexpr int PlanMaxWalls = 250;
// The longest plan file read: 250 walls of the longest numbers take some
// 7 KB, the rest is room for comments. A longer file is refused unread.
constexpr std::size_t PlanMaxBytes = 64u * 1024;

// A plan's wall is a wall as the editor stores it.
using PlanWall = EditorWall;

// Parses plan text. A bad plan returns false with error naming the line
// ("line 3: ..."); walls is then left empty.
bool ParsePlan(const std::string& text, std::vector<PlanWall>& walls, std::string& error);
// A coordinate as plans and replay scripts write it: an optional minus sign
// and decimal digits, within -32768..32767 (no plus sign, no blanks).
bool ParseCoordinate(const std::string& word, int16_t& value);
// The text of a plan, as ParsePlan reads it back.
std::string FormatPlan(const std::vector<PlanWall>& walls);

enum class PlanRead {
    Loaded,      // walls hold the file's plan
    Missing,     // no file of that name: the editor starts empty
    Unreadable,  // it exists but cannot be read, or is not a plain file
    Bad,         // it is not a plan (error names the line)
};
// Reads the plan file at path. The file is only read. For Unreadable and Bad,
// error is one line naming the file ("PATH: line 3: ...").
PlanRead ReadPlanFile(const std::string& path, std::vector<PlanWall>& walls, std::string& error);
// Writes the plan whole or not at all (a temporary file renamed into place):
// on failure an earlier file at path is left as it was, and error is one line
// naming the file and the reason.
bool WritePlanFile(const std::string& path, const std::vector<PlanWall>& walls, std::string& error);

// The folder the window host keeps its plans in: $XDG_STATE_HOME/wallview,
// or ~/.local/state/wallview when XDG_STATE_HOME is unset or not an absolute
// path. The folder is made (mode 0700) if missing. False with error when
// there is no home folder or the folder cannot be made.
bool StateFolder(std::string& folder, std::string& error);
// The copy of the newest kept plan: last.plan in the state folder (made if
// missing, as StateFolder).
bool LastPlanPath(std::string& path, std::string& error);
