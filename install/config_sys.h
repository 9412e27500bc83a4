// Adds the selected packages' entries to CONFIG.SYS: plain lines, SET variables and
// directories appended to list statements, keeping the previous file as CONFIG.NST.
#pragma once
#include <cstddef>
#include <string>

constexpr std::size_t CONFIG_LIST_MAX = 4999;    // characters per request list
constexpr std::size_t CONFIG_TABLE_MAX = 8196;   // lines, the added ones included

// Does nothing when CONFIG.SYS cannot be read, and nothing (no file touched, nothing
// recorded) when no request changes it. Every removed and added line is recorded in the
// install log before the change is made; a change that cannot be recorded is not made, and
// the records of one that fails at the last step are taken out again. CONFIG.SYS is
// replaced in one step by a complete, flushed new file with the old one's attributes, so
// at every moment it is either the old or the new file. Requests the installer cannot carry
// out whole (lists, lines or tables beyond their limits) leave CONFIG.SYS as it was and say
// so in a message box. (Tests cut the power at every disk step through the control
// program's dos_disk_step_hook.)
void edit_config_sys();

// CONFIG.SYS's bytes and attributes; false when it cannot be read.
bool config_sys_read(std::string& bytes, unsigned long* attributes);
// Replaces CONFIG.SYS by `new_bytes` the way every edit does: a complete, flushed new file
// with the old one's attributes, the old file kept as CONFIG.NST, `records` made durable in
// the install log just before the one rename (and taken out again when it fails). False,
// with the message for the user in `why`, when CONFIG.SYS was left as it was.
bool config_sys_replace(const std::string& new_bytes, unsigned long attributes, const std::string& records,
                        std::string& why);
