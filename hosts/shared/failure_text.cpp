// The program's failures in plain words. The error numbers are those of
// the program's file and memory requests: its palette file is the only file
// whose failure ends it (a texture file that cannot be read gives a message
// on the screen and the program goes on).
#include "hosts/shared/failure_text.h"

namespace {

constexpr FailureText Failures[] = {
    {1, "The program found no mouse, or could not start its graphics.",
     "Start it again; if it says the same, report it with the lines above."},
    {2, "The palette file paldosya is missing.",
     "Put a palette file named paldosya beside the textures, or use the default data files."},
    {3, "The palette file paldosya could not be found: a folder on its way is missing.",
     "Start the program in the folder that holds its data files, or use the default data files."},
    {4, "The palette file paldosya could not be opened: too many files are open.",
     "Close some programs and start it again."},
    {5, "A data file could not be read: reading it was refused (a folder in its place, or no permission).",
     "Let the program read its data files, or use the default data files."},
    {100,
     "A data file is shorter than it says: most often the palette file paldosya, which must hold 768 bytes "
     "(256 colours of three values from 0 to 63).",
     "Use whole data files, or the default data files."},
    {203, "The program ran out of memory at start-up.",
     "Start it again; if it says the same, close other programs and try once more."},
};

}  // namespace

const FailureText* FailureTextOf(int exitCode) {
    for (const FailureText& failure : Failures) {
        if (failure.exitCode == exitCode) return &failure;
    }
    return nullptr;
}

std::string ExplainFailure(int exitCode) {
    const FailureText* failure = FailureTextOf(exitCode);
    if (failure == nullptr) return {};
    std::string text(failure->what);
    text += ' ';
    text += failure->mend;
    return text;
}
