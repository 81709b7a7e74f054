// The graphics library as the one who starts a program sees it (not the
// program): putting it back as a program finds it when it starts.
#pragma once

// No user drivers, status grOk, the graphics system not opened, default
// settings. Used where several programs run one after another in one process.
void ResetGraphicsLibrary();
