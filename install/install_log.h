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
// Appends one record formatted like printf; nothing when the log is not open. Each record
// goes to the file at once, so a crash loses none of the records written before it.
void install_log_write(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Appends text as it stands.
void install_log_append(const std::string& text);
// Makes the records written so far durable on the disk.
void install_log_sync();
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
