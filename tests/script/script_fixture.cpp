/*
 * Supplies the functions that test scripts call and the payloads those scripts are loaded from.
 * Once use_test_functions has made its table current, the interpreter reaches the functions by
 * name; each answers through its ScriptResult and return code, and some leave traces in the
 * recorded() list or in two counters. Nothing here clears those traces, so they add up within a
 * process. use_scripts packs the given texts into a single package and reads the header back, so
 * it has to come before running a script by name.
 */
#include "tests/script/script_fixture.h"

#include "tests/installer/payload_fixture.h"
#include "tests/support/archive_files.h"
#include "installer/settings.h"
#include "script/script_host.h"
#include "toolkit/trellis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace trellis_test {

namespace {

std::string arg_text(const ScriptArg& a) { return a.value ? std::string(a.value, a.length) : "<omitted>"; }

unsigned long t_record(const char*, unsigned long argc, const ScriptArg* argv, ScriptResult* result) {
    // Only the first argument is kept. The list has no lock of its own and relies on scripts
    // running one at a time.
    recorded().push_back(argc > 0 ? arg_text(argv[0]) : "<none>");
    result->kind = SCRIPT_RESULT_NO_VALUE;
    return SCRIPT_CALL_OK;
}

unsigned long t_echo(const char*, unsigned long argc, const ScriptArg* argv, ScriptResult* result) {
    for (unsigned long i = 0; i < argc; ++i)
        result->text += argv[i].value ? "[" + arg_text(argv[i]) + "]" : "<omitted>";
    return SCRIPT_CALL_OK;
}

unsigned long t_long(const char*, unsigned long argc, const ScriptArg* argv, ScriptResult* result) {
    // An omitted number ends as REXX error 40, and the null pointer never reaches stoul.
    if (argc < 1 || !argv[0].value) return SCRIPT_CALL_INCORRECT;
    result->text.assign(std::stoul(argv[0].value), 'x');
    return SCRIPT_CALL_OK;
}

unsigned long t_novalue(const char*, unsigned long, const ScriptArg*, ScriptResult* result) {
    result->kind = SCRIPT_RESULT_NO_VALUE;
    return SCRIPT_CALL_OK;
}

unsigned long t_noneset(const char*, unsigned long, const ScriptArg*, ScriptResult* result) {
    result->kind = SCRIPT_RESULT_NONE_SET;
    return SCRIPT_CALL_OK;
}

unsigned long t_bad(const char*, unsigned long, const ScriptArg*, ScriptResult*) { return SCRIPT_CALL_INCORRECT; }

unsigned long t_threadid(const char*, unsigned long, const ScriptArg*, ScriptResult* result) {
    result->text = std::to_string(tl_thread_id());
    return SCRIPT_CALL_OK;
}

std::atomic<int> inside{0}, most{0};

unsigned long t_enter(const char*, unsigned long, const ScriptArg*, ScriptResult* result) {
    int now = ++inside;
    int seen = most.load();
    // Raises the peak to now. A failed exchange reloads seen, so the loop ends as soon as another
    // thread has stored a peak at least as high.
    while (now > seen && !most.compare_exchange_weak(seen, now)) {
    }
    // Long enough for a second script to start meanwhile if the lock let it.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    result->kind = SCRIPT_RESULT_NO_VALUE;
    return SCRIPT_CALL_OK;
}

unsigned long t_leave(const char*, unsigned long, const ScriptArg*, ScriptResult* result) {
    // Undoes one t_enter; a script that skips it leaves the count raised for the scripts after it.
    --inside;
    result->kind = SCRIPT_RESULT_NO_VALUE;
    return SCRIPT_CALL_OK;
}

// The last entry has a name but no function, and calling it must be reported as an unknown
// routine.
const ScriptFunctionEntry test_functions[] = {
    {"t_record", t_record}, {"t_echo", t_echo},       {"t_long", t_long},   {"t_novalue", t_novalue},
    {"t_noneset", t_noneset}, {"t_bad", t_bad},       {"t_threadid", t_threadid},
    {"t_enter", t_enter},   {"t_leave", t_leave},     {"t_never_built", nullptr},
};

}  // namespace

std::vector<std::string>& recorded() {
    static std::vector<std::string> all;
    return all;
}

void use_test_functions() {
    use_script_function_table(test_functions, sizeof test_functions / sizeof test_functions[0]);
}

int most_inside_at_once() { return most.load(); }

void use_scripts(const ScratchDir& dir, const std::vector<std::pair<std::string, std::string>>& scripts) {
    use_scripts(dir, scripts, sample_settings());
}

void use_scripts(const ScratchDir& dir, const std::vector<std::pair<std::string, std::string>>& scripts,
                 const PayloadSettings& settings) {
    PayloadPackage package;
    package.description = "Installer";
    package.file_count = static_cast<std::uint32_t>(scripts.size());
    package.archive = ace_archive_of(scripts);
    use_payload(dir, 1000, settings, {package});
    // A failed assertion returns from this helper only; the calling test carries on.
    ASSERT_TRUE(load_header());
}

}  // namespace trellis_test
