// Starting a built program as a separate process, the way a user starts it.
#pragma once
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace trellis_test {

// Runs argv (argv[0] is the program; it may be given as a different name in `arg0`)
// with extra environment entries "NAME=value", standard output and error into files.
pid_t spawn_program(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                    const std::filesystem::path& out, const std::filesystem::path& err,
                    const std::string& arg0 = "");

// The exit code (0..255), or -1 when the process did not end within `seconds` (it is
// killed then) or ended by a signal.
int wait_program(pid_t pid, int seconds);

// Waits until the file's text contains `text`; false after `seconds`.
bool wait_for_file_text(const std::filesystem::path& p, const std::string& text, int seconds);

}  // namespace trellis_test
