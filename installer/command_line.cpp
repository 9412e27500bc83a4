/*
 * Checks the program's arguments against one table of options and runs the matching handlers.
 * Checking and running are separate passes, so an unknown option or a missing value anywhere on
 * the line ends the program before a handler has had any effect. A handler either does a job and
 * returns an exit code, or stores a choice in unattended_options and returns SETUP_GO_ON. The help
 * is built from the same table, so a new entry there is both accepted and listed.
 */
#include "installer/command_line.h"

#include "installer/payload_report.h"
#include "installer/unattended.h"
#include "toolkit/platform/dos/dos.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Declared ahead because the table needs their addresses, while show_help in turn reads the table.
int show_help(const char*, const char*);
int unattended(const char*, const char*);
int target(const char* value, const char*);
int packages(const char* value, const char*);
int overwrite(const char* value, const char*);
int no_desktop(const char*, const char*);
int no_config(const char*, const char*);

}  // namespace

// One entry per option, in the order --help lists them.
const SetupOption setup_options[] = {
    {"--help", nullptr, "show this help and end", show_help},
    {"--info", nullptr, "print the settings, the packages and their records, and end",
     [](const char*, const char* argv0) { return payload_print_info(argv0); }},
    {"--list", nullptr, "print the files of every package, and end",
     [](const char*, const char* argv0) { return payload_print_list(argv0); }},
    {"--check", nullptr, "decode every archive against its CRCs; end with 0 when all are whole, else 1",
     [](const char*, const char* argv0) { return payload_check(argv0); }},
    {"--unattended", nullptr, "install without pages or questions; messages and progress go to standard error", unattended},
    {"--target", "PATH", "with --unattended: install into PATH (default: where it was installed before, else the default directory)", target},
    {"--packages", "LIST", "with --unattended: \"all\" (the default) or package numbers such as 1,3", packages},
    {"--overwrite", "MODE", "with --unattended: newer files already there: none (kept, the default), all (replaced) or ask (on the terminal)", overwrite},
    {"--no-desktop", nullptr, "with --unattended: make no desktop objects", no_desktop},
    {"--no-config", nullptr, "with --unattended: add nothing to CONFIG.SYS", no_config},
};
// Computed from the table, so adding an entry needs no change here.
const int setup_option_count = static_cast<int>(sizeof setup_options / sizeof setup_options[0]);

namespace {

// Returns 0 and not SETUP_GO_ON, so the program ends after the help, and options after it are not
// run.
int show_help(const char*, const char*) {
    std::printf("Usage: trellis-setup [OPTION]...\n"
                "Runs the installer whose payload is appended to this program: its pages, then the\n"
                "installation of the packages chosen.\n\nOptions:\n");
    std::size_t width = 0;
    for (int i = 0; i < setup_option_count; ++i) {
        const SetupOption& o = setup_options[i];
        // The extra 1 is the blank between name and value: "--overwrite MODE" takes 11 + 1 + 4 =
        // 16 columns, the widest entry, and every help text starts in the same column.
        width = std::max(width, std::strlen(o.name) + (o.value ? std::strlen(o.value) + 1 : 0));
    }
    for (int i = 0; i < setup_option_count; ++i) {
        const SetupOption& o = setup_options[i];
        std::string left = o.name;
        if (o.value) left += std::string(" ") + o.value;
        std::printf("  %-*s  %s\n", static_cast<int>(width), left.c_str(), o.help);
    }
    std::printf("\nExit codes: 0 done or cancelled, 1 own file unreadable or installation failed,\n"
                "2 payload or script missing, 3 header incomplete or unusable, 255 script error,\n"
                "%d command line not usable.\n",
                SETUP_USAGE_ERROR);
    return 0;
}

int unattended(const char*, const char*) {
    unattended_options.requested = true;
    // Nothing is shown: no window may wait for a person.
    dos_set_env("TRELLIS_DISPLAY", "headless");
    return SETUP_GO_ON;
}

int target(const char* value, const char*) {
    unattended_options.target = value;
    return SETUP_GO_ON;
}

int packages(const char* value, const char*) {
    unattended_options.packages = value;
    return SETUP_GO_ON;
}

int overwrite(const char* value, const char*) {
    // Copied into a string so that the comparisons below test the text and not the pointers.
    const std::string v = value;
    if (v != "none" && v != "all" && v != "ask") {
        std::fprintf(stderr, "trellis-setup: --overwrite takes none, all or ask, not \"%s\"\n", value);
        return SETUP_USAGE_ERROR;
    }
    unattended_options.overwrite = v;
    return SETUP_GO_ON;
}

int no_desktop(const char*, const char*) {
    unattended_options.desktop = false;
    return SETUP_GO_ON;
}

int no_config(const char*, const char*) {
    unattended_options.config = false;
    return SETUP_GO_ON;
}

// Only the full name matches, with case respected; abbreviations are not accepted.
const SetupOption* find_option(const std::string& name) {
    for (int i = 0; i < setup_option_count; ++i)
        if (name == setup_options[i].name) return &setup_options[i];
    return nullptr;
}

// Returns the exit code so that a caller can report and leave in one statement.
int usage_error(const std::string& why) {
    std::fprintf(stderr, "trellis-setup: %s (trellis-setup --help lists the options)\n", why.c_str());
    return SETUP_USAGE_ERROR;
}

// One option as found by the first pass. The value is kept as an own string, so the pointer given
// to the handler stays valid while the handler runs.
struct Given {
    const SetupOption* option;
    std::string value;
};

}  // namespace

int run_command_line(int argc, char* argv[]) {
    std::vector<Given> given;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // A lone "-" is refused here too; "--" gets past this test and fails as an unknown option.
        if (arg.size() < 2 || arg[0] != '-') return usage_error("unexpected argument \"" + arg + "\"");
        // Only the first "=" separates name and value, so --target=C:\A=B gives the value C:\A=B.
        // Without one, eq is npos and the whole argument is the name.
        std::size_t eq = arg.find('=');
        std::string name = arg.substr(0, eq);
        const SetupOption* option = find_option(name);
        if (!option) return usage_error("unknown option \"" + name + "\"");
        Given g{option, {}};
        if (option->value) {
            if (eq != std::string::npos) {
                g.value = arg.substr(eq + 1);
            } else if (i + 1 < argc) {
                // The next argument is taken whatever it looks like: --target --help makes
                // "--help" the target. The increment keeps the loop from reading it again as an
                // option.
                g.value = argv[++i];
            } else {
                return usage_error("option " + name + " needs a value (" + option->value + ")");
            }
        } else if (eq != std::string::npos) {
            return usage_error("option " + name + " takes no value");
        }
        given.push_back(std::move(g));
    }
    const char* argv0 = argc > 0 ? argv[0] : "";
    // Handlers run in the order given, so when --target appears twice the later value replaces the
    // earlier one. The first result other than SETUP_GO_ON ends the run.
    for (const Given& g : given) {
        int code = g.option->handler(g.option->value ? g.value.c_str() : nullptr, argv0);
        if (code != SETUP_GO_ON) {
            std::fflush(stdout);
            return code;
        }
    }
    return SETUP_GO_ON;
}
