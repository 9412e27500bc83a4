// One archive opened for reading through the engine, for one command.
#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "tools/trellis-ace/tool.h"

class Session {
public:
    // Says why (naming the file) and raises `status` when the archive cannot be read.
    bool open(const std::string& path, Status& status);
    ~Session();
    const struct stat& file_status() const { return st_; }

private:
    FILE* f_ = nullptr;
    struct stat st_ {};
};

// The entry being handled, named in the engine's error texts (shown escaped).
void set_current_entry(const std::string& name);

// A directory entry carries no data; one that claims data is decoded like a file.
bool is_directory_entry();
// True when the current entry's data lies within the archive.
bool entry_data_fits();
// A walk that stopped early leaves a header's worth of bytes or more unread.
bool walk_ended_early(int64_t next_header);

enum class Outcome { ok, failed, write_failed, fatal };
// Decodes the current entry into fd (or nowhere when fd < 0) and checks its CRC. A
// write error leaves errno's text in *write_error.
Outcome decode_current(int fd, Progress* progress, uint64_t total, std::string* write_error);

int64_t unix_time_of_dos(uint32_t dos);
