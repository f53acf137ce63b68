// The calculator as a window: the application object, its title, the main form and the event loop.
#pragma once

namespace calculator {

// Gives the application object its title. Qt's display name would be appended to every window
// caption on X11, so the title is the application's name, which the desktop shows for it.
void setApplicationTitle();

// Runs the window until the main form is closed; returns the event loop's exit code. The
// library must be started.
int runWindowMode(int argc, char** argv);

}  // namespace calculator
