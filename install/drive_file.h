// Files on the mapped drives for the install engine. Whatever is created or replaced goes
// through the control program (toolkit/platform/dos/dos.h and its helpers for replacing
// files safely); a host path is only handed back to the control program's calls on
// resolved paths.
#pragma once
#include <string>

// The host file behind an OS/2 path on a mapped drive; false when the path lies on no
// mapped drive or would leave it.
bool drive_host_path(const char* os2_path, std::string& host);

// Reads a whole file of a mapped drive through the control program's checks, with its
// FILE_* attributes when asked; false when it cannot be opened or read.
bool read_drive_file(const char* os2_path, std::string& bytes, unsigned long* attributes = nullptr);

// The words for a control-program error of the file calls ("error 112: the disk is full"),
// for messages that must say why a file could not be written.
std::string file_error_text(unsigned long rc);
