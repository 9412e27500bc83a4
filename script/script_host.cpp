// Running one installer script: its text out of archive 0 behind the generated preamble,
// one script at a time, with the script functions registered on the running thread.
#include "script/script_host.h"

#include "ace/extract.h"
#include "installer/install_state.h"
#include "installer/settings.h"
#include "script/rexx_adapter.h"
#include "toolkit/platform/pm/pm.h"
#include "toolkit/trellis.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <strings.h>

namespace {

// One line per constant, each ended by CR LF; every number comes from the toolkit.
const char kPreambleFormat[] =
    "/* REXX Script */\r\n"
    "PLATFORM = \"%s\"\r\n"
    "BOXHORZ = 0\r\n"
    "BOXVERT = 1\r\n"
    "HWND_DESKTOP = %d\r\n"
    "TL_FCF_TITLEBAR = %d\r\n"
    "TL_FCF_SYSMENU = %d\r\n"
    "TL_FCF_SIZEBORDER = %d\r\n"
    "TL_FCF_MINBUTTON = %d\r\n"
    "TL_FCF_MAXBUTTON = %d\r\n"
    "TL_FCF_MINMAX = %d\r\n"
    "TL_FCF_DLGBORDER = %d\r\n"
    "TL_FCF_BORDER = %d\r\n"
    "TL_FCF_SHELLPOSITION = %d\r\n"
    "TL_FCF_TASKLIST = %d\r\n"
    "TL_FCF_SYSMODAL = %d\r\n"
    "TL_FCF_HIDEBUTTON = %d\r\n"
    "TL_FCF_HIDEMAX = %d\r\n"
    "TL_DT_LEFT = %d\r\n"
    "TL_DT_UNDERSCORE = %d\r\n"
    "TL_DT_STRIKEOUT = %d\r\n"
    "TL_DT_CENTER = %d\r\n"
    "TL_DT_RIGHT = %d\r\n"
    "TL_DT_TOP = %d\r\n"
    "TL_DT_VCENTER = %d\r\n"
    "TL_DT_BOTTOM = %d\r\n"
    "TL_DT_HALFTONE = %d\r\n"
    "TL_DT_MNEMONIC = %d\r\n"
    "TL_DT_WORDBREAK = %d\r\n"
    "TL_CLR_WHITE = %d\r\n"
    "TL_CLR_BLACK = %d\r\n"
    "TL_CLR_BLUE = %d\r\n"
    "TL_CLR_RED = %d\r\n"
    "TL_CLR_PINK = %d\r\n"
    "TL_CLR_GREEN = %d\r\n"
    "TL_CLR_CYAN = %d\r\n"
    "TL_CLR_YELLOW = %d\r\n"
    "TL_CLR_DARKGRAY = %d\r\n"
    "TL_CLR_DARKBLUE = %d\r\n"
    "TL_CLR_DARKRED = %d\r\n"
    "TL_CLR_DARKPINK = %d\r\n"
    "TL_CLR_DARKGREEN = %d\r\n"
    "TL_CLR_DARKCYAN = %d\r\n"
    "TL_CLR_BROWN = %d\r\n"
    "TL_CLR_PALEGRAY = %d\r\n"
    "INSTALLER_APPLICATION = \"%s\"\r\n"
    "INSTALLER_VERSION = \"%s\"\r\n"
    "INSTALLER_TITLE = \"%s\"\r\n"
    "INSTALLER_PATH = \"%s\"\r\n"
    "TRUE = 1\r\n"
    "FALSE = 0\r\n";

const char kPlatformName[] = "OS2";

// A header value between the preamble's double quotes: REXX reads a doubled quote as one,
// so the script sees the value itself. A field the header did not reach is empty.
std::string quoted_value(const char* value) {
    // Each quote comes out twice: My "App" becomes My ""App"". Left single, it would end the REXX
    // string early and break the preamble line.
    std::string out;
    for (const char* p = value ? value : ""; *p; ++p) {
        out.push_back(*p);
        if (*p == '"') out.push_back('"');
    }
    return out;
}

// The mutex is created on first use; call_once keeps two threads that start scripts together from
// each making their own.
std::once_flag mutex_created;
HMTX script_mutex = 0;
// Which thread registered last; no thread has id 0.
TID registered_thread = 0;

void lock_scripts() {
    std::call_once(mutex_created, [] { script_mutex = tl_mutex_new(); });
    tl_mutex_lock(script_mutex);
}

void unlock_scripts() { tl_mutex_unlock(script_mutex); }

// Under the lock: the interpreter keeps registrations per thread.
void register_for_this_thread() {
    // Only the latest thread is remembered, so runs that alternate between threads A and B
    // register again at each change. Consecutive runs on one thread register once.
    TID self = tl_thread_id();
    if (self == registered_thread) return;
    register_script_functions();
    registered_thread = self;
}

// Unsigned decimal text, the form script_number reads back into the same handle when the script
// passes it to a function.
std::string page_argument() {
    char text[24];
    std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(page_window.load()));
    return text;
}

