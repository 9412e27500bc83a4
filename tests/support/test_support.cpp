/*
 * Gives tests an environment set before main runs, scratch folders that are removed again, and
 * child programs with captured output. run_program chains the parts: a ScratchDir holds the two
 * output files, start_program forks into them, wait_program reaps the child, and the files are
 * read afterwards. TestDrives and VirtualDisplay each own a ScratchDir too, for the drive folders
 * and for the X server's output. The settings travel through environment variables, so child
 * processes inherit them.
 */
#include "tests/support/test_support.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace trellis_test {

namespace {
// Tests never open a real window unless they ask for one, and find the tree and the
// built programs whatever folder ctest runs them in.
struct TestEnvironment {
    // The last argument of setenv decides: with 0, a folder already set by the caller is kept;
    // with 1, the display is headless whatever was set before. A test that wants a real display
    // overrides it later or through a child's `env`.
    TestEnvironment() {
        setenv("TRELLIS_SOURCE_DIR", TRELLIS_TEST_SOURCE_DIR, 0);
        setenv("TRELLIS_BIN_DIR", TRELLIS_TEST_BIN_DIR, 0);
        setenv("TRELLIS_DISPLAY", "headless", 1);
    }
} const test_environment;
}  // namespace

ScratchDir::ScratchDir() {
    std::string tmpl = (fs::temp_directory_path() / "trellis-test-XXXXXX").string();
    // mkdtemp writes the unique name over the X's in place, so tmpl holds the real path
    // afterwards.
    if (!mkdtemp(tmpl.data())) std::abort();
    path_ = tmpl;
}

ScratchDir::~ScratchDir() {
    // Errors go into ec, so that the destructor does not throw while a failed test unwinds.
    std::error_code ec;
    // Tests may leave read-only files behind; make them removable first.
    for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

// For "CD" the map reads "C=<root>/C;D=<root>/D" and the boot drive is "C": the first letter given
// is the boot drive.
TestDrives::TestDrives(const std::string& letters) {
    std::string map;
    for (char l : letters) {
        fs::path d = root_.path() / std::string(1, l);
        fs::create_directories(d);
        if (!map.empty()) map += ';';
        map += std::string(1, l) + "=" + d.string();
    }
    setenv("TRELLIS_DRIVES", map.c_str(), 1);
    setenv("TRELLIS_BOOT_DRIVE", letters.substr(0, 1).c_str(), 1);
}

fs::path TestDrives::host(char letter) const { return root_.path() / std::string(1, letter); }

// TRELLIS_SHARED_DIR wins and is returned without a check that it exists. Otherwise the folder is
// "shared" next to the source tree, or next to the current folder when no source tree is set.
fs::path shared_dir() {
    if (const char* env = std::getenv("TRELLIS_SHARED_DIR")) return env;
    const char* src = std::getenv("TRELLIS_SOURCE_DIR");
    fs::path base = src ? fs::path(src) : fs::current_path();
    fs::path candidate = base.parent_path() / "shared";
    std::error_code ec;
    return fs::is_directory(candidate, ec) ? candidate : fs::path();
}

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

int start_program(const std::vector<std::string>& argv, const std::vector<std::string>& env, const fs::path& out,
                  const fs::path& err) {
    // Text still buffered in stdio would be copied by fork and written a second time by the child,
    // whose freopen flushes the old stream.
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
        // From here the child leaves by exec or _exit, never by return, so the test's own exit
        // handlers and destructors do not run twice. 126 means a failed redirection, 127 a failed
        // exec.
        if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen(err.c_str(), "w", stderr)) _exit(126);
        std::vector<char*> a;
        for (const std::string& s : argv) a.push_back(const_cast<char*>(s.c_str()));
        a.push_back(nullptr);
        execvp(a[0], a.data());
        std::fprintf(stderr, "cannot start %s: %s\n", a[0], std::strerror(errno));
        _exit(127);
    }
    return pid;
}

// Polls every 10 ms with WNOHANG, because a plain waitpid has no time limit. The child is reaped
// on either way out, so the pid must not be used again.
int wait_program(int pid, int seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool wait_for_file_text(const fs::path& p, const std::string& text, int seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (read_file(p).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
}

ProgramRun run_program(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                       int timeout_seconds) {
    ScratchDir io;
    const fs::path out = io.path() / "stdout", err = io.path() / "stderr";
    // The child has ended before its files are read, and io outlives the return expression, so the
    // output is complete and still there.
    int code = wait_program(start_program(argv, env, out, err), timeout_seconds);
    return ProgramRun{code, read_file(out), read_file(err)};
}

bool have_program(const char* name) {
    std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

int xdotool(const std::string& disp, const std::string& what) {
    // The SDL window is the only named one on a server of the test's own; its title is the
    // frontmost frame's, whatever that is.
    std::string focus = "DISPLAY=" + disp + " xdotool search --sync --name . windowfocus --sync >/dev/null 2>&1";
    if (std::system(focus.c_str()) == 0) std::system("sleep 0.5");
    return std::system(("DISPLAY=" + disp + " xdotool " + what).c_str());
}

VirtualDisplay::VirtualDisplay(const std::string& screen) {
    if (!have_program("Xvfb")) {
        why_ = "Xvfb is not installed";
        return;
    }
    // Tries displays 90 to 199. A lock file or a socket alone is enough to count a number as
    // taken.
    int n = 90;
    for (; n < 200; ++n) {
        std::string lock = "/tmp/.X" + std::to_string(n) + "-lock", sock = "/tmp/.X11-unix/X" + std::to_string(n);
        if (!fs::exists(lock) && !fs::exists(sock)) break;
    }
    if (n == 200) {
        why_ = "no free X display number";
        return;
    }
    std::string disp = ":" + std::to_string(n);
    pid_ = start_program({"Xvfb", disp, "-screen", "0", screen, "-nolisten", "tcp"}, {}, dir_.path() / "xvfb.out",
                         dir_.path() / "xvfb.err");
    fs::path sock = "/tmp/.X11-unix/X" + std::to_string(n);
    // The socket appears once the server can be reached; 200 rounds of 25 ms give it about 5
    // seconds.
    for (int i = 0; i < 200 && !fs::exists(sock); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    if (fs::exists(sock))
        name_ = disp;
    else
        why_ = "Xvfb did not start: " + read_file(dir_.path() / "xvfb.err");
}

VirtualDisplay::~VirtualDisplay() {
    // pid_ is still -1 when no server was started, and kill with -1 would signal every process it
    // may reach.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    // The server is reaped here, before the member dir_ removes the folder that holds its output
    // files.
    waitpid(pid_, nullptr, 0);
}

}  // namespace trellis_test
