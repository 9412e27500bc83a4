// How `x` writes a file: beside its place under a temporary name, renamed into place once
// its CRC is right; and the question before an existing file is replaced.
#pragma once
#include <string>

#include "tools/trellis-ace/tool.h"

// Removes the temporary file of an interrupted extraction before the signal ends the
// process (SIGINT, SIGTERM, SIGHUP); the file under its real name is never touched.
void install_interrupt_cleanup();

class PendingFile {
public:
    // Creates the temporary file in `dir` for the file `name`. False (errno set) on failure.
    bool create(const std::string& dir, const std::string& name);
    int fd() const { return fd_; }
    // Sets the times, then renames the file over `target`. False (errno set) on failure;
    // the temporary file is gone either way.
    bool commit(const std::string& target, int64_t unix_time);
    // Deletes the temporary file.
    void discard();
    ~PendingFile() { discard(); }

private:
    int fd_ = -1;
    std::string path_;
};

enum class Answer { yes, no, quit };

// Decides whether an existing file is replaced: the option, or a question on the
// terminal whose "all" and "never" answers stand for the rest of the run.
class OverwritePolicy {
public:
    explicit OverwritePolicy(Overwrite initial) : mode_(initial) {}
    Answer decide(const std::string& shown_name, Status& status);

private:
    Overwrite mode_;
    bool told_no_terminal_ = false;
};
