/*
 * Runs an installation from the command-line options by putting its own functions where pages and
 * boxes would otherwise take part. Handlers for messages, newer files and progress text are hooked
 * in, the options are turned into package_selected and the two destination paths, and then the
 * ordinary installation is started under the main loop. Options are checked before the
 * installation starts, so a refusal leaves nothing to roll back. The process ends inside one of
 * these functions, with the exit code as its result.
 */
#include "installer/unattended.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "ace/overwrite_prompt.h"
#include "install/install_log.h"
#include "install/install_run.h"
#include "installer/command_line.h"
#include "installer/install_state.h"
#include "installer/placeholders.h"
#include "installer/settings.h"
#include "toolkit/platform/platform.h"
#include "toolkit/trellis.h"

UnattendedOptions unattended_options;

namespace {

const char* or_empty(const char* s) { return s ? s : ""; }

// Does not return, so the code after a failed check can rely on the option being usable.
[[noreturn]] void refuse(const std::string& why) {
    std::fprintf(stderr, "trellis-setup: %s\n", why.c_str());
    installer_exit(SETUP_USAGE_ERROR);
}

// No box waits for a click: every message goes to standard error, and each question gets
// the answer the options stand for.
int answer_on_stderr(const char* title, ULONG flags, const char* text, void*) {
    std::fprintf(stderr, "trellis-setup: %s\n", text);
    if (flags != INSTALLER_MB_QUESTION) return 0;
    // A failed run is rolled back; the desktop and CONFIG.SYS steps are done unless switched off
    // (their lists are emptied then, so they are never asked about).
    std::fprintf(stderr, "trellis-setup: (answered Yes)\n");
    return INSTALLER_ANSWER_YES;
}

// Questions go to a person only: a pipe or a file on standard input cannot answer them.
bool stdin_is_terminal() {
    ULONG type = 0, attributes = 0;
    return DosQueryHType(0, &type, &attributes) == NO_ERROR && type == HANDTYPE_DEVICE;
}

// Only "all" replaces newer files unasked. "ask" without a terminal falls through to the same No
// as the default mode, so a job in a pipeline cannot hang on the question.
AceAnswer newer_file_answer(const char* message) {
    const std::string& mode = unattended_options.overwrite;
    if (mode == "all") return ACE_ANSWER_ALL;
    if (mode == "ask" && stdin_is_terminal()) {
        for (;;) {
            std::fprintf(stderr, "trellis-setup: %s [y]es, [n]o, [a]ll, [c]ancel: ", message);
            std::fflush(stderr);
            char line[32];
            // End of input counts as cancel; asking again would loop forever.
            if (!std::fgets(line, sizeof line, stdin)) return ACE_ANSWER_CANCEL;
            // Only the first character decides, so "yes" works like "y". An empty line starts with
            // its line break, matches no case and brings the question again.
            switch (line[0]) {
                case 'y': case 'Y': return ACE_ANSWER_YES;
                case 'n': case 'N': return ACE_ANSWER_NO;
                case 'a': case 'A': return ACE_ANSWER_ALL;
                case 'c': case 'C': return ACE_ANSWER_CANCEL;
                default: break;
            }
        }
    }
    std::fprintf(stderr, "trellis-setup: %s No: the newer file is kept\n", message);
    return ACE_ANSWER_NO;
}

// The progress text the run sets goes to standard error, a line each.
PFNWP text_proc = nullptr;
// Sees each text change before the window does, prints it when it is not empty, and then hands the
// message to the original procedure so the control still behaves normally.
MRESULT progress_text_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_SETWINDOWPARAMS) {
        const WNDPARAMS* wp = static_cast<const WNDPARAMS*>(PVOIDFROMMP(mp1));
        if (wp && (wp->fsStatus & WPM_TEXT) && wp->pszText && *wp->pszText)
            std::fprintf(stderr, "trellis-setup: %s\n", wp->pszText);
    }
    return text_proc(hwnd, msg, mp1, mp2);
}

