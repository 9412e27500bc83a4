/*
 * Carries out one installation, from the request to start it to the hand-over to the next script.
 * start_installation claims the single run slot, stores the next script's name and starts
 * install_thread, which opens the log and then the journal, creates the destination and extracts
 * the selected packages. The outcome travels in InstallState to after_install, which either rolls
 * back or keeps a failed run's files and then exits, or completes a finished one. Rollback depends
 * on the log section and the journal, so both are started before anything is created.
 */
#include "install/install_run.h"

#include "ace/extract.h"
#include "install/config_sys.h"
#include "install/desktop_objects.h"
#include "install/install_journal.h"
#include "install/install_log.h"
#include "installer/install_state.h"
#include "installer/settings.h"
#include "script/script_host.h"
#include "toolkit/platform/dos/dos.h"
#include "toolkit/platform/pm/pm.h"
#include "toolkit/trellis.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

int (*install_next_script_runner)(const char* name) = run_script;
void (*install_run_step_hook)(const char* step) = nullptr;

namespace {

constexpr int kInstallThreadStack = 32768;

// Set before the install thread exists, so two clicks can never start two runs.
std::atomic<bool> in_progress{false};

const char* title() { return installer_settings.title ? installer_settings.title : ""; }

void step(const char* name) {
    if (install_run_step_hook) install_run_step_hook(name);
}

// A setting that is missing does not count as "no", so the user is then asked.
bool is_no(const char* setting) { return setting && strcasecmp(setting, "no") == 0; }
bool filled(const char* list) { return list && *list; }

bool is_directory(const char* path) {
    FILESTATUS3 fs{};
    return DosQueryPathInfo(path, FIL_STANDARD, &fs, sizeof fs) == NO_ERROR && (fs.attrFile & FILE_DIRECTORY);
}

// The format must take exactly one string argument.
void log_or_fail(const char* format, const char* value) {
    if (!install_log_write(format, value)) report_install_error("Could not write to the install log \"%s\".", install_log_path);
}

// install_path's ancestors from index 3 on, then install_path itself, which is always logged.
void create_install_path() {
    std::size_t n = std::strlen(install_path);
    // Index 3 skips the drive's own backslash. For C:\APPS\TOOL the loop stops at index 7 and
    // creates C:\APPS; TOOL itself is left to the code below. With a trailing backslash the loop
    // creates TOOL as well, and the destination is then logged a second time as written.
    for (std::size_t i = 3; i < n; ++i) {
        if (install_path[i] != '\\') continue;
        std::string prefix(install_path, i);
        // A folder that already exists fails here and is neither journalled nor logged, so a
        // rollback does not take it for the run's own.
        if (DosCreateDir(prefix.c_str(), nullptr) != NO_ERROR) continue;
        journal_made_directory(prefix.c_str());
        log_or_fail("<NewDir>,%s\r\n", prefix.c_str());
    }
    log_or_fail("<NewDir>,%s\r\n", install_path);
    // The log names the destination in any case, but the journal learns of it only when this run
    // created it.
    if (DosCreateDir(install_path, nullptr) == NO_ERROR) journal_made_directory(install_path);
    // Files must never land anywhere else; a drive root such as C:\ is a directory too.
    if (!is_directory(install_path)) report_install_error("Could not create directory \"%s\".", install_path);
}

void after_install_call(void*) { after_install(); }

void install_thread(void*) {
    InstallState = INSTALL_RUNNING;
    if (!install_log_open()) {
        report_install_error("Log file \"%s\" open failed! Installation aborted!", install_log_path);
        installer_exit(1);
    }
    // A false result does not stop the run.
    journal_open_run();
    const char* application = installer_settings.application ? installer_settings.application : "";
    const char* version = installer_settings.version ? installer_settings.version : "";
    // rollback_last_section expects the version on the line right after the bracketed name, so the
    // two are written together as one record.
    if (!install_log_write("[%s]\r\n<Version>,%s\r\n<Start>\r\n", application, version))
        report_install_error("Could not write to the install log \"%s\".", install_log_path);
    create_install_path();
    if (install_path[0] >= 'a' && install_path[0] <= 'z') install_path[0] = static_cast<char>(install_path[0] - 32);
    set_current_dir(install_path);

    // Package numbers start at 1, so a package_count of 4 gives packages 1 to 3. Package k has its
    // selection flag at k - 1 but its description at k.
    int last = installer_settings.package_count - 1;
    if (last > MAX_PACKAGES - 1) last = MAX_PACKAGES - 1;
    int selected = 0;
    for (int k = 1; k <= last; ++k)
        if (package_selected[k - 1] == 1) ++selected;
    // An empty selection is not a failure: unless something else failed, the run still ends as
    // finished.
    if (selected == 0) {
        show_message("No packages selected for installation!");
    } else {
        int i = 0;
        for (int k = 1; k <= last; ++k) {
            if (package_selected[k - 1] != 1) continue;
            ++i;
            locate_archive(k);
            if (progress_text) {
                char text[1024];
                const char* description = installer_settings.package_descriptions[k];
                std::snprintf(text, sizeof text, "Copying Files for %s (%d/%d).", description ? description : "", i, selected);
                tl_window_set_text(progress_text, text);
            }
            step("package");
            extract_package(k);
            update_progress();
        }
        create_uninstall_objects();
    }
    if (error_reported) installer_message_box(title(), INSTALLER_MB_ERROR, final_error_message);
    // A failure set during the run must survive this line, or after_install would discard the kept
    // files instead of offering the rollback.
    if (InstallState.load() != INSTALL_FAILED) InstallState = INSTALL_FINISHED;
    step("after_install");

    // The page a script named may be gone by now; the run must still end where someone sees it.
    HWND page = page_window.load();
    // The hidden window stands in for a page that is gone; with neither window left, the step runs
    // directly on this thread.
    HWND target = page && WinIsWindow(0, page) ? page : hidden_window;
    if (target && WinIsWindow(0, target))
        tl_window_call(target, after_install_call, nullptr);
    else
        after_install();
}

}  // namespace

