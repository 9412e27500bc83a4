// Adds the selected packages' entries to CONFIG.SYS: plain lines, SET variables and
// directories appended to list statements, keeping the previous file as CONFIG.NST.
#pragma once
#include <cstddef>

constexpr std::size_t CONFIG_LIST_MAX = 4999;    // characters per request list
constexpr std::size_t CONFIG_TABLE_MAX = 8196;   // lines, the added ones included

// Does nothing when CONFIG.SYS cannot be read. Every removed and added line is recorded
// in the install log. CONFIG.SYS is replaced in one step by a complete, flushed new file,
// so at every moment it is either the old or the new file. Requests the installer cannot
// carry out whole (lists, lines or tables beyond their limits) leave CONFIG.SYS as it was
// and say so in a message box.
void edit_config_sys();

// Called before every change edit_config_sys makes on a disk, with a running count from 1:
// each piece of a file written, each flush, delete, link and rename. For tests that cut
// the power at each of them.
extern void (*config_sys_disk_step_hook)(int step);