void select_packages_from_options() {
    // The count includes package 0, which cannot be chosen: a count of 4 allows packages 1 to 3,
    // kept in slots 0 to 2.
    const int last = static_cast<int>(installer_settings.package_count) - 1;
    if (last < 1) refuse("the installer carries no packages to install");
    const std::string& list = unattended_options.packages;
    if (strcasecmp(list.c_str(), "all") == 0) {
        for (int k = 1; k <= last; ++k) package_selected[k - 1] = 1;
        return;
    }
    size_t start = 0;
    // Equality is allowed so that a trailing comma is noticed: for "1," the second round starts at
    // 2, the list's size, finds an empty item and refuses it.
    while (start <= list.size()) {
        size_t comma = list.find(',', start);
        std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        char* end = nullptr;
        long k = std::strtol(item.c_str(), &end, 10);
        // A rest after the digits, as in "2x", is refused. A number too large for long comes back
        // from strtol as the largest long and fails the range check. Naming a package twice just
        // sets its slot again.
        if (item.empty() || *end || k < 1 || k > last)
            refuse("--packages: \"" + item + "\" is not a package number from 1 to " + std::to_string(last));
        package_selected[k - 1] = 1;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
}

// The destination: the option, else where this application was installed before, else the
// default destination on the boot drive. It is applied as the destination page applies it.
void choose_target() {
    std::string target = unattended_options.target;
    if (target.empty()) {
        // Cleared first so that a path found in user_path afterwards can only come from the
        // search; still empty means that install_path, the default, is used.
        user_path[0] = '\0';
        find_previous_install_dir();
        target = user_path[0] ? user_path : install_path;
    }
    // The length is tested before the characters are read. "C:\" is the shortest target accepted,
    // and "C:APPS", which depends on the current directory, is refused.
    if (target.size() < 3 || !std::isalpha(static_cast<unsigned char>(target[0])) || target[1] != ':' ||
        target[2] != '\\')
        refuse("the target \"" + target + "\" is not a full drive path such as C:\\APPS\\TOOL");
    if (target.size() > PATH_MAX_CHARS) refuse("the target \"" + target + "\" is longer than 259 characters");
    std::string host;
    APIRET rc = dos_resolve_path(target.c_str(), host, true);
    if (rc == ERROR_INVALID_DRIVE) refuse("the target \"" + target + "\" is on a drive that is not mapped");
    // A path that does not exist yet is fine for a destination. Only the return code matters here;
    // the resolved host path is not used.
    if (rc != NO_ERROR && rc != ERROR_PATH_NOT_FOUND && rc != ERROR_FILE_NOT_FOUND)
        refuse("the target \"" + target + "\" cannot be used (error " + std::to_string(rc) + ")");
    if (!set_user_path(target.c_str()) || !set_install_path(target.c_str()))
        refuse("the target \"" + target + "\" is longer than 259 characters");
    set_folder_name(user_path);
}

// Called in place of the next page script; it prints the summary and ends the process instead of
// returning.
int finished(const char*) {
    std::printf("Installed %s %s in %s.\n", or_empty(installer_settings.application),
                or_empty(installer_settings.version), install_path);
    installer_exit(0);
}

}  // namespace

void run_unattended() {
    // The handlers go in first, so that messages from the steps below already reach standard
    // error.
    set_installer_message_handler(answer_on_stderr, nullptr);
    overwrite_prompt_override = newer_file_answer;
    select_packages_from_options();
    choose_target();
    if (!unattended_options.desktop) {
        installer_settings.desktop_folders = installer_settings.desktop_programs = nullptr;
        installer_settings.desktop_shadows = installer_settings.desktop_objects = nullptr;
    }
    if (!unattended_options.config) {
        installer_settings.config_lines = installer_settings.config_set_entries = nullptr;
        installer_settings.config_path_entries = nullptr;
    }
    // A child of HWND_OBJECT is never shown; this one exists only to receive the progress text. If
    // it cannot be created, the installation goes on without those lines.
    HWND text = WinCreateWindow(HWND_OBJECT, WC_STATIC, "", 0, 0, 0, 0, 0, HWND_OBJECT, HWND_TOP, 1, nullptr, nullptr);
    if (text) {
        text_proc = WinSubclassWindow(text, progress_text_proc);
        progress_text = text;
    }
    install_next_script_runner = finished;
    std::fprintf(stderr, "trellis-setup: installing %s %s in %s\n", or_empty(installer_settings.application),
                 or_empty(installer_settings.version), install_path);
    if (start_installation("") != 0) installer_exit(1);
    // Success leaves the process from finished, inside this loop, so a loop that returns means the
    // installation did not complete.
    tl_main();
    installer_exit(1);
}
