// The REXX interpreter behind the script host, reduced to what the host needs. Only
// rexx_adapter.cpp sees the interpreter's own header: its integer types clash with ours.
#pragma once
#include <cstddef>
#include <string>

// What one interpreter run gave back.
struct RexxRunResult {
    long start_result = 0;    // 0, or minus the REXX error number, or an interface error (> 0)
    int return_code = 0;      // the script's return code when start_result is 0
    std::string error_report; // the interpreter's own error lines ("Error 40 running ..."), if it gave them
};

struct ScriptFunctionEntry;

// The table whose functions are registered and called (null: the installer's own).
void rexx_use_function_table(const ScriptFunctionEntry* entries, std::size_t count);

// Registers every script function of the table that exists (and the error-report catcher)
// for the calling thread; the interpreter keeps registrations per thread.
void rexx_register_functions();
void rexx_deregister_functions();

// Runs `length` bytes of REXX source as program `name` with one argument.
RexxRunResult rexx_run(const char* name, const char* source, std::size_t length, const char* argument);
