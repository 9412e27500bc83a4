// The argument and result conversions every script function shares: numbers and handles
// travel as decimal text, texts as they are.
#pragma once
#include "script/script_function.h"
#include "toolkit/platform/types.h"

// Optional leading white space, an optional sign, then the digits up to the first other
// character (none: 0), wrapped into 32 bits, so that a handle given out as unsigned decimal
// text comes back as the same handle even with its top bit set. An omitted argument is 0.
ULONG script_number(const ScriptArg& arg);

// The argument's text; an omitted argument is the empty text.
const char* script_text(const ScriptArg& arg);

// The argument's length as the interpreter gives it (0 when omitted).
std::size_t script_length(const ScriptArg& arg);

// Result setters; each returns SCRIPT_CALL_OK so a function can end with `return set_...`.
unsigned long script_result_unsigned(ScriptResult* result, ULONG value);
unsigned long script_result_signed(ScriptResult* result, int value);
unsigned long script_result_empty(ScriptResult* result);
unsigned long script_result_text(ScriptResult* result, const char* text, std::size_t length);
unsigned long script_result_none_set(ScriptResult* result);
unsigned long script_result_no_value(ScriptResult* result);

// Declares or defines a script function; the parameters are the same for all 63.
// The name a function was called by is not needed: each has its own entry point.
#define SCRIPT_FUNCTION(function)                                                          \
    unsigned long function(const char*, [[maybe_unused]] unsigned long argc,               \
                           [[maybe_unused]] const ScriptArg* argv, ScriptResult* result)
