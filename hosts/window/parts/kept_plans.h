// The plans the window keeps, one file a session, in the plans/ folder of
// the state folder (hosts/shared/plan_file.h): each named by its session's
// start time in UTC and a number that tells apart sessions started in the
// same second, "2027-01-03T00-47-40Z-001.plan", so that the names sort in
// time order. The newest KeptPlanCount are kept and older ones removed;
// last.plan beside the folder is a copy of the plan kept last.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "hosts/shared/plan_file.h"

constexpr int KeptPlanCount = 100;

// The name of the sequence-th plan (1, 2, ...) of a session started at
// startSeconds (seconds since 1970, UTC).
std::string KeptPlanName(int64_t startSeconds, int sequence);

// Keeps walls as a new plan of the session started at startSeconds, never
// over another: the file is written whole under a hidden name and then
// moved to the first free name. Then removes the kept plans past the newest
// KeptPlanCount and copies the plan to last.plan. keptPath is the new plan
// (empty when it could not be written). False with error (one line) when a
// write failed; a plan that could not be kept leaves every file as it was.
bool KeepPlan(const std::string& stateFolder, int64_t startSeconds, const std::vector<PlanWall>& walls,
              std::string& keptPath, std::string& error);

// The names of the kept plans in the folder, oldest first.
std::vector<std::string> KeptPlanNames(const std::string& plansFolder);
