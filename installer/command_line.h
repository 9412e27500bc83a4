// trellis-setup's command line. Every option is one entry of the table in command_line.cpp
// with a handler; --help lists the table. Started without options, the program runs the
// installer it carries.
#pragma once

// What a handler returns to let the start-up go on (any other value is the exit code).
constexpr int SETUP_GO_ON = -1000;
// Exit code of a command line that cannot be used (an unknown option, a missing value).
constexpr int SETUP_USAGE_ERROR = 64;

struct SetupOption {
    const char* name;      // "--help"
    const char* value;     // the value's name in the help ("FILE"), or null for none
    const char* help;      // one line for --help
    // Runs the option once the whole command line has been checked; argv0 is the program's
    // own path. Returns SETUP_GO_ON or the exit code to end with.
    int (*handler)(const char* value, const char* argv0);
};

extern const SetupOption setup_options[];
extern const int setup_option_count;

// Checks the whole command line, then runs the options' handlers in the order given.
// SETUP_GO_ON when the installer is to start; otherwise the exit code (after saying on
// standard error what was wrong with the command line, or after the option's own work).
int run_command_line(int argc, char* argv[]);
