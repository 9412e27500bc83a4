// Text substitution for the header's records and the archive paths, and the folder name
// that the destination chooser appends to a picked directory.
#pragma once
#include <cstddef>

// Results are limited to 4095 characters: longer results are refused (null) rather than
// cut, since a cut path or CONFIG.SYS line would silently point somewhere else.
constexpr std::size_t EXPANSION_MAX = 4095;

// New text (free() it) with every occurrence of pattern replaced, left to right, matches
// not overlapping, replacements not searched again. Null when the result would exceed
// EXPANSION_MAX characters or memory runs out.
char* replace_all(const char* text, const char* pattern, const char* replacement);

// New text (free() it) with %INSTALLPATH%, %BOOTDRIVE%, %ANYSTRING%, %USERPATH% and
// %VERSION% replaced in that order, each step working on the previous one's result.
// Null when a step's result would exceed EXPANSION_MAX characters.
char* expand_placeholders(const char* text);

// The last component of the destination path; "path" until a path has one.
extern char* folder_name;
void set_folder_name(const char* path);
