/*
 * Writes an extracted file under a temporary name and settles whether an existing file may be
 * replaced. The order is create, write through fd(), then commit, or discard to give up. The
 * temporary name is also kept in one global buffer for the signal handler, so only one PendingFile
 * can be in progress at a time.
 */
#include "tools/trellis-ace/output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The temporary file being written, for the signal handler; a fixed buffer because the
// handler may only call async-signal-safe functions.
char g_pending[4096];
volatile sig_atomic_t g_pending_set = 0;

// Restoring the default action and raising again lets the process end by the signal itself, so its
// parent sees the real cause.
void on_signal(int sig) {
    if (g_pending_set) unlink(g_pending);
    signal(sig, SIG_DFL);
    raise(sig);
}

// The mask can only be read by setting it, hence the second call. A mask of 022 gives 0644;
// without this the file would keep mkstemp's owner-only mode.
mode_t file_mode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

void install_interrupt_cleanup() {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) signal(sig, on_signal);
}

bool PendingFile::create(const std::string& dir, const std::string& name) {
    // Clears the flag before the buffer is overwritten, so the handler never unlinks a
    // half-written name.
    discard();
    // The same folder as the target keeps the later rename within one file system.
    std::string templ = dir + "/." + name + ".trellis-XXXXXX";
    // `>=` leaves room for the terminating NUL: at most 4095 characters fit.
    if (templ.size() >= sizeof g_pending) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(g_pending, templ.c_str(), templ.size() + 1);
    // mkstemp creates exclusively: a link planted under the name is never followed. The
    // signals wait until the handler knows the file, so none can leave it behind.
    sigset_t block, old;
    sigemptyset(&block);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&block, sig);
    sigprocmask(SIG_BLOCK, &block, &old);
    int fd = mkstemp(g_pending);
    g_pending_set = fd >= 0;
    // Saved because sigprocmask may change errno before the caller reads it.
    const int e = errno;
    sigprocmask(SIG_SETMASK, &old, nullptr);
    if (fd < 0) {
        errno = e;
        return false;
    }
    fd_ = fd;
    path_ = g_pending;
    fchmod(fd_, file_mode());
    return true;
}

bool PendingFile::commit(const std::string& target, int64_t unix_time) {
    struct timespec ts[2];
    ts[0].tv_sec = ts[1].tv_sec = static_cast<time_t>(unix_time);
    ts[0].tv_nsec = ts[1].tv_nsec = 0;
    futimens(fd_, ts);
    // Some file systems report a failed write only at close, so this is checked before the target
    // is replaced. fd_ becomes -1 first, or discard would close the descriptor twice.
    if (close(fd_) != 0) {
        int e = errno;
        fd_ = -1;
        discard();
        errno = e;
        return false;
    }
    fd_ = -1;
    if (rename(path_.c_str(), target.c_str()) != 0) {
        int e = errno;
        discard();
        errno = e;
        return false;
    }
    // Cleared only after the rename. A signal arriving in between unlinks a name that no longer
    // exists.
    g_pending_set = 0;
    path_.clear();
    return true;
}

// May be called repeatedly: after a commit or an earlier discard there is no descriptor and no
// path left, so the destructor does nothing more.
void PendingFile::discard() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (!path_.empty()) unlink(path_.c_str());
    path_.clear();
    g_pending_set = 0;
}

Answer OverwritePolicy::decide(const std::string& shown_name, Status& status) {
    if (mode_ == Overwrite::all) return Answer::yes;
    if (mode_ == Overwrite::never) {
        status.raise(EXIT_WARNING);
        return Answer::no;
    }
    if (!isatty(STDIN_FILENO)) {
        if (!told_no_terminal_)
            fprintf(stderr, "trellis-ace: existing files are kept (no terminal to ask; -o replaces them)\n");
        told_no_terminal_ = true;
        fprintf(stderr, "trellis-ace: %s: exists, kept\n", shown_name.c_str());
        status.raise(EXIT_WARNING);
        return Answer::no;
    }
    // Only the first character counts, and anything unknown, an empty line included, asks again.
    // "All" and "never" change mode_, so later calls return before reaching the question.
    for (;;) {
        fprintf(stderr, "trellis-ace: replace %s? [y]es, [n]o, [a]ll, n[e]ver, [q]uit: ", shown_name.c_str());
        fflush(stderr);
        char line[64];
        // End of input counts as quit; asking again would loop forever.
        if (!fgets(line, sizeof line, stdin)) {
            fprintf(stderr, "\n");
            status.raise(EXIT_USER_BREAK);
            return Answer::quit;
        }
        switch (line[0]) {
            case 'y': case 'Y': return Answer::yes;
            case 'n': case 'N':
                status.raise(EXIT_WARNING);
                return Answer::no;
            case 'a': case 'A':
                mode_ = Overwrite::all;
                return Answer::yes;
            case 'e': case 'E':
                mode_ = Overwrite::never;
                status.raise(EXIT_WARNING);
                return Answer::no;
            case 'q': case 'Q':
                status.raise(EXIT_USER_BREAK);
                return Answer::quit;
            default: break;
        }
    }
}
