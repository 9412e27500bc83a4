/*
 * Holds the engine's error code, its heap buffers and the route that error texts take. A start
 * builds everything and tears a partial start down itself. Ending frees memory but leaves the
 * error code and reporter as they are, so the cause of a failed start can still be read; a reset
 * clears those too.
 */
#include "ace/engine.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "ace/crc32.h"
#include "ace/decoder.h"
#include "ace/reader.h"
#include "ace/stream.h"

int extract_error = 0;
AceEngineBuffers ace_buffers;

namespace {

AceErrorReporter g_reporter = nullptr;
void* g_reporter_data = nullptr;

void free_buffers() {
    delete[] ace_buffers.header;
    delete[] ace_buffers.search;
    delete[] ace_buffers.bits;
    delete[] ace_buffers.output;
    // Nulling the pointers lets this run twice, since delete[] on null does nothing.
    ace_buffers = AceEngineBuffers{};
}

}  // namespace

void ace_set_error_reporter(AceErrorReporter fn, void* data) {
    g_reporter = fn;
    g_reporter_data = data;
}

void ace_report(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (g_reporter) {
        g_reporter(text, g_reporter_data);
    } else {
        fputs(text, stderr);
        // Testing the first character keeps strlen - 1 from wrapping around on an empty text.
        if (text[0] && text[strlen(text) - 1] != '\n') fputc('\n', stderr);
    }
}

bool ace_engine_start() {
    free_buffers();
    ace_buffers.header = new (std::nothrow) unsigned char[ACE_HEADER_KEEP]();
    ace_buffers.search = new (std::nothrow) unsigned char[ACE_SEARCH_BUFFER]();
    ace_buffers.bits = new (std::nothrow) uint32_t[ACE_BIT_BUFFER / 4]();
    ace_buffers.output = new (std::nothrow) unsigned char[ACE_OUTPUT_BLOCK]();
    crc32_build_table();
    ace_reader_reset();
    // A failed nothrow allocation shows up here as null, and the decoder starts only once all four
    // buffers exist.
    if (!ace_buffers.header || !ace_buffers.search || !ace_buffers.bits || !ace_buffers.output ||
        !ace_decoder_start()) {
        ace_engine_end();
        extract_error = ACE_ERROR_MEMORY;
        return false;
    }
    return true;
}

void ace_engine_end() {
    ace_decoder_end();
    free_buffers();
}

void ace_engine_reset() {
    ace_engine_end();
    extract_error = 0;
    ace_set_error_reporter(nullptr, nullptr);
    ace_select_archive(nullptr, 0, 0);
    ace_reader_reset();
}
