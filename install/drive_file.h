// Host access to files on the mapped drives, for the steps that need host guarantees the
// control program does not give (flushing to the disk, replacing a file in one step).
#pragma once
#include <string>

// The host file behind an OS/2 path on a mapped drive; false when the path lies on no
// mapped drive or would leave it.
bool drive_host_path(const char* os2_path, std::string& host);

// Reads a whole host file; false when it cannot be opened or read.
bool read_host_file(const std::string& host, std::string& bytes);
