// Engine-wide state shared by the archive reader and the decoder: the error code,
// the buffers, and the one place every error message goes through.
#pragma once
#include <cstdint>

// Non-zero stops every loop of the engine. The codes are the archive engine's own.
extern int extract_error;
enum AceExtractError {
    ACE_ERROR_NONE = 0,
    ACE_ERROR_MEMORY = 1,       // memory, or a dictionary larger than the window
    ACE_ERROR_READ = 6,
    ACE_ERROR_WRITE = 7,
    ACE_ERROR_UNSUPPORTED = 10, // encrypted entry or unknown method
    ACE_ERROR_CANCELLED = 255,
};

// Where error texts go. The installer points this at its error box; without a
// reporter the texts are written to standard error.
using AceErrorReporter = void (*)(const char* text, void* data);
void ace_set_error_reporter(AceErrorReporter fn, void* data);
// Formats like printf into a 1024-byte text and hands it to the reporter.
void ace_report(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Buffer sizes of the engine.
constexpr int ACE_HEADER_KEEP = 2040;   // header bytes kept and parsed
constexpr int ACE_SEARCH_BUFFER = 1024; // signature search, header bytes beyond the kept ones
constexpr int ACE_BIT_BUFFER = 4096;    // packed bytes of the bit reader
constexpr int ACE_OUTPUT_BLOCK = 2048;  // what decode_block is called with

struct AceEngineBuffers {
    unsigned char* header = nullptr;  // ACE_HEADER_KEEP bytes
    unsigned char* search = nullptr;  // ACE_SEARCH_BUFFER bytes
    uint32_t* bits = nullptr;         // ACE_BIT_BUFFER / 4 words
    unsigned char* output = nullptr;  // ACE_OUTPUT_BLOCK bytes, for the caller's decode loop
};
extern AceEngineBuffers ace_buffers;

// Allocates the buffers and the window, builds the CRC table, resets the reader and
// the decoder (first-entry flag set). On failure sets extract_error to 1 and returns false.
bool ace_engine_start();
// Frees the buffers and the window.
void ace_engine_end();
// Ends the engine and clears every engine-wide value (error, reporter, selected archive),
// so each test starts from a fresh process state.
void ace_engine_reset();
