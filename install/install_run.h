// The installation run: the install thread that inst_start starts, and the step after it.
#pragma once

// inst_start's work: stores `next` as next_script and starts the installation thread.
// Returns 0 when the run was started; non-zero (after a message) when one is already in
// progress or the name does not fit.
int start_installation(const char* next);

// True from start_installation until the after-install step has done its own work (just
// before it runs the next script, which may start another run), or the run failed.
bool installation_in_progress();

// The step after the install thread, on the GUI thread: a failed run asks whether to delete
// what was copied and ends the program (exit code 1); a finished one makes the desktop
// objects and CONFIG.SYS entries (asking unless the settings say "no") and runs next_script.
void after_install();

// Deletes the files of the newest section of this application and version in the install
// log, then puts back what the run's journal kept and removes the run's empty directories.
void rollback_last_section();

// Runs next_script at the end of after_install; run_script unless a test puts its own here.
extern int (*install_next_script_runner)(const char* name);
// Called at named points of the run ("package" before each package, "after_install" before
// the hand-over), for tests that end the process there.
extern void (*install_run_step_hook)(const char* step);
