/*
 * Runs script functions through their table entries and builds the window environment they need.
 * SetUp starts the toolkit, records the calling thread as the main one and creates the hidden
 * window; TearDown destroys the top-level windows and clears the globals that named them. Calls
 * turn optional strings into script arguments and run on the calling thread. on_script_thread
 * moves the work to a second thread while the main one keeps pumping messages, so windows can
 * answer across threads.
 */
#include "tests/script/functions_fixture.h"

#include "installer/settings.h"
#include "toolkit/core/internal.h"

#include <atomic>
#include <cstring>

namespace functions_test {

// The name must match in letter case too.
ScriptFunction entry(const std::string& name) {
    for (std::size_t i = 0; i < script_function_count; ++i)
        if (name == script_functions[i].name) return script_functions[i].function;
    return nullptr;
}

Call call(const std::string& name, const std::vector<Arg>& args) {
    ScriptFunction f = entry(name);
    EXPECT_NE(f, nullptr) << name << " is not in the table";
    if (!f) return Call{~0ul, {}};
    // The arguments point into the caller's strings without copying, so they are valid only while
    // args lives. An omitted one becomes a null pointer with length 0.
    std::vector<ScriptArg> argv;
    for (const Arg& a : args)
        argv.push_back(a ? ScriptArg{a->c_str(), a->size()} : ScriptArg{nullptr, 0});
    Call c{0, {}};
    c.rc = f(name.c_str(), argv.size(), argv.data(), &c.result);
    return c;
}

std::string value(const std::string& name, const std::vector<Arg>& args) {
    Call c = call(name, args);
    EXPECT_EQ(c.rc, SCRIPT_CALL_OK) << name;
    EXPECT_EQ(c.result.kind, SCRIPT_RESULT_TEXT) << name;
    return c.result.text;
}

std::string decimal(HWND window) { return std::to_string(static_cast<unsigned long>(window)); }

HWND handle(const std::string& text) { return static_cast<HWND>(std::stoul(text)); }

void ScriptFunctions::SetUp() {
    ASSERT_NE(tl_init(1, 0, nullptr), 0);
    tl::g.mainthread = tl_thread_id();
    hidden_window = tl_window_new(HWND_DESKTOP, "InstallHidden", 0);
    ASSERT_NE(hidden_window, 0u);
}

void ScriptFunctions::TearDown() {
    // Lets messages still waiting reach their windows before these are destroyed.
    tl_main_sleep(0);
    for (HWND parent : {HWND_DESKTOP, HWND_OBJECT})
        for (HWND w : tl::children_of(parent))
            if (WinIsWindow(0, w)) tl_window_destroy(w);
    hidden_window = 0;
    page_window = 0;
    tl::g.hidden = 0;
    tl_main_sleep(0);
}

namespace {
struct ThreadWork {
    const std::function<void()>* work;
    std::atomic<bool> done{false};
};
}  // namespace

void ScriptFunctions::on_script_thread(const std::function<void()>& work) {
    ThreadWork w;
    w.work = &work;
    ASSERT_NE(tl_thread_new(
                  [](void* data) {
                      auto* w = static_cast<ThreadWork*>(data);
                      (*w->work)();
                      // Set last, so that the waiting thread sees it only after the work has
                      // returned.
                      w->done = true;
                  },
                  &w, 32768),
              -1);
    ASSERT_TRUE(pump_until([&] { return w.done.load(); }, 60000));
}

bool ScriptFunctions::pump_until(const std::function<bool()>& done, int ms) {
    // With the default 10000 ms this makes 2001 checks, 5 ms apart, and one last check follows the
    // loop.
    for (int waited = 0; waited <= ms; waited += 5) {
        if (done()) return true;
        tl_main_sleep(5);
    }
    return done();
}

HWND ScriptFunctions::frame(const char* title) {
    HWND f = tl_window_new(HWND_DESKTOP, title, TL_FCF_TITLEBAR | TL_FCF_SIZEBORDER);
    EXPECT_NE(f, 0u);
    tl_window_set_pos_size(f, 20, 20, 400, 300);
    tl_window_show(f);
    return f;
}

bool owned_by_main_thread(HWND window) {
    PID pid = 0, main_pid = 0;
    TID tid = 0, main_tid = 0;
    // A handle that names no window counts as not owned.
    if (!WinQueryWindowProcess(window, &pid, &tid)) return false;
    WinQueryWindowProcess(hidden_window, &main_pid, &main_tid);
    return tid == main_tid;
}

std::string place_of(HWND window) {
    // Starting values unlike a real place: if nothing is filled in, the text reads "-1,-1 1x1".
    LONG x = -1, y = -1;
    ULONG w = 1, h = 1;
    tl_window_get_pos_size(window, &x, &y, &w, &h);
    return std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) + "x" + std::to_string(h);
}

int windows_alive() {
    int n = 0;
    for (HWND parent : {HWND_DESKTOP, HWND_OBJECT}) n += static_cast<int>(tl::children_of(parent).size());
    return n;
}

}  // namespace functions_test
