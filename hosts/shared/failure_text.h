// What each way the program can end in failure means, in plain words, and
// how to mend it: one table for every host, which shows it beside the
// program's own line ("Runtime error 100 at 0000:C57C.").
#pragma once
#include <string>
#include <string_view>

struct FailureText {
    int exitCode = 0;
    std::string_view what;  // what went wrong, as a sentence
    std::string_view mend;  // how to mend it, as a sentence
};

// The entry for an exit code; nullptr for 0 (a normal end), 255 (ended by
// the user) and codes the program does not give.
const FailureText* FailureTextOf(int exitCode);

// The entry as one paragraph ("what mend"); empty when there is none.
std::string ExplainFailure(int exitCode);
