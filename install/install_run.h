// The installation run: the install thread that inst_start starts, and the step after it.
#pragma once

// inst_start's work: stores `next` as next_script and starts the installation thread.
// Returns 0 when the run was started; non-zero (after a message) when one is already in
// progress or the name does not fit.
int start_installation(const char* next);

// True from start_installation until the after-install step has ended or the run failed
// and was rolled back.
bool installation_in_progress();
