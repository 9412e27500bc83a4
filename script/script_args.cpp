/*
 * Reads script arguments as numbers or text and fills in the result records the adapter hands back
 * to the interpreter. The setters for numbers and for the empty text all go through
 * script_result_text, which copies the bytes, so their local buffers may go out of scope.
 */
#include "script/script_args.h"

#include <cstdint>
#include <cstdio>

ULONG script_number(const ScriptArg& arg) {
    if (!arg.value) return 0;
    const char* p = arg.value;
    const char* end = p + arg.length;
    while (p < end && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    std::uint32_t value = 0;
    // Unsigned arithmetic makes overflow wrap instead of being undefined: "4294967296" gives 0.
    for (; p < end && *p >= '0' && *p <= '9'; ++p) value = value * 10u + static_cast<std::uint32_t>(*p - '0');
    // "-1" gives 4294967295, the same bits as the signed value.
    return negative ? 0u - value : value;
}

const char* script_text(const ScriptArg& arg) { return arg.value ? arg.value : ""; }

std::size_t script_length(const ScriptArg& arg) { return arg.value ? arg.length : 0; }

unsigned long script_result_unsigned(ScriptResult* result, ULONG value) {
    char text[16];
    std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(value));
    return script_result_text(result, text, std::char_traits<char>::length(text));
}

unsigned long script_result_signed(ScriptResult* result, int value) {
    // The longest value, "-2147483648", takes 11 characters and the terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return script_result_text(result, text, std::char_traits<char>::length(text));
}

unsigned long script_result_empty(ScriptResult* result) { return script_result_text(result, "", 0); }

unsigned long script_result_text(ScriptResult* result, const char* text, std::size_t length) {
    result->kind = SCRIPT_RESULT_TEXT;
    result->text.assign(text, length);
    return SCRIPT_CALL_OK;
}

unsigned long script_result_none_set(ScriptResult* result) {
    result->kind = SCRIPT_RESULT_NONE_SET;
    return SCRIPT_CALL_OK;
}

// The adapter answers this kind with a null string, so no text is kept.
unsigned long script_result_no_value(ScriptResult* result) {
    result->kind = SCRIPT_RESULT_NO_VALUE;
    result->text.clear();
    return SCRIPT_CALL_OK;
}
