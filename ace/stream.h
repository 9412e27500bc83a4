// The archive stream: a stretch [archive_start, archive_start + archive_length) of an
// open host file, read through absolute positioning so other readers of the same file
// (the installer's marker search) never disturb it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

// Selects the archive; the file stays owned by the caller.
void ace_select_archive(FILE* file, int64_t archive_start, int64_t archive_length);
FILE* ace_selected_file();

enum { ACE_SEEK_SET = 0, ACE_SEEK_CUR = 1 };

int ace_stream_open();   // positions at the archive start; always handle 0
void ace_stream_close();
// Reads at most the bytes left before the archive end. *failed is set when the
// host read failed (not merely ended).
size_t ace_stream_read(void* buffer, size_t count, bool* failed = nullptr);
void ace_stream_seek(int64_t offset, int from);
int64_t ace_stream_tell();
int64_t ace_stream_length();
