/*
 * Tells a user without a terminal why the program ended, in an error box built from the lines it
 * is given. The exit code picks the title, and an empty title means that no box is shown.
 * ShowEndingDialog joins the two tests, the title and the terminal, before it opens a box that has
 * no parent window.
 */
#include "hosts/window/message_dialog.h"

#include <unistd.h>

#include "hosts/window/quiet_stderr.h"

bool DialogsWanted() { return !::isatty(OwnStderr()); }

void ShowMessageDialog(SDL_Window* parent, const std::string& title, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
    // What the libraries under SDL say while it looks for a way to show
    // the box is not the user's concern.
    QuietStderr quiet;
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), parent);
}

std::string EndingTitle(int exitCode) {
    switch (exitCode) {
    case 1: return "wallview stopped";
    case 2: return "wallview cannot start: the palette paldosya is missing";
    case 3:
    case 4:
    case 5: return "wallview cannot start: the palette paldosya cannot be read";
    case 100: return "wallview cannot start: the palette paldosya is cut short";
    case 203: return "wallview stopped: out of memory";
    default: return "";
    }
}

void ShowEndingDialog(int exitCode, const std::vector<std::string>& lines) {
    std::string title = EndingTitle(exitCode);
    if (title.empty() || !DialogsWanted()) return;
    ShowMessageDialog(nullptr, title, lines);
}

std::string FailedTexturesNote(const std::vector<std::string>& names) {
    if (names.empty()) return "";
    std::string list = names.front();
    // The last name is joined with "and", the ones before it with commas: for a, b, c, i = 1 adds
    // ", b" and i = 2 adds " and c".
    for (std::size_t i = 1; i < names.size(); ++i) list += (i + 1 == names.size() ? " and " : ", ") + names[i];
    return names.size() == 1 ? "the texture " + list + " failed, its walls are black"
                             : "the textures " + list + " failed, their walls are black";
}
