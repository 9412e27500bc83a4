// Running the trellis-ace command as a user does: a separate process, its exit code and
// what it prints; on a pseudo-terminal when it has to ask.
#pragma once
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/ace/ace_test_util.h"
#include "tests/support/test_support.h"

namespace ace_test {

namespace fs = std::filesystem;

// The command's exit codes as its help text documents them.
enum {
    EXIT_WARNED = 1,
    EXIT_FATAL_ERROR = 2,
    EXIT_DATA_ERROR = 3,
    EXIT_WRITE_ERROR = 5,
    EXIT_OPEN_ERROR = 6,
    EXIT_USAGE_ERROR = 7,
    EXIT_CREATE_ERROR = 9,
    EXIT_NOTHING_MATCHED = 10,
    EXIT_BROKEN_OFF = 255,
};

struct ToolRun {
    int code;
    std::string out;
    std::string err;
};

inline std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

class Tool : public ::testing::Test {
protected:
    void SetUp() override {
        const char* bin = getenv("TRELLIS_BIN_DIR");
        tool = bin ? fs::path(bin) / "trellis-ace" : fs::path(TRELLIS_ACE_TOOL);
        if (tool.empty() || !fs::exists(tool)) GTEST_SKIP() << "trellis-ace is not built";
    }
    ToolRun run(const std::vector<std::string>& args) {
        std::string cmd = quote(tool.string());
        for (const auto& a : args) cmd += " " + quote(a);
        const fs::path out = scratch.path() / "stdout", err = scratch.path() / "stderr";
        cmd += " >" + quote(out.string()) + " 2>" + quote(err.string());
        int status = std::system(cmd.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, trellis_test::read_file(out),
                trellis_test::read_file(err)};
    }
    // Runs the command on a pseudo-terminal and answers each replace question with the
    // next of `answers` (a line each). `out` holds everything it printed; `prompts` counts
    // the questions.
    struct TerminalRun {
        int code;
        std::string out;
        int prompts;
    };
    TerminalRun run_on_terminal(const std::vector<std::string>& args, const std::vector<std::string>& answers) {
        std::vector<std::string> argv_s = {tool.string()};
        argv_s.insert(argv_s.end(), args.begin(), args.end());
        int master = -1;
        pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
        if (pid == 0) {
            std::vector<char*> argv;
            for (auto& a : argv_s) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        TerminalRun r{-1, "", 0};
        size_t next = 0, seen = 0;
        for (;;) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 20000) <= 0) break;  // a command that stops talking has failed the test
            char buf[4096];
            ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0) break;
            r.out.append(buf, static_cast<size_t>(n));
            size_t at;
            while ((at = r.out.find("[q]uit: ", seen)) != std::string::npos) {
                seen = at + 1;
                ++r.prompts;
                std::string line = (next < answers.size() ? answers[next++] : std::string("q")) + "\n";
                if (write(master, line.data(), line.size()) < 0) break;
            }
        }
        int status = 0;
        waitpid(pid, &status, 0);
        close(master);
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return r;
    }
    fs::path corpus(const char* name) { return trellis_test::shared_dir() / "ace-corpus" / name; }
    bool have_corpus() {
        return !trellis_test::shared_dir().empty() && fs::exists(trellis_test::shared_dir() / "ace-corpus");
    }
    static size_t count_files(const fs::path& p) {
        size_t n = 0;
        for (auto it = fs::recursive_directory_iterator(p); it != fs::recursive_directory_iterator(); ++it) ++n;
        return n;
    }
    fs::path tool;
    trellis_test::ScratchDir scratch;
};


}  // namespace ace_test
