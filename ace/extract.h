// Turning archive entries into files or into text in memory: the installer's three
// extraction calls. The engine is process-wide; callers never overlap two extractions
// (the extraction lock serialises them).
#pragma once
#include <cstddef>

// Extracts every entry of package archive `archive` for the installation run. Returns the
// engine's extract_error (0 when every entry was handled).
int extract_package(int archive);

// Writes the named entry of archive 0 into temp_dir, which becomes the current directory.
int extract_file_to_temp(const char* name);

// Appends the named entry of archive 0 to `text` (may be null with *length 0) and returns
// the text, NUL-terminated, with *length updated. The engine takes ownership of a non-null
// text; the caller owns the result and frees it with std::free. No entry of that name, or
// an entry that fails its CRC: the caller's text comes back unchanged.
char* extract_file_to_memory(const char* name, char* text, std::size_t* length);

// Moves the progress bar to 100 x files_done / archive_file_count during a run.
void update_progress();

// Set for the length of extract_file_to_temp and extract_file_to_memory (no install-log
// records, no progress display, errors that do not touch the installation's state), and
// memory_mode for extract_file_to_memory alone.
extern bool single_file_mode;
extern bool memory_mode;

// Called at the disk steps of a package extraction: "created" once a file and its record
// exist, "written" after each piece of its data reaches the file, "closed" once it is whole
// with its times. For tests that end the process at each of them.
extern void (*extract_step_hook)(const char* step);
