// What trellis-setup says about the payload it carries, for the people and scripts that check
// an installer without running it: its settings and packages, the files of each package, and
// whether every archive decodes whole. Each returns the exit code.
#pragma once

// --info: the header's settings, the packages with their entries and sizes, and the records of
// desktop objects and CONFIG.SYS entries with the package each belongs to.
int payload_print_info(const char* argv0);
// --list: every entry of every archive with its size, time and attributes.
int payload_print_list(const char* argv0);
// --check: decodes every entry of every archive against its CRC; 0 when all are whole, else 1.
int payload_check(const char* argv0);
