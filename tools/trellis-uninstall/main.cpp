// trellis-uninstall "APPLICATION" VERSION: removes what the newest recorded installation of
// that application and version put on the system, after showing what that is and asking.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "install/uninstall.h"
#include "installer/settings.h"
#include "toolkit/platform/platform.h"
#include "toolkit/trellis.h"

namespace {

// Goes to standard output for --help, and to standard error behind a message when the arguments
// are wrong.
const char kUsage[] =
    "usage: trellis-uninstall \"APPLICATION\" VERSION [--yes] [--dry-run]\n"
    "\n"
    "Removes the newest installation of APPLICATION VERSION that the install log records:\n"
    "the files it installed, the folders it created once they are empty (deepest first), its\n"
    "CONFIG.SYS changes (added lines taken out, replaced lines put back, with CONFIG.NST kept\n"
    "as the backup), its desktop objects and the application's entry in Remove Programs.\n"
    "Files and objects that another recorded installation also lists are kept. What cannot be\n"
    "removed is listed at the end. The removal is recorded in the log, so a second one finds\n"
    "nothing to do.\n"
    "\n"
    "options:\n"
    "  --yes       remove without asking; messages go to standard error\n"
    "  --dry-run   print what would be removed and change nothing\n"
    "  --help      this text\n"
    "\n"
    "exit status: 0 removed, 1 removed but something was left (listed), 2 nothing recorded to\n"
    "remove, 3 usage error, 4 cancelled\n";

// These values are the exit statuses promised in kUsage, so a change here needs the same change
// there. --help and a completed --dry-run also end with 0.
enum { EXIT_REMOVED = 0, EXIT_LEFT_SOME = 1, EXIT_NOTHING = 2, EXIT_USAGE = 3, EXIT_CANCELLED = 4 };

// Set once in main, before the first call of finish, and true only when neither --yes nor
// --dry-run was given.
bool g_windows = false;

// With windows the toolkit ends the program, so that what it holds is given back.
int finish(int code) {
    // Once tl_init may have run, main has to leave through here. The plain returns in main are the
    // help and usage ones, which come before tl_init, and the dry run, which never opens windows.
    if (g_windows) tl_exit(code);
    return code;
}

// Each line gets its own newline, the last one included, and an empty list gives an empty string.
std::string join(const std::vector<std::string>& lines) {
    std::string t;
    for (const auto& l : lines) t += l + "\n";
    return t;
}

// Only a count of exactly 1 takes the singular: 1 file, 0 folders and 2 objects with a changed
// CONFIG.SYS give "1 file, 0 folders, 2 desktop objects removed; CONFIG.SYS restored."
std::string summary(const UninstallResult& r) {
    std::string s = std::to_string(r.files_removed) + (r.files_removed == 1 ? " file, " : " files, ") +
                    std::to_string(r.directories_removed) + (r.directories_removed == 1 ? " folder, " : " folders, ") +
                    std::to_string(r.objects_removed) + (r.objects_removed == 1 ? " desktop object" : " desktop objects") +
                    " removed" + (r.config_changed ? "; CONFIG.SYS restored" : "") + ".";
    return s;
}

// Passed by address to the signal handlers while it lives on ask's stack, so ask must not return
// before the window is gone.
struct Question {
    TL_DIALOG* dialog;
};

// The 1 comes back from tl_dialog_wait in ask, which compares against the same value.
int answer_remove(HWND, void* data) {
    tl_dialog_dismiss(static_cast<Question*>(data)->dialog, reinterpret_cast<void*>(1));
    return 1;
}

// Serves both the Cancel button and the closing of the window. Its 2 only has to differ from the 1
// that means remove.
int answer_cancel(HWND, void* data) {
    tl_dialog_dismiss(static_cast<Question*>(data)->dialog, reinterpret_cast<void*>(2));
    return 1;
}

// The window that shows the plan; true when the user chose to remove.
bool ask(const std::string& application, const std::string& version, const std::vector<std::string>& plan) {
    Question q{tl_dialog_new(nullptr)};
    const std::string title = "Remove " + application + " " + version;
    HWND window = tl_window_new(HWND_DESKTOP, title.c_str(),
                                TL_FCF_TITLEBAR | TL_FCF_SYSMENU | TL_FCF_SIZEBORDER | TL_FCF_SHELLPOSITION | TL_FCF_TASKLIST);
    HWND box = tl_box_new(BOXVERT, 6);
    tl_box_pack_start(window, box, 0, 0, 1, 1, 0);
    HWND text = tl_text_new(("These are removed from your system:"), 0);
    tl_box_pack_start(box, text, 300, 24, 1, 0, 2);
    HWND list = tl_mle_new(100);
    tl_box_pack_start(box, list, 300, 200, 1, 1, 2);
    tl_mle_set_editable(list, 0);
    tl_mle_set_word_wrap(list, 1);
    HWND buttons = tl_box_new(BOXHORZ, 0);
    tl_box_pack_start(box, buttons, 0, 0, 1, 0, 0);
    HWND remove = tl_button_new("Remove", 1001);
    HWND cancel = tl_button_new("Cancel", 1002);
    // The empty text takes the row's spare width, so the two buttons keep their size when the
    // window is widened.
    tl_box_pack_start(buttons, tl_text_new("", 0), 10, 30, 1, 0, 0);
    tl_box_pack_start(buttons, remove, 90, 30, 0, 0, 2);
    tl_box_pack_start(buttons, cancel, 90, 30, 0, 0, 2);
    tl_signal_connect(remove, "clicked", TL_SIGNAL_FUNC(answer_remove), &q);
    tl_signal_connect(cancel, "clicked", TL_SIGNAL_FUNC(answer_cancel), &q);
    // Closing the window is the same as Cancel.
    tl_signal_connect(window, "delete_event", TL_SIGNAL_FUNC(answer_cancel), &q);
    // The default button is the one that changes nothing, so a stray Enter does not start the
    // removal.
    tl_window_default(window, cancel);
    tl_window_set_size(window, 560, 380);
    tl_window_show(window);
    // Filled once laid out, so the text wraps to the list's real width and shows from its top.
    tl_mle_import(list, join(plan).c_str(), 0);
    tl_mle_set_cursor(list, 0);
    // Waits here until one of the handlers dismisses the dialog; the window is destroyed only
    // afterwards. Any answer but 1 counts as a refusal.
    void* answer = tl_dialog_wait(q.dialog);
    tl_window_destroy(window);
    return answer == reinterpret_cast<void*>(1);
}

}  // namespace

