// Script functions called straight from their table entries, against real windows in the
// headless display, with the main thread's hidden window in place as at start-up.
#pragma once
#include "script/script_function.h"
#include "tests/support/test_support.h"
#include "toolkit/core/internal.h"
#include "toolkit/trellis.h"

#include <gtest/gtest.h>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace functions_test {

// nullopt is an argument the script left out (call f a,,b).
using Arg = std::optional<std::string>;

struct Call {
    unsigned long rc;
    ScriptResult result;
};

// The table's entry for `name` (null when it is not there or not built).
ScriptFunction entry(const std::string& name);

// Calls the table's function with the arguments, on the calling thread.
Call call(const std::string& name, const std::vector<Arg>& args);
// Its result text, failing the test unless the call succeeded with a text.
std::string value(const std::string& name, const std::vector<Arg>& args);

std::string decimal(HWND window);
HWND handle(const std::string& text);

class ScriptFunctions : public ::testing::Test {
protected:
    trellis_test::TestDrives drives{"CD"};
    void SetUp() override;
    void TearDown() override;
    // Runs `work` on a thread started like a script thread (with a message queue) while this,
    // the main thread, keeps its windows answering; returns when the work is done.
    void on_script_thread(const std::function<void()>& work);
    bool pump_until(const std::function<bool()>& done, int ms = 10000);
    // A visible top-level window (built directly, not through the script function).
    HWND frame(const char* title = "Page");
};

// Where tl_window_get_pos_size puts a window, as "x,y wxh".
std::string place_of(HWND window);

// Whether the window was created by the thread that owns hidden_window.
bool owned_by_main_thread(HWND window);
int windows_alive();

}  // namespace functions_test
