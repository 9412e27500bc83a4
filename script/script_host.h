// Running installer scripts: the preamble, the interpreter and the function registration.
#pragma once
#include <cstddef>
#include <string>

// Runs the named script of archive 0 behind the preamble and returns its return code.
// "exit" (any case) and a failed script end the process and do not return.
int run_script(const char* name);

// run_script for the first page: when archive 0 holds no text under the name, it says so
// and ends the process with exit code 2 instead of leaving an installer without a window.
int run_first_script(const char* name);

void register_script_functions();
void deregister_script_functions();

std::size_t count_newlines(const char* text);

// The 51 preamble lines for the header's values in a new buffer (free() it), sized as a
// script run sizes it; *length is the preamble's length.
char* new_script_program(const char* name, std::size_t* length);

// For tests of the script functions, in-process: runs REXX source exactly as run_script
// runs a script's text (behind the preamble, under the script lock, with the functions
// registered for the calling thread, page_window as the argument), but hands back what
// happened instead of showing the error box and ending the process. The script's own
// lines are numbered from 52 in error_report.
struct ScriptTextRun {
    long start_result;         // 0, or minus the REXX error number, or an interface error
    int return_code;           // the script's return code when start_result is 0
    std::string error_report;  // the interpreter's error lines, when it reported any
};
ScriptTextRun run_script_text(const char* name, const char* text);

// For tests: the functions that scripts get instead of the installer's table (null gives
// the installer's table back). Takes effect for a thread when it next registers: call it
// before the first script run of the process, or deregister and register again.
struct ScriptFunctionEntry;
void use_script_function_table(const ScriptFunctionEntry* entries, std::size_t count);
