// Shared pieces of the trellis-ace command.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct ToolOptions {
    bool quiet = false;
    int method = 1;
    bool solid = true;
    std::string dest = ".";
};

enum { EXIT_ALL_OK = 0, EXIT_ENTRY_FAILED = 1, EXIT_USAGE = 2 };

int list_archive(const std::string& archive, const ToolOptions& o);
int test_archive(const std::string& archive, const ToolOptions& o);
int extract_archive(const std::string& archive, const ToolOptions& o);
int create_archive(const std::string& archive, const std::vector<std::string>& paths, const ToolOptions& o);

// Splits an archive name into host path components. False when the name is absolute,
// carries a drive letter or climbs with "..": such entries are refused.
bool safe_entry_components(const std::string& name, std::vector<std::string>& parts);
// The archive name ("dir\\file") for a host path given on the command line.
std::string archive_name_for(const std::string& host_path);

// A one-line progress display on a terminal, shown only once a run takes a while.
class Progress {
public:
    explicit Progress(bool enabled);
    ~Progress();
    void update(uint64_t done, uint64_t total, const std::string& what);
    void clear();

private:
    bool enabled_;
    bool shown_ = false;
    int64_t start_ms_;
    int64_t last_ms_ = 0;
};
