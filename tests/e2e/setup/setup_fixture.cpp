/*
 * Builds installers by putting a payload behind the real trellis-setup and runs them as separate
 * processes. A test first calls build() or build_raw() to create setup.exe, then run(), or start()
 * followed by a wait or stop_program(). The scratch folder links these steps: it holds the
 * program, the C drive, the driver's steps and the captured output, so a second start reuses the
 * same file names.
 */
#include "tests/e2e/setup/setup_fixture.h"


#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace trellis_test {

PayloadSettings setup_settings() {
    PayloadSettings s;
    s.application = "Tool";
    s.version = "1.0";
    s.title = "Tool Setup";
    s.default_path = "C:\\APPS\\TOOL";
    s.ask_desktop = "no";
    s.ask_config = "no";
    s.ask_overwrite = "no";
    return s;
}

// exe_ is derived from dir_, so dir_ has to stay declared before it in the class.
SetupInstaller::SetupInstaller() : exe_(dir_.path() / "setup.exe") {
    fs::create_directories(dir_.path() / "C");
}

static std::vector<PayloadPackage> packages_of(const Scripts& scripts) {
    PayloadPackage p;
    p.description = "Installer";
    p.file_count = static_cast<std::uint32_t>(scripts.size());
    p.archive = ace_archive_of(scripts);
    return {p};
}

// A failed ASSERT leaves build() but not the test that called it.
void SetupInstaller::build(const Scripts& scripts, const PayloadSettings& settings) {
    std::string error;
    ASSERT_TRUE(write_installer(TRELLIS_SETUP_PATH, exe_.string(), settings, packages_of(scripts), &error)) << error;
}

// EXPECT is used because ASSERT needs a function that returns void.
std::string SetupInstaller::payload(const Scripts& scripts, const PayloadSettings& settings) {
    std::vector<unsigned char> out;
    std::string error;
    EXPECT_TRUE(build_payload(settings, packages_of(scripts), out, &error)) << error;
    return std::string(out.begin(), out.end());
}

void SetupInstaller::build_raw(const std::string& payload) {
    write_file(exe_, read_file(TRELLIS_SETUP_PATH) + payload);
    ::chmod(exe_.c_str(), 0755);
}

// Extra entries go behind the fixed ones, so an overridden name such as TRELLIS_DISPLAY is listed
// twice, with the caller's value last.
std::vector<std::string> SetupInstaller::environment(const std::vector<std::string>& extra) const {
    std::vector<std::string> env = {"TRELLIS_DISPLAY=headless", "TRELLIS_DRIVES=C=" + (dir_.path() / "C").string(),
                                    "TRELLIS_BOOT_DRIVE=C", "TMP=C:\\"};
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

pid_t SetupInstaller::start(const std::vector<std::string>& steps, const std::vector<std::string>& env,
                            const std::vector<std::string>& args) {
    std::vector<std::string> all = environment(env);
    if (!steps.empty()) {
        std::string text;
        for (const std::string& s : steps) text += s + "\n";
        write_file(dir_.path() / "drive.txt", text);
        all.push_back("TRELLIS_DRIVER=" + (dir_.path() / "drive.txt").string());
    }
    std::vector<std::string> argv = {exe_.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return start_program(argv, all, dir_.path() / "out.txt", dir_.path() / "err.txt");
}

SetupRun SetupInstaller::run(const std::vector<std::string>& steps, const std::vector<std::string>& env,
                             const std::vector<std::string>& args, int seconds) {
    int code = wait_program(start(steps, env, args), seconds);
    return {code, out(), err()};
}

std::string SetupInstaller::out() const { return read_file(dir_.path() / "out.txt"); }
std::string SetupInstaller::err() const { return read_file(dir_.path() / "err.txt"); }

// waitpid gives 0 while the child runs. If it has ended, this call reaps it, and its exit code is
// no longer there for a later wait.
bool still_running(pid_t pid) {
    int status = 0;
    return ::waitpid(pid, &status, WNOHANG) == 0;
}

void stop_program(pid_t pid) {
    ::kill(pid, SIGKILL);
    // Waiting after the kill reaps the child and ensures that its output is complete.
    wait_program(pid, 20);
}

}  // namespace trellis_test
