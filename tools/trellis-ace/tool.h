// Shared pieces of the trellis-ace command.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum class Overwrite { ask, all, never };

struct ToolOptions {
    bool quiet = false;
    int method = 1;
    bool solid = true;
    bool freshen = false;             // a -f: replace only entries the archive has, with newer files
    Overwrite overwrite = Overwrite::ask;
    std::string dest = ".";
};

// Exit codes, in the manner of other archivers, so scripts can tell what went wrong.
enum ExitCode {
    EXIT_ALL_OK = 0,
    EXIT_WARNING = 1,     // something was left out or kept (a refused name, a kept file)
    EXIT_FATAL = 2,       // not an archive, a damaged archive, an unsupported one
    EXIT_DATA = 3,        // a CRC or data error in an entry
    EXIT_WRITE = 5,       // a write error, a full disk
    EXIT_OPEN = 6,        // the archive or an input file cannot be opened or read
    EXIT_USAGE = 7,       // wrong command line
    EXIT_MEMORY = 8,
    EXIT_CREATE = 9,      // a file or directory cannot be created
    EXIT_NO_MATCH = 10,   // no entry matched the names given
    EXIT_USER_BREAK = 255,
};

// The worst of everything a command ran into.
class Status {
public:
    void raise(int code);
    int code() const { return code_; }

private:
    int code_ = EXIT_ALL_OK;
};

int list_archive(const std::string& archive, const ToolOptions& o);
int test_archive(const std::string& archive, const std::vector<std::string>& patterns, const ToolOptions& o);
int extract_archive(const std::string& archive, const std::vector<std::string>& patterns, const ToolOptions& o);
int create_archive(const std::string& archive, const std::vector<std::string>& paths, const ToolOptions& o);
int delete_entries(const std::string& archive, const std::vector<std::string>& patterns, const ToolOptions& o);

// The archive name ("dir\\file") for a host path given on the command line.
std::string archive_name_for(const std::string& host_path);
// Case-insensitive archive names, separators folded, for comparing entries.
std::string name_key(const std::string& name);

// Entry names and wildcards from the command line. No pattern selects every entry. A
// pattern without a separator also matches an entry's last component; a pattern names
// everything below the directory it matches.
class NameMatcher {
public:
    explicit NameMatcher(const std::vector<std::string>& patterns);
    bool matches(const std::string& entry_name) const;
    bool empty() const { return patterns_.empty(); }

private:
    std::vector<std::string> patterns_;
};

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
