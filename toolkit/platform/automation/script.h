// The driver's step language: one step a line, "#" starts a comment. See docs/automation.md.
#pragma once
#include <string>

#include "toolkit/platform/automation/automation.h"

namespace automation {

enum class StepKind {
    none,  // blank or comment
    wait_window,
    wait_text,
    wait_gone,
    wait_idle,
    expect,
    click,
    double_click,
    right_click,
    type,
    key,
    screenshot,
    tree,
    sleep,
    close,
    log,
    exit,
};

struct Step {
    StepKind kind = StepKind::none;
    Query query;
    bool has_query = false;
    std::string arg;  // text, key, file name or message
    POINTL point{0, 0};
    bool has_point = false;
    ULONG timeout_ms = 10000;
    int exit_code = 0;
    std::string source;  // the line, trimmed
};

// False with a reason for a line that is not a step.
bool parse_step(const std::string& line, Step* out, std::string* error);
// A file name of a step: absolute as given, else relative to the script's folder.
std::string resolve_beside(const std::string& script_dir, const std::string& name);

}  // namespace automation
