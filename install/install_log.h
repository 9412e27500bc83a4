// The install log: one section per installation run listing what the run created or
// changed, read back by the rollback, by the destination chooser and by the uninstaller.
// Every record ends with CR LF.
#pragma once
#include <cstdio>
#include <string>

// Opens install_log_path for appending (its folder is not created); false on failure.
// Every run opens it anew; it then stays open for the rest of the program.
bool install_log_open();
bool install_log_is_open();
// Appends one record formatted like printf. Each record goes to the file at once, so a crash
// loses none of the records written before it. False when the log is open but the record
// could not be written whole (a full disk, an I/O error): the log is then cut back to its
// length before the record, and the change the record describes must not be made. When the
// log is not open nothing is written and the result is true: there is nothing to record.
bool install_log_write(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Appends text as it stands; the result as for install_log_write.
bool install_log_append(const std::string& text);
// Makes the records written so far durable on the disk (not only handed to the system);
// false when that failed.
bool install_log_sync();
// The log's length in bytes, -1 when it is not open; and cutting it back to such a length
// (made durable), for a change that was recorded but then could not be made.
long install_log_length();
bool install_log_cut_back(long length);
void install_log_close();

// Reads the log line by line the way its readers always have: at most 8195 characters a
// line, the line end kept, a longer line read as several.
class InstallLogReader {
public:
    explicit InstallLogReader(const char* os2_path);
    ~InstallLogReader();
    InstallLogReader(const InstallLogReader&) = delete;
    InstallLogReader& operator=(const InstallLogReader&) = delete;
    bool is_open() const { return file_ != nullptr; }
    bool next(std::string& line);
private:
    std::FILE* file_ = nullptr;
};
constexpr std::size_t INSTALL_LOG_LINE_MAX = 8195;

// Removes a trailing CR or LF, twice, as the readers do with paths.
void strip_line_end(std::string& line);

// Sets user_path to the first directory of the newest section of this application, if any.
void find_previous_install_dir();
