// Messages for a user who sees no terminal (a program started from a
// desktop launcher, its standard error on a file or nowhere): what ends
// the program, and the textures that failed, are also shown in a dialog,
// in the same words as the lines on standard error.
#pragma once
#include <SDL.h>

#include <string>
#include <vector>

// Standard error is not a terminal, so its lines may go unseen.
bool DialogsWanted();
// Shows a message box over parent (or on its own when null) and waits for
// the user to close it. Does nothing when no dialog can be opened.
void ShowMessageDialog(SDL_Window* parent, const std::string& title, const std::vector<std::string>& lines);

// The dialog's title for a program that ended with exitCode, "" for an end
// that needs no dialog (Escape, a user break, a bad command line or plan
// file: those are refused before any window opens, by whoever gave them).
std::string EndingTitle(int exitCode);
// When DialogsWanted and the end needs one, the dialog for it, with the
// lines written in this run.
void ShowEndingDialog(int exitCode, const std::vector<std::string>& lines);

// "the texture r3 failed, its walls are black", for the textures named.
std::string FailedTexturesNote(const std::vector<std::string>& names);
