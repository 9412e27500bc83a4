// Running installer scripts: the preamble, the interpreter and the function registration.
#pragma once
#include <cstddef>

// Runs the named script of archive 0 behind the preamble and returns its return code.
// "exit" (any case) and a failed script end the process and do not return.
int run_script(const char* name);

void register_script_functions();
void deregister_script_functions();

std::size_t count_newlines(const char* text);
