#include "installer/variables.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>

Variable* variables = nullptr;

Variable* find_variable(const char* name) {
    for (Variable* v = variables; v; v = v->next)
        if (strcasecmp(v->name, name) == 0) return v;
    return nullptr;
}

namespace {
// The text up to its NUL, in a buffer of at least length + 1 bytes: readers that copy the
// stated length of a value cut short by a NUL then read zeros, never past the buffer.
char* copy_value(const char* value, ULONG length) {
    std::size_t text = std::strlen(value);
    std::size_t size = std::max<std::size_t>(text, length) + 1;
    char* copy = static_cast<char*>(std::calloc(size, 1));
    if (copy) std::memcpy(copy, value, text);
    return copy;
}
}  // namespace

int save_variable(const char* name, ULONG length, const char* value) {
    char* copy = copy_value(value, length);
    if (!copy) return 0;
    if (Variable* v = find_variable(name)) {
        std::free(v->value);
        v->value = copy;
        v->length = length;
        return 1;
    }
    auto* v = static_cast<Variable*>(std::malloc(sizeof(Variable)));
    char* name_copy = strdup(name);
    if (!v || !name_copy) {
        std::free(v);
        std::free(name_copy);
        std::free(copy);
        return 0;
    }
    *v = Variable{variables, length, copy, name_copy};
    variables = v;
    return 1;
}

int remove_variable(const char* name) {
    for (Variable** link = &variables; *link; link = &(*link)->next) {
        if (strcasecmp((*link)->name, name) == 0) {
            Variable* v = *link;
            *link = v->next;
            std::free(v->value);
            std::free(v->name);
            std::free(v);
            break;
        }
    }
    return 0;
}
