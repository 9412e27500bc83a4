// The installer variable store: named values that one page script leaves for the next.
#pragma once
#include "toolkit/platform/types.h"

struct Variable {
    Variable* next;
    ULONG length;  // the value's length as the script gave it
    char* value;
    char* name;
};

// Newest first; names are unique without regard to letter case.
extern Variable* variables;

Variable* find_variable(const char* name);
// 1 when stored, 0 (and nothing changed) when out of memory. The value is kept as a text
// (up to its first NUL) in a buffer of at least length + 1 bytes.
int save_variable(const char* name, ULONG length, const char* value);
// Always 0; an unknown name changes nothing.
int remove_variable(const char* name);