// The interpreter's own lines about the failure ("Error 41 running ..., line 57: ..."),
// without the trace lines that may come before them.
std::string error_lines(const std::string& report) {
    std::string lines;
    std::size_t start = 0;
    while (start < report.size()) {
        std::size_t end = report.find('\n', start);
        if (end == std::string::npos) end = report.size();
        std::string line = report.substr(start, end - start);
        // A blank line gives npos, which must be ruled out before compare, since compare throws
        // when its start lies beyond the end of the string. The indent is dropped from the lines
        // that are kept.
        std::size_t text = line.find_first_not_of(' ');
        if (text != std::string::npos && line.compare(text, 6, "Error ") == 0) {
            if (!lines.empty()) lines.push_back('\n');
            lines += line.substr(text);
        }
        start = end + 1;
    }
    return lines;
}

// The sign picks the wording: -41 reads "Script error 0x29 (41)", a REXX error, while 1 reads
// "System error 0x1 (1)", a failure to start the interpreter. Runs after run_program has released
// the lock, so the error box does not hold up scripts on other threads.
[[noreturn]] void script_failed(const char* name, long start_result, const std::string& report) {
    long value = start_result < 0 ? -start_result : start_result;
    char text[1024];
    int n = std::snprintf(text, sizeof text, "%s error 0x%lx (%ld) executing REXX script \"%s\"",
                          start_result < 0 ? "Script" : "System", value, value, name);
    // snprintf returns the length the whole text would have had, so a long name can give n = 1500
    // with only 1023 characters stored; the minimum keeps the copy inside the buffer.
    std::string box(text, n > 0 ? std::min<std::size_t>(static_cast<std::size_t>(n), sizeof text - 1) : 0);
    std::string lines = error_lines(report);
    if (!lines.empty()) box += "\n\n" + lines;
    installer_message_box("Installer", INSTALLER_MB_ERROR, box.c_str());
    deregister_script_functions();
    installer_exit(-1);
}

struct ProgramRun {
    RexxRunResult rexx;
    bool script_found;
};

// Steps 2 to 8 of a run: lock, register, preamble, script text, interpreter, unlock.
// `source` given: that text instead of the script of archive 0. A `required` script that
// archive 0 does not hold ends the process (exit code 2) after saying so.
ProgramRun run_program(const char* name, const char* source, bool required) {
    lock_scripts();
    register_for_this_thread();
    // Read only once the lock is held: a script that ran while this one waited may have changed
    // page_window.
    std::string argument = page_argument();
    std::size_t preamble = 0;
    char* program = new_script_program(name, &preamble);
    std::size_t length = preamble;
    if (source) {
        std::size_t extra = std::strlen(source);
        // realloc leaves the old block alone when it fails, so its result goes into grown first
        // and program still owns the preamble. The terminator is copied too but not counted in
        // length.
        if (char* grown = program ? static_cast<char*>(std::realloc(program, preamble + extra + 1)) : nullptr) {
            program = grown;
            std::memcpy(program + preamble, source, extra + 1);
            length = preamble + extra;
        }
    } else if (program) {
        // length goes in as the end of the preamble and comes back as the end of the whole
        // program; the returned pointer replaces the old one.
        program = extract_file_to_memory(name, program, &length);
    }
    ProgramRun run{};
    // Growth past the preamble is the only sign of a script, so an empty one counts as not found:
    // with a 1500-byte preamble, length must be at least 1501.
    run.script_found = program && length > preamble;
    if (required && !run.script_found) {
        // Without its first page the installer would sit there without a window.
        std::free(program);
        // Released before the message, so that no other thread waits on the lock while it is
        // shown.
        unlock_scripts();
        show_message("Could not find the installer script \"%s\" in the installer.", name);
        installer_exit(2);
    }
    if (program) run.rexx = rexx_run(name, program, length, argument.c_str());
    else run.rexx.start_result = 1;  // no memory for the program: an interface failure
    // The interpreter has finished with the source once rexx_run returns. A null program is fine
    // for free.
    std::free(program);
    unlock_scripts();
    return run;
}

int run_named_script(const char* name, bool required) {
    if (!name) name = "";
    // Tested before the lock and the archive, so a script stored under this name can never run.
    if (::strcasecmp(name, "exit") == 0) {
        tl_window_destroy(page_window.load());
        installer_exit(0);
    }
    ProgramRun run = run_program(name, nullptr, required);
    // Only a failed start or a REXX error ends the process. A script that ends with "exit 5" has
    // start_result 0, and the 5 goes back to the caller as an ordinary answer.
    if (run.rexx.start_result != 0) script_failed(name, run.rexx.start_result, run.rexx.error_report);
    return run.rexx.return_code;
}

}  // namespace

