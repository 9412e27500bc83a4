// What a script function receives and hands back. The functions know nothing of the REXX
// interpreter: its adapter (script/rexx_adapter.cpp) turns the interpreter's argument and
// result strings into these records and back.
#pragma once
#include <cstddef>
#include <string>

// One argument as the interpreter hands it over. An omitted argument (call f a,,b) has a
// null value and length 0; functions take it as the empty string (numbers: 0).
struct ScriptArg {
    const char* value;
    std::size_t length;
};

enum ScriptResultKind {
    SCRIPT_RESULT_TEXT,      // `text` is the value ("" is the empty string)
    SCRIPT_RESULT_NONE_SET,  // the interpreter's result string is left as it came
    SCRIPT_RESULT_NO_VALUE,  // no value at all: scripts can only CALL the function
};

// Comes in as an empty text. The adapter copies a text of any length into a result the
// interpreter can release (its own 256-byte buffer, or memory from the interpreter's allocator).
struct ScriptResult {
    ScriptResultKind kind = SCRIPT_RESULT_TEXT;
    std::string text;
};

constexpr unsigned long SCRIPT_CALL_OK = 0;
constexpr unsigned long SCRIPT_CALL_INCORRECT = 40;  // REXX error 40 in the calling script

typedef unsigned long (*ScriptFunction)(const char* name, unsigned long argc, const ScriptArg* argv,
                                        ScriptResult* result);

struct ScriptFunctionEntry {
    const char* name;         // as scripts call it, lower case
    ScriptFunction function;  // null while the function is not built: it is not registered
};

// The 63 script functions in registration order (script/function_table.cpp).
extern const ScriptFunctionEntry script_functions[];
extern const std::size_t script_function_count;
