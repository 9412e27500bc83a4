// Path steps of the destination chooser.
#pragma once
#include <string>

// Writes the parent directory of `path` into `destination`, which must hold at least as many
// characters as `path`. A trailing separator is first removed from `path` itself unless `path`
// is a bare root ("\" or "D:\"). A path without a separator, or an empty one, leaves
// `destination` unchanged. The parent of "\X" is "\", that of "D:\X" is "D:\".
void parent_directory(char* destination, char* path);

// Appends a backslash unless the path ends with one, then the folder name (folder_name).
void append_folder_name(std::string& path);

// The destination the chooser proposes for a directory: the directory with the folder name.
std::string proposed_destination(const char* directory);

// Free bytes of drive number `drive` (3 is C:), 0 when the drive cannot be queried.
double drive_free_space(unsigned long drive);