int run_script(const char* name) { return run_named_script(name, false); }

int run_first_script(const char* name) { return run_named_script(name, true); }

void register_script_functions() { rexx_register_functions(); }

// Leaves registered_thread as it is, so the next run on the same thread would skip registering;
// call register_script_functions before it.
void deregister_script_functions() { rexx_deregister_functions(); }

std::size_t count_newlines(const char* text) {
    std::size_t n = 0;
    for (const char* p = text; p && *p; ++p)
        if (*p == '\n') ++n;
    return n;
}

char* new_script_program(const char* name, std::size_t* length) {
    const InstallerSettings& s = installer_settings;
    // Quoting comes before sizing because doubled quotes make the values longer than the header's
    // own.
    std::string application = quoted_value(s.application), version = quoted_value(s.version),
                title = quoted_value(s.title), path = quoted_value(s.default_path);
    // Each line holds at most one conversion and a %d prints at most 11 characters, so 16 spare
    // bytes per line, 816 for 51 lines, cover the numbers and the terminator. The %s texts are
    // added by their own length.
    std::size_t size = std::strlen(kPreambleFormat) + 16 * count_newlines(kPreambleFormat) + std::strlen(kPlatformName) +
                       application.size() + version.size() + title.size() + path.size() + std::strlen(name ? name : "");
    char* buffer = static_cast<char*>(std::malloc(size));
    if (!buffer) return nullptr;
    // The arguments must stand in the order of the format's conversions. A new constant needs its
    // line and its argument at the same place, and an added line also shifts the line numbers
    // reported for the script's own text.
    int n = std::snprintf(
        buffer, size, kPreambleFormat, kPlatformName, static_cast<int>(HWND_DESKTOP), static_cast<int>(TL_FCF_TITLEBAR),
        static_cast<int>(TL_FCF_SYSMENU), static_cast<int>(TL_FCF_SIZEBORDER), static_cast<int>(TL_FCF_MINBUTTON),
        static_cast<int>(TL_FCF_MAXBUTTON), static_cast<int>(TL_FCF_MINMAX), static_cast<int>(TL_FCF_DLGBORDER),
        static_cast<int>(TL_FCF_BORDER), static_cast<int>(TL_FCF_SHELLPOSITION), static_cast<int>(TL_FCF_TASKLIST),
        static_cast<int>(TL_FCF_SYSMODAL), static_cast<int>(TL_FCF_HIDEBUTTON), static_cast<int>(TL_FCF_HIDEMAX),
        static_cast<int>(TL_DT_LEFT), static_cast<int>(TL_DT_UNDERSCORE), static_cast<int>(TL_DT_STRIKEOUT),
        static_cast<int>(TL_DT_CENTER), static_cast<int>(TL_DT_RIGHT), static_cast<int>(TL_DT_TOP),
        static_cast<int>(TL_DT_VCENTER), static_cast<int>(TL_DT_BOTTOM), static_cast<int>(TL_DT_HALFTONE),
        static_cast<int>(TL_DT_MNEMONIC), static_cast<int>(TL_DT_WORDBREAK), TL_CLR_WHITE, TL_CLR_BLACK, TL_CLR_BLUE,
        TL_CLR_RED, TL_CLR_PINK, TL_CLR_GREEN, TL_CLR_CYAN, TL_CLR_YELLOW, TL_CLR_DARKGRAY, TL_CLR_DARKBLUE,
        TL_CLR_DARKRED, TL_CLR_DARKPINK, TL_CLR_DARKGREEN, TL_CLR_DARKCYAN, TL_CLR_BROWN, TL_CLR_PALEGRAY,
        application.c_str(), version.c_str(), title.c_str(), path.c_str());
    // A result of size or more means the text was cut off; a partial preamble is dropped, and
    // *length is then left unset.
    if (n < 0 || static_cast<std::size_t>(n) >= size) {
        std::free(buffer);
        return nullptr;
    }
    *length = static_cast<std::size_t>(n);
    return buffer;
}

// Deregister before calling this: deregistering walks the table in force, so names found only in
// the previous table would otherwise stay registered.
void use_script_function_table(const ScriptFunctionEntry* entries, std::size_t count) {
    rexx_use_function_table(entries, count);
}

ScriptTextRun run_script_text(const char* name, const char* text) {
    // A null text becomes "", because a null source would make run_program look in archive 0
    // instead.
    ProgramRun run = run_program(name ? name : "", text ? text : "", false);
    return {run.rexx.start_result, run.rexx.return_code, run.rexx.error_report};
}
