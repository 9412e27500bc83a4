// Packs several archives at once, one per core, with one progress line for all of them.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "ace/writer.h"

struct ArchiveJob {
    std::vector<AceWriterEntry> entries;
    std::uint32_t creation_time = 0;
    std::uint64_t bytes_in = 0;
    std::vector<unsigned char> archive;  // the result
    int result = ACE_WRITE_OK;
    std::atomic<std::uint64_t> done{0};  // bytes consumed so far, for the progress line
};

// Writes every job's archive with method 1, solid. The progress line goes to standard error
// when `progress` is set and standard error is a terminal. Returns the first job that
// failed, or -1 when all succeeded.
int compress_archives(std::vector<ArchiveJob>& jobs, bool progress);
