// The installer's start-up: from the program's arguments to the first page and the main loop.
#pragma once

// Runs the start-up sequence and the main loop; returns 0 when the loop ends. Every other
// end (a script's "exit", a failed script, a missing payload) leaves the process from inside.
int run_installer(int argc, char* argv[]);
