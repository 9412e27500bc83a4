#include "installer/variables.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

Variable* variables = nullptr;

Variable* find_variable(const char* name) {
    for (Variable* v = variables; v; v = v->next)
        if (strcasecmp(v->name, name) == 0) return v;
    return nullptr;
}

int save_variable(const char* name, ULONG length, const char* value) {
    char* copy = strdup(value);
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
