// The extraction core: one walk over the selected archive that turns its entries into output.
// What a destination is, how a file is written and who answers the newer-file question are
// the caller's, through callbacks: the installer writes to its drives with an install log and a
// dialog; a command-line extractor writes host files through temporaries and asks at the
// terminal. The core keeps the order of the steps, the newer-file rule, decoding of skipped
// solid entries, the CRC check and the engine's error codes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <ctime>

#include "ace/reader.h"

// Answers to the newer-file question.
enum AceAnswer : int { ACE_ANSWER_YES = 0, ACE_ANSWER_ALL = 1, ACE_ANSWER_NO = 2, ACE_ANSWER_CANCEL = 3 };

// What a destination path holds before the entry is written.
enum AceExisting : int { ACE_EXISTING_NONE = 0, ACE_EXISTING_FILE = 1, ACE_EXISTING_DIRECTORY = 2 };

// Entry paths after substitution: at most 511 characters.
constexpr std::size_t ACE_PATH_BUFFER = 512;

// Null members are left out: without `prepare` every wanted entry is accepted, without
// `inspect` nothing is taken to exist (no question, no `replace`), without `ask_newer` a
// newer file is replaced, without `make_directory` a directory entry does nothing.
struct AceExtractCallbacks {
    void* data;
    // Before each file entry; 0 ends the walk (the installer's run has failed).
    int (*proceed)(void* data);
    // Each file entry, counted before anything else is done with it.
    void (*entry_seen)(void* data);
    // The entry's path into `path` (ACE_PATH_BUFFER bytes). 0 skips the entry without a word
    // (a path that cannot be built cannot be the one asked for either).
    int (*entry_path)(void* data, const AceHeader* entry, char* path);
    // A wanted entry's path before anything is written for it: refuse it (0, after saying
    // why) or make room for it (parent folders).
    int (*prepare)(void* data, const char* path, const AceHeader* entry);
    // What lies at the path now; for an existing one, its last-write DOS date and time
    // (date in the high 16 bits) in *dos_time.
    AceExisting (*inspect)(void* data, const char* path, uint32_t* dos_time);
    // The newer-file question for the path.
    AceAnswer (*ask_newer)(void* data, const char* path);
    // A directory entry; `existing` is what lay at the path.
    void (*make_directory)(void* data, const char* path, const AceHeader* entry, AceExisting existing);
    // Clears the way for a new file where something exists; 0 skips the entry.
    int (*replace)(void* data, const char* path, AceExisting existing);
    // The output for a file entry; null skips it.
    void* (*open)(void* data, const char* path, const AceHeader* entry);
    // Takes n decoded bytes; 0 when fewer could be written.
    int (*write)(void* data, void* out, const unsigned char* bytes, std::size_t n);
    // Ends the output. `whole` is false when its bytes are not the entry's (write error, CRC
    // mismatch, interruption): the output must not stay.
    void (*close)(void* data, void* out, const AceHeader* entry, int whole);
    // The entry's bytes fail their CRC; without it "CRC error reading archive!" is reported.
    void (*crc_error)(void* data);
};

// Set by the first All answer; from then on no newer-file question is asked for the rest of
// the program (every later walk included).
extern bool newer_files_all;

// Walks the archive selected with ace_select_archive: engine start, main header, every entry
// (only the one whose path equals `only` without regard to case, when it is given), engine
// end. A SIGINT during the walk ends it with "\nUser break\n" and extract_error 255. Returns
// extract_error.
int ace_extract_run(const AceExtractCallbacks* callbacks, const char* only);

// Asks a running walk to stop as if interrupted; safe in a signal handler.
void ace_extract_interrupt();

// True when the existing file's stamp is later than the entry's, both read as local
// calendar times, or when either cannot be converted: then the question is asked.
bool ace_existing_is_newer(uint32_t existing_dos_time, uint32_t entry_dos_time);

// A DOS date and time (date in the high 16 bits) as a local calendar time; false when the
// system cannot convert it.
bool ace_dos_to_local(uint32_t dos_time, std::time_t* out);
