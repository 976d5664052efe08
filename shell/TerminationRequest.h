#pragma once
// A request to end the program from outside (SIGTERM: another copy starting
// on the same data root, the session ending, a service manager) closes the
// main frame in order, as its exit command does, without asking, so the
// settings are written back and the process leaves with status 0.

// Installs the handler; the main window in force when the signal arrives
// is closed. Called once on the GUI thread after the main frame exists.
void InstallTerminationRequest();
