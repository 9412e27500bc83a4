// A folder on the host as the entries of one ACE archive: sorted, with the files' own
// times (clamped for reproducible builds), names the installer's drives can hold.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ace/writer.h"

struct ScanOptions {
    std::optional<std::int64_t> latest_time;        // SOURCE_DATE_EPOCH: later times become this
    std::vector<std::pair<dev_t, ino_t>> leave_out; // the installer being written, should it lie inside
};

struct ScannedFolder {
    std::vector<AceWriterEntry> entries;  // folders before their contents, names in byte order
    std::uint64_t files = 0;
    std::uint64_t bytes = 0;
    std::uint32_t newest = 0;             // DOS time of the newest entry, 0 for an empty folder
};

enum ScanResult { SCAN_OK = 0, SCAN_BAD_INPUT = 1, SCAN_IO_ERROR = 2 };

// Collects every file and folder below `root` (symbolic links followed). Problems are
// appended to `errors`, each naming the host path; the worst kind is returned.
int scan_folder(const std::string& root, const ScanOptions& options, ScannedFolder& out,
                std::vector<std::string>& errors);