int start_installation(const char* next) {
    if (!next) next = "";
    // The length must stay below the buffer size to leave room for the terminating zero.
    if (std::strlen(next) >= sizeof next_script) {
        show_message("The script name \"%.60s...\" is longer than %d characters; the installation was not started.", next,
                     static_cast<int>(sizeof next_script - 1));
        return 1;
    }
    bool idle = false;
    if (!in_progress.compare_exchange_strong(idle, true)) {
        show_message("An installation is already in progress.");
        return 2;
    }
    // Copied only once the slot is claimed, so a refused second call cannot change the name the
    // current run will use.
    std::strcpy(next_script, next);
    // Errors shown before this run (a script that failed to load) are not this run's.
    error_reported = false;
    if (tl_thread_new(install_thread, nullptr, kInstallThreadStack) < 0) {
        // Without this the slot would stay taken and later starts would be refused.
        in_progress = false;
        show_message("The installation could not be started.");
        return 3;
    }
    return 0;
}

bool installation_in_progress() { return in_progress.load(); }

void after_install() {
    // Any state other than finished is handled as a failure.
    if (InstallState.load() != INSTALL_FINISHED) {
        if (installer_message_box(title(), INSTALLER_MB_QUESTION, "Do you wish to delete the files that were already copied?") ==
            INSTALLER_ANSWER_YES) {
            // The end mark goes in before the log is closed and read back, because the rollback
            // stops deleting there.
            install_log_write("<Removed>\r\n<End>\r\n");
            install_log_close();
            rollback_last_section();
            files_done = 0;
            update_progress();
        } else {
            journal_leave();
        }
        installer_exit(1);
    }
    // From here on the replaced files can no longer be put back.
    journal_discard();
    if (filled(installer_settings.desktop_folders) || filled(installer_settings.desktop_programs) ||
        filled(installer_settings.desktop_shadows) || filled(installer_settings.desktop_objects)) {
        // A "no" drops the question, not the work: the objects are then made without asking.
        if (is_no(installer_settings.ask_desktop) ||
            installer_message_box(title(), INSTALLER_MB_QUESTION, "Do you wish to make icons on your desktop?") ==
                INSTALLER_ANSWER_YES)
            create_desktop_objects();
    }
    if (filled(installer_settings.config_set_entries) || filled(installer_settings.config_path_entries) ||
        filled(installer_settings.config_lines)) {
        if (is_no(installer_settings.ask_config) ||
            installer_message_box(title(), INSTALLER_MB_QUESTION, "Do you wish to add the required entries to your system?") ==
                INSTALLER_ANSWER_YES)
            edit_config_sys();
    }
    // The run is over; the next script may start another one.
    in_progress = false;
    if (install_next_script_runner) install_next_script_runner(next_script);
}

void rollback_last_section() {
    const char* application = installer_settings.application ? installer_settings.application : "";
    const char* version = installer_settings.version ? installer_settings.version : "";
    long remembered = 0;
    {
        InstallLogReader log(install_log_path);
        if (!log.is_open()) return;
        std::string line;
        long number = 0;
        while (log.next(line)) {
            ++number;
            if (line[0] != '[' || line.find(application) == std::string::npos) continue;
            std::string following;
            if (!log.next(following)) break;
            ++number;
            if (following.find("<Version>") != std::string::npos && following.find(version) != std::string::npos)
                remembered = number;
        }
    }
    if (remembered) {
        InstallLogReader log(install_log_path);
        std::string line;
        for (long n = 0; n < remembered && log.next(line); ++n) {
        }
        while (log.next(line)) {
            std::size_t comma = line.find(',');
            if (line.find("<FileInst>") != std::string::npos && comma != std::string::npos) {
                // Only the first comma separates, so a path that contains commas stays whole.
                std::string path = line.substr(comma + 1);
                strip_line_end(path);
                DosDelete(path.c_str());
                // Counts down per record, whether or not the file could be deleted.
                --files_done;
                update_progress();
            }
            if (line.find("<End>") != std::string::npos) break;
        }
    }
    // What the run replaced comes back, and the directories it made go where empty.
    journal_restore();
}
