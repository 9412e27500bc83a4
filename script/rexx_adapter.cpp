// Regina's SAA interface behind the script host. Every script function is registered
// under its own name with one entry point that looks the called name up in the table and
// turns Regina's argument and result strings into the interpreter-neutral records.
#define INCL_REXXSAA
#include <rexxsaa.h>

#include "script/rexx_adapter.h"
#include "script/script_function.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

namespace {

// Set before main, while the process has one thread (setenv is not safe beside getenv
// on other threads): an unknown function must raise error 43, never run as a shell
// command (Regina's default) or as a macro file from a folder the environment names.
[[maybe_unused]] const bool interpreter_options_set = [] {
    ::setenv("REGINA_OPTIONS", "NOEXT_COMMANDS_AS_FUNCS", 1);
    ::unsetenv("REGINA_MACROS");
    return true;
}();

const char* const kErrorCatcher = "TRELLIS_ERRORS";

// Regina reports a failing clause through the trace output; the host shows that report in
// its error box as well. Set per run, on the running thread.
thread_local std::string* error_report = nullptr;

LONG APIENTRY error_catcher(LONG function, LONG subfunction, PEXIT block) {
    if (function != RXSIO || subfunction != RXSIOTRC || !block) return RXEXIT_NOT_HANDLED;
    auto* trace = reinterpret_cast<RXSIOTRC_PARM*>(block);
    const RXSTRING& line = trace->rxsio_string;
    const char* text = line.strptr ? line.strptr : "";
    std::size_t length = line.strptr ? line.strlength : 0;
    // The line still reaches standard error, as it would without us.
    std::fwrite(text, 1, length, stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    if (error_report) {
        // Trace output goes the same way; only the end of it can be an error report.
        if (error_report->size() > 16384) error_report->erase(0, error_report->size() - 8192);
        error_report->append(text, length);
        error_report->push_back('\n');
    }
    return RXEXIT_HANDLED;
}

const ScriptFunctionEntry* table = script_functions;
std::size_t table_count = script_function_count;

const ScriptFunctionEntry* find_function(const char* name) {
    if (!name) return nullptr;
    for (std::size_t i = 0; i < table_count; ++i)
        if (table[i].function && ::strcasecmp(table[i].name, name) == 0) return &table[i];
    return nullptr;
}

// Regina hands the called name over upper-cased; the table holds it as scripts write it.
APIRET APIENTRY script_function_entry(PCSZ name, ULONG argc, PRXSTRING argv, PCSZ, PRXSTRING result) {
    const ScriptFunctionEntry* entry = find_function(name);
    if (!entry) return SCRIPT_CALL_INCORRECT;

    std::vector<ScriptArg> args(argc);
    for (ULONG i = 0; i < argc; ++i) {
        // A null pointer is an omitted argument (call f a,,b), not an empty string.
        if (argv[i].strptr)
            args[i] = {argv[i].strptr, argv[i].strlength};
        else
            args[i] = {nullptr, 0};
    }
    ScriptResult value;
    unsigned long rc = entry->function(entry->name, argc, args.data(), &value);
    if (rc != SCRIPT_CALL_OK) return rc;

    switch (value.kind) {
    case SCRIPT_RESULT_NO_VALUE:
        result->strptr = nullptr;
        result->strlength = 0;
        break;
    case SCRIPT_RESULT_NONE_SET:
        // Left alone, the 256-byte buffer would reach the script with whatever it held
        // (Regina passes its full size as the length): the value is the empty string.
        result->strlength = 0;
        break;
    case SCRIPT_RESULT_TEXT: {
        std::size_t n = value.text.size();
        std::size_t room = result->strptr ? result->strlength : 0;
        if (n > room) {
            // The interpreter releases memory from its own allocator.
            char* memory = static_cast<char*>(RexxAllocateMemory(static_cast<ULONG>(n + 1)));
            if (!memory) return SCRIPT_CALL_INCORRECT;
            result->strptr = memory;
            room = n + 1;
        }
        std::memcpy(result->strptr, value.text.data(), n);
        if (n < room) result->strptr[n] = '\0';
        result->strlength = n;
        break;
    }
    }
    return SCRIPT_CALL_OK;
}

}  // namespace

void rexx_use_function_table(const ScriptFunctionEntry* entries, std::size_t count) {
    table = entries ? entries : script_functions;
    table_count = entries ? count : script_function_count;
}

void rexx_register_functions() {
    for (std::size_t i = 0; i < table_count; ++i)
        if (table[i].function) RexxRegisterFunctionExe(table[i].name, script_function_entry);
    RexxRegisterExitExe(kErrorCatcher, error_catcher, nullptr);
}

void rexx_deregister_functions() {
    for (std::size_t i = 0; i < table_count; ++i)
        if (table[i].function) RexxDeregisterFunction(table[i].name);
}

RexxRunResult rexx_run(const char* name, const char* source, std::size_t length, const char* argument) {
    RexxRunResult run;
    // A run on a thread that never registered still gets its error report.
    RexxRegisterExitExe(kErrorCatcher, error_catcher, nullptr);

    RXSTRING arg;
    MAKERXSTRING(arg, const_cast<char*>(argument), std::strlen(argument));
    RXSTRING instore[2];
    MAKERXSTRING(instore[0], const_cast<char*>(source), length);
    MAKERXSTRING(instore[1], nullptr, 0);
    RXSYSEXIT exits[2] = {{const_cast<char*>(kErrorCatcher), RXSIO}, {nullptr, RXENDLST}};
    SHORT rc = 0;
    RXSTRING result;
    MAKERXSTRING(result, nullptr, 0);

    std::string* outer = error_report;
    error_report = &run.error_report;
    APIRET started = RexxStart(1, &arg, name, instore, nullptr, RXCOMMAND, exits, &rc, &result);
    error_report = outer;

    // The tokenised image and a returned value come from the interpreter's allocator.
    if (instore[1].strptr) RexxFreeMemory(instore[1].strptr);
    if (result.strptr) RexxFreeMemory(result.strptr);
    run.start_result = static_cast<long>(started);
    run.return_code = rc;
    return run;
}
