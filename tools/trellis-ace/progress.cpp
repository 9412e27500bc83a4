/*
 * Draws a percentage and a name over the same terminal line, and blanks that line before other
 * output or at destruction.
 */
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "ace/entry_name.h"
#include "tools/trellis-ace/tool.h"

namespace {
int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

Progress::Progress(bool enabled) : enabled_(enabled && isatty(STDERR_FILENO)), start_ms_(now_ms()) {}

Progress::~Progress() { clear(); }

void Progress::update(uint64_t done, uint64_t total, const std::string& what) {
    if (!enabled_) return;
    int64_t t = now_ms();
    // Silent for the first 700 ms, then at most one redraw per 100 ms.
    if (t - start_ms_ < 700 || t - last_ms_ < 100) return;
    last_ms_ = t;
    int pct = total ? static_cast<int>(done * 100 / total) : 0;
    const std::string shown = ace_printable_name(what);
    // "..." plus the last 47 characters fills the 50 columns exactly.
    std::string name = shown.size() > 50 ? "..." + shown.substr(shown.size() - 47) : shown;
    fprintf(stderr, "\r%3d%% %-50s", pct, name.c_str());
    fflush(stderr);
    shown_ = true;
}

void Progress::clear() {
    if (!shown_) return;
    // The line is 3 + 1 + 1 + 50 = 55 columns wide, so 56 blanks cover it.
    fprintf(stderr, "\r%56s\r", "");
    fflush(stderr);
    shown_ = false;
}
