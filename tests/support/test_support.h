// Shared helpers for the test suites: scratch folders, mapped test drives, shared data.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace trellis_test {

// A scratch host folder removed again when the object goes away.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
private:
    std::filesystem::path path_;
};

// Maps drive C: (and any further letters given as "D", "E", ...) to fresh scratch
// folders through TRELLIS_DRIVES before the platform reads it, and makes C the boot drive.
// Construct it before the first control-program call of the process.
class TestDrives {
public:
    explicit TestDrives(const std::string& letters = "C");
    std::filesystem::path host(char letter) const;
private:
    ScratchDir root_;
};

// The folder beside the checkout that holds shared data (real archives),
// or an empty path when it is absent; callers GTEST_SKIP() with the reason then.
std::filesystem::path shared_dir();

// Reads a whole host file; empty when it cannot be read.
std::string read_file(const std::filesystem::path& p);
void write_file(const std::filesystem::path& p, const std::string& bytes);

// Starts a program as a separate process with `env` entries ("NAME=value") added to the test's
// environment, its standard output and error going to the two files.
int start_program(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                  const std::filesystem::path& out, const std::filesystem::path& err);
// Its exit code, or -1 when it ended by a signal or had to be killed after `seconds`.
int wait_program(int pid, int seconds);

// Waits until the file's text contains `text`; false after `seconds` (a running program's
// output, for example).
bool wait_for_file_text(const std::filesystem::path& p, const std::string& text, int seconds);

// A program run as a separate process, as a user starts it: `env` entries ("NAME=value") are
// added to the test's environment, the output is captured. `code` is the exit code, or -1
// when the program was killed by a signal or after `timeout_seconds`.
struct ProgramRun {
    int code;
    std::string out;
    std::string err;
};
ProgramRun run_program(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
                       int timeout_seconds = 120);

// True when the program can be found on PATH.
bool have_program(const char* name);

// Runs "xdotool WHAT" against the SDL window on X display `disp`, after giving that window
// the keyboard focus (and a moment to take it in) where that works; xdotool's exit status.
int xdotool(const std::string& disp, const std::string& what);

// An X server of its own (Xvfb) for tests of the SDL display; `name` is ":N", empty when it
// could not be started (why says why). Stopped when the object goes away.
class VirtualDisplay {
public:
    // `screen` is Xvfb's WIDTHxHEIGHTxDEPTH.
    explicit VirtualDisplay(const std::string& screen = "1280x1024x24");
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;
    const std::string& name() const { return name_; }
    const std::string& why() const { return why_; }
private:
    ScratchDir dir_;
    int pid_ = -1;
    std::string name_, why_;
};

}  // namespace trellis_test
