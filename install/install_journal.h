// The run's journal beside the install log: the previous content of every file the run
// replaces, moved aside on its own drive, and the directories the run created. A Finished run
// discards the kept content; a rollback puts it back and removes the directories again.
#pragma once
#include <string>
#include <vector>

// The journal's file: the install log's path with the extension ".JNL".
std::string journal_path();

// Starts the run's section (the install log is open by now). False when the journal cannot
// be written; replaced files are then deleted as they always were.
bool journal_open_run();
bool journal_is_open();

enum JournalKeep {
    JOURNAL_KEPT,      // moved aside and recorded
    JOURNAL_NOT_KEPT,  // nothing done: a directory with something in it, or the run's own file
    JOURNAL_FAILED,    // it could not be moved (or recorded); it is where it was
};
// Moves what lies at the OS/2 path (a file, or an empty directory) aside, recording it
// first, so that at every moment it is at its place or whole where the journal says.
// When kept, *vacated_host (if given) is the host path it left: free for the new file.
JournalKeep journal_keep(const char* full_path, bool is_directory, std::string* vacated_host = nullptr);
// True when the path is one the run moved content to (nothing may be written there).
bool journal_holds(const char* full_path);
// A directory the run created.
void journal_made_directory(const char* full_path);
// A file the run created: replacing it later in the run keeps nothing (the log names it, and
// the rollback deletes it).
void journal_made_file(const char* full_path);

// A Finished run: the kept content goes, the section is closed.
void journal_discard();
// The rollback, after the run's files were deleted: kept content back in place (with its
// times and attributes), then the run's directories removed where empty, deepest first.
void journal_restore();
// Ends the run's section without touching what it keeps (the user kept a failed run's files).
void journal_leave();

// One kept item or created directory, as read back from a journal file.
struct JournalRecord {
    enum Kind { KEPT, MADE_DIRECTORY, CLOSED } kind;
    std::string path;  // the original path, or the directory
    std::string kept;  // where the content is, for KEPT
};
// The records of the journal file's last section.
std::vector<JournalRecord> journal_read_last_section();