int main(int argc, char** argv) {
    bool yes = false, dry_run = false;
    std::vector<std::string> operands;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return EXIT_REMOVED;
        }
        // A lone "-" is taken as an operand, but anything longer that starts with a dash and is
        // not a known option is an error, "--" included. An application name or version therefore
        // cannot begin with a dash.
        if (a == "--yes" || a == "-y")
            yes = true;
        else if (a == "--dry-run" || a == "-n")
            dry_run = true;
        else if (a.size() > 1 && a[0] == '-' && a != "-")
            return std::fprintf(stderr, "trellis-uninstall: unknown option %s\n%s", a.c_str(), kUsage), EXIT_USAGE;
        else
            operands.push_back(a);
    }
    // A name with spaces has to be quoted: My App 1.0 without quotes arrives as three operands and
    // is refused.
    if (operands.size() != 2) {
        std::fprintf(stderr, "trellis-uninstall: give the application and its version\n%s", kUsage);
        return EXIT_USAGE;
    }
    const std::string application = operands[0], version = operands[1];
    const bool windows = !yes && !dry_run;
    g_windows = windows;
    if (windows) tl_init(1, argc, argv);
    setup_boot_drive_paths();

    std::vector<LogSection> sections = read_log_sections(install_log_path);
    UninstallPlan plan = plan_uninstall(sections, application, version);
    // A negative section means no recorded installation matched. This is tested before the dry
    // run, so --dry-run also ends with 2 here.
    if (plan.section < 0) {
        std::string text = "No installation of \"" + application + "\" " + version + " is recorded in " +
                           install_log_path + " (or it was removed already). Nothing was changed.";
        if (windows)
            tl_messagebox("Remove Programs", 48, "%s", text.c_str());
        else
            std::fprintf(stderr, "trellis-uninstall: %s\n", text.c_str());
        return finish(EXIT_NOTHING);
    }
    const std::vector<std::string> described = describe_plan(plan);
    // Returns ahead of run_uninstall, so --dry-run wins when --yes is given as well.
    if (dry_run) {
        std::printf("Removing \"%s\" %s would:\n", application.c_str(), version.c_str());
        for (const auto& l : described) std::printf("  %s\n", l.c_str());
        return EXIT_REMOVED;
    }
    // With --yes, windows is false and ask is never called. A refusal leaves before run_uninstall.
    if (windows && !ask(application, version, described)) return finish(EXIT_CANCELLED);

    UninstallResult r = run_uninstall(plan, application, version);
    std::string report = summary(r);
    // The summary has no newline of its own, hence two here for a blank line; join already ends
    // the list with one, so the notes need only one more.
    if (!r.not_removed.empty()) report += "\n\nThese could not be removed:\n" + join(r.not_removed);
    if (!r.notes.empty()) report += "\nNotes:\n" + join(r.notes);
    if (windows) {
        tl_messagebox("Remove Programs", r.not_removed.empty() ? 48 : 64, "%s", report.c_str());
    } else {
        // Without windows the summary goes to standard output and each leftover or note to
        // standard error on its own prefixed line, so a script can separate them.
        std::printf("%s\n", summary(r).c_str());
        for (const auto& n : r.not_removed) std::fprintf(stderr, "trellis-uninstall: not removed: %s\n", n.c_str());
        for (const auto& n : r.notes) std::fprintf(stderr, "trellis-uninstall: note: %s\n", n.c_str());
    }
    // Notes alone do not change the status; only an entry in not_removed turns 0 into 1.
    return finish(r.not_removed.empty() ? EXIT_REMOVED : EXIT_LEFT_SOME);
}
