// The one window of the loop: opening it with an OpenGL context, and turning what the user
// does in it into typed keys, shortcut commands and view changes.
#pragma once

#include <string>

namespace drawstuff {

// Opens a window and makes its context current. On failure (no display, no OpenGL) returns
// false with the reason in `error`.
bool OpenWindow(std::string* error, int width, int height, const std::string& title);
void CloseWindow();

// Handles what happened in the window since the last call: typed keys go into the key ring,
// Ctrl shortcuts and a closed window set the loop's flags, mouse drags move the viewpoint.
void PollWindow();

void WindowFramebufferSize(int* width, int* height);
void ShowFrame();

}  // namespace drawstuff
