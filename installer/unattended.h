// Installing without pages or questions: trellis-setup --unattended, for deployment tools and CI.
#pragma once
#include <string>

struct UnattendedOptions {
    bool requested = false;
    std::string target;            // empty: what the destination chooser would propose
    std::string packages = "all";  // "all" or package numbers separated by commas
    std::string overwrite = "none";
    bool desktop = true;
    bool config = true;
};
extern UnattendedOptions unattended_options;

// Runs the installation with the start-up values in place (header loaded, boot drive set)
// and ends the process: 0 when it finished, 1 when it failed (after rolling back), 64 when
// the options cannot be used. Messages and progress go to standard error, a summary to
// standard output.
[[noreturn]] void run_unattended();
