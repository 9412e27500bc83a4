// The script driver: runs the steps of the TRELLIS_DRIVER file on a thread of its own,
// reports each one on standard error and, when one fails, leaves a screenshot and the
// window tree next to the script and ends the process with exit code 97.
#include "toolkit/platform/automation/driver.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "toolkit/platform/automation/automation.h"
#include "toolkit/platform/automation/script.h"
#include "toolkit/platform/pm/pm.h"

namespace automation {

namespace {

// Used both for a failed step and for a script that cannot be opened.
constexpr int kFailureExit = 97;

// Writes the selector back in the script's own syntax for the failure messages. Each part starts
// with a space, so the result can follow "no window" directly and is empty when nothing was set,
// as in ` class="#3" id=1`.
std::string selector_text(const Query& q) {
    std::string s;
    if (!q.title.empty()) s += " title=\"" + q.title + "\"";
    if (!q.text.empty()) s += " text=\"" + q.text + "\"";
    if (!q.contains.empty()) s += " contains=\"" + q.contains + "\"";
    if (!q.cls.empty()) s += " class=\"" + q.cls + "\"";
    if (q.id >= 0) s += " id=" + std::to_string(q.id);
    return s;
}

// Runs one step; false with a reason when it fails.
bool run_step(const Step& st, const std::string& script_dir, std::string* why) {
    // `why` is filled only on the paths that return false; run_script hands it to fail().
    switch (st.kind) {
        case StepKind::wait_window:
            if (wait_for_window(st.query, st.timeout_ms)) return true;
            *why = "no window" + selector_text(st.query) + " within " + std::to_string(st.timeout_ms) + " ms";
            return false;
        case StepKind::wait_text:
            if (wait_for_text(st.arg, st.timeout_ms)) return true;
            *why = "no text \"" + st.arg + "\" within " + std::to_string(st.timeout_ms) + " ms";
            return false;
        // A window that was never there passes at once, and one that is merely hidden counts as
        // gone unless the query includes hidden ones. The search comes before the clock, so a
        // timeout of 0 still looks once.
        case StepKind::wait_gone: {
            auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(st.timeout_ms);
            while (find_window(st.query)) {
                if (std::chrono::steady_clock::now() >= end) {
                    *why = "window" + selector_text(st.query) + " still there after " + std::to_string(st.timeout_ms) + " ms";
                    return false;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(15));
            }
            return true;
        }
        case StepKind::wait_idle:
            if (wait_idle(st.timeout_ms)) return true;
            *why = "queues not idle within " + std::to_string(st.timeout_ms) + " ms";
            return false;
        // Looks a single time without waiting, so the step's timeout plays no part.
        case StepKind::expect:
            if (find_window(st.query)) return true;
            *why = "no window" + selector_text(st.query);
            return false;
        case StepKind::click:
        case StepKind::double_click:
        case StepKind::right_click: {
            // Clicks wait for their own target, so a script needs no separate wait step before
            // them.
            HWND h = wait_for_window(st.query, st.timeout_ms);
            if (!h) {
                *why = "no window" + selector_text(st.query) + " to click within " + std::to_string(st.timeout_ms) + " ms";
                return false;
            }
            // Null makes the click go to the window's centre.
            const POINTL* at = st.has_point ? &st.point : nullptr;
            bool ok = st.kind == StepKind::click ? click(h, 1, at)
                    : st.kind == StepKind::double_click ? double_click(h, at)
                                                          : right_click(h, at);
            if (!ok) *why = "the click could not be delivered";
            // Lets the program work through the input before the next step looks at its windows.
            // The result is ignored: a program that stays busy does not fail a click that was
            // delivered. Typing and keys do the same.
            if (ok) wait_idle(st.timeout_ms);
            return ok;
        }
        case StepKind::type:
            if (type_text(st.arg)) {
                wait_idle(st.timeout_ms);
                return true;
            }
            *why = "typing could not be delivered";
            return false;
        case StepKind::key:
            if (press_key(st.arg)) {
                wait_idle(st.timeout_ms);
                return true;
            }
            *why = "unknown key or no input: " + st.arg;
            return false;
        case StepKind::screenshot: {
            // Stays 0 without a selector, which makes the picture one of the whole desktop.
            HWND h = 0;
            if (st.has_query && !(h = wait_for_window(st.query, st.timeout_ms))) {
                *why = "no window" + selector_text(st.query) + " to photograph";
                return false;
            }
            // Outstanding painting gets its chance to finish before the picture is taken; a
            // timeout here does not fail the step.
            wait_idle(st.timeout_ms);
            std::string path = resolve_beside(script_dir, st.arg);
            if (screenshot(path, h)) return true;
            *why = "cannot write " + path;
            return false;
        }
        case StepKind::tree: {
            std::string path = resolve_beside(script_dir, st.arg);
            std::ofstream f(path, std::ios::binary);
            f << window_tree_json();
            if (f.good()) return true;
            *why = "cannot write " + path;
            return false;
        }
        case StepKind::sleep:
            // parse_step stores the length of the sleep in timeout_ms.
            std::this_thread::sleep_for(std::chrono::milliseconds(st.timeout_ms));
            return true;
        case StepKind::close:
            if (close_frontmost()) return true;
            *why = "no input to deliver the close request";
            return false;
        // Nothing to do here: run_script prints the message or ends the process itself once this
        // has returned true.
        case StepKind::none:
        case StepKind::log:
        case StepKind::exit:
            return true;
    }
    *why = "unknown step";
    return false;
}

// Does not return, and run_script counts on that: it has no way to go on after a bad step. The
// evidence is named after the script, so demo.txt leaves demo.txt.failed.png and
// demo.txt.failed.json.
void fail(const std::string& script, int line, const std::string& why) {
    std::string base = script;
    // Printed first, so the reason is out before the screenshot and the tree, which depend on the
    // display and the windows.
    std::fprintf(stderr, "trellis-driver: %s:%d: FAILED: %s\n", script.c_str(), line, why.c_str());
    std::string png = base + ".failed.png", json = base + ".failed.json";
    bool shot = screenshot(png);
    std::ofstream f(json, std::ios::binary);
    f << window_tree_json();
    // Closed by hand because _Exit runs no destructors, and text still in the stream's buffer
    // would be lost.
    f.close();
    std::fprintf(stderr, "trellis-driver: screenshot %s%s, window tree %s\n", png.c_str(), shot ? "" : " (not written)",
                 json.c_str());
    // The program's own output so far is kept; nothing else of it runs on.
    std::fflush(nullptr);
    // Skips exit handlers and static destructors, which would otherwise run while the program's
    // other threads are still at work.
    std::_Exit(kFailureExit);
}

void run_script(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A folder opens as a stream that reads nothing: it would pass as an empty script.
    if (std::filesystem::is_directory(path)) {
        std::fprintf(stderr, "trellis-driver: %s is a folder, not a script\n", path.c_str());
        std::fflush(nullptr);
        std::_Exit(kFailureExit);
    }
    // No step has run yet, so this ends without a screenshot or a window tree.
    if (!in) {
        std::fprintf(stderr, "trellis-driver: cannot read script %s\n", path.c_str());
        std::fflush(nullptr);
        std::_Exit(kFailureExit);
    }
    // Asking windows for their texts sends them messages, which takes a queue of our own.
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    // "tests/a.txt" gives "tests" and "a.txt" gives ".". "/a.txt" gives an empty folder, to which
    // resolve_beside adds the slash again.
    std::string dir = path.find('/') == std::string::npos ? "." : path.substr(0, path.rfind('/'));
    std::string text;
    int line_no = 0;
    while (std::getline(in, text)) {
        // Blank lines and comments count too, so the reported number is the line in the file.
        ++line_no;
        // A new Step for each line, so no selector or timeout carries over from the one before.
        Step st;
        std::string err;
        if (!parse_step(text, &st, &err)) fail(path, line_no, "cannot read the step: " + err);
        if (st.kind == StepKind::none) continue;
        // Written before the step runs, so a step that hangs is the last one in the output.
        std::fprintf(stderr, "trellis-driver: %s:%d: %s\n", path.c_str(), line_no, st.source.c_str());
        std::string why;
        if (!run_step(st, dir, &why)) fail(path, line_no, why);
        if (st.kind == StepKind::log) std::fprintf(stderr, "trellis-driver: %s\n", st.arg.c_str());
        // Ends the whole process from this thread; the lines after it are never read.
        if (st.kind == StepKind::exit) {
            std::fprintf(stderr, "trellis-driver: exit %d\n", st.exit_code);
            std::fflush(nullptr);
            std::_Exit(st.exit_code);
        }
    }
    std::fprintf(stderr, "trellis-driver: %s: all steps done\n", path.c_str());
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
}

// Keeps repeated calls, even from several threads, from starting a second driver.
std::once_flag once;

}  // namespace

}  // namespace automation

void automation_start_driver_if_requested() {
    const char* file = std::getenv("TRELLIS_DRIVER");
    if (!file || !*file) return;
    // A copy, as the string getenv returns may change with the environment while the thread still
    // needs the name.
    std::string path = file;
    // Only the start of the thread happens inside call_once, so the caller does not wait for the
    // script. Detached, the thread is joined by nobody and ends with the process at the latest.
    std::call_once(automation::once, [path] { std::thread([path] { automation::run_script(path); }).detach(); });
}
